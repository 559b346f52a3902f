// Keeping-up benchmark of the desktop program under Xvfb: a practice text of
// --keys characters typed through the X server's test extension (xtype.py)
// at a fixed rate, as fast hands would type it. The run must count every key and
// measure the time it took to type them: its result's seconds against the
// time from the first key sent to the last. It also reports how far behind
// the keys the page handled them.
//
//   node bench/keepup.js [--keys 600] [--rate 30] [--runs 3] [--lang ug] [--sound on|off]
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { EXE, launch, makeHome, probe, sleep, startXvfb, x, appWindows } from '../tests/support/desktop.js';
import { loadAverage, median } from './proc.js';
import { wordStream } from '../ui/modules/texts.js';
import { keyFor } from '../ui/modules/layouts.js';

const { values } = parseArgs({
  options: {
    keys: { type: 'string', default: '600' },
    rate: { type: 'string', default: '30' },
    runs: { type: 'string', default: '3' },
    lang: { type: 'string', default: 'ug' },
    sound: { type: 'string', default: 'on' },
    exe: { type: 'string', default: EXE },
  },
});
const KEYS = Number(values.keys);
const RATE = Number(values.rate);
const RUNS = Number(values.runs);

// A free practice of exactly KEYS characters, each typed with one key (with
// Shift where needed).
let chars = [];
while (chars.length < KEYS) chars = Array.from(wordStream(values.lang, KEYS));
chars = chars.slice(0, KEYS);
// A space at the end would end the run on a letter nobody sees typed.
if (chars.at(-1) === ' ') chars[chars.length - 1] = chars[0];
const KEY_LIST = chars.map((c) => {
  const k = keyFor(values.lang, c);
  if (!k) throw new Error('no key for ' + c);
  return [k.code, !!k.shift];
});

// The page starts the run and reports each keystroke's lag (from the
// event's time stamp to its handling) with the run's result.
const PROBE = probe(`
  const lags = [];
  window.addEventListener('keydown', (e) => {
    if (e.key !== 'Shift') lags.push(performance.now() - e.timeStamp);
  }, true);
  // The event carries what the run changed; its result is the run's own.
  window.__yv.bus.on('session-recorded', ({ result: r }) => {
    const sorted = [...lags].sort((a, b) => a - b);
    log('result', { seconds: r.seconds, chars: r.chars, errors: r.errors, keydowns: lags.length,
      lagP50: sorted[sorted.length >> 1], lagMax: sorted.at(-1) });
  });
  if (${JSON.stringify(values.sound)} === 'off') window.__yv.store.update('sound.on', false);
  window.__yv.typing.startPractice({ mode: 'free', lang: ${JSON.stringify(values.lang)}, text: ${JSON.stringify(chars.join(''))} });
  log('ready');
`);

// X key names of the physical keys (the US layout of Xvfb).
const X_NAMES = {
  Space: 'space', Minus: 'minus', Equal: 'equal', BracketLeft: 'bracketleft', BracketRight: 'bracketright',
  Backslash: 'backslash', Semicolon: 'semicolon', Quote: 'apostrophe', Comma: 'comma', Period: 'period',
  Slash: 'slash', Backquote: 'grave',
};
function xName([code, shift]) {
  let name = X_NAMES[code];
  if (!name && /^Key[A-Z]$/.test(code)) name = code.slice(3).toLowerCase();
  if (!name && /^Digit\d$/.test(code)) name = code.slice(5);
  if (!name) throw new Error(`no X key for ${code}`);
  return shift ? `shift+${name}` : name;
}

const SENDER = fileURLToPath(new URL('./xtype.py', import.meta.url));

/** Types `keys` at RATE keys a second; resolves with the sender's { first, last } press times (ms). */
function typeKeys(display, keys) {
  return new Promise((resolve, reject) => {
    execFile('python3', [SENDER, String(RATE), ...keys], { env: { ...process.env, DISPLAY: display }, maxBuffer: 1 << 20 },
      (err, stdout) => (err ? reject(err) : resolve(JSON.parse(stdout))));
  });
}

async function once(home, display) {
  const app = await launch(home, display, { exe: values.exe, script: PROBE });
  try {
    await app.waitForReport('ready');
    const keys = KEY_LIST.map(xName);
    let win = null;
    for (let t = 0; t < 100 && !win; t++) {
      win = (await appWindows(display))[0] || null;
      if (!win) await sleep(100);
    }
    if (!win) throw new Error('no window');
    await x(display, 'xdotool', 'windowfocus', '--sync', win);
    await sleep(1000);
    const { first, last } = await typeKeys(display, keys);
    const sent = (last - first) / 1000;
    // A window far behind may take a while to count the last keys.
    const r = await app.waitForReport('result', 120_000 + (KEYS / RATE) * 5000);
    return { sent, ...r };
  } finally {
    await app.stop();
  }
}

const xvfb = await startXvfb();
const home = await makeHome();
let failed = false;
try {
  const off = [];
  for (let i = 0; i < RUNS; i++) {
    const load = await loadAverage();
    const r = await once(home, xvfb.display);
    const sendSpan = r.sent;
    const diff = (100 * (r.seconds - sendSpan)) / sendSpan;
    off.push(diff);
    if (r.chars !== KEYS || r.errors !== 0) failed = true;
    console.log(`run ${i + 1}: ${r.chars}/${KEYS} keys counted, ${r.errors} errors; run measured ${r.seconds.toFixed(1)} s, ` +
      `keys sent over ${sendSpan.toFixed(2)} s (${((KEYS - 1) / sendSpan).toFixed(1)} keys/s): ${diff >= 0 ? '+' : ''}${diff.toFixed(1)} %; ` +
      `handling lag p50 ${r.lagP50.toFixed(1)} ms, max ${r.lagMax.toFixed(1)} ms (load ${load})`);
  }
  console.log(`median difference of the measured time from the sending time: ${median(off).toFixed(1)} % (${RUNS} runs)`);
} finally {
  await xvfb.stop();
  await home.cleanup();
}
if (failed) process.exit(1);
