// The eight achievements at their exact thresholds and just below, never
// twice; the daily-goal ring's numbers; the streak that the goal block shows
// across midnight and missed days, in a time zone that is not UTC.
process.env.TZ = 'Asia/Urumqi';

const { test } = await import('node:test');
const assert = (await import('node:assert/strict')).default;
const { ACH, newlyUnlocked, unlockedIds, goalModel } = await import('../../ui/modules/achievementrules.js');
const { freshDefaults, applySession, shownStreak, todayStr } = await import('../../ui/modules/userdata.js');

const COURSES = { ug: ['1-1', '1-2'], ar: ['1-1', '1-2'], tr: [], en: ['1-1'] };
const ids = (list) => list.map((a) => a.id);

function doc(change = {}) {
  const d = freshDefaults();
  d.history = [{ date: '2026-03-10', lang: 'ug', mode: 'free', wpm: 20, acc: 90, errors: 2, chars: 100, seconds: 60 }];
  d.achievements = ['first_step'];
  return Object.assign(d, change);
}
const result = (r) => ({ lang: 'ug', mode: 'free', wpm: 20, acc: 90, errors: 2, chars: 100, seconds: 60, ...r });
const runs = (n, each) => Array.from({ length: n }, (_, i) => ({ ...each, date: '2026-03-10', mode: 'free', wpm: 20, acc: 90, seconds: 60, lang: each.lang ?? 'ug', chars: each.chars ?? 10 + i }));

test('each achievement unlocks at its threshold and not one step below', () => {
  const stars = (lessons) => ({ ug: { lessons, bestWpm: 0 }, ar: { lessons: {}, bestWpm: 0 }, tr: { lessons: {}, bestWpm: 0 }, en: { lessons: {}, bestWpm: 0 } });
  const cases = [
    // id, [document, result] at the threshold, [document, result] just below
    ['first_step', [doc({ achievements: [] }), result()], [doc({ achievements: [], history: [] }), result()]],
    ['lightning', [doc(), result({ wpm: 40 })], [doc(), result({ wpm: 39.9 })]],
    ['sniper', [doc(), result({ acc: 100, chars: 60 })], [doc(), result({ acc: 100, chars: 59 })]],
    ['sniper', [doc(), result({ acc: 100, chars: 60 })], [doc(), result({ acc: 99.9, chars: 600 })]],
    ['week_fire', [doc({ streak: { current: 7, best: 7, lastDay: '2026-03-10' } }), result()],
      [doc({ streak: { current: 6, best: 9, lastDay: '2026-03-10' } }), result()]],
    ['linguist', [doc({ history: runs(4, {}).map((r, i) => ({ ...r, lang: ['ug', 'ar', 'tr', 'en'][i] })) }), result()],
      [doc({ history: runs(9, {}).map((r, i) => ({ ...r, lang: ['ug', 'ar', 'tr'][i % 3] })) }), result()]],
    ['graduate', [doc({ progress: stars({ '1-1': 3, '1-2': 3 }) }), result()],
      [doc({ progress: stars({ '1-1': 3, '1-2': 2 }) }), result()]],
    ['hardworker', [doc({ history: [...runs(1, { chars: 9990 }), ...runs(1, { chars: 10 })] }), result()],
      [doc({ history: [...runs(1, { chars: 9990 }), ...runs(1, { chars: 9 })] }), result()]],
    ['wind60', [doc(), result({ wpm: 60 })], [doc(), result({ wpm: 59.9 })]],
  ];
  for (const [id, [atDoc, atResult], [belowDoc, belowResult]] of cases) {
    assert.ok(ids(newlyUnlocked(atDoc, atResult, COURSES)).includes(id), `${id} at its threshold`);
    assert.ok(!ids(newlyUnlocked(belowDoc, belowResult, COURSES)).includes(id), `${id} below it`);
  }
});

test('a first perfect fast run unlocks three at once, in table order; 65 wpm gives both speed awards', () => {
  const d = doc({ achievements: [] });
  assert.deepEqual(ids(newlyUnlocked(d, result({ wpm: 41, acc: 100, chars: 60 }), COURSES)), ['first_step', 'lightning', 'sniper']);
  assert.deepEqual(ids(newlyUnlocked(doc(), result({ wpm: 65 }), COURSES)), ['lightning', 'wind60']);
  assert.deepEqual(ACH.map((a) => a.id), ['first_step', 'lightning', 'sniper', 'week_fire', 'linguist', 'graduate', 'hardworker', 'wind60']);
});

