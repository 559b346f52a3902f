// The rules of the learner's own texts, apart from the DOM: how a pasted text
// is cleaned, which language it is practised in, whether it may be kept
// (length, count, characters the practice keyboard cannot type) and how a
// name is made. The custom-texts module (customtext.js) applies them.
import { detectLang, keyFor } from './layouts.js';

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
 * and look-alikes replaced by what `lang`'s keyboard types.
 */
export function cleanText(raw) {
  let text = normaliseSpace(raw);
  // Composing would also reorder Arabic vowel marks, which are typed in the
  // order they are written, so Arabic-script texts keep their own form.
  if (!ARABIC_SCRIPT.test(text)) text = text.normalize('NFC');
  const lang = detectLang(text);
  return { text: typeableForm(lang, text), lang };
}

/** `text` with each look-alike that `lang` cannot type replaced by one it can. */
export function typeableForm(lang, text) {
  let out = '';
  for (const c of text) {
    const alts = keyFor(lang, c) || c === ' ' ? null : LOOKALIKES.get(c);
    const alt = alts?.find((a) => [...a].every((x) => keyFor(lang, x)));
    out += alt ?? c;
  }
  return out;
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

export const length = (text) => [...text].length;

/**
 * Whether a pasted text may be kept, with `count` texts already saved.
 * { ok: true, text, lang } or { ok: false, reason, lang, chars }, reason one
 * of `short`, `long`, `full` (tested in this order, so a too-short text is
 * told so also when the list is full) or `untypeable` (chars: the distinct
 * characters the text's keyboard cannot type).
 */
export function checkText(raw, count) {
  const { text, lang } = cleanText(raw);
  const n = length(text);
  if (n < MIN_CHARS) return { ok: false, reason: 'short', lang };
  if (n > MAX_CHARS) return { ok: false, reason: 'long', lang };
  if (count >= MAX_TEXTS) return { ok: false, reason: 'full', lang };
  const chars = untypeable(lang, text);
  if (chars.length) return { ok: false, reason: 'untypeable', lang, chars };
  return { ok: true, text, lang };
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
