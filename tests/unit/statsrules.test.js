// The progress screen's numbers from small histories worked out by hand:
// the filter, the totals, the total time, the chart's day slots and
// geometry, and the history rows; day boundaries in a time zone that is not
// UTC.
process.env.TZ = 'America/Los_Angeles';

const { test } = await import('node:test');
const assert = (await import('node:assert/strict')).default;
const {
  filterRuns, totals, timeParts, daySlots, chartDays, chartModel, speedTop, pathOf, historyRows, recentDays, readRun,
} = await import('../../ui/modules/statsrules.js');

const run = (date, lang, mode, wpm, acc, chars, seconds) => ({ date, lang, mode, wpm, acc, errors: 0, chars, seconds });

// 10 March 2026, 10:00 in Los Angeles (17:00 UTC).
const NOW = Date.parse('2026-03-10T17:00:00Z');
const DAYS = chartDays(NOW);

test('totals per filter: best speed, time, characters and sessions', () => {
  const history = [
    run('2026-03-01', 'ug', 'free', 31.4, 95, 400, 90.5),
    run('2026-03-02', 'en', 'test', 52.6, 97.1, 1300, 60),
    run('2026-03-02', 'ug', 'lesson', 28.5, 99, 150.4, 30),
    run('2026-03-05', 'tr', 'weak', 12, 80, 60, 1800),
  ];
  const cases = [
    // filter, best, seconds, chars, sessions
    ['all', 53, 1980.5, 1910, 4],
    ['ug', 31, 120.5, 550, 2],
    ['en', 53, 60, 1300, 1],
    ['tr', 12, 1800, 60, 1],
    ['ar', 0, 0, 0, 0],
  ];
  for (const [filter, best, seconds, chars, sessions] of cases) {
    assert.deepEqual(totals(filterRuns(history, filter)), { best, seconds, chars, sessions }, filter);
  }
  assert.deepEqual(filterRuns(history, 'ug').map((r) => r.mode), ['free', 'lesson'], 'stored order');
});

test('total time reads whole hours and minutes', () => {
  const cases = [
    // seconds, hours, minutes
    [0, null, 0],
    [29, null, 0],
    [30, null, 1],
    [2700, null, 45],
    [3570, 1, 0], // 59.5 minutes round to 60
    [3600, 1, 0],
    [3900, 1, 5],
    [7200, 2, 0],
    [7229, 2, 0],
  ];
  for (const [seconds, hours, minutes] of cases) assert.deepEqual(timeParts(seconds), { hours, minutes }, String(seconds));
});

test('the window is the local days up to today, also late in the evening and early in the morning', () => {
  assert.equal(DAYS.length, 30);
  assert.equal(DAYS[29], '2026-03-10');
  assert.equal(DAYS[0], '2026-02-09');
  // 23:30 in Los Angeles is already the next day in UTC; 00:30 is still the day before in UTC+14.
  const late = chartDays(Date.parse('2026-03-11T06:30:00Z'));
  assert.equal(late[29], '2026-03-10');
  assert.equal(late[28], '2026-03-09');
  const early = chartDays(Date.parse('2026-03-10T08:30:00Z')); // 01:30 on 10 March
  assert.equal(early[29], '2026-03-10');
  assert.equal(early[0], '2026-02-09');
  // Clocks went forward on 8 March: half past midnight on the 9th is less
  // than 24 hours after the 8th began, and the 8th still has its slot.
  const afterChange = chartDays(Date.parse('2026-03-09T07:30:00Z'));
  assert.deepEqual(afterChange.slice(-3), ['2026-03-07', '2026-03-08', '2026-03-09']);
  assert.equal(new Set(afterChange).size, 30, 'thirty different days');
});

test('day slots take the best speed, the sum of accuracies and whether a day had more than tests', () => {
  const slots = daySlots([
    run('2026-03-10', 'ug', 'free', 30, 90, 100, 60),
    run('2026-03-10', 'ug', 'test', 50, 100, 100, 60),
    run('2026-03-08', 'en', 'test', 20, 96, 100, 60),
    run('2026-02-08', 'en', 'free', 99, 99, 100, 60), // 30 days ago: outside
    run('not a day', 'en', 'free', 99, 99, 100, 60),
  ].map(readRun), DAYS);
  const byDate = Object.fromEntries(slots.filter((s) => s.n).map((s) => [s.date, s]));
  assert.deepEqual(byDate, {
    '2026-03-08': { date: '2026-03-08', n: 1, wpm: 20, accSum: 96, nonTest: false },
    '2026-03-10': { date: '2026-03-10', n: 2, wpm: 50, accSum: 190, nonTest: true },
  });
  // The plotted day: best speed 50, mean accuracy 95.
  const model = chartModel(slots);
  assert.deepEqual(model.dots.at(-1), { x: 674, y: 18 + 212 * (1 - 50 / 50), ring: false });
  assert.deepEqual(model.accSegs.at(-1), [[674, 28.6]]); // 18 + 212 × 0.05
  assert.equal(model.dots[0].ring, true, 'a day of only tests is a ring');
});

