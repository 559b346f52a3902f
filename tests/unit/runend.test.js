// The end of a run as one step: what a run changed comes back whole, with
// the lesson's stars written before the awards judge them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { freshDefaults } from '../../ui/modules/userdata.js';
import { recordRun } from '../../ui/modules/runend.js';
import { LESSONS } from '../../ui/modules/curriculum.js';

const TODAY = '2026-03-10';
const YESTERDAY = '2026-03-09';
const run = (over = {}) => ({
  lang: 'tr', mode: 'free', wpm: 20, acc: 95, errors: 0, chars: 100, seconds: 30, errorMap: {}, lessonId: null, ...over,
});

test('a lesson run that finishes the course: stars, no next lesson, graduate among the awards, one change', () => {
  const data = freshDefaults();
  data.achievements = ['first_step'];
  for (const l of LESSONS.tr.slice(0, -1)) data.progress.tr.lessons[l.id] = 3;
  data.history.push({ date: YESTERDAY, lang: 'tr', mode: 'free', wpm: 10, acc: 90, errors: 0, chars: 50, seconds: 30 });
  // Stage 6's last lesson asks for 30 WPM at 95 %.
  const change = recordRun(data, run({ mode: 'lesson', lessonId: '6-5', wpm: 30 }), TODAY, YESTERDAY);
  assert.deepEqual(change.stars, { lessonId: '6-5', earned: 3, best: 3, improved: true });
  assert.equal(change.unlocked, null);
  assert.deepEqual(change.awards, ['graduate']);
  assert.equal(data.progress.tr.lessons['6-5'], 3);
  assert.deepEqual(data.achievements, ['first_step', 'graduate']);
  assert.equal(change.entry, data.history.at(-1));
  assert.deepEqual(change.entry, { date: TODAY, lang: 'tr', mode: 'lesson', wpm: 30, acc: 95, errors: 0, chars: 100, seconds: 30, lessonId: '6-5' });
  assert.deepEqual(change.toasts.map((x) => x.key), ['toast.record', 'ach.graduate.name']);
  assert.equal(change.record, true);
  assert.equal(change.goal, false);
});

test('lesson stars: the run that opens the next lesson says so, a weaker one keeps the best and opens nothing', () => {
  const cases = [
    // [stored stars of 1-1, the run's wpm and acc, earned, best, improved, unlocked]
    [undefined, 12, 95, 3, 3, true, '1-2'],
    [undefined, 12, 70, 0, 0, false, null],
    [2, 12, 95, 3, 3, true, null],
    [3, 9, 95, 2, 3, false, null],
  ];
  for (const [stored, wpm, acc, earned, best, improved, unlocked] of cases) {
    const data = freshDefaults();
    if (stored) data.progress.ug.lessons['1-1'] = stored;
    const change = recordRun(data, run({ lang: 'ug', mode: 'lesson', lessonId: '1-1', wpm, acc }), TODAY, YESTERDAY);
    const name = `stored ${stored}, ${wpm} WPM ${acc} %`;
    assert.deepEqual(change.stars, { lessonId: '1-1', earned, best, improved }, name);
    assert.equal(change.unlocked, unlocked, name);
  }
});

test('a run of another mode changes no stars; goal, record and first awards come back in display order', () => {
  const data = freshDefaults();
  data.settings.dailyGoalMin = 1;
  const change = recordRun(data, run({ wpm: 41, acc: 100, chars: 60, seconds: 90 }), TODAY, YESTERDAY);
  assert.equal(change.stars, null);
  assert.equal(change.unlocked, null);
  assert.deepEqual(change.awards, ['first_step', 'lightning', 'sniper']);
  assert.deepEqual(change.toasts.map((x) => x.icon), ['🎯', '🏆', '🐣', '⚡', '🎯']);
  assert.equal(change.goal, true);
  const again = recordRun(data, run({ wpm: 10, chars: 60 }), TODAY, YESTERDAY);
  assert.deepEqual([again.awards, again.goal, again.record, again.toasts], [[], false, false, []]);
});
