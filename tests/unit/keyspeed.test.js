// The speed of every key: what a run times, how the stored average moves
// and forgets, and the slowest and missed keys read from it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Run } from '../../ui/modules/run.js';
import {
  PAUSE_MS, MEMORY, MAX_CHARS, mergeSpeeds, typicalMs, slowestLetters, slownessScale, runMissed, runSlowest, perMinute, speedMapOf,
} from '../../ui/modules/keyspeed.js';
import { freshDefaults, loadDocument } from '../../ui/modules/userdata.js';
import { recordRun } from '../../ui/modules/runend.js';

const feedAll = (opts, presses, autoHamza = false) => {
  const r = new Run({ mode: 'free', lang: 'en', lessonId: null, durationSec: 0, stream: null, ...opts });
  for (const [cand, at] of presses) r.feed([cand], at, autoHamza);
  return r.keyTimes;
};

test('a run times each correct press from the keystroke before; first presses and pauses count nothing', () => {
  const cases = [
    ['the first press counts nothing', { text: 'abc' }, [['a', 0], ['b', 300], ['c', 500]],
      { b: { ms: 300, n: 1 }, c: { ms: 200, n: 1 } }],
    ['a miss is the keystroke before', { text: 'ab' }, [['a', 0], ['x', 100], ['b', 400]], { b: { ms: 300, n: 1 } }],
    ['a pause of more than two seconds counts nothing', { text: 'abc' }, [['a', 0], ['b', 2001], ['c', 2201]],
      { c: { ms: 200, n: 1 } }],
    ['a press stamped with the time of the one before counts nothing', { text: 'abc' }, [['a', 0], ['b', 0], ['c', 90]],
      { c: { ms: 90, n: 1 } }],
    ['two seconds exactly still count', { text: 'ab' }, [['a', 0], ['b', PAUSE_MS]], { b: { ms: PAUSE_MS, n: 1 } }],
    ['sums add up over the run', { text: 'abab' }, [['a', 0], ['b', 100], ['a', 400], ['b', 500]],
      { a: { ms: 300, n: 1 }, b: { ms: 200, n: 2 } }],
    ['a lam-alef cell counts for both its letters', { lang: 'ar', text: 'بلا' }, [['ب', 0], ['لا', 250]],
      { 'ل': { ms: 250, n: 1 }, 'ا': { ms: 250, n: 1 } }],
  ];
  for (const [name, opts, presses, expected] of cases) assert.deepEqual(feedAll(opts, presses), expected, name);
  // The hamza shortcut types the carrier and the vowel with one key: both count.
  assert.deepEqual(feedAll({ lang: 'ug', text: 'بئا' }, [['ب', 0], ['ا', 300]], true),
    { 'ئ': { ms: 300, n: 1 }, 'ا': { ms: 300, n: 1 } });
});

test('the stored average moves towards new presses, remembers at most MEMORY of them, and counts them all', () => {
  const map = {};
  mergeSpeeds(map, { a: { ms: 600, n: 3 } });
  assert.deepEqual(map.a, { ms: 200, n: 3 });
  mergeSpeeds(map, { a: { ms: 400, n: 1 } });
  assert.deepEqual(map.a, { ms: 250, n: 4 }, '(200 × 3 + 400) / 4');
  // A long habit of 200 ms, then a slower one: the old habit fades.
  const habit = { a: { ms: 200, n: 1000 } };
  for (let k = 0; k < 3; k++) mergeSpeeds(habit, { a: { ms: 400 * MEMORY, n: MEMORY } });
  assert.ok(habit.a.ms > 370 && habit.a.ms < 400, `after ${3 * MEMORY} slower presses: ${habit.a.ms}`);
  assert.equal(habit.a.n, 1000 + 3 * MEMORY);
});

test('damaged stored entries and sums count as none; a grown map keeps the characters pressed most', () => {
  const map = { a: 'fast', b: { ms: -1, n: 4 }, c: { ms: 100, n: 0 }, d: { ms: 300, n: 5 } };
  mergeSpeeds(map, { a: { ms: 100, n: 1 }, b: { ms: 200, n: 2 }, c: { ms: 'x', n: 1 }, ab: { ms: 100, n: 1 }, d: null });
  assert.deepEqual(map, { a: { ms: 100, n: 1 }, b: { ms: 100, n: 2 }, c: { ms: 100, n: 0 }, d: { ms: 300, n: 5 } });
  const big = Object.fromEntries(Array.from({ length: MAX_CHARS }, (_, k) => [String.fromCodePoint(0x4E00 + k), { ms: 100, n: 10 + k }]));
  mergeSpeeds(big, { z: { ms: 100, n: 1 }, y: { ms: 100, n: 50 } });
  assert.equal(Object.keys(big).length, MAX_CHARS);
  assert.ok('y' in big && !('z' in big) && !('\u4E00' in big) && '\u4E02' in big, 'the least pressed go');
});