test('the speed scale tops at the best day rounded up to tens, at least 40', () => {
  const top = (...wpms) => speedTop(wpms.map((wpm) => ({ n: 1, wpm })));
  assert.equal(top(43.2), 50);
  assert.equal(top(40), 40);
  assert.equal(top(12), 40);
  assert.equal(top(12, 71), 80);
  assert.equal(speedTop([{ n: 0, wpm: 0 }]), 40);
});

test('chart geometry: gridlines, labels, ticks, and segments broken by days off', () => {
  const history = [
    run('2026-03-06', 'ug', 'free', 43.2, 100, 100, 60),
    run('2026-03-07', 'ug', 'free', 20, 90, 100, 60),
    // 8 March off
    run('2026-03-09', 'ug', 'test', 30, 80, 100, 60),
  ];
  const model = chartModel(daySlots(filterRuns(history, 'all'), DAYS));
  assert.equal(model.wTop, 50);
  assert.deepEqual(model.grid, [
    { y: 230, speed: 0, acc: 0 },
    { y: 177, speed: 13, acc: 25 },
    { y: 124, speed: 25, acc: 50 },
    { y: 71, speed: 38, acc: 75 },
    { y: 18, speed: 50, acc: 100 },
  ]);
  assert.deepEqual(model.ticks.map((t) => t.x), [46, 154.3, 262.6, 370.8, 479.1, 587.4, 674]);
  assert.deepEqual(model.ticks.map((t) => t.label), ['02-09', '02-14', '02-19', '02-24', '03-01', '03-06', '03-10']);
  // Slots 25, 26 and 28: x = 46 + 628 × i / 29.
  assert.deepEqual(model.speedSegs, [[[587.4, 46.8], [609, 145.2]], [[652.3, 102.8]]]);
  assert.deepEqual(model.accSegs, [[[587.4, 18], [609, 39.2]], [[652.3, 60.4]]]);
  assert.equal(pathOf(model.speedSegs[0]), 'M587.4 46.8 L609 145.2');
  assert.deepEqual(model.dots.map((d) => d.ring), [false, false, true]);
});

test('no run in the window gives no chart; a single run today is one dot at the end', () => {
  assert.equal(chartModel(daySlots([readRun(run('2026-01-01', 'ug', 'free', 30, 90, 100, 60))], DAYS)), null);
  assert.equal(chartModel(daySlots([], DAYS)), null);
  const one = chartModel(daySlots([readRun(run('2026-03-10', 'ug', 'free', 30, 90, 100, 60))], DAYS));
  assert.equal(one.wTop, 40);
  assert.deepEqual(one.dots, [{ x: 674, y: 71, ring: false }]);
  assert.deepEqual(one.speedSegs, [[[674, 71]]]);
  assert.deepEqual(one.accSegs, [[[674, 39.2]]]);
});

test('history rows: the last thirty of the filtered runs, newest first', () => {
  const history = Array.from({ length: 45 }, (_, i) => run('2026-03-01', i % 3 ? 'ug' : 'en', 'free', i, 90, 100, 60));
  const all = historyRows(filterRuns(history, 'all'));
  assert.equal(all.length, 30);
  assert.deepEqual([all[0].wpm, all[29].wpm], [44, 15]);
  const en = historyRows(filterRuns(history, 'en'));
  assert.deepEqual(en.map((r) => r.wpm), [42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0]);
});

test('a lesson run names its lesson; an entry from before, or a damaged id, names none', () => {
  const lesson = (lessonId) => ({ ...run('2026-03-10', 'ug', 'lesson', 20, 95, 100, 60), lessonId });
  assert.deepEqual([lesson('2-3'), run('2026-03-10', 'ug', 'lesson', 20, 95, 100, 60), lesson(7), lesson(null)]
    .map((e) => readRun(e).lessonId), ['2-3', '', '', '']);
});

test('broken entries are skipped or read as zero, never stop the numbers', () => {
  const history = [
    null, 7, 'text', [1, 2],
    { date: '2026-03-10', lang: 'ug', mode: 'free', wpm: 30, acc: 90 }, // no chars, no seconds
    { date: 20260310, lang: 'ug', mode: 5, wpm: '41', acc: null, chars: -5, seconds: Infinity },
    { date: '2026-03-09', lang: 'ug', mode: 'free', wpm: NaN, acc: 95, chars: 100, seconds: 60 },
  ];
  assert.deepEqual(totals(filterRuns(history, 'ug')), { best: 30, seconds: 60, chars: 100, sessions: 3 });
  assert.deepEqual(filterRuns(history, 'ug')[1], { date: '', lang: 'ug', mode: '', lessonId: '', wpm: 0, acc: 0, chars: 0, seconds: 0 });
  assert.deepEqual(filterRuns('not a list', 'all'), []);
  const slots = daySlots(filterRuns(history, 'all'), DAYS);
  assert.deepEqual(recentDays(slots, 7), [
    { date: '2026-03-10', wpm: 30, acc: 90 },
    { date: '2026-03-09', wpm: 0, acc: 95 },
  ]);
});
