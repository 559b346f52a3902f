// Unit tests for ui/modules/curriculum.js: the lesson lists, the drills of
// every lesson (many in a row, with a seeded random source), and the rules
// of stars, unlocking and the next lesson.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  LESSONS, PLANS, STAGE_SIZES, getLesson, nextLessonId, allowedSet, typeableWords, rhythmGroups, weave,
  wordBag, sentenceDrill, bandWords, makeDrill, starsFor, storedStars, isUnlockedIn, awardStars, checkPlan, missedTargets,
} from '../../ui/modules/curriculum.js';
import { TEXTS } from '../../ui/modules/texts.js';
import { keyFor } from '../../ui/modules/layouts.js';
import { seeded } from './seeded.js';

const LANGS = ['ug', 'ar', 'tr', 'en'];

/** A random source that gives `values` in turn, then 0. */
function scripted(values) {
  let k = 0;
  return () => (k < values.length ? values[k++] : 0);
}

const len = (s) => [...s].length;
const isLetter = (s) => /\p{L}/u.test(s);
/** The sum of (item length + 1) over items. */
const running = (items) => items.reduce((sum, w) => sum + len(w) + 1, 0);

describe('the lesson lists', () => {
  test('27 lessons per language in six stages, in course order, with the stage targets', () => {
    // Stage: first and last speed target, accuracy target.
    const targets = [[12, 16, 90], [15, 19, 90], [18, 21, 92], [19, 21, 92], [22, 26, 94], [26, 30, 95]];
    for (const lang of LANGS) {
      const ids = LESSONS[lang].map((l) => l.id);
      assert.deepEqual(ids, STAGE_SIZES.flatMap((size, s) => Array.from({ length: size }, (_, n) => `${s + 1}-${n + 1}`)));
      targets.forEach(([first, last, acc], s) => {
        const stage = LESSONS[lang].filter((l) => l.stage === s + 1);
        assert.deepEqual(stage.map((l) => l.targetWpm), Array.from({ length: stage.length }, (_, n) => first + n), `${lang} ${s + 1}`);
        assert.equal(stage.at(-1).targetWpm, last);
        assert.ok(stage.every((l) => l.targetAcc === acc));
      });
      // Keys only in stages 1 to 4, each lesson teaching one to four; none twice.
      for (const l of LESSONS[lang]) {
        if (l.stage <= 4) assert.ok(l.newKeys.length >= 1 && l.newKeys.length <= 4, `${lang} ${l.id}`);
        else assert.deepEqual(l.newKeys, []);
      }
      const keys = LESSONS[lang].flatMap((l) => l.newKeys);
      assert.equal(new Set(keys).size, keys.length, `${lang}: a key taught twice`);
    }
  });

  test('a key of two letters stays one key; capitals and punctuation in the Latin fourth stage', () => {
    assert.deepEqual(getLesson('ar', '3-1').newKeys, ['\u0631', '\u0644\u0627']);
    assert.deepEqual(getLesson('tr', '4-2').newKeys, ['\u0130', 'I']);
    assert.deepEqual(getLesson('en', '4-3').newKeys, [',', '.']);
    assert.equal(getLesson('ug', '7-1'), null);
    assert.equal(getLesson('xx', '1-1'), null);
    assert.equal(getLesson('ug', undefined), null);
  });

  test('the next lesson crosses stages and ends after the last', () => {
    const cases = [['1-1', '1-2'], ['1-5', '2-1'], ['4-3', '5-1'], ['5-5', '6-1'], ['6-5', null], ['9-9', null], [null, null]];
    for (const lang of LANGS) {
      for (const [id, next] of cases) assert.equal(nextLessonId(lang, id), next, `${lang} ${id}`);
    }
    assert.equal(nextLessonId('xx', '1-1'), null);
  });

  test('the allowed set grows lesson by lesson; a capitals lesson adds the capital of everything met', () => {
    assert.deepEqual([...allowedSet('en', '1-2')], [' ', 'f', 'j', 'd', 'k']);
    assert.deepEqual([...allowedSet('ar', '3-1')].slice(-1), ['\u0631']); // لا adds nothing new
    const before = allowedSet('tr', '3-4');
    assert.ok([...before].every((ch) => ch === ch.toLowerCase()), 'no capital before 4-1');
    const after = allowedSet('tr', '4-1');
    for (const ch of ['Ş', 'Ğ', 'Ü', 'Ö', 'Ç', 'İ', 'I', 'F', 'Z']) assert.ok(after.has(ch), ch);
    // Turkish pairs i with İ and ı with I.
    assert.deepEqual([...after].filter((ch) => ch === 'İ' || ch === 'I'), ['İ', 'I']);
    assert.equal([...after].indexOf('İ') > [...after].indexOf('Ş'), true, 'capitals come after the letters, in their order');
    assert.deepEqual([...allowedSet('en', '4-1')].filter((ch) => ch !== ch.toLowerCase()).join(''),
      'ASDFJKLGHRUTYEIWOQPBNVMCXZ'); // the lesson's own keys first
  });

  test('the plans are checked at load: an untypeable key, an untaught pool letter or a short stage is refused', () => {
    for (const lang of LANGS) checkPlan(lang);
    const en = PLANS.en;
    const broken = [
      [{ ...en, stages: [en.stages[0].slice(1), ...en.stages.slice(1)] }, /stage 1 needs 5/],
      [{ ...en, stages: [[['f', '\u0627'], ...en.stages[0].slice(1)], ...en.stages.slice(1)] }, /key \u0627 in 1-1/],
      [{ ...en, w4: { ...en.w4, '4-1': ['Sun', 'Sun!'] } }, /word Sun! in 4-1/],
      [{ ...en, w4: { '3-1': ['fjord'] } }, /pool of 3-1/],
      [{ ...en, caps: ['8-1'] }, /capitals in unknown lesson 8-1/],
    ];
    for (const [plan, message] of broken) assert.throws(() => checkPlan('en', plan), message);
  });
});

