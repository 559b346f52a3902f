// Smart practice: confidences from speed and misses, the weakest opened
// letters chosen, locked letters never used, every text typeable, and the
// same history with the same seed giving the same text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  smartText, confidence, rankLetters, openedChars, seededRandom, typeable, TEXT_CHARS, FOCUS,
} from '../../ui/modules/smartrules.js';
import { LESSONS, allowedSet } from '../../ui/modules/curriculum.js';

const LANGS = ['ug', 'ar', 'tr', 'en'];
const lastOfStage = (lang, stage) => LESSONS[lang].filter((l) => l.stage === stage).at(-1).id;
const starsUpTo = (lang, id) => {
  const map = {};
  for (const l of LESSONS[lang]) {
    map[l.id] = 3;
    if (l.id === id) break;
  }
  return map;
};
// Every letter known well: many clean presses at 200 ms.
const knownWell = (letters, over = {}) => ({
  errorMap: Object.fromEntries(letters.map((ch) => [ch, { hit: 60, miss: 1 }])),
  speedMap: Object.fromEntries(letters.map((ch) => [ch, { ms: 200, n: 60 }])),
  ...over,
});
const lettersOf = (set) => [...set].filter((ch) => /^\p{L}$/u.test(ch) && ch === ch.toLowerCase());

test('a letter\'s confidence joins its speed against the learner\'s median and its smoothed misses', () => {
  const cases = [
    // [name, counter pair, typical ms, median ms, expected]
    ['never typed: unknown', undefined, null, 200, null],
    ['four presses and no time: unknown', { hit: 4 }, null, 200, null],
    ['clean and at the median', { hit: 95, miss: 0 }, 200, 200, 1 - 3 * 0.5 / 105],
    ['clean and twice the median time', { hit: 95, miss: 0 }, 400, 200, 0.5 * (1 - 3 * 0.5 / 105)],
    ['faster than the median counts as the median', { hit: 95, miss: 0 }, 100, 200, 1 - 3 * 0.5 / 105],
    ['one miss in three presses ten times over', { hit: 60, miss: 30 }, 200, 200, 1 - 3 * 30.5 / 100],
    ['missed more than a third: none', { hit: 5, miss: 10 }, 200, 200, 0],
    ['timed but never missed or hit in the map', undefined, 300, 200, (200 / 300) * (1 - 3 * 0.5 / 10)],
    ['presses but no time: misses alone', { hit: 9, miss: 1 }, null, 200, 1 - 3 * 1.5 / 20],
    ['a damaged pair counts as none', { hit: 'x', miss: -2 }, 250, 250, 1 - 3 * 0.05],
  ];
  for (const [name, pair, ms, median, expected] of cases) {
    const got = confidence(pair, ms, median);
    if (expected === null) assert.equal(got, null, name);
    else assert.ok(Math.abs(got - expected) < 1e-9, `${name}: ${got} against ${expected}`);
  }
});

test('the letters a learner may be given: the first two stages at the least, then every lesson they may start', () => {
  for (const lang of LANGS) {
    const floor = allowedSet(lang, lastOfStage(lang, 2));
    assert.deepEqual(openedChars(lang, {}), floor, `${lang}: no lesson finished`);
    assert.deepEqual(openedChars(lang, { '1-1': 3 }), floor, `${lang}: one lesson finished takes nothing away`);
    assert.deepEqual(openedChars(lang, starsUpTo(lang, '3-2')), allowedSet(lang, '3-3'), `${lang}: the lesson after the last passed`);
    assert.deepEqual(openedChars(lang, 'damaged'), floor);
  }
});