test('the slowest letters: letters with three timed presses, slowest first, with a scale from fastest to slowest', () => {
  const map = {
    a: { ms: 210, n: 9 }, b: { ms: 480, n: 3 }, c: { ms: 900, n: 2 }, ' ': { ms: 950, n: 40 }, d: { ms: 300, n: 12 },
    e: { ms: 480, n: 7 }, f: { ms: 250, n: 5 }, g: { ms: 260, n: 5 }, h: null,
  };
  assert.deepEqual(slowestLetters(map).map((x) => x.ch), ['b', 'e', 'd', 'g', 'f']);
  assert.equal(typicalMs(map, 'c'), null, 'two presses are too few');
  assert.equal(typicalMs(map, 'a'), 210);
  const scale = slownessScale(map);
  assert.deepEqual([scale.get('a'), scale.get('b'), scale.get('e'), scale.has(' '), scale.has('c')], [0, 1, 1, false, false]);
  assert.equal(Math.round(scale.get('d') * 100), 33);
  assert.deepEqual([...slownessScale({ a: { ms: 200, n: 3 } })], [['a', 1]]);
  assert.equal(slowestLetters({}).length, 0);
  assert.equal(perMinute(250), 240);
});

test('a run\'s keys: missed most and slowest, five at most', () => {
  const errorMap = {
    a: { hit: 4, miss: 1 }, b: { hit: 0, miss: 3 }, ' ': { hit: 3, miss: 2 }, c: { hit: 2, miss: 0 },
    d: { hit: 1, miss: 1 }, e: { hit: 1, miss: 1 }, f: { hit: 1, miss: 1 }, g: { miss: 'x' },
  };
  assert.deepEqual(runMissed(errorMap), [{ ch: 'b', miss: 3 }, { ch: ' ', miss: 2 }, { ch: 'a', miss: 1 }, { ch: 'd', miss: 1 }, { ch: 'e', miss: 1 }]);
  const times = { a: { ms: 900, n: 3 }, ' ': { ms: 5000, n: 2 }, b: { ms: 400, n: 1 }, c: { ms: 100, n: 1 } };
  assert.deepEqual(runSlowest(times), [{ ch: 'b', ms: 400 }, { ch: 'a', ms: 300 }, { ch: 'c', ms: 100 }]);
  assert.deepEqual([runMissed(null), runSlowest(undefined)], [[], []]);
});

test('recording folds a run\'s times into its language; a document without them loads as before', () => {
  const data = freshDefaults();
  const result = { lang: 'ar', mode: 'free', wpm: 20, acc: 95, errors: 0, chars: 40, seconds: 20, errorMap: {},
    keyTimes: { 'ب': { ms: 900, n: 3 } }, lessonId: null };
  recordRun(data, result, '2026-03-10', '2026-03-09');
  assert.deepEqual(speedMapOf(data.keySpeed, 'ar'), { 'ب': { ms: 300, n: 3 } });
  assert.deepEqual(speedMapOf(data.keySpeed, 'ug'), {});
  const old = loadDocument(JSON.stringify({ settings: { lang: 'tr' }, history: [] }));
  assert.deepEqual(old.keySpeed, { ug: {}, ar: {}, tr: {}, en: {} });
  assert.deepEqual(loadDocument('{"keySpeed":[1]}').keySpeed, { ug: {}, ar: {}, tr: {}, en: {} });
  // A damaged member is rebuilt on the next recording.
  const damaged = freshDefaults();
  damaged.keySpeed = 'x';
  recordRun(damaged, { ...result, keyTimes: { 'ت': { ms: 200, n: 1 } } }, '2026-03-10', '2026-03-09');
  assert.deepEqual(damaged.keySpeed.ar, { 'ت': { ms: 200, n: 1 } });
});
