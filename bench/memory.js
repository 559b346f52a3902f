// Memory benchmark of the desktop program: the proportional set size (PSS,
// which shares each library page fairly among the processes mapping it) of
// the whole process tree, the program and WebKit's web and network
// processes, a few seconds after boot and again after a 5,000-key timed run
// on the endless word stream. The program runs under Xvfb through its
// WebDriver server, which types real key events; the median of several runs.
//
//   node bench/memory.js [--runs 3] [--keys 5000] [--lang ug] [--settle 3000]
import { readFile, readdir } from 'node:fs/promises';
import os from 'node:os';
import { parseArgs } from 'node:util';
import { closeAll, keysFor, openApp } from '../tests/browser/driver.js';

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '3' },
    keys: { type: 'string', default: '5000' },
    lang: { type: 'string', default: 'ug' },
    settle: { type: 'string', default: '3000' },
  },
});
const RUNS = Number(values.runs);
const KEYS = Number(values.keys);
const LANG = values.lang;
const SETTLE = Number(values.settle);
const AIM_MIB = 150;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');

/** Every process: pid -> { ppid, name }. */
async function processes() {
  const all = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      // The name may hold spaces and parentheses; the parent pid follows the last ')'.
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      all.set(Number(entry), { ppid, name });
    } catch { /* ended meanwhile */ }
  }
  return all;
}

function subtree(all, root) {
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, p] of all) if (p.ppid === tree[i]) tree.push(pid);
  }
  return tree;
}

/** The program started for this run: a yazvil process below this one (under the WebDriver server). */
async function programPid() {
  const all = await processes();
  const found = subtree(all, process.pid).filter((pid) => all.get(pid)?.name === 'yazvil');
  if (found.length !== 1) throw new Error(`expected one program below this process, found ${found.length}`);
  return found[0];
}

/**
 * PSS of the program's tree in MiB, in all and by process name, and its
 * private memory (USS): PSS also counts a share of the library pages that
 * other programs on the machine map, so on a shared machine it moves with
 * them; the private part is the tree's own.
 */
async function treePss(root) {
  const all = await processes();
  const byName = {};
  let total = 0;
  let own = 0;
  const field = (text, name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)[1]) / 1024;
  for (const pid of subtree(all, root)) {
    try {
      const text = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
      const pss = field(text, 'Pss');
      const name = all.get(pid).name;
      byName[name] = (byName[name] || 0) + pss;
      total += pss;
      own += field(text, 'Private_Clean') + field(text, 'Private_Dirty');
    } catch { /* ended meanwhile */ }
  }
  return { total, own, byName };
}

const fmt = ({ total, own, byName }) => `${total.toFixed(1)} MiB (` +
  Object.entries(byName).map(([n, v]) => `${n} ${v.toFixed(1)}`).join(', ') + `; private ${own.toFixed(1)})`;

async function once() {
  const { page, errors, close } = await openApp('webkit', { data: { settings: { lang: LANG, sound: { on: false } } } });
  try {
    const pid = await programPid();
    await sleep(SETTLE);
    const boot = await treePss(pid);
    await page.evaluate(async (lang) => {
      const { wordStream } = await import('/modules/texts.js');
      window.__yv.typing.startPractice({
        mode: 'test', lang, durationSec: 24 * 3600,
        text: wordStream(lang, 90), stream: (n) => wordStream(lang, n),
      });
    }, LANG);
    let sent = 0;
    while (sent < KEYS) {
      const ahead = await page.evaluate(() => {
        const s = window.__yv.typing.getState();
        return Array.from(document.getElementById('text-display').textContent).slice(s.i, s.i + 100).join('');
      });
      const keys = (await keysFor(page, LANG, ahead)).slice(0, KEYS - sent);
      await page.keyboard.pressAll(keys);
      sent += keys.length;
    }
    const state = await page.evaluate(() => window.__yv.typing.getState());
    if (state.hits < KEYS || state.misses > 0) {
      throw new Error(`expected ${KEYS} correct keystrokes, got ${state.hits} hits and ${state.misses} misses`);
    }
    await sleep(SETTLE);
    const after = await treePss(pid);
    if (errors.length) console.error('page errors:', errors.map(String));
    return { boot, after };
  } finally {
    await close();
    await closeAll();
  }
}

const results = [];
for (let i = 1; i <= RUNS; i++) {
  const r = await once();
  console.log(`run ${i} (load ${load()}): after boot ${fmt(r.boot)}; after ${KEYS} keys ${fmt(r.after)}`);
  results.push(r);
}
const boot = median(results.map((r) => r.boot.total));
const after = median(results.map((r) => r.after.total));
const verdict = (x) => (x < AIM_MIB ? 'met' : 'NOT met');
const ownBoot = median(results.map((r) => r.boot.own));
const ownAfter = median(results.map((r) => r.after.own));
console.log(`median of ${RUNS} (load ${load()}): PSS after boot ${boot.toFixed(1)} MiB, after ${KEYS} keys ${after.toFixed(1)} MiB ` +
  `(aim under ${AIM_MIB} MiB: ${verdict(boot)}, ${verdict(after)}); growth with the run ${(after - boot).toFixed(1)} MiB; ` +
  `private ${ownBoot.toFixed(1)} -> ${ownAfter.toFixed(1)} MiB`);
