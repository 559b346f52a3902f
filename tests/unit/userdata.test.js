import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DEFAULTS, freshDefaults, deepMerge, loadDocument, todayStr, applySession, isRecordable, shownStreak,
} from '../../ui/modules/userdata.js';

const TODAY = '2026-03-10';
const YESTERDAY = '2026-03-09';

function result(over = {}) {
  return {
    lang: 'ug', mode: 'free', wpm: 20, acc: 95, errors: 2, chars: 100, seconds: 60,
    errorMap: { 'ا': { hit: 3, miss: 1 } }, lessonId: null, ...over,
  };
}

test('broken stored documents never stop the load and fall back per member', () => {
  const cases = [
    ['nothing stored', null, (d) => assert.deepEqual(d, freshDefaults())],
    ['unparsable text', '{"settings":', (d) => assert.deepEqual(d, freshDefaults())],
    ['stored null', 'null', (d) => assert.deepEqual(d, freshDefaults())],
    ['stored false', 'false', (d) => assert.deepEqual(d, freshDefaults())],
    ['stored zero', '0', (d) => assert.deepEqual(d, freshDefaults())],
    ['stored empty text', '""', (d) => assert.deepEqual(d, freshDefaults())],
    ['a list as the whole document', '[1,2]', (d) => assert.deepEqual(d, freshDefaults())],
    ['a number as the whole document', '42', (d) => assert.deepEqual(d, freshDefaults())],
    ['a text as the whole document', '"hello"', (d) => assert.deepEqual(d, freshDefaults())],
    ['settings null', '{"settings":null}', (d) => assert.deepEqual(d.settings, DEFAULTS.settings)],
    ['settings a text', '{"settings":"x","history":[]}', (d) => assert.equal(d.settings.lang, 'ug')],
    ['settings a list', '{"settings":[1]}', (d) => assert.deepEqual(d.settings, DEFAULTS.settings)],
    ['sound a number', '{"settings":{"lang":"en","sound":5}}', (d) => {
      assert.equal(d.settings.lang, 'en');
      assert.deepEqual(d.settings.sound, DEFAULTS.settings.sound);
    }],
    ['errorMap language null', '{"errorMap":{"ar":null}}', (d) => assert.deepEqual(d.errorMap.ar, {})],
    ['streak a text', '{"streak":"7"}', (d) => assert.deepEqual(d.streak, DEFAULTS.streak)],
    ['lists that are not lists', '{"history":5,"customTexts":"x","achievements":{"a":1},"streak":{"current":2}}', (d) => {
      assert.deepEqual([d.history, d.customTexts, d.achievements], [[], [], []]);
      assert.equal(d.streak.current, 2);
    }],
    ['a list member null', '{"history":null}', (d) => assert.deepEqual(d.history, [])],
  ];
  for (const [name, text, check] of cases) {
    const doc = loadDocument(text);
    assert.ok(doc && typeof doc === 'object', name);
    check(doc);
  }
});

test('a good document loads unchanged, gaining only missing members', () => {
  const history = Array.from({ length: 503 }, (_, k) => ({ date: TODAY, lang: 'en', mode: 'free', wpm: k, acc: 99, errors: 0, chars: 50, seconds: 30 }));
  const stored = {
    settings: { lang: 'tr', theme: 'wadi', mode: 'light', sound: { on: false, type: 'soft', volume: 35 }, fontSize: 'large',
      showKeyboard: false, showLatinHints: false, showFingers: false, autoHamza: true, dailyGoalMin: 25 },
    progress: { ug: { lessons: { '1-1': 3 }, bestWpm: 31.5 } },
    history,
    errorMap: { tr: { 'ş': { hit: 4, miss: 2 } } },
    dailyMinutes: { [TODAY]: 12.5 },
    streak: { current: 3, best: 9, lastDay: TODAY },
    achievements: ['first_step'],
    customTexts: [{ name: 'x', text: 'y' }],
    goalToastDay: TODAY,
    futureMember: { keep: [1, 2] },
  };
  const doc = loadDocument(JSON.stringify(stored));
  // Everything stored comes back as stored, the over-long history included.
  for (const [k, v] of Object.entries(stored)) {
    if (k === 'progress' || k === 'errorMap') continue;
    assert.deepEqual(doc[k], v, k);
  }
  assert.equal(doc.history.length, 503);
  assert.deepEqual(doc.progress.ug, { lessons: { '1-1': 3 }, bestWpm: 31.5 });
  // Members the stored document lacks get their defaults.
  for (const l of ['ar', 'tr', 'en']) assert.deepEqual(doc.progress[l], { lessons: {}, bestWpm: 0 });
  assert.deepEqual(doc.errorMap.tr, { 'ş': { hit: 4, miss: 2 } });
  assert.deepEqual(doc.errorMap.ug, {});
  assert.deepEqual(doc.updateSnooze, { version: '', day: '' });
});

