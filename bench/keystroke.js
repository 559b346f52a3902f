// Keystroke benchmark: a long timed test on the endless word stream, fed
// correct keystrokes as real key events, in Chromium or (--engine webkit) in
// the desktop program through its WebDriver server. For each key event the
// page measures the engine's handling plus the style and layout work it
// forces before the next frame, from a capturing listener that runs before
// every other key listener to one that runs after all of them and flushes
// layout. The capturing listener first flushes what was left from before, so
// each event is charged with its own work: a letter's press, its release,
// and a Shift press (which flips the keyboard's glyphs) apart. The keyboard
// and the finger guide are shown, as a learner has them.
// WebKit gives the page its clock in whole milliseconds only: there the mean
// (unbiased, since keystrokes fall at random within a millisecond) says more
// than the percentiles, which are whole milliseconds too.
//
//   node bench/keystroke.js [--keys 5000] [--lang ug] [--engine chromium|webkit] [--runs 1] [--exe PATH]
//
// --exe (with --engine webkit) measures another build, for a side-by-side run.
import { parseArgs } from 'node:util';
import { openApp, closeAll } from '../tests/support/driver.js';
import { startEndlessTest, typeCorrectly } from './stream.js';
import { loadAverage, median as mid } from './proc.js';

const { values } = parseArgs({
  options: {
    keys: { type: 'string', default: '5000' },
    lang: { type: 'string', default: 'ug' },
    engine: { type: 'string', default: 'chromium' },
    runs: { type: 'string', default: '1' },
    exe: { type: 'string' },
  },
});
const KEYS = Number(values.keys);
const LANG = values.lang;

const sorted = (a) => [...a].sort((x, y) => x - y);
const pct = (a, p) => sorted(a)[Math.min(a.length - 1, Math.floor((p / 100) * a.length))];
const median = (a) => pct(a, 50);
const mean = (a) => a.reduce((x, y) => x + y, 0) / a.length;
const fmt = (x) => x.toFixed(3);

async function once() {
  const { page, errors, close } = await openApp(values.engine, {
    ...(values.exe ? { exe: values.exe } : {}),
    data: { settings: { lang: LANG, sound: { on: false }, showKeyboard: true, showFingers: true } },
    initScript: () => {
      window.__bench = { press: [], release: [], shift: [], t0: 0 };
      const start = () => {
        void document.body.offsetHeight; // what is left from before is not this event's
        window.__bench.t0 = performance.now();
      };
      window.addEventListener('keydown', start, true);
      window.addEventListener('keyup', start, true);
    },
  });

  await startEndlessTest(page, LANG);
  await page.evaluate(() => {
    // Registered after boot: runs after every other key listener of the window.
    const done = (list) => {
      void document.body.offsetHeight; // flush the style and layout the event made dirty
      list.push(performance.now() - window.__bench.t0);
    };
    const shift = (e) => e.code === 'ShiftLeft' || e.code === 'ShiftRight';
    window.addEventListener('keydown', (e) => done(shift(e) ? window.__bench.shift : window.__bench.press));
    // A Shift release unflips the glyphs: counted with the Shift presses.
    window.addEventListener('keyup', (e) => done(shift(e) ? window.__bench.shift : window.__bench.release));
  });
  const shown = await page.evaluate(() => ['keyboard', 'fingers'].map((id) => {
    const el = document.getElementById(id);
    return el.getClientRects().length > 0 && el.children.length > 0;
  }));
  if (!shown.every(Boolean)) throw new Error('the keyboard and the finger guide must be shown');

  const state = await typeCorrectly(page, LANG, KEYS, 30);
  const { press, release, shift } = await page.evaluate(() => window.__bench);
  await close();
  if (errors.length) console.error('page errors:', errors.map(String));
  return { costs: press, release, shift, len: state.len };
}

const results = [];
for (let r = 1; r <= Number(values.runs); r++) {
  const load = await loadAverage();
  const { costs, release, shift, len } = await once();
  const span = Math.min(1000, Math.floor(costs.length / 2));
  const res = {
    p50: median(costs), p99: pct(costs, 99), mean: mean(costs),
    ratio: median(costs.slice(-span)) / median(costs.slice(0, span)),
    releaseP99: pct(release, 99), releaseMean: mean(release),
    shiftP99: shift.length ? pct(shift, 99) : 0, shiftMean: shift.length ? mean(shift) : 0,
  };
  results.push(res);
  console.log(`run ${r} (${values.engine}): ${costs.length} keystrokes (${LANG}, timed test, endless stream; text now ${len} characters); ` +
    `press p50 ${fmt(res.p50)} ms, p99 ${fmt(res.p99)} ms, mean ${fmt(res.mean)} ms, ` +
    `median last ${span} / first ${span}: ${res.ratio.toFixed(2)}; ` +
    `release p99 ${fmt(res.releaseP99)} ms, mean ${fmt(res.releaseMean)} ms; ` +
    `${shift.length} Shift presses and releases p99 ${fmt(res.shiftP99)} ms, mean ${fmt(res.shiftMean)} ms (load ${load})`);
}
await closeAll();
const across = (k) => mid(results.map((x) => x[k]));
console.log(`per keystroke p50: ${fmt(across('p50'))} ms`);
console.log(`per keystroke p99: ${fmt(across('p99'))} ms`);
console.log(`per keystroke mean: ${fmt(across('mean'))} ms`);
console.log(`median last 1000 / first 1000: ${across('ratio').toFixed(2)}${results.length > 1 ? ` (medians of ${results.length} runs)` : ''}`);
console.log(`per release p99: ${fmt(across('releaseP99'))} ms, mean: ${fmt(across('releaseMean'))} ms`);
console.log(`per Shift press or release p99: ${fmt(across('shiftP99'))} ms, mean: ${fmt(across('shiftMean'))} ms`);
