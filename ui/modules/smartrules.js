// The rules of smart practice: a text written for one learner from the
// language's real words, aimed at the letters they know least. A letter's
// confidence joins its speed and its misses; the weakest letters among those
// the course has opened are trained with the words that hold them, mixed
// with easy words so the text still reads. Pure functions over the stored
// maps, with the random source as a parameter: the same history and the
// same seed give the same text.
import { LESSONS, PLANS, allowedSet, isUnlockedIn, typeableWords } from './curriculum.js';
import { shuffle } from './texts.js';
import { keyFor } from './layouts.js';
import { isPlainObject } from './userdata.js';
import { typicalMs } from './keyspeed.js';

/** Letters a text trains at once. */
export const FOCUS = 3;
/** Presses (hits and misses) that make a letter's misses count. */
export const MIN_PRESSES = 5;
/** The text ends at the first word past this many characters. */
export const TEXT_CHARS = 140;
// Stages a learner has at the least: the home and top rows give enough real
// words to read, where the home row alone gives almost none.
const FLOOR_STAGE = 2;

const SINGLE_LETTER = /^\p{L}$/u;
const isLetter = (ch) => typeof ch === 'string' && SINGLE_LETTER.test(ch);
const count = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);
const length = (text) => [...text].length;

/** A random source from a seed (mulberry32): numbers in [0, 1), the same sequence for the same seed. */
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let x = a;
    x = Math.imul(x ^ (x >>> 15), x | 1);
    x ^= x + Math.imul(x ^ (x >>> 7), x | 61);
    return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
  };
}

/**
 * The characters the course has opened for a learner with the lesson map
 * `lessons` (id → stars): everything met up to the last lesson they may
 * start, and never less than the first two stages, so a learner who
 * finished no lesson still gets real words.
 */
export function openedChars(lang, lessons) {
  const list = LESSONS[lang];
  const floor = list.filter((l) => l.stage <= FLOOR_STAGE).length - 1;
  let last = floor;
  list.forEach((l, k) => {
    if (k > last && isUnlockedIn(isPlainObject(lessons) ? lessons : {}, lang, l.id)) last = k;
  });
  return allowedSet(lang, list[last].id);
}

/** The median of the typical times of the letters that have one, or null. */
export function medianMs(speedMap, letters) {
  const times = letters.map((ch) => typicalMs(speedMap, ch)).filter((ms) => ms !== null).sort((a, b) => a - b);
  if (!times.length) return null;
  const mid = times.length >> 1;
  return times.length % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
}

/**
 * A letter's confidence in [0, 1], or null when it is unknown (fewer than
 * MIN_PRESSES presses and no typical time). Speed against the learner's own
 * median letter time (at the median or faster: 1) times accuracy, whose miss
 * rate is pulled towards 5 % over ten presses so a few presses judge mildly,
 * and counts three times over: a letter missed one time in three has none.
 */
export function confidence(pair, ms, median) {
  const hit = isPlainObject(pair) ? count(pair.hit) : 0;
  const miss = isPlainObject(pair) ? count(pair.miss) : 0;
  const presses = hit + miss;
  if (presses < MIN_PRESSES && ms === null) return null;
  const speed = ms === null || median === null ? 1 : Math.min(1, median / ms);
  const rate = (miss + 0.5) / (presses + 10);
  return speed * Math.max(0, 1 - 3 * rate);
}

/**
 * The opened letters with their confidence, weakest first: the unknown
 * ones (in a random order), then the lowest confidence (ties in a random
 * order). Each: { ch, confidence (null: unknown) }.
 */
export function rankLetters(letters, errorMap, speedMap, random = Math.random) {
  const errors = isPlainObject(errorMap) ? errorMap : {};
  const median = medianMs(speedMap, letters);
  const ranked = shuffle(letters, random).map((ch) => ({
    ch,
    confidence: confidence(Object.hasOwn(errors, ch) ? errors[ch] : null, typicalMs(speedMap, ch), median),
  }));
  const key = (r) => (r.confidence === null ? -1 : r.confidence);
  // A stable sort keeps the random order among equals.
  return ranked.sort((a, b) => key(a) - key(b));
}

// Letter groups for a weak letter that no opened word holds: the letter
// between or beside other opened letters; never led by a bare vowel where
// the language writes one only after a carrier.
function groupsFor(lang, ch, letters, random) {
  const vowels = PLANS[lang].vowels;
  const others = letters.filter((c) => c !== ch && !vowels.includes(c));
  const b = () => (others.length ? others[Math.floor(random() * others.length)] : ch);
  const shapes = vowels.includes(ch) ? [() => b() + ch + b(), () => b() + ch + ch + b()] : [() => ch + b() + ch, () => ch + ch + b(), () => b() + ch + b()];
  return Array.from({ length: 4 }, (_, k) => shapes[k % shapes.length]());
}

/**
 * A smart practice text for `lang` from the learner's stored maps:
 * { lessons, errorMap, speedMap } (the language's own). Returns { text,
 * trained }: the text (about TEXT_CHARS characters, every character typeable
 * on the language's layout) and the weak letters it trains, weakest first.
 * Two of every three items hold a weak letter; the third is an easy word,
 * one without any of them.
 */
export function smartText(lang, { lessons, errorMap, speedMap } = {}, random = Math.random) {
  const opened = openedChars(lang, lessons);
  // Capitals are trained with their small letters: a text of words has few.
  const letters = [...opened].filter((ch) => isLetter(ch) && ch.toLocaleLowerCase(lang) === ch);
  const pool = Object.values(PLANS[lang].w4).flat().filter((w) => [...w].every((c) => opened.has(c)));
  const words = typeableWords(lang, opened, pool);
  const ranked = rankLetters(letters, errorMap, speedMap, random);
  const weak = ranked.slice(0, FOCUS).map((r) => r.ch);
  const holds = (w, chs) => chs.some((c) => w.includes(c));
  // Each weak letter keeps its own list, and the focus items take the
  // letters in turn: one shared list let a letter with few words go undrawn,
  // and the text then trained fewer letters than it picked.
  const focus = weak.map((ch) => {
    const own = words.filter((w) => w.includes(ch));
    return own.length ? own : groupsFor(lang, ch, letters, random);
  });
  let easy = words.filter((w) => !holds(w, weak));
  if (!easy.length) easy = focus.flat();
  // A shuffled bag per list, refilled when it runs out.
  const bags = new Map();
  const draw = (list) => {
    if (!bags.get(list)?.length) bags.set(list, shuffle(list, random));
    return bags.get(list).pop();
  };
  const items = [];
  let running = 0;
  let turn = 0;
  while (running <= TEXT_CHARS) {
    const list = items.length % 3 === 2 ? easy : focus[turn++ % focus.length];
    let item = draw(list);
    // A refilled bag may start with the word just typed: not twice in a row.
    if (item === items[items.length - 1] && new Set(list).size > 1) item = draw(list);
    items.push(item);
    running += length(item) + 1;
  }
  const text = items.join(' ');
  return { text, trained: weak.filter((ch) => text.includes(ch)) };
}

/** Whether every character of `text` is a space or typed by a key of `lang`. */
export function typeable(lang, text) {
  return [...text].every((ch) => ch === ' ' || !!keyFor(lang, ch));
}