test('the merge takes lists whole and scalars over defaults', () => {
  assert.deepEqual(deepMerge({ a: [1, 2, 3] }, { a: [9] }), { a: [9] });
  assert.deepEqual(deepMerge({ a: 1, b: { c: 2 } }, { b: { d: 3 } }), { a: 1, b: { c: 2, d: 3 } });
  assert.deepEqual(deepMerge({ a: 'x' }, { a: null }), { a: null });
  // The defaults are never changed by a load.
  loadDocument('{"settings":{"lang":"ar"}}');
  assert.equal(DEFAULTS.settings.lang, 'ug');
});

test('todayStr counts calendar days from now in local time', () => {
  const now = new Date(2026, 0, 1, 0, 30).getTime();
  assert.equal(todayStr(0, now), '2026-01-01');
  assert.equal(todayStr(-1, now), '2025-12-31');
  assert.equal(todayStr(31, now), '2026-02-01');
});

test('yesterday is the day before across a clock change', () => {
  const zone = process.env.TZ;
  process.env.TZ = 'America/Los_Angeles';
  try {
    const cases = [
      // [instant, today, yesterday, tomorrow]
      ['2026-03-09T00:30:00-07:00', '2026-03-09', '2026-03-08', '2026-03-10'], // after the 23-hour day
      ['2026-03-08T23:30:00-07:00', '2026-03-08', '2026-03-07', '2026-03-09'], // late on the 23-hour day
      ['2026-11-01T23:30:00-08:00', '2026-11-01', '2026-10-31', '2026-11-02'], // late on the 25-hour day
      ['2026-11-02T00:30:00-08:00', '2026-11-02', '2026-11-01', '2026-11-03'],
    ];
    for (const [instant, today, yesterday, tomorrow] of cases) {
      const now = Date.parse(instant);
      assert.deepEqual([todayStr(0, now), todayStr(-1, now), todayStr(1, now)], [today, yesterday, tomorrow], instant);
    }
  } finally {
    if (zone === undefined) delete process.env.TZ; else process.env.TZ = zone;
  }
});

test('only runs of at least 10 correct characters are recorded', () => {
  assert.equal(isRecordable(null), false);
  assert.equal(isRecordable(result({ chars: 9 })), false);
  assert.equal(isRecordable(result({ chars: 10 })), true);
});

test('recording appends history, merges errors, adds minutes and caps the history', () => {
  const data = freshDefaults();
  data.history = Array.from({ length: 500 }, (_, k) => ({ n: k }));
  data.errorMap.ug = { 'ا': { hit: 1, miss: 1 }, 'ب': { hit: 5, miss: 0 } };
  const r = result({ errorMap: { 'ا': { hit: 3, miss: 1 }, 'ت': { miss: 2 } } });
  applySession(data, r, TODAY, YESTERDAY);
  assert.equal(r.date, TODAY);
  assert.equal(data.history.length, 500);
  assert.deepEqual(data.history[0], { n: 1 });
  assert.deepEqual(data.history.at(-1), { date: TODAY, lang: 'ug', mode: 'free', wpm: 20, acc: 95, errors: 2, chars: 100, seconds: 60 });
  assert.deepEqual(data.errorMap.ug, { 'ا': { hit: 4, miss: 2 }, 'ب': { hit: 5, miss: 0 }, 'ت': { hit: 0, miss: 2 } });
  assert.equal(data.dailyMinutes[TODAY], 1);
});

