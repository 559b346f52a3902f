// The speed of every key: how long a learner takes to find each character,
// measured as the time from the keystroke before to the correct press. A
// run gathers its own sums (addPress); recording folds them into the
// document's per-language map, a running average and a count per character
// whose memory is MEMORY presses long, so an old habit fades as new presses
// come in (mergeSpeeds). The readers give a key's typical time, the slowest
// letters and the run's own missed and slowest keys. Pure functions; a
// stored entry of the wrong shape counts as no data.
import { isPlainObject } from './userdata.js';

/** A press after a longer pause than this was a rest, not a search for the key. */
export const PAUSE_MS = 2000;
/** Presses the running average remembers: each new one weighs at least 1/(MEMORY + 1). */
export const MEMORY = 30;
/** Timed presses a character needs before its stored time is shown or judged. */
export const MIN_TIMED = 3;
/** Characters kept per language: a layout has fewer, so this only stops a damaged map growing. */
export const MAX_CHARS = 160;
/** Keys a result names of each kind. */
export const RUN_KEYS = 5;

const SINGLE_LETTER = /^\p{L}$/u;
const isLetter = (ch) => typeof ch === 'string' && SINGLE_LETTER.test(ch);
const isChar = (ch) => typeof ch === 'string' && [...ch].length === 1;
const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const round1 = (x) => Math.round(x * 10) / 10;

/**
 * Adds one correct press to a run's sums `times` (character → { ms, n }):
 * `chars` are the characters the press completed (two for a lam-alef cell
 * or the hamza shortcut: each counts, as each counts a hit), `gap` the time
 * since the keystroke before (null for the run's first). A first press, one
 * stamped with the same time as the one before (no hand is that fast) or
 * one after a pause counts nothing. Returns whether it counted.
 */
export function addPress(times, chars, gap) {
  if (!finite(gap) || gap <= 0 || gap > PAUSE_MS) return false;
  for (const ch of chars) {
    const sum = Object.hasOwn(times, ch) ? times[ch] : (times[ch] = { ms: 0, n: 0 });
    sum.ms += gap;
    sum.n += 1;
  }
  return true;
}

/** A stored entry as { ms, n }, or null when it is not a usable one. */
export function entryOf(map, ch) {
  if (!isPlainObject(map) || !Object.hasOwn(map, ch)) return null;
  const e = map[ch];
  if (!isPlainObject(e) || !finite(e.ms) || !finite(e.n) || e.ms < 0 || e.n < 1) return null;
  return { ms: e.ms, n: Math.floor(e.n) };
}

/**
 * Folds a run's sums into a language's stored map in place: the average
 * moves towards the run's presses, the old average weighing as at most
 * MEMORY presses; the count adds up. A map grown past MAX_CHARS keeps the
 * characters with the most presses.
 */
export function mergeSpeeds(map, times) {
  if (!isPlainObject(times)) return map;
  for (const [ch, sum] of Object.entries(times)) {
    if (!isChar(ch) || !isPlainObject(sum) || !finite(sum.ms) || !finite(sum.n) || sum.n < 1 || sum.ms < 0) continue;
    const old = entryOf(map, ch);
    const weight = old ? Math.min(old.n, MEMORY) : 0;
    const ms = old ? (old.ms * weight + sum.ms) / (weight + sum.n) : sum.ms / sum.n;
    map[ch] = { ms: round1(ms), n: (old ? old.n : 0) + sum.n };
  }
  const kept = Object.keys(map);
  if (kept.length > MAX_CHARS) {
    const counted = (ch) => entryOf(map, ch)?.n ?? 0;
    kept.sort((a, b) => counted(b) - counted(a));
    for (const ch of kept.slice(MAX_CHARS)) delete map[ch];
  }
  return map;
}

/** The language's stored map, or an empty one. */
export function speedMapOf(keySpeed, lang) {
  const map = isPlainObject(keySpeed) ? keySpeed[lang] : null;
  return isPlainObject(map) ? map : {};
}

/** The typical time of `ch` in ms, or null below MIN_TIMED presses. */
export function typicalMs(map, ch) {
  const e = entryOf(map, ch);
  return e && e.n >= MIN_TIMED ? e.ms : null;
}

/** Characters per minute at `ms` a character, whole. */
export const perMinute = (ms) => (ms > 0 ? Math.round(60000 / ms) : 0);

const byCollation = (a, b) => a.localeCompare(b);

/** The slowest letters with a typical time, slowest first (of equal times, collation order), at most `count`. */
export function slowestLetters(map, count = RUN_KEYS) {
  const timed = Object.keys(isPlainObject(map) ? map : {})
    .filter(isLetter)
    .map((ch) => [ch, typicalMs(map, ch)])
    .filter(([, ms]) => ms !== null);
  timed.sort((a, b) => b[1] - a[1] || byCollation(a[0], b[0]));
  return timed.slice(0, count).map(([ch, ms]) => ({ ch, ms }));
}

/**
 * Where each letter of a map stands between the fastest (0) and the slowest
 * (1) typical time; letters without one are left out. One letter alone is 1.
 */
export function slownessScale(map) {
  const timed = slowestLetters(map, Infinity);
  const out = new Map();
  if (!timed.length) return out;
  const slow = timed[0].ms;
  const fast = timed[timed.length - 1].ms;
  for (const { ch, ms } of timed) out.set(ch, slow === fast ? 1 : (ms - fast) / (slow - fast));
  return out;
}

/** A run's keys missed most, most first (of equal counts, collation order): [{ ch, miss }], at most five. */
export function runMissed(errorMap) {
  const missed = Object.entries(isPlainObject(errorMap) ? errorMap : {})
    .filter(([ch, p]) => isChar(ch) && isPlainObject(p) && finite(p.miss) && p.miss > 0)
    .map(([ch, p]) => ({ ch, miss: p.miss }));
  missed.sort((a, b) => b.miss - a.miss || byCollation(a.ch, b.ch));
  return missed.slice(0, RUN_KEYS);
}

/** A run's slowest letters by their mean time in that run: [{ ch, ms }], at most five. */
export function runSlowest(times) {
  const means = Object.entries(isPlainObject(times) ? times : {})
    .filter(([ch, s]) => isLetter(ch) && isPlainObject(s) && finite(s.ms) && finite(s.n) && s.n >= 1)
    .map(([ch, s]) => ({ ch, ms: s.ms / s.n }));
  means.sort((a, b) => b.ms - a.ms || byCollation(a.ch, b.ch));
  return means.slice(0, RUN_KEYS);
}
