// Keystroke benchmark: a long timed test on the endless word stream, fed
// correct keystrokes as real key events, in Chromium or (--engine webkit) in
// the desktop program through its WebDriver server. For each keystroke the
// page measures the engine's handling plus the style and layout work it
// forces before the next frame, from a capturing listener that runs before
// every other key listener to one that runs after all of them and flushes
// layout.
//
//   node bench/keystroke.js [--keys 5000] [--lang ug] [--engine chromium|webkit]
import { parseArgs } from 'node:util';
import { openApp, closeAll } from '../tests/browser/driver.js';

const { values } = parseArgs({
  options: {
    keys: { type: 'string', default: '5000' },
    lang: { type: 'string', default: 'ug' },
    engine: { type: 'string', default: 'chromium' },
  },
});
const KEYS = Number(values.keys);
const LANG = values.lang;

const { page, errors } = await openApp(values.engine, {
  data: { settings: { lang: LANG, sound: { on: false } } },
  initScript: () => {
    window.__bench = { costs: [], t0: 0 };
    window.addEventListener('keydown', () => { window.__bench.t0 = performance.now(); }, true);
  },
});

await page.evaluate(async (lang) => {
  const { wordStream } = await import('/modules/texts.js');
  window.__yv.typing.startPractice({
    mode: 'test', lang, durationSec: 24 * 3600,
    text: wordStream(lang, 90), stream: (n) => wordStream(lang, n),
  });
  // Registered after boot: runs after every other key listener of the window.
  window.addEventListener('keydown', (e) => {
    if (e.code === 'ShiftLeft' || e.code === 'ShiftRight') return; // not a typed character
    void document.body.offsetHeight; // flush the style and layout the keystroke made dirty
    window.__bench.costs.push(performance.now() - window.__bench.t0);
  });
}, LANG);

/** The physical keys (with Shift where needed) for the text still ahead. */
function keysAhead() {
  return page.evaluate(async () => {
    const { keyFor } = await import('/modules/layouts.js');
    const s = window.__yv.typing.getState();
    const text = Array.from(document.getElementById('text-display').textContent).slice(s.i);
    const lang = s.lang;
    return text.map((c) => {
      const k = keyFor(lang, c);
      if (!k) throw new Error('no key for ' + c);
      return (k.shift ? 'Shift+' : '') + k.code;
    });
  });
}

let sent = 0;
while (sent < KEYS) {
  const keys = await keysAhead();
  for (const k of keys.slice(0, Math.min(30, KEYS - sent))) {
    await page.keyboard.press(k);
    sent++;
  }
}

const { costs, state } = await page.evaluate(() => ({ costs: window.__bench.costs, state: window.__yv.typing.getState() }));
await closeAll();

if (errors.length) console.error('page errors:', errors.map(String));
if (state.misses > 0 || state.hits < KEYS) {
  console.error(`expected ${KEYS} correct keystrokes, got ${state.hits} hits and ${state.misses} misses`);
  process.exit(1);
}

const sorted = (a) => [...a].sort((x, y) => x - y);
const pct = (a, p) => sorted(a)[Math.min(a.length - 1, Math.floor((p / 100) * a.length))];
const median = (a) => pct(a, 50);
const keystrokes = costs;
const first = keystrokes.slice(0, 1000);
const last = keystrokes.slice(-1000);
const fmt = (x) => x.toFixed(3);
console.log(`keystrokes: ${keystrokes.length} (${LANG}, timed test, endless stream; text now ${state.len} characters)`);
console.log(`per keystroke p50: ${fmt(median(keystrokes))} ms`);
console.log(`per keystroke p99: ${fmt(pct(keystrokes, 99))} ms`);
console.log(`median last 1000 / first 1000: ${(median(last) / median(first)).toFixed(2)}`);
