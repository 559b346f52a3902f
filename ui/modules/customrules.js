// The rules of the learner's own texts, apart from the DOM: how a pasted text
// is cleaned, which language it is practised in, how letters and marks its
// keyboard lacks are made typeable, whether it may be kept (length, count,
// characters no key and no rule can give) and how a name is made. The
// custom-texts module (customtext.js) applies them.
import { detectLang, keyFor, META } from './layouts.js';

export const MAX_TEXTS = 10;
export const MIN_CHARS = 40;
// Ten texts share the web view's storage with the rest of the learner's
// document; an unbounded text could fill it, after which every save fails.
export const MAX_CHARS = 20000;
export const MAX_NAME = 60;

// Invisible format characters (direction marks and overrides, joiners, the
// byte-order mark, soft hyphens): nothing a learner can see or type.
const INVISIBLE = /\p{Cf}/gu;
// Any run of white space, Unicode's included (JavaScript's \s has no NEL).
const WHITE = /[\s\u0085]+/gu;
const ARABIC_SCRIPT = /[\u0600-\u06FF]/;
// Combining marks: accents, Arabic vowel signs and hamza, variation selectors.
const MARK = /\p{M}/u;
const LETTER = /\p{L}/u;

/**
 * Look-alikes of characters a practice keyboard types, each with what to
 * type instead, in order of preference; a character is replaced only where
 * its own layout cannot type it and a replacement can.
 */
const LOOKALIKES = new Map([
  ['\u2018', ["'"]], // LEFT SINGLE QUOTATION MARK
  ['\u2019', ["'"]], // RIGHT SINGLE QUOTATION MARK
  ['\u201A', ["'"]], // SINGLE LOW-9 QUOTATION MARK
  ['\u2032', ["'"]], // PRIME
  ['\u201C', ['"']], // LEFT DOUBLE QUOTATION MARK
  ['\u201D', ['"']], // RIGHT DOUBLE QUOTATION MARK
  ['\u201E', ['"']], // DOUBLE LOW-9 QUOTATION MARK
  ['\u2033', ['"']], // DOUBLE PRIME
  ['\u00AB', ['"']], // LEFT-POINTING DOUBLE ANGLE QUOTATION MARK
  ['\u00BB', ['"']], // RIGHT-POINTING DOUBLE ANGLE QUOTATION MARK
  ['\u2010', ['-']], // HYPHEN
  ['\u2011', ['-']], // NON-BREAKING HYPHEN
  ['\u2012', ['-']], // FIGURE DASH
  ['\u2013', ['-']], // EN DASH
  ['\u2014', ['-']], // EM DASH
  ['\u2015', ['-']], // HORIZONTAL BAR
  ['\u2212', ['-']], // MINUS SIGN
  ['\u2026', ['...']], // HORIZONTAL ELLIPSIS
  [',', ['\u060C']], // to ARABIC COMMA
  [';', ['\u061B']], // to ARABIC SEMICOLON
  ['?', ['\u061F']], // to ARABIC QUESTION MARK
  ['\u060C', [',']], // ARABIC COMMA
  ['\u061B', [';']], // ARABIC SEMICOLON
  ['\u061F', ['?']], // ARABIC QUESTION MARK
  ['\u066A', ['%']], // ARABIC PERCENT SIGN
  // Arabic-Indic and extended Arabic-Indic digits: the keyboards type 0-9.
  ...[...'٠١٢٣٤٥٦٧٨٩'].map((d, k) => [d, [String(k)]]),
  ...[...'۰۱۲۳۴۵۶۷۸۹'].map((d, k) => [d, [String(k)]]),
]);

/** Collapses every run of white space to one space and drops invisible characters. */
export function normaliseSpace(raw) {
  return String(raw ?? '').replace(INVISIBLE, '').replace(WHITE, ' ').trim();
}

/**
 * A pasted text made ready to practise: white space normalised, invisible
 * characters dropped, Latin letters composed (a decomposed "ş" is one key),
 * then made typeable on the keyboard of its language (see `practiceForm`).
 */
export function cleanText(raw) {
  let text = normaliseSpace(raw);
  // Composing would also reorder Arabic vowel marks, which are typed in the
  // order they are written, so Arabic-script texts keep their own form.
  if (!ARABIC_SCRIPT.test(text)) text = text.normalize('NFC');
  const lang = detectLang(text);
  return { ...practiceForm(lang, text), lang };
}

const single = (s) => s.length > 0 && [...s].length === 1;

/**
 * The letter nearest to `c` that `lang` types, when `c` is a letter with
 * marks whose base letter the keyboard has, keeping as many of its marks as
 * a key gives: "â" is "a" on every keyboard here, "ǖ" is "ü" on the Turkish
 * one. Null when there is none. Only letters: "≠" is "=" with a mark, and
 * must not become it.
 */
function nearestLetter(lang, c) {
  const parts = [...c.normalize('NFD')];
  if (parts.length < 2 || !LETTER.test(parts[0]) || !parts.slice(1).every((p) => MARK.test(p))) return null;
  for (let k = parts.length - 1; k >= 1; k--) {
    const letter = parts.slice(0, k).join('').normalize('NFC');
    if (single(letter) && keyFor(lang, letter)) return letter;
  }
  return null;
}

