// Start-up benchmark of the desktop program under Xvfb: the time from process
// start to the window being mapped and to the UI having booted (the first
// free practice drawn), and the memory of the whole process tree
// (proportional set size, since WebKit's helper processes share libraries)
// a few seconds after boot. One warm-up run, then the median of the rest.
//
//   node bench/startup.js [--runs 7] [--settle 3000] [--exe build/host/yazvil]
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { EXE, launch, makeHome, probe, sleep, startXvfb } from '../tests/desktop/harness.js';

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '7' },
    settle: { type: 'string', default: '3000' },
    exe: { type: 'string', default: EXE },
  },
});
const RUNS = Number(values.runs);
const SETTLE = Number(values.settle);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

async function descendants(root) {
  const parents = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8');
      // The command name may hold spaces; the parent pid follows the closing parenthesis.
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(Number(name), ppid);
    } catch { /* ended meanwhile */ }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
  }
  return tree;
}

async function pssKiB(pid) {
  try {
    const text = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
    return Number(/^Pss:\s+(\d+) kB/m.exec(text)[1]);
  } catch {
    return 0;
  }
}

const BOOT_PROBE = probe(`log('booted');`);

async function once(home, display) {
  const t0 = performance.now();
  const app = await launch(home, display, { exe: values.exe, script: BOOT_PROBE, env: { YAZVIL_TIMING: '1' } });
  let mapped = null;
  app.child.stderr.on('data', () => {
    if (mapped === null && app.lines.some((l) => l.includes('timing window mapped'))) mapped = performance.now() - t0;
  });
  await app.waitForReport('booted');
  const booted = performance.now() - t0;
  if (mapped === null) mapped = booted; // the mark and the report came in one read
  await sleep(SETTLE);
  const tree = await descendants(app.child.pid);
  let pss = 0;
  for (const pid of tree) pss += await pssKiB(pid);
  await app.stop();
  return { mapped, booted, pssMiB: pss / 1024, processes: tree.length };
}

const xvfb = await startXvfb();
const home = await makeHome();
try {
  const results = [];
  for (let i = 0; i <= RUNS; i++) {
    const r = await once(home, xvfb.display);
    const line = `mapped ${r.mapped.toFixed(0)} ms, booted ${r.booted.toFixed(0)} ms, ` +
      `PSS ${r.pssMiB.toFixed(1)} MiB in ${r.processes} processes`;
    console.log(i === 0 ? `warm-up: ${line}` : `run ${i}: ${line}`);
    if (i > 0) results.push(r);
  }
  console.log(`median of ${RUNS} warm runs: window mapped ${median(results.map((r) => r.mapped)).toFixed(0)} ms, ` +
    `UI booted ${median(results.map((r) => r.booted)).toFixed(0)} ms, ` +
    `PSS ${median(results.map((r) => r.pssMiB)).toFixed(1)} MiB (${path.basename(values.exe)})`);
} finally {
  await xvfb.stop();
  await home.cleanup();
}