/* ---------- drills ---------- */

/**
 * Whether `group`, the i-th rhythm group (i from 0), has the shape of its
 * place: three units (a two-letter key is one unit) in the pattern aba, aab,
 * bac, acb or bba by i mod 5, a and b new letters, c an old letter in every
 * third group when there are old letters, else a new one; led by a
 * consonant exactly when it would begin with a vowel.
 */
function groupFits(group, i, { fresh, old, vowels }) {
  const units = [...new Set([...fresh, ...old])];
  const consonants = [...fresh, ...old].filter((u) => !vowels.includes(u));
  const cs = old.length && i % 3 === 2 ? old : fresh;
  const splits = (rest, n) => {
    if (n === 0) return rest === '' ? [[]] : [];
    return units.filter((u) => rest.startsWith(u)).flatMap((u) => splits(rest.slice(u.length), n - 1).map((s) => [u, ...s]));
  };
  const shapes = {
    0: ([x, y, z]) => fresh.includes(x) && fresh.includes(y) && x === z,
    1: ([x, y, z]) => fresh.includes(x) && x === y && fresh.includes(z),
    2: ([x, y, z]) => fresh.includes(x) && fresh.includes(y) && cs.includes(z),
    3: ([x, y, z]) => fresh.includes(x) && cs.includes(y) && fresh.includes(z),
    4: ([x, y, z]) => fresh.includes(x) && x === y && fresh.includes(z),
  };
  const bare = (u) => !vowels.includes([...u][0]);
  const plain = splits(group, 3).some((s) => bare(s[0]) && shapes[i % 5](s));
  const led = consonants.some((c) => group.startsWith(c)
    && splits(group.slice(c.length), 3).some((s) => !bare(s[0]) && shapes[i % 5](s)));
  return plain || led;
}