test('a table of small histories: the weakest letters are trained, locked letters never used, every text typeable', () => {
  const ugFloor = lettersOf(openedChars('ug', {}));
  const cases = [
    {
      name: 'ug, no lesson, all letters well known but ق missed often and د slow',
      lang: 'ug', lessons: {},
      maps: knownWell(ugFloor, {}),
      edit: (m) => { m.errorMap['ق'] = { hit: 20, miss: 8 }; m.speedMap['د'] = { ms: 700, n: 40 }; m.speedMap['ك'] = { ms: 380, n: 40 }; },
      weak: ['د', 'ق', 'ك'], // 700 ms against 200 weighs more than a miss in four
    },
    {
      name: 'ug, no lesson, two letters never typed come first',
      lang: 'ug', lessons: {},
      maps: knownWell(ugFloor.filter((ch) => ch !== 'چ' && ch !== 'پ')),
      edit: (m) => { m.errorMap['ق'] = { hit: 20, miss: 8 }; },
      weakSet: ['چ', 'پ', 'ق'],
    },
    {
      name: 'ar, stage 3 passed: a stage-3 letter is the weakest, stage-4 letters stay out',
      lang: 'ar', lessons: starsUpTo('ar', '3-4'),
      maps: knownWell(lettersOf(openedChars('ar', starsUpTo('ar', '3-4')))),
      edit: (m) => { m.errorMap['ز'] = { hit: 10, miss: 10 }; m.speedMap['ر'] = { ms: 900, n: 20 }; m.speedMap['و'] = { ms: 600, n: 20 }; },
      weak: ['ز', 'ر', 'و'],
    },
    {
      name: 'tr, no lesson: a slow ğ, a missed ş, and ü',
      lang: 'tr', lessons: {},
      maps: knownWell(lettersOf(openedChars('tr', {}))),
      edit: (m) => { m.speedMap['ğ'] = { ms: 1200, n: 9 }; m.errorMap['ş'] = { hit: 12, miss: 6 }; m.speedMap['ü'] = { ms: 500, n: 9 }; },
      weak: ['ğ', 'ş', 'ü'],
    },
    {
      name: 'en, the whole course passed: capitals open but trained as small letters',
      lang: 'en', lessons: starsUpTo('en', '6-5'),
      maps: knownWell(lettersOf(openedChars('en', starsUpTo('en', '6-5')))),
      edit: (m) => { m.errorMap.z = { hit: 5, miss: 5 }; m.errorMap.x = { hit: 10, miss: 4 }; m.speedMap.q = { ms: 800, n: 12 }; },
      weak: ['z', 'q', 'x'],
    },
  ];
  for (const c of cases) {
    const maps = structuredClone(c.maps);
    c.edit?.(maps);
    const history = { lessons: c.lessons, ...maps };
    for (const seed of [1, 2, 3]) {
      const { text, trained } = smartText(c.lang, history, seededRandom(seed));
      const name = `${c.name} (seed ${seed})`;
      if (c.weak) assert.deepEqual(trained, c.weak, name);
      else assert.deepEqual(new Set(trained), new Set(c.weakSet), name);
      const opened = openedChars(c.lang, c.lessons);
      const outside = [...text].filter((ch) => !opened.has(ch));
      assert.deepEqual(outside, [], `${name}: locked characters`);
      assert.ok(typeable(c.lang, text), `${name}: typeable`);
      assert.ok([...text].length >= TEXT_CHARS, `${name}: long enough`);
      const words = text.split(' ');
      const holding = words.filter((w) => trained.some((ch) => w.includes(ch))).length;
      assert.ok(holding >= words.length / 2, `${name}: most items hold a weak letter (${holding} of ${words.length})`);
      assert.ok(holding < words.length, `${name}: easy words mixed in`);
    }
  }
});

test('the same history and seed give the same text; another seed another text; a new learner gets one in every language', () => {
  const history = { lessons: {}, errorMap: { 'ب': { hit: 3, miss: 4 } }, speedMap: {} };
  assert.deepEqual(smartText('ar', history, seededRandom(42)), smartText('ar', history, seededRandom(42)));
  assert.notEqual(smartText('ar', history, seededRandom(42)).text, smartText('ar', history, seededRandom(43)).text);
  for (const lang of LANGS) {
    const { text, trained } = smartText(lang, {}, seededRandom(7));
    assert.equal(trained.length, FOCUS, lang);
    assert.ok(typeable(lang, text), lang);
    assert.deepEqual([...text].filter((ch) => !openedChars(lang, {}).has(ch)), [], lang);
  }
});

test('a new learner\'s text trains every letter it picked, whatever the seed', () => {
  // Seeds where one shared list of words left a letter out of the text.
  for (const lang of LANGS) {
    for (let seed = 1; seed <= 300; seed++) {
      const { text, trained } = smartText(lang, {}, seededRandom(seed));
      assert.equal(trained.length, FOCUS, `${lang}, seed ${seed}: ${text}`);
    }
  }
});

test('ranking puts the unknown letters first and keeps a random order only among equals', () => {
  const ranked = rankLetters(['a', 'b', 'c', 'd'], { a: { hit: 50, miss: 0 }, b: { hit: 5, miss: 5 } }, {}, seededRandom(5));
  assert.deepEqual(new Set(ranked.slice(0, 2).map((r) => r.ch)), new Set(['c', 'd']));
  assert.deepEqual(ranked.slice(2).map((r) => r.ch), ['b', 'a']);
  assert.equal(ranked[0].confidence, null);
});
