// The progress screen in both engines: a full history drawn at once (its
// script time measured), the numbers of a small history in a time zone
// that is not UTC, the empty states, damaged documents, the heat map with
// the weak-letter practice, and the awards with the goal ring and the
// streak. WebKitGTK is the engine learners use.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll, storedData } from '../support/driver.js';
import { fullHistory, dayOf } from './fixtures/progress.js';

// Six hours ahead of UTC: late evening here is still the same UTC day, just
// after midnight here is the day before in UTC. Both engines inherit it.
process.env.TZ = 'Asia/Urumqi';

after(closeAll);

const TIME = '2026-03-10T10:00:00+06:00';
const NOW = new Date(TIME);
const run = (days, lang, mode, wpm, acc, chars, seconds) =>
  ({ date: dayOf(NOW, -days), lang, mode, wpm, acc, errors: 0, chars, seconds });

async function openProgress(engine, data, opts = {}) {
  const app = await openApp(engine, { data, ...opts });
  await app.page.evaluate(() => window.__yv.showScreen('progress'));
  return app;
}

const tab = (page, name) => page.click(`#progress-tabs [data-tab="${name}"]`);
const totalsText = (page) => page.$$eval('#progress-totals > *', (cards) => cards.map((c) => [...c.children].map((e) => e.textContent)));

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('a full history of 500 runs draws at once; opening the screen stays far within a frame', async () => {
    const history = fullHistory(new Date());
    const { page, errors, close } = await openApp(engine, { data: { history } });
    // Script time of showScreen: the three tabs' renders over the whole
    // history. The fastest of several openings is the work itself; the
    // median also carries whatever else the machine was doing.
    const measured = await page.evaluate(() => {
      const times = [];
      for (let k = 0; k < 25; k++) {
        window.__yv.showScreen('home');
        const t0 = performance.now();
        window.__yv.showScreen('progress');
        times.push(performance.now() - t0);
      }
      const warm = times.slice(5).sort((a, b) => a - b);
      return { first: times[0], best: warm[0], median: warm[10] };
    });
    const shown = await page.evaluate(() => ({
      sessions: document.querySelector('#progress-totals > :last-child > :first-child').textContent,
      rows: document.querySelectorAll('#history-list .h-row').length,
      dots: document.querySelectorAll('#progress-chart .c-dot').length,
    }));
    console.log(`${engine}: opening the progress screen with 500 runs: first ${measured.first.toFixed(2)} ms, `
      + `best ${measured.best.toFixed(2)} ms, median ${measured.median.toFixed(2)} ms of script`);
    assert.deepEqual(shown, { sessions: '500', rows: 30, dots: 30 });
    assert.ok(measured.best < 8, `best ${measured.best} ms: well within a frame of 16.7 ms`);
    assert.deepEqual(errors, []);
    await close();
  });

  test('the numbers agree with a small history, by filter, on local days', async () => {
    const history = [ // oldest first, as recorded
      run(40, 'ug', 'lesson', 60.6, 99, 1000, 3000), // outside the chart's window
      run(3, 'en', 'weak', 20.4, 80, 200, 1500),
      run(1, 'en', 'test', 43.2, 96, 400, 1200),
      run(0, 'ug', 'free', 30, 90, 300, 600),
      run(0, 'ug', 'test', 50, 100, 500, 600),
    ];
    const { page, errors, close } = await openProgress(engine, { history, settings: { lang: 'en' } }, { clock: { time: TIME } });
    assert.equal(await page.evaluate(() => new Date().getTimezoneOffset()), -360, 'the page keeps Urumqi time');
    assert.deepEqual(await totalsText(page), [
      ['61', 'Best Speed'], ['1 hr 55 min', 'Total Time'], ['2400', 'Total Characters'], ['5', 'Sessions'],
    ]);
    const chart = () => page.evaluate(() => {
      const svg = document.querySelector('#progress-chart svg');
      return svg && {
        dir: getComputedStyle(svg).direction,
        dots: [...svg.querySelectorAll('.c-dot')].map((c) => [c.getAttribute('cx'), c.getAttribute('cy'), c.classList.contains('ring')]),
        speed: [...svg.querySelectorAll('path.c-speed')].map((p) => p.getAttribute('d')),
        acc: [...svg.querySelectorAll('.c-acc')].map((p) => p.getAttribute('d') || `${p.getAttribute('cx')},${p.getAttribute('cy')}`),
        stroke: svg.querySelector('path.c-speed')?.style.stroke,
        ticks: [...svg.querySelectorAll('.c-labels text')].slice(10).map((e) => e.textContent),
        label: svg.getAttribute('aria-label'),
      };
    });
    // Slots 26, 28 and 29: x = 46 + 628 × i / 29; the scale tops at 50.
    assert.deepEqual(await chart(), {
      dir: 'ltr',
      dots: [['609', '143.5', false], ['652.3', '46.8', true], ['674', '18', false]],
      speed: ['M652.3 46.8 L674 18'],
      acc: ['609,60.4', 'M652.3 26.5 L674 28.6'],
      stroke: 'var(--chart-line)',
      ticks: ['02-09', '02-14', '02-19', '02-24', '03-01', '03-06', '03-10'],
      label: 'Chart; 03-10 · Speed 50 · Accuracy 95%; 03-09 · Speed 43 · Accuracy 96%; 03-07 · Speed 20 · Accuracy 80%',
    });
    const rows = () => page.$$eval('#history-list .h-row', (rs) => rs.map((r) => [...r.children].map((e) => e.textContent).join('|')));
    assert.deepEqual((await rows()).slice(0, 2), ['2026-03-10|ئۇيغۇرچە|Test|50 WPM|100%', '2026-03-10|ئۇيغۇرچە|Free Practice|30 WPM|90%']);
    assert.equal((await rows()).length, 5);

    await page.click('#progress-filter [data-flang="en"]');
    assert.deepEqual((await totalsText(page)).map(([v]) => v), ['43', '45 min', '600', '2']);
    assert.deepEqual(await rows(), ['2026-03-09|English|Test|43 WPM|96%', '2026-03-07|English|Weak Letters|20 WPM|80%']);
    assert.deepEqual((await chart()).dots, [['609', '143.5', false], ['652.3', '46.8', true]]);

    await page.click('#progress-filter [data-flang="ar"]');
    assert.deepEqual((await totalsText(page)).map(([v]) => v), ['0', '0 min', '0', '0']);
    assert.equal(await page.count('#progress-chart .empty-msg'), 1);
    assert.equal(await page.textContent('#history-list'), 'No sessions yet — start your first practice!');
    assert.deepEqual(await page.$$eval('#progress-filter .active', (c) => c.map((e) => e.dataset.flang)), ['ar']);

    // Filter and tab outlive leaving the screen.
    await tab(page, 'history');
    await page.evaluate(() => { window.__yv.showScreen('home'); window.__yv.showScreen('progress'); });
    assert.deepEqual(await page.$$eval('#screen-progress .active', (e) => e.map((x) => x.dataset.flang || x.dataset.tab || x.id)),
      ['ar', 'history', 'tab-history']);
    assert.deepEqual(errors, []);
    await close();
  });

  test('empty states: zero totals, messages instead of chart, list and heat board, all awards locked', async () => {
    const { page, errors, close } = await openProgress(engine, { settings: { lang: 'tr' } });
    assert.deepEqual((await totalsText(page)).map(([v]) => v), ['0', '0 dk', '0', '0']);
    assert.equal(await page.count('#progress-chart svg'), 0);
    assert.equal(await page.count('#progress-chart .empty-msg'), 1);
    assert.equal(await page.count('#history-list .empty-msg'), 1);
    await tab(page, 'heatmap');
    assert.deepEqual(await page.evaluate(() => ({
      board: document.getElementById('heatmap-board').className,
      msg: document.querySelector('#heatmap-board .empty-msg')?.textContent,
      keys: document.querySelectorAll('#heatmap-board .key').length,
      legend: document.getElementById('heatmap-legend').childElementCount,
      disabled: document.getElementById('btn-weak-practice').disabled,
    })), { board: '', msg: 'Henüz yeterli veri yok — önce biraz alıştırma yapın', keys: 0, legend: 0, disabled: true });
    // A disabled button starts nothing.
    await page.evaluate(() => document.getElementById('btn-weak-practice').click());
    assert.equal(await page.evaluate(() => window.__yv.typing.getState().mode), 'free');
    assert.equal(await page.evaluate(() => document.querySelector('.screen.active').id), 'screen-progress');
    await tab(page, 'awards');
    assert.deepEqual(await page.evaluate(() => ({
      arcs: document.querySelectorAll('#goal-box .ring-arc').length,
      centre: document.querySelector('#goal-box svg text').textContent,
      count: document.querySelector('.goal-count').textContent,
      streak: [document.querySelector('.streak-current').textContent, document.querySelector('.streak-best-num').textContent],
      locked: document.querySelectorAll('#awards-grid .award.locked').length,
      lockTip: document.querySelector('.a-lock').title,
    })), { arcs: 0, centre: '0', count: '0 / 10 dakika', streak: ['0', '0'], locked: 8, lockTip: 'Henüz açılmadı' });
    assert.deepEqual(errors, []);
    await close();
  });

  test('weak-letter practice starts from the heat map with the five weakest letters', async () => {
    const errorMap = {
      en: {
        q: { hit: 2, miss: 3 }, z: { hit: 3, miss: 2 }, x: { hit: 1, miss: 4 }, p: { hit: 4, miss: 1 },
        k: { hit: 8, miss: 2 }, e: { hit: 50, miss: 1 }, a: { hit: 4, miss: 0 }, t: { hit: 10, miss: 0 },
      },
    };
    const { page, errors, close } = await openProgress(engine, { errorMap, settings: { lang: 'en' } });
    await tab(page, 'heatmap');
    const board = await page.evaluate(() => {
      const key = (c) => document.querySelector(`#heatmap-board .key[data-base="${c}"]`);
      const look = (c) => ({ tag: key(c).querySelector('.k-heat')?.textContent ?? null, tip: key(c).title, na: key(c).classList.contains('heat-na') });
      const bar = document.querySelector('#heatmap-legend > :nth-child(2)');
      return {
        q: look('q'), x: look('x'), t: look('t'), a: look('a'),
        bg: key('z').style.backgroundColor,
        legend: [...document.getElementById('heatmap-legend').children].map((e) => e.textContent),
        gradient: bar.style.getPropertyValue('background-image') || bar.style.background,
        priority: bar.style.getPropertyPriority('background'),
        disabled: document.getElementById('btn-weak-practice').disabled,
      };
    });
    assert.deepEqual(board.q, { tag: '60%', tip: 'Miss rate: 60%', na: false });
    assert.deepEqual(board.x, { tag: '80%', tip: 'Miss rate: 80%', na: false });
    assert.deepEqual(board.t, { tag: '0%', tip: 'Miss rate: 0%', na: false });
    assert.deepEqual(board.a, { tag: null, tip: '', na: true }, 'four presses: no rate');
    assert.match(board.bg, /color-mix\(in srgb, var\(--error\) 34%, var\(--key-bg\)\)/);
    assert.deepEqual(board.legend, ['Low', '', 'High']);
    assert.match(board.gradient, /linear-gradient\(to right, var\(--key-bg\), var\(--error\)\)/);
    assert.equal(board.priority, 'important');
    assert.equal(board.disabled, false);

    await page.click('#btn-weak-practice');
    const started = await page.evaluate(() => ({
      screen: document.querySelector('.screen.active').id,
      state: window.__yv.typing.getState(),
      label: document.getElementById('practice-label').textContent,
      text: [...document.querySelectorAll('#text-display .char')].map((c) => c.textContent).join(''),
    }));
    assert.equal(started.screen, 'screen-home');
    assert.equal(started.state.mode, 'weak');
    assert.equal(started.state.lang, 'en');
    assert.equal(started.label, 'Weak Letters');
    // The five weakest, strongest first: x (0.8), q (0.6), z (0.4), k and p (0.2; p collates later).
    assert.deepEqual(await page.evaluate(async () => (await import('/modules/heatrules.js'))
      .weakChars(window.__yv.store.data.errorMap.en)), ['x', 'q', 'z', 'p', 'k'], 'e, the sixth, is left out');
    const letters = new Set(started.text.replace(/[^a-z]/g, ''));
    for (const c of ['x', 'q', 'z']) assert.ok(letters.has(c), `drills ${c}: ${started.text}`);
    assert.deepEqual(errors, []);
    await close();
  });
});