test('a lesson run\'s history entry says which lesson it was; other runs carry no lesson', () => {
  const data = freshDefaults();
  for (const over of [{ mode: 'lesson', lessonId: '2-3' }, { mode: 'lesson', lessonId: 7 }, { mode: 'test', lessonId: '2-3' }]) {
    applySession(data, result(over), TODAY, YESTERDAY);
  }
  assert.deepEqual(data.history.map((e) => [e.mode, e.lessonId]), [['lesson', '2-3'], ['lesson', undefined], ['test', undefined]]);
  assert.deepEqual(Object.keys(data.history[0]), ['date', 'lang', 'mode', 'wpm', 'acc', 'errors', 'chars', 'seconds', 'lessonId']);
});

test('with 400 days kept, a run on a new day drops the earliest day', () => {
  const data = freshDefaults();
  const start = new Date(2025, 0, 1).getTime();
  for (let d = 0; d < 400; d++) data.dailyMinutes[todayStr(d, start)] = 2;
  applySession(data, result(), '2027-01-01', '2026-12-31');
  assert.equal(Object.keys(data.dailyMinutes).length, 400);
  assert.equal(data.dailyMinutes['2025-01-01'], undefined);
  assert.equal(data.dailyMinutes['2025-01-02'], 2);
});

test('the streak moves once a day, grows on consecutive days and restarts after a gap', () => {
  const data = freshDefaults();
  const days = [
    ['2026-03-01', '2026-02-28', 1, 1],
    ['2026-03-01', '2026-02-28', 1, 1],
    ['2026-03-02', '2026-03-01', 2, 2],
    ['2026-03-03', '2026-03-02', 3, 3],
    ['2026-03-06', '2026-03-05', 1, 3],
  ];
  for (const [today, yesterday, current, best] of days) {
    applySession(data, result(), today, yesterday);
    assert.deepEqual([data.streak.current, data.streak.best, data.streak.lastDay], [current, best, today], today);
  }
  assert.equal(shownStreak(data.streak, '2026-03-07', '2026-03-06'), 1);
  assert.equal(shownStreak(data.streak, '2026-03-08', '2026-03-07'), 0);
});

test('speed records need more than the best, at least 15 WPM and 30 characters', () => {
  const cases = [
    [{ wpm: 14.9, chars: 200 }, 0, false],
    [{ wpm: 15, chars: 30 }, 0, true],
    [{ wpm: 40, chars: 29 }, 0, false],
    [{ wpm: 30, chars: 100 }, 30, false],
    [{ wpm: 30.1, chars: 100 }, 30, true],
  ];
  for (const [over, best, isRecord] of cases) {
    const data = freshDefaults();
    data.progress.ug.bestWpm = best;
    const r = result(over);
    const toasts = applySession(data, r, TODAY, YESTERDAY);
    assert.equal(r.isRecord, isRecord, JSON.stringify(over));
    assert.equal(data.progress.ug.bestWpm, isRecord ? over.wpm : best);
    assert.equal(toasts.some((x) => x.key === 'toast.record'), isRecord);
  }
});

test('the goal toast comes once a day, on the run that reaches the goal, before the record toast', () => {
  const data = freshDefaults();
  data.settings.dailyGoalMin = 10;
  const first = applySession(data, result({ seconds: 300, wpm: 10 }), TODAY, YESTERDAY);
  assert.deepEqual(first, []);
  const second = applySession(data, result({ seconds: 300, wpm: 50 }), TODAY, YESTERDAY);
  assert.deepEqual(second.map((x) => [x.key, x.icon]), [['toast.goalDone', '🎯'], ['toast.record', '🏆']]);
  assert.equal(data.goalToastDay, TODAY);
  assert.deepEqual(applySession(data, result({ seconds: 300, wpm: 10 }), TODAY, YESTERDAY), []);
  // A new day shows it again once reached.
  assert.deepEqual(applySession(data, result({ seconds: 600, wpm: 10 }), '2026-03-11', TODAY).map((x) => x.key), ['toast.goalDone']);
});

test('recording survives a document whose lists or per-language members were broken', () => {
  const data = loadDocument('{"history":null,"errorMap":{"ug":"x"},"progress":{"ug":null}}');
  const r = result({ wpm: 20, chars: 40 });
  applySession(data, r, TODAY, YESTERDAY);
  assert.equal(data.history.length, 1);
  assert.deepEqual(data.errorMap.ug['ا'], { hit: 3, miss: 1 });
  assert.equal(data.progress.ug.bestWpm, 20);
});