/** What a lesson's drill is made of, worked out from the lesson alone. */
function kindOf(lesson) {
  if (lesson.stage === 5) return 'bag';
  if (lesson.stage === 6 || lesson.newKeys.includes(',')) return 'sentences';
  return 'weave';
}

/** Splits `text` into items of `list` joined by single spaces (longest first), or null. */
function decompose(text, list) {
  const items = [...new Set(list)].sort((a, b) => b.length - a.length);
  const out = [];
  let rest = text;
  while (rest !== '') {
    const item = items.find((s) => rest === s || rest.startsWith(`${s} `));
    if (!item) return null;
    out.push(item);
    rest = rest.slice(item.length + (rest === item ? 0 : 1));
  }
  return out;
}

function checkWeave(lang, lesson, drill, where) {
  const allowed = allowedSet(lang, lesson.id);
  const pool = PLANS[lang].w4[lesson.id] ?? [];
  const words = typeableWords(lang, allowed, pool);
  const fresh = lesson.newKeys.filter(isLetter);
  const old = [...allowed].filter((ch) => ch !== ' ' && isLetter(ch) && !lesson.newKeys.includes(ch));
  const letters = { fresh, old, vowels: PLANS[lang].vowels };
  const curated = lesson.stage === 4 && pool.length > 0;

  for (const ch of drill) assert.ok(allowed.has(ch), `${where}: ${ch} not taught yet`);
  const items = drill.split(' ');
  assert.ok(items.every((w) => w !== ''), `${where}: single spaces only`);
  const taken = [];
  let groupIndex = 0;
  items.forEach((item, p) => {
    if (words.length && p % 3 === 2) {
      assert.ok(words.includes(item), `${where}: item ${p + 1} ${item} is not a typeable word`);
      taken.push(item);
    } else if (curated) {
      assert.equal(item, pool[groupIndex++ % pool.length], `${where}: the pool in its order`);
    } else {
      assert.ok(groupFits(item, groupIndex++ % 28, letters), `${where}: group ${item} at ${groupIndex - 1}`);
    }
  });
  // The words come in one random order, cycling.
  const cycle = taken.slice(0, words.length);
  assert.equal(new Set(cycle).size, cycle.length, `${where}: a word again before the others`);
  taken.forEach((w, k) => assert.equal(w, cycle[k % words.length], `${where}: the order of words changed`));
  // It stops at the first item that brings it to 125 with the spaces.
  assert.ok(running(items) >= 125 && running(items.slice(0, -1)) < 125, `${where}: length ${drill.length}`);
  assert.ok(len(drill) >= 124 && len(drill) <= 133, `${where}: length ${len(drill)}`);
}

function checkBag(lang, lesson, drill, where) {
  const list = bandWords(lang, lesson.n);
  const items = drill.split(' ');
  for (let start = 0; start < items.length; start += list.length) {
    const bag = items.slice(start, start + list.length);
    assert.equal(new Set(bag).size, bag.length, `${where}: a word again before the bag was used up`);
  }
  assert.ok(items.every((w) => list.includes(w)), `${where}: a word outside its band`);
  assert.ok(running(items) >= 130 && running(items.slice(0, -1)) < 130, `${where}: length ${len(drill)}`);
}

function checkSentences(lang, drill, where) {
  const all = TEXTS[lang].sentences;
  const items = decompose(drill, all);
  assert.ok(items, `${where}: not whole sentences`);
  assert.equal(new Set(items).size, items.length, `${where}: a sentence twice`);
  const before = items.slice(0, -1).join(' ');
  assert.ok(len(before) < 130 && (len(drill) >= 130 || items.length === all.length), `${where}: length ${len(drill)}`);
}

