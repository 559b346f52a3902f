// Idle benchmark of the desktop program under Xvfb: the processor time the
// whole process tree uses over a stretch of rest on the home screen (the
// next key lit, nothing typed), as a share of one core. Five
// states, each in a program of its own: the window focused; focus on
// another window; the window minimised; the settings panel open; and typed,
// focused after three keys of a practice with sound on, once the sound has
// had its quiet spell (TYPED_SETTLE_MS), while the run's clock goes on.
//
// The lit key breathes a few times and then rests lit, so the focused state
// measures the program at rest once the settle time has passed.
//
//   node bench/idle.js [--runs 3] [--seconds 10] [--settle 3000] [--only focused,unfocused,...]
//                      [--exe PATH] [--base PATH]
// --base PATH runs another build alternately with the first, run for run,
// so that two builds are compared under the same load.
import { parseArgs } from 'node:util';
import { EXE, launch, makeHome, probe, sleep, startXvfb, x, appWindows, geometry } from '../tests/support/desktop.js';
import { cpuSeconds, cpuUsed, loadAverage, median, processTree } from './proc.js';

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '3' },
    seconds: { type: 'string', default: '10' },
    settle: { type: 'string', default: '3000' },
    only: { type: 'string', default: 'focused,unfocused,minimised,dialog,typed' },
    exe: { type: 'string', default: EXE },
    base: { type: 'string' },
  },
});
const RUNS = Number(values.runs);
const SECONDS = Number(values.seconds);
const SETTLE = Number(values.settle);
const STATES = values.only.split(',');
// The sound's context rests after 10 s without a sound; the typed state is
// measured after that.
const TYPED_SETTLE_MS = 12000;

// Reports the window's focus and visibility as they change (events only: a
// timer of the probe's own would be counted as the program's).
const PROBE = (dialog) => probe(`
  const report = () => log('window', { focus: document.hasFocus(), visibility: document.visibilityState });
  window.addEventListener('focus', report);
  window.addEventListener('blur', report);
  document.addEventListener('visibilitychange', report);
  ${dialog ? "document.getElementById('btn-settings').click();" : ''}
  log('ready', { lit: document.querySelectorAll('#keyboard .key.next').length,
    dialog: !!document.querySelector('#settings-panel.open') });
`);

async function rootWindow(display) {
  const info = await x(display, 'xwininfo', '-root');
  return /Window id: (0x[0-9a-f]+)/i.exec(info)[1];
}

async function viewable(display, win) {
  return /Map State: IsViewable/.test(await x(display, 'xwininfo', '-id', win));
}

/** Puts the window into `state`; returns how it got there. */
async function enter(state, display, win) {
  if (state === 'unfocused') {
    // With the pointer over the window, GTK counts a window as focused while
    // the root window has the focus: the pointer goes to a corner outside it.
    const g = await geometry(display, win);
    const screen = /-geometry (\d+)x(\d+)/.exec(await x(display, 'xwininfo', '-root'));
    const [cx, cy] = [Number(screen[1]) - 1, Number(screen[2]) - 1];
    if (cx < g.x + g.width && cy < g.y + g.height) throw new Error('the window covers the whole screen');
    await x(display, 'xdotool', 'mousemove', String(cx), String(cy));
    await x(display, 'xdotool', 'windowfocus', '--sync', await rootWindow(display));
    return 'focus on the root window';
  }
  await x(display, 'xdotool', 'windowfocus', '--sync', win);
  if (state === 'typed') {
    await x(display, 'xdotool', 'key', '--delay', '150', 'a', 's', 'd');
    return 'focused, three keys typed';
  }
  if (state !== 'minimised') return 'focused';
  await x(display, 'xdotool', 'windowminimize', win).catch(() => {});
  await sleep(300);
  if (!(await viewable(display, win))) return 'minimised';
  // Without a window manager nobody answers the request to iconify: unmapping
  // is what a window manager does to a minimised window.
  await x(display, 'xdotool', 'windowunmap', '--sync', win);
  return 'unmapped (no window manager)';
}

async function once(state, home, display, exe) {
  const app = await launch(home, display, { exe, script: PROBE(state === 'dialog') });
  try {
    const ready = await app.waitForReport('ready');
    if (ready.lit === 0) throw new Error('no key is lit');
    if (state === 'dialog' && !ready.dialog) throw new Error('the settings panel did not open');
    let win = null;
    for (let t = 0; t < 100 && !win; t++) {
      win = (await appWindows(display))[0] || null;
      if (!win) await sleep(100);
    }
    if (!win) throw new Error('no window');
    const how = await enter(state, display, win);
    await sleep(state === 'typed' ? Math.max(SETTLE, TYPED_SETTLE_MS) : SETTLE);
    const tree = await processTree(app.child.pid);
    const before = await cpuSeconds(tree);
    const t0 = performance.now();
    await sleep(SECONDS * 1000);
    const after = await cpuSeconds(tree);
    const wall = (performance.now() - t0) / 1000;
    const used = cpuUsed(before, after);
    const seen = app.reports('window').at(-1)?.value ?? null;
    return { share: (100 * used) / wall, how, seen, processes: tree.length };
  } finally {
    await app.stop();
  }
}

const xvfb = await startXvfb();
const home = await makeHome();
try {
  const builds = values.base ? [['base', values.base], ['exe', values.exe]] : [['', values.exe]];
  for (const state of STATES) {
    const shares = new Map(builds.map(([name]) => [name, []]));
    for (let i = 0; i < RUNS; i++) {
      for (const [name, exe] of builds) {
        const load = await loadAverage();
        const r = await once(state, home, xvfb.display, exe);
        shares.get(name).push(r.share);
        const seen = r.seen ? `, page saw focus ${r.seen.focus}, ${r.seen.visibility}` : '';
        console.log(`${state}${name && ` ${name}`} run ${i + 1}: ${r.share.toFixed(2)} % of one core over ${SECONDS} s ` +
          `(${r.how}${seen}; ${r.processes} processes; load ${load})`);
      }
    }
    for (const [name] of builds) {
      console.log(`${state}${name && ` ${name}`}: median ${median(shares.get(name)).toFixed(2)} % of one core`);
    }
  }
} finally {
  await xvfb.stop();
  await home.cleanup();
}