/**
 * `text` as it is practised on `lang`'s keyboard, with what was changed:
 * { text, letters: [[from, to], …], marks: […] }, each change named once in
 * order of appearance.
 * - A look-alike the keyboard lacks becomes one it types (quotes, dashes,
 *   the Arabic comma, Arabic-Indic digits); not reported, nothing is lost.
 * - A letter with marks the keyboard lacks becomes the nearest letter it
 *   types (letters): "hâlâ" is practised as "hala" on the Turkish keyboard,
 *   while "ç" or "ğ", which it has, stay as they are.
 * - A letter followed by a combining mark that composes with it into a
 *   letter the keyboard types becomes that letter (a decomposed "أ").
 * - A combining mark after a letter the keyboard types, that no key gives,
 *   is dropped (marks): the Arabic superscript alef, an accent that composes
 *   with nothing. The vowel signs the Arabic keyboard types stay.
 * What no rule reaches stays, for `untypeable` to name.
 */
export function practiceForm(lang, text) {
  const out = [];
  const letters = new Map();
  const marks = new Set();
  let onLetter = false; // the last base character is a letter the keyboard types
  let composeAt = -1; // where that letter stands in `out`, while nothing is kept after it
  for (const c of text) {
    if (MARK.test(c)) {
      const composed = composeAt >= 0 ? (out[composeAt] + c).normalize('NFC') : '';
      if (keyFor(lang, c)) {
        out.push(c);
        composeAt = -1;
      } else if (single(composed) && keyFor(lang, composed)) {
        out[composeAt] = composed;
      } else if (onLetter) {
        marks.add(c);
      } else {
        out.push(c);
      }
      continue;
    }
    let kept = c;
    if (c !== ' ' && !keyFor(lang, c)) {
      const alt = LOOKALIKES.get(c)?.find((a) => [...a].every((x) => keyFor(lang, x)));
      const letter = alt ? null : nearestLetter(lang, c);
      if (letter) letters.set(c, letter);
      kept = alt ?? letter ?? c;
    }
    out.push(kept);
    onLetter = LETTER.test(kept) && !!keyFor(lang, kept);
    composeAt = onLetter ? out.length - 1 : -1;
  }
  return { text: out.join(''), letters: [...letters], marks: [...marks] };
}

/** `text` as it is practised on `lang`'s keyboard (`practiceForm` without the report). */
export function typeableForm(lang, text) {
  return practiceForm(lang, text).text;
}

/** The distinct characters of `text` that no key of `lang` types, in order of appearance. */
export function untypeable(lang, text) {
  const seen = new Set();
  for (const c of text) if (c !== ' ' && !keyFor(lang, c)) seen.add(c);
  return [...seen];
}

/** How a character is named in a message: itself when it can be seen, else its code point. */
export function charLabel(c) {
  if (/[\p{L}\p{N}\p{P}\p{S}]/u.test(c) && !/\p{M}/u.test(c)) return c;
  return 'U+' + c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
}

/** The characters of a refusal, at most `max` of them, then an ellipsis. */
export function charList(chars, max = 8) {
  const shown = chars.slice(0, max).map(charLabel).join(' ');
  return chars.length > max ? shown + ' …' : shown;
}

/**
 * The letters a text is practised with in place of its own, "â→a î→i", at
 * most `max`. The arrow points the way the text reads: a right-to-left pair
 * is drawn from right to left whatever the sentence around it, so there it
 * is "أ←ا", shown with أ at the right.
 */
export function pairList(lang, pairs, max = 8) {
  const arrow = META[lang]?.dir === 'rtl' ? '←' : '→';
  const shown = pairs.slice(0, max).map(([from, to]) => from + arrow + to).join(' ');
  return pairs.length > max ? shown + ' …' : shown;
}

export const length = (text) => [...text].length;

/**
 * Whether a pasted text may be kept, with `count` texts already saved.
 * { ok: true, text, lang, letters, marks } (what `practiceForm` changed) or
 * { ok: false, reason, lang, chars }, reason one of `short`, `long`, `full`
 * (tested in this order, so a too-short text is told so also when the list
 * is full) or `untypeable` (chars: the distinct characters no key of the
 * text's keyboard types and no rule makes typeable).
 */
export function checkText(raw, count) {
  const { text, lang, letters, marks } = cleanText(raw);
  const n = length(text);
  if (n < MIN_CHARS) return { ok: false, reason: 'short', lang };
  if (n > MAX_CHARS) return { ok: false, reason: 'long', lang };
  if (count >= MAX_TEXTS) return { ok: false, reason: 'full', lang };
  const chars = untypeable(lang, text);
  if (chars.length) return { ok: false, reason: 'untypeable', lang, chars };
  return { ok: true, text, lang, letters, marks };
}

/** The first `max` characters of `text` as a reader sees them (a flag or an accent stays whole). */
function cutGraphemes(text, max) {
  if (typeof Intl !== 'undefined' && Intl.Segmenter) {
    const parts = [];
    for (const { segment } of new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text)) {
      if (parts.length === max) break;
      parts.push(segment);
    }
    return parts.join('');
  }
  return [...text].slice(0, max).join('');
}

/**
 * The name a text is kept under: the learner's name cleaned like a text and
 * cut to MAX_NAME characters, or `defaultBase`, a space and the number of
 * saved texts plus one.
 */
export function textName(raw, defaultBase, count) {
  const name = cutGraphemes(normaliseSpace(raw), MAX_NAME).trim();
  return name || defaultBase + ' ' + (count + 1);
}