describe('drills', () => {
  test('every lesson of every language, many drills in a row: typeable, taught letters only, its rhythm and length', () => {
    const DRILLS = 25;
    const random = seeded(20260310);
    for (const lang of LANGS) {
      for (const lesson of LESSONS[lang]) {
        const seen = new Set();
        for (let k = 0; k < DRILLS; k++) {
          const drill = makeDrill(lang, lesson.id, random);
          const where = `${lang} ${lesson.id} #${k}`;
          for (const ch of drill) assert.ok(ch === ' ' || keyFor(lang, ch), `${where}: ${ch} has no key`);
          assert.equal(drill, drill.trim(), where);
          const kind = kindOf(lesson);
          if (kind === 'weave') checkWeave(lang, lesson, drill, where);
          else if (kind === 'bag') checkBag(lang, lesson, drill, where);
          else checkSentences(lang, drill, where);
          seen.add(drill);
        }
        assert.ok(seen.size > DRILLS / 2, `${lang} ${lesson.id}: drills repeat (${seen.size} of ${DRILLS} differ)`);
      }
    }
  });

  test('the first lessons have no typeable corpus word and drill groups only; words come in as letters do', () => {
    const cases = [
      ['en', ['1-1', '1-2', '1-3', '1-4', '1-5'], '2-1'],
      ['tr', ['1-1', '1-2', '1-3', '1-4'], '1-5'],
      ['ug', ['1-1', '1-2'], '1-3'],
      ['ar', ['1-1'], '1-2'],
    ];
    for (const [lang, none, first] of cases) {
      for (const id of none) assert.deepEqual(typeableWords(lang, allowedSet(lang, id)), [], `${lang} ${id}`);
      assert.ok(typeableWords(lang, allowedSet(lang, first)).length > 0, `${lang} ${first}`);
    }
    assert.deepEqual(typeableWords('en', allowedSet('en', '2-1')).sort(), ['far', 'hard', 'sugar']);
  });

  test('English 1-1 is 32 groups of f and j, 127 characters', () => {
    for (let seed = 1; seed <= 5; seed++) {
      const drill = makeDrill('en', '1-1', seeded(seed));
      assert.equal(drill.length, 127);
      assert.match(drill, /^[fj]{3}( [fj]{3}){31}$/);
    }
  });

  test('Uyghur 1-1: a group that would begin with alef is led by qaf, the only consonant', () => {
    for (let seed = 1; seed <= 5; seed++) {
      const items = makeDrill('ug', '1-1', seeded(seed)).split(' ');
      assert.ok(items.every((g) => g.startsWith('\u0642')), items.join(' '));
      assert.ok(items.some((g) => len(g) === 4), 'some group got a leading qaf');
    }
  });

  test('Arabic 3-1: lam-alef is one unit of a group, lam and alef are old letters', () => {
    const lesson = getLesson('ar', '3-1');
    // a = ر (first new letter), b = لا (second), c drawn but unused: aba.
    const groups = rhythmGroups('ar', lesson, allowedSet('ar', '3-1'), scripted([0, 0.99, 0]));
    assert.equal(groups.length, 28);
    assert.equal(groups[0], '\u0631\u0644\u0627\u0631');
    // Group 2 draws c from the 23 old letters (ب ت ل ا …): lam, the third, stands alone there.
    const withLam = rhythmGroups('ar', lesson, allowedSet('ar', '3-1'), scripted([0, 0, 0, 0, 0, 0, 0, 0, 2.5 / 23]));
    assert.equal(withLam[2], '\u0631\u0631\u0644');
  });

  test('Turkish 4-1 cycles its ten curated words in order, every third item a typeable word', () => {
    const pool = PLANS.tr.w4['4-1'];
    assert.equal(pool.length, 10);
    const items = makeDrill('tr', '4-1', seeded(7)).split(' ');
    const groups = items.filter((_, p) => p % 3 !== 2);
    assert.deepEqual(groups, groups.map((_, k) => pool[k % 10]));
  });

  test('word lessons pick a length band; Arabic has too few long words and drills them all', () => {
    const lengths = (lang, n) => bandWords(lang, n).map(len);
    for (const lang of LANGS) {
      assert.ok(Math.max(...lengths(lang, 1)) <= 4, lang);
      assert.ok(lengths(lang, 2).every((n) => n >= 4 && n <= 6), lang);
      assert.deepEqual(bandWords(lang, 3), [...TEXTS[lang].words]);
      assert.deepEqual(bandWords(lang, 5), [...TEXTS[lang].words]);
    }
    assert.ok(lengths('ug', 4).every((n) => n >= 6));
    assert.ok(TEXTS.ar.words.filter((w) => len(w) >= 6).length < 12);
    assert.deepEqual(bandWords('ar', 4), [...TEXTS.ar.words]);
  });

  test('a list that runs out: woven words cycle, a word bag refills, sentences stop', () => {
    // Words only (no groups): every item a word, the three in one order, cycling.
    const woven = weave([], ['ab', 'cd', 'ef'], seeded(3)).split(' ');
    assert.equal(running(woven), 126);
    assert.deepEqual(woven, woven.map((_, k) => woven[k % 3]));
    assert.deepEqual([...woven.slice(0, 3)].sort(), ['ab', 'cd', 'ef']);
    // Groups only: in their order, cycling.
    const grouped = weave(['xyz', 'uvw'], [], seeded(3)).split(' ');
    assert.deepEqual(grouped, grouped.map((_, k) => ['xyz', 'uvw'][k % 2]));
    assert.equal(weave([], [], seeded(3)), '');
    // An item that would pass 165 once 100 is reached is left out.
    const long = 'x'.repeat(60);
    assert.equal(weave([long], [], seeded(3)), [long, long].join(' '));
    // Twelve words of three letters fill 130 in 33 words: three bags, no repeat within one.
    const twelve = Array.from({ length: 12 }, (_, k) => 'w' + String(k).padStart(2, '0'));
    const bagged = wordBag(twelve, seeded(4)).split(' ');
    assert.equal(bagged.length, 33);
    for (const bag of [bagged.slice(0, 12), bagged.slice(12, 24)]) assert.deepEqual([...bag].sort(), twelve);
    assert.equal(new Set(bagged.slice(24)).size, 9);
    assert.equal(wordBag([], seeded(4)), '');
    // Two short sentences: both, and no more.
    assert.deepEqual(sentenceDrill(['One.', 'Two.'], seeded(5)).split(' ').sort(), ['One.', 'Two.']);
  });

  test('every start writes a new drill', () => {
    for (const [lang, id] of [['ug', '2-3'], ['ar', '4-2'], ['tr', '5-1'], ['en', '6-5']]) {
      const drills = new Set(Array.from({ length: 5 }, () => makeDrill(lang, id)));
      assert.ok(drills.size > 1, `${lang} ${id}`);
    }
    assert.throws(() => makeDrill('en', '7-7'), /no lesson 7-7/);
  });
});