test('an unlocked achievement is never announced again; unknown stored ids stay out of the table', () => {
  const d = doc({ achievements: ['lightning', 'old_award', 'first_step'] });
  assert.deepEqual(ids(newlyUnlocked(d, result({ wpm: 70 }), COURSES)), ['wind60']);
  assert.deepEqual([...unlockedIds(d)].sort(), ['first_step', 'lightning']);
});

test('without a result only the document counts; a language without lessons never graduates', () => {
  const d = doc({ achievements: [], streak: { current: 8, best: 8, lastDay: '' } });
  assert.deepEqual(ids(newlyUnlocked(d, null, COURSES)), ['first_step', 'week_fire']);
  assert.deepEqual(ids(newlyUnlocked(doc(), result(), { ug: [] })), []);
});

test('a broken document unlocks nothing it cannot show, and does not throw', () => {
  const broken = { history: 'none', achievements: null, streak: null, progress: { ug: 'x' } };
  assert.deepEqual(ids(newlyUnlocked(broken, result({ wpm: 45 }), COURSES)), ['lightning']);
  const odd = doc({ history: [null, { lang: 'ug', chars: '9999' }, { lang: 'ar', chars: 10000 }] });
  assert.ok(ids(newlyUnlocked(odd, result(), COURSES)).includes('hardworker'));
});

test('goal ring numbers', () => {
  const cases = [
    // minutes, goal setting, shown, ratio, reached, offset
    [2.54, 10, '2.5', 0.254, false, '243.74'],
    [12.4, 10, '12', 1, true, '0.00'],
    [0, 10, '0', 0, false, '326.73'],
    [undefined, 10, '0', 0, false, '326.73'],
    [9.96, 20, '10', 0.498, false, '164.02'],
    [3, 0, '3', 1, true, '0.00'], // a goal below 1 counts as 1
    [10, 10, '10', 1, true, '0.00'],
    [9.99, 10, '10', 0.999, false, '0.33'],
  ];
  for (const [minutes, goal, shown, ratio, reached, offset] of cases) {
    const g = goalModel(minutes, goal);
    assert.equal(g.shown, shown, `${minutes} shown`);
    assert.ok(Math.abs(g.ratio - ratio) < 1e-9, `${minutes} ratio ${g.ratio}`);
    assert.equal(g.reached, reached, `${minutes} reached`);
    assert.equal(g.offset, offset, `${minutes} offset`);
    assert.equal(g.dash, '326.73');
  }
});

test('the streak across midnight and missed days, on local days', () => {
  // Urumqi is six hours ahead of UTC: 23:59 there is still 17:59 UTC.
  const at = (local) => Date.parse(local + '+06:00');
  const d = freshDefaults();
  const record = (local) => applySession(d, result({ seconds: 600 }), todayStr(0, at(local)), todayStr(-1, at(local)));
  record('2026-03-08T23:59:00');
  record('2026-03-09T00:01:00'); // two minutes later, the next day
  assert.deepEqual(d.streak, { current: 2, best: 2, lastDay: '2026-03-09' });
  const shown = (local) => shownStreak(d.streak, todayStr(0, at(local)), todayStr(-1, at(local)));
  assert.equal(shown('2026-03-10T23:59:00'), 2, 'alive all of the next day');
  assert.equal(shown('2026-03-11T00:00:30'), 0, 'lapsed once a whole day was missed');
  record('2026-03-11T08:00:00');
  assert.deepEqual(d.streak, { current: 1, best: 2, lastDay: '2026-03-11' });
  assert.equal(d.dailyMinutes['2026-03-08'], 10);
  assert.equal(d.dailyMinutes['2026-03-09'], 10);
});

test('week_fire unlocks with the first run of the seventh day in a row', () => {
  const d = freshDefaults();
  for (let day = 1; day <= 7; day++) {
    const now = Date.parse(`2026-03-0${day}T12:00:00+06:00`);
    const r = result();
    applySession(d, r, todayStr(0, now), todayStr(-1, now));
    const fresh = ids(newlyUnlocked(d, r, COURSES));
    for (const id of fresh) d.achievements.push(id);
    assert.equal(fresh.includes('week_fire'), day === 7, `day ${day}`);
  }
});
