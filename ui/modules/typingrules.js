// The rules of a practice run that need no DOM: which characters a key press
// may stand for, how far a candidate advances the text, the lam-alef cell,
// the statistics and their rounding. The engine (typing.js) applies them.
import { LAM, ALEFS, HAMZA, UG_VOWELS } from './letters.js';

/** Lam followed by an alef shares one cell: they form one ligature. */
export function isLamAlef(chars, k) {
  return chars[k] === LAM && ALEFS.has(chars[k + 1]);
}

/**
 * Candidate characters of a key press: the system layout's character when it
 * is a single one, then the practice layout's character for the physical key.
 * Space always means a space.
 */
export function candidates(code, key, shift, layout) {
  if (code === 'Space') return [' '];
  const list = [];
  if (typeof key === 'string' && key.length > 0 && [...key].length === 1) list.push(key);
  const table = layout && (shift ? layout.shiftMap : layout.map);
  const own = table ? table[code] : undefined;
  if (own && !list.includes(own)) list.push(own);
  return list;
}

/** Whether the Uyghur hamza shortcut applies at position i. */
function hamzaApplies(chars, i, lang, autoHamza) {
  return lang === 'ug' && autoHamza && chars[i] === HAMZA && UG_VOWELS.has(chars[i + 1]);
}

/** How many characters a candidate completes at position i (0: no match). */
export function matchLength(cand, chars, i, lang, autoHamza) {
  if (!cand) return 0;
  if (hamzaApplies(chars, i, lang, autoHamza)) {
    if (cand === HAMZA) return 1;
    return cand === chars[i + 1] ? 2 : 0;
  }
  const parts = [...cand];
  if (parts.length > 1) {
    return parts.every((c, j) => chars[i + j] === c) ? parts.length : 0;
  }
  return cand === chars[i] ? 1 : 0;
}

/** The character whose key is lit next: the vowel under the hamza shortcut. */
export function hintChar(chars, i, lang, autoHamza) {
  if (i >= chars.length) return null;
  return hamzaApplies(chars, i, lang, autoHamza) ? chars[i + 1] : chars[i];
}

/** Ten times the value rounded to a whole number, halves upward, over ten. */
export function round1(x) {
  return Math.floor(x * 10 + 0.5) / 10;
}

/** Correct characters ÷ 5 per minute; 0 within the first 0.96 s. */
export function speed(hits, elapsedMs) {
  const minutes = elapsedMs / 60000;
  return minutes <= 0.016 ? 0 : hits / 5 / minutes;
}

export function accuracy(hits, misses) {
  const total = hits + misses;
  return total === 0 ? 100 : (hits / total) * 100;
}

/** m:ss from seconds, rounded to the nearest second (halves upward). */
export function formatTime(seconds) {
  const s = Math.max(0, Math.floor(seconds + 0.5));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** The Session result of a run at the moment elapsedMs after its first key. */
export function buildResult(run, elapsedMs) {
  return {
    lang: run.lang,
    mode: run.mode,
    wpm: round1(speed(run.hits, elapsedMs)),
    acc: round1(accuracy(run.hits, run.misses)),
    errors: run.misses,
    chars: run.hits,
    seconds: round1(elapsedMs / 1000),
    errorMap: run.errorMap,
    keyTimes: run.keyTimes ?? {},
    lessonId: run.lessonId,
  };
}