/* ---------- stars, unlocking, progress ---------- */

describe('stars', () => {
  test('accuracy gates the stars, speed grades them (lesson 1-1: 12 WPM at 90 %)', () => {
    const lesson = getLesson('ug', '1-1');
    const cases = [
      [90.0, 12.0, 3], [100, 50, 3],
      [95, 8.4, 2], [90, 11.9, 2],
      [95, 8.3, 1], [89.9, 40, 1], [80, 0, 1],
      [79.9, 40, 0], [0, 0, 0],
    ];
    for (const [acc, wpm, stars] of cases) assert.equal(starsFor(lesson, { acc, wpm }), stars, `${acc} % at ${wpm}`);
    // The last lesson: 30 WPM at 95 %, two stars from 21.0.
    const last = getLesson('en', '6-5');
    assert.deepEqual([[95, 30], [95, 21], [95, 20.9], [94.9, 30]].map(([acc, wpm]) => starsFor(last, { acc, wpm })), [3, 2, 1, 1]);
    assert.equal(starsFor(null, { acc: 100, wpm: 100 }), 0);
    assert.equal(starsFor(lesson, {}), 0);
  });

  test('a run short of three stars says which target it missed, with figures that show the miss', () => {
    const lesson = getLesson('ug', '1-1'); // 12 WPM at 90 %
    const cases = [
      // [acc, wpm, missed]
      [90, 12, []],
      [95, 8.4, [['wpm', '8', 12]]],
      // Rounded, 11.9 would read as the goal itself: one decimal, cut.
      [95, 11.9, [['wpm', '11.9', 12]]],
      [89.9, 40, [['acc', '89.9', 90]]],
      [89.4, 40, [['acc', '89', 90]]],
      [79.9, 11.6, [['wpm', '11.6', 12], ['acc', '80', 90]]],
      [0, 0, [['wpm', '0', 12], ['acc', '0', 90]]],
    ];
    for (const [acc, wpm, missed] of cases) {
      const got = missedTargets(lesson, { acc, wpm }).map((m) => [m.target, m.got, m.goal]);
      assert.deepEqual(got, missed, `${acc} % at ${wpm}`);
      // Nothing missed exactly when the run earned three stars.
      assert.equal(got.length === 0, starsFor(lesson, { acc, wpm }) === 3);
    }
    assert.deepEqual(missedTargets(null, { acc: 0, wpm: 0 }), []);
  });

  test('a lesson unlocks only when the one before it has a star', () => {
    assert.deepEqual(LESSONS.en.filter((l) => isUnlockedIn({}, 'en', l.id)).map((l) => l.id), ['1-1']);
    const four = { '1-1': 3, '1-2': 3, '1-3': 3, '1-4': 3 };
    const open = (map) => LESSONS.ug.filter((l) => isUnlockedIn(map, 'ug', l.id)).map((l) => l.id);
    assert.deepEqual(open(four), ['1-1', '1-2', '1-3', '1-4', '1-5']);
    assert.deepEqual(open({ ...four, '1-5': 1 }), ['1-1', '1-2', '1-3', '1-4', '1-5', '2-1']);
    // Only the stars of the lesson just before count.
    assert.deepEqual(open({ '2-3': 3 }), ['1-1', '2-4']);
    // A stored value that is not 1 to 3 stars is no star.
    for (const odd of [0, -1, 1.5, '2', null, 4, true]) assert.equal(isUnlockedIn({ '1-1': odd }, 'ug', '1-2'), false, String(odd));
    assert.equal(isUnlockedIn({}, 'ug', '0-1'), false);
    assert.equal(isUnlockedIn(null, 'ug', '1-1'), true);
    assert.equal(storedStars({ '1-1': 2 }, '1-1'), 2);
  });

  test('a recorded run stores its stars when they beat the best, and only a lesson run of a known lesson', () => {
    const run = (acc, wpm, more = {}) => ({ mode: 'lesson', lang: 'ug', lessonId: '1-1', acc, wpm, ...more });
    const map = {};
    assert.equal(awardStars(map, run(79.9, 40)), false, '0 stars are never stored');
    assert.deepEqual(map, {});
    assert.equal(awardStars(map, run(95, 8.3)), true);
    assert.deepEqual(map, { '1-1': 1 });
    assert.equal(awardStars(map, run(95, 12)), true);
    assert.deepEqual(map, { '1-1': 3 });
    assert.equal(awardStars(map, run(95, 8.4)), false, 'a weaker run never lowers');
    assert.equal(awardStars(map, run(50, 1)), false);
    assert.deepEqual(map, { '1-1': 3 });
    for (const other of [{ mode: 'free' }, { lessonId: null }, { lessonId: '8-1' }, { lang: 'xx' }]) {
      const before = { ...map };
      assert.equal(awardStars(map, run(100, 60, other)), false, JSON.stringify(other));
      assert.deepEqual(map, before);
    }
    assert.equal(awardStars(map, null), false);
    // A broken stored value is replaced by the run's stars.
    const broken = { '1-1': 'three' };
    assert.equal(awardStars(broken, run(95, 8.4)), true);
    assert.deepEqual(broken, { '1-1': 2 });
  });
});
