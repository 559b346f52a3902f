// The rules of the error heat map: a character's miss rate from its counter
// pair in the per-language error map, whether a language has enough data to
// draw, and the weakest letters that a weak-letter practice drills. Pure
// functions over the stored map; a counter pair of the wrong shape counts
// as no presses, so a damaged map never stops the screen.
import { isPlainObject } from './userdata.js';

/** Presses (hits and misses) a character needs before it has a rate. */
export const MIN_PRESSES = 5;
const WEAK_COUNT = 5;

const SINGLE_LETTER = /^\p{L}$/u;
const presses = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);

/** Whether a key of the error map is one letter (of any script, either case). */
export const isLetter = (ch) => typeof ch === 'string' && SINGLE_LETTER.test(ch);

/** The error map of a language as stored, or an empty one. */
export function mapOf(errorMap, lang) {
  const map = isPlainObject(errorMap) ? errorMap[lang] : null;
  return isPlainObject(map) ? map : {};
}

/** The miss rate of `ch` in `map`, in [0, 1], or null below MIN_PRESSES. */
export function rateFor(map, ch) {
  if (!Object.hasOwn(map, ch)) return null;
  const pair = map[ch];
  if (!isPlainObject(pair)) return null;
  const hit = presses(pair.hit);
  const miss = presses(pair.miss);
  const total = hit + miss;
  return total < MIN_PRESSES ? null : miss / total;
}

/** Whether at least one letter of the map has a rate. */
export function hasData(map) {
  return Object.keys(map).some((ch) => isLetter(ch) && rateFor(map, ch) !== null);
}

/**
 * The weak letters: letters with a rate above 0, highest rate first; of equal
 * rates the one that collates later first; at most five.
 */
export function weakChars(map, collate = (a, b) => a.localeCompare(b)) {
  const rated = [];
  for (const ch of Object.keys(map)) {
    if (!isLetter(ch)) continue;
    const rate = rateFor(map, ch);
    if (rate !== null && rate > 0) rated.push([ch, rate]);
  }
  rated.sort((a, b) => b[1] - a[1] || collate(b[0], a[0]));
  return rated.slice(0, WEAK_COUNT).map(([ch]) => ch);
}
