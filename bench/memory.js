// Memory benchmark of the desktop program: the proportional set size (PSS,
// which shares each library page fairly among the processes mapping it) of
// the whole process tree, the program and WebKit's web and network
// processes, a few seconds after boot and again after a 5,000-key timed run
// on the endless word stream. The program runs under Xvfb through its
// WebDriver server, which types real key events; the median of several runs.
//
// Each reading is taken twice: as found, and again after the page's whole
// JavaScript heap has been collected (the program loads the benchmark's probe,
// bench/gc, from YAZVIL_TEST_WEB_EXTENSIONS and has it collect on SIGUSR1),
// so memory the page keeps is told from garbage the collector had not reached
// yet. The aims are judged on the collected readings.
//
// The tree is also read after the run's first keys (--warm, 100): what the
// first keys cost once (the audio engine, made at the first press, and the
// code compiled for the key path) is told from what grows with the run's
// length. With --step N it is read every N keys as well, so the curve shows
// whether the run's memory levels off (caches filling) or keeps climbing
// with each key (something kept per key).
//
// In the same run the engine's floor (bench/floor: a one-line page shown the
// way Yazvil shows its own) is read a few seconds after its page is drawn,
// for the aim that Yazvil after boot takes no more.
//
//   node bench/memory.js [--runs 3] [--keys 5000] [--warm 100] [--lang ug] [--settle 3000] [--step 0] [--exe PATH] [--as-found]
//
// --exe measures another build of the program, for a side-by-side run.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { makeHome, startXvfb } from '../tests/support/desktop.js';
import { closeAll, openApp } from '../tests/support/driver.js';
import { loadAverage, median, processes, processTree } from './proc.js';
import { floorPage, nativeProgram, startFloor } from './native.js';
import { startEndlessTest, typeCorrectly } from './stream.js';

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '3' },
    keys: { type: 'string', default: '5000' },
    warm: { type: 'string', default: '100' },
    lang: { type: 'string', default: 'ug' },
    settle: { type: 'string', default: '3000' },
    step: { type: 'string', default: '0' },
    exe: { type: 'string' },
    // For a build without the collection hook (SIGUSR1 would end it): readings as found only.
    'as-found': { type: 'boolean', default: false },
  },
});
const RUNS = Number(values.runs);
const KEYS = Number(values.keys);
const LANG = values.lang;
const SETTLE = Number(values.settle);
const STEP = Number(values.step) || KEYS;
const WARM = Math.min(Number(values.warm), KEYS);
// A run's length must not grow the program: after the run, within this much
// of after boot, in PSS and in private memory alike.
const GROWTH_AIM_MIB = 3;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The program started for the run inherits this: the collection probe.
process.env.YAZVIL_TEST_WEB_EXTENSIONS = path.dirname(await nativeProgram('gc'));

/** The program started for this run: a yazvil process below this one (under the WebDriver server). */
async function programPid() {
  const all = await processes();
  const found = (await processTree(process.pid, all)).filter((pid) => all.get(pid)?.name === 'yazvil');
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
  for (const pid of await processTree(root, all)) {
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

/** The tree as found and after a collection of the page's garbage (and a settle). */
async function reading(pid) {
  const found = await treePss(pid);
  if (values['as-found']) return { found, collected: found };
  process.kill(pid, 'SIGUSR1');
  await sleep(SETTLE);
  return { found, collected: await treePss(pid) };
}

const fmtReading = ({ found, collected }) => `${fmt(collected)} [before the collection ${found.total.toFixed(1)}, private ${found.own.toFixed(1)}]`;

/** Types up to `total` keys of the run, from `typed`, checking that each one counted. */
async function typeTo(page, typed, total) {
  const state = await typeCorrectly(page, LANG, total - typed, 100);
  // Each chunk checks only its own count; the run's total is checked here.
  if (state.hits < total || state.misses > 0) throw new Error(`after ${total} keys: ${state.hits} hits, ${state.misses} misses`);
  await sleep(SETTLE);
}

async function once() {
  const { page, errors, close } = await openApp('webkit', { ...(values.exe ? { exe: values.exe } : {}), data: { settings: { lang: LANG, sound: { on: false } } } });
  try {
    const pid = await programPid();
    await sleep(SETTLE);
    const boot = await reading(pid);
    await startEndlessTest(page, LANG);
    await typeTo(page, 0, WARM);
    const warm = await reading(pid);
    console.log(`  after the first ${WARM} keys: ${fmtReading(warm)}`);
    for (let typed = WARM; typed < KEYS;) {
      const next = Math.min(typed + STEP, KEYS);
      await typeTo(page, typed, next);
      typed = next;
      if (typed < KEYS) console.log(`  after ${typed} keys: ${fmtReading(await reading(pid))}`);
    }
    const after = await reading(pid);
    if (errors.length) console.error('page errors:', errors.map(String));
    return { boot, warm, after };
  } finally {
    await close();
    await closeAll();
  }
}

/** The floor's tree a settle after its page is drawn, under an Xvfb of its own. */
async function floorOnce(exe, page) {
  const xvfb = await startXvfb();
  const home = await makeHome();
  const floor = startFloor(exe, page, xvfb.display, home);
  try {
    if ((await floor.drawn) === null) throw new Error('the floor never drew its page');
    await sleep(SETTLE);
    return await treePss(floor.pid);
  } finally {
    await floor.stop();
    await xvfb.stop();
    await home.cleanup();
  }
}

const page = await floorPage();
const floorExe = await nativeProgram('floor');
const results = [];
for (let i = 1; i <= RUNS; i++) {
  const floor = await floorOnce(floorExe, page.uri);
  const r = await once();
  console.log(`run ${i} (load ${await loadAverage()}): floor ${fmt(floor)}; after boot ${fmtReading(r.boot)}; ` +
    `after ${KEYS} keys ${fmtReading(r.after)}`);
  results.push({ floor, boot: r.boot.collected, warm: r.warm.collected, after: r.after.collected });
}
await page.remove();

const med = (pick) => median(results.map(pick));
const floorPss = med((r) => r.floor.total);
const boot = med((r) => r.boot.total);
const warm = med((r) => r.warm.total);
const after = med((r) => r.after.total);
const ownBoot = med((r) => r.boot.own);
const ownWarm = med((r) => r.warm.own);
const ownAfter = med((r) => r.after.own);
const met = (ok) => (ok ? 'met' : 'NOT met');
console.log(`median of ${RUNS} (load ${await loadAverage()}): PSS after boot ${boot.toFixed(1)} MiB, the floor's ${floorPss.toFixed(1)} MiB ` +
  `(aim at or under the floor: ${met(boot <= floorPss)}); private after boot ${ownBoot.toFixed(1)} MiB, the floor's ${med((r) => r.floor.own).toFixed(1)} MiB`);
const grown = Math.max(after - boot, ownAfter - ownBoot);
console.log(`growth with the run: PSS ${(after - boot).toFixed(1)} MiB, private ${(ownAfter - ownBoot).toFixed(1)} MiB after ${KEYS} keys ` +
  `(aim within ${GROWTH_AIM_MIB} MiB: ${met(grown <= GROWTH_AIM_MIB)}); of it the first ${WARM} keys PSS ${(warm - boot).toFixed(1)}, ` +
  `private ${(ownWarm - ownBoot).toFixed(1)} MiB, and the ${KEYS - WARM} keys after them PSS ${(after - warm).toFixed(1)}, private ${(ownAfter - ownWarm).toFixed(1)} MiB`);