// Behaviour without drawing of its own: Chromium is enough.
describe(suite(import.meta, 'chromium alone'), { skip: !ENGINES.includes('chromium') }, () => {
  const engine = 'chromium';

  test('a damaged history and error map draw what they can', async () => {
    const history = [
      null, 'x', 42, [], run(0, 'ug', 'free', 33, 91, 200, 100),
      { date: dayOf(NOW), lang: 'ug', mode: 'lesson', wpm: 'fast', acc: 88 },
      { date: 17, lang: null, mode: { a: 1 }, wpm: 70, acc: 101, chars: -3, seconds: 'long' },
      { lang: 'ug', mode: 'zigzag', wpm: 12, acc: 90, chars: 50, seconds: 30 },
    ];
    const errorMap = { en: { q: 'seven', k: { hit: 'a', miss: 9 }, n: { hit: 3, miss: 3 }, l: null }, ug: [1, 2] };
    const { page, errors, close } = await openProgress(engine,
      { history, errorMap, settings: { lang: 'en' }, streak: 'hot', dailyMinutes: null, achievements: { bad: 1 } },
      { clock: { time: TIME } });
    assert.deepEqual((await totalsText(page)).map(([v]) => v), ['70', '2 min', '250', '4']);
    const rows = await page.$$eval('#history-list .h-row', (rs) => rs.map((r) => [...r.children].map((e) => e.textContent)));
    assert.equal(rows.length, 4);
    assert.deepEqual(rows[0], ['', 'ئۇيغۇرچە', 'modes.zigzag', '12 WPM', '90%'], 'an unknown mode shows its key');
    assert.equal(await page.count('#progress-chart .c-dot'), 1);
    await tab(page, 'heatmap');
    const heat = await page.$$eval('#heatmap-board .key[data-base]', (keys) => Object.fromEntries(keys
      .filter((k) => 'qknl'.includes(k.dataset.base))
      .map((k) => [k.dataset.base, k.classList.contains('heat-na') ? 'none' : k.querySelector('.k-heat').textContent])));
    assert.deepEqual(heat, { q: 'none', k: '100%', n: '50%', l: 'none' });
    await tab(page, 'awards');
    assert.equal(await page.count('#awards-grid .award.locked'), 8);
    assert.deepEqual(errors, []);
    await close();
  });

  test('achievements unlock once each after the run is recorded, with their toasts after the core\'s', async () => {
    const { page, errors, close } = await openApp(engine, { clock: { time: TIME }, data: { settings: { lang: 'en', dailyGoalMin: 5 } } });
    const record = (r) => page.evaluate((res) => {
      const before = document.querySelectorAll('#toast-zone .toast').length;
      window.__yv.recordSession({ lang: 'en', mode: 'free', errors: 0, lessonId: null, errorMap: {}, ...res });
      return [...document.querySelectorAll('#toast-zone .toast')].slice(before)
        .map((t) => t.querySelector('.t-ic').textContent + ' ' + t.querySelector('.t-msg').textContent);
    }, r);
    assert.deepEqual(await record({ wpm: 41, acc: 100, chars: 9, seconds: 20 }), [], 'not recorded: nothing unlocks');
    assert.deepEqual(await record({ wpm: 41, acc: 100, chars: 60, seconds: 300 }), [
      '🎯 Daily goal reached!', '🏆 New record!', '🐣 First Step', '⚡ Lightning', '🎯 Sharpshooter',
    ]);
    assert.deepEqual(await record({ wpm: 45, acc: 100, chars: 60, seconds: 30 }), ['🏆 New record!'], 'never twice');
    assert.deepEqual(await record({ wpm: 65, acc: 90, chars: 59, seconds: 30 }), ['🏆 New record!', '🚀 Like the Wind']);
    assert.deepEqual((await storedData(page)).achievements, ['first_step', 'lightning', 'sniper', 'wind60']);

    // Every Turkish lesson but the last holds three stars: the run that earns
    // the last one's stars is judged with them, in the same recording.
    await page.evaluate(() => {
      const d = window.__yv.store.data;
      for (const s of [[1, 5], [2, 5], [3, 4], [4, 3], [5, 5], [6, 4]]) {
        for (let n = 1; n <= s[1]; n++) d.progress.tr.lessons[`${s[0]}-${n}`] = 3;
      }
    });
    assert.deepEqual(await record({ lang: 'tr', mode: 'lesson', lessonId: '6-5', wpm: 30, acc: 95, chars: 80, seconds: 30 }),
      ['🏆 New record!', '🎓 Graduate']);
    await page.evaluate(() => window.__yv.showScreen('progress'));
    await tab(page, 'awards');
    assert.deepEqual(await page.$$eval('#awards-grid .award.unlocked', (c) => c.map((e) => e.dataset.ach)),
      ['first_step', 'lightning', 'sniper', 'graduate', 'wind60']);
    assert.deepEqual(errors, []);
    await close();
  });

  test('goal ring and streak block follow the day: a quarter ring, a full one, a lapsed streak', async () => {
    const data = {
      settings: { lang: 'en', dailyGoalMin: 10 },
      dailyMinutes: { [dayOf(NOW)]: 2.54 },
      streak: { current: 4, best: 6, lastDay: dayOf(NOW, -1) },
    };
    const { page, errors, close } = await openProgress(engine, data, { clock: { time: TIME } });
    await tab(page, 'awards');
    const goal = () => page.evaluate(() => ({
      arc: document.querySelector('#goal-box .ring-arc')?.getAttribute('stroke-dashoffset') ?? null,
      centre: document.querySelector('#goal-box svg text').textContent,
      count: document.querySelector('.goal-count').textContent,
      done: document.querySelector('.goal-done')?.textContent ?? null,
      streak: [document.querySelector('.streak-current').textContent, document.querySelector('.streak-best-num').textContent],
    }));
    assert.deepEqual(await goal(), { arc: '243.74', centre: '2.5', count: '2.5 / 10 minutes', done: null, streak: ['4', '6'] });
    // A practice of 9.86 minutes fills the ring and moves the streak on.
    await page.evaluate(() => window.__yv.recordSession({ lang: 'en', mode: 'free', wpm: 20, acc: 95, errors: 0, chars: 200, seconds: 591.6, errorMap: {} }));
    assert.deepEqual(await goal(), { arc: '0.00', centre: '12', count: '12 / 10 minutes', done: 'Today\'s goal reached!', streak: ['5', '6'] });
    // The slider's setting redraws the ring while the screen shows.
    await page.evaluate(() => window.__yv.store.update('dailyGoalMin', 30));
    assert.equal((await goal()).count, '12 / 30 minutes');
    // Two days later, just after midnight: the streak has lapsed, the best stays.
    await page.clock.setSystemTime(new Date('2026-03-12T00:00:30+06:00'));
    await page.evaluate(() => window.__yv.showScreen('progress'));
    assert.deepEqual(await goal(), { arc: null, centre: '0', count: '0 / 30 minutes', done: null, streak: ['0', '6'] });
    assert.deepEqual(errors, []);
    await close();
  });

  test('a language change while the screen shows redraws the heat board and the awards in the new language', async () => {
    const errorMap = { en: { q: { hit: 1, miss: 4 } }, tr: {} };
    const { page, errors, close } = await openProgress(engine, { errorMap, settings: { lang: 'en' } });
    await tab(page, 'heatmap');
    assert.equal(await page.count('#heatmap-board .k-heat'), 1);
    await page.evaluate(() => window.__yv.store.update('lang', 'tr'));
    assert.equal(await page.count('#heatmap-board .empty-msg'), 1);
    assert.equal(await page.textContent('.goal-title'), 'Günlük Hedef');
    assert.equal(await page.$eval('#heatmap-legend', (e) => e.childElementCount), 0);
    assert.deepEqual(errors, []);
    await close();
  });
});
