// Start-up benchmark of the desktop program under Xvfb, warm (one warm-up
// run first, the same profile throughout), the median of several runs:
//   window shown        the window mapped on the screen (seen by the X server)
//   first frame drawn   the window's first frame (the host's own timing mark)
//   practice drawn      the first free practice on the screen: the page has
//                       booted and the window has drawn a frame
// In the same run the engine's floor is timed: a tiny program of the
// benchmark's own (bench/floor) that shows a one-line local page the way
// Yazvil shows its own, from its start until that page is drawn in its
// window; the aim is Yazvil's practice drawn within 1.05x of it. Beside it,
// the engine's own small browser (shipped with the library, in its folder),
// which shows its window before its page, from its start until the window
// appears; so is any other typing tutor installed from Debian
// (bench/install-peers.sh installs them), for a side-by-side figure; those
// not installed are named and skipped.
//
// --profile also prints, for each Yazvil run, where its time went: the host's
// marks (display, web view, first request, the bundle's requests, the word
// that the page is ready, the map, the first frame) and the page's own (the
// document parsed, the modules run and the features booted, the page seen).
//
//   node bench/startup.js [--runs 7] [--exe build/host/yazvil] [--profile]
import { spawn } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import readline from 'node:readline';
import { parseArgs } from 'node:util';
import { EXE, launch, makeHome, probe, sleep, startXvfb } from '../tests/support/desktop.js';
import { floorPage, nativeProgram, startFloor } from './native.js';
import { loadAverage, median } from './proc.js';

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '7' },
    exe: { type: 'string', default: EXE },
    profile: { type: 'boolean', default: false },
  },
});
const RUNS = Number(values.runs);
const AIM_MS = 500;
// Yazvil's practice drawn against the floor's page drawn.
const FLOOR_AIM = 1.05;
// Other tutors packaged by Debian, timed when installed.
const OTHERS = [
  { name: 'ktouch', exe: '/usr/bin/ktouch' },
  { name: 'klavaro', exe: '/usr/bin/klavaro' },
  { name: 'tipp10', exe: '/usr/bin/tipp10' },
];

/** The engine's own small browser, in the library's folder, or null. */
async function engineBrowser(page) {
  const { readdir, access } = await import('node:fs/promises');
  for (const dir of await readdir('/usr/lib').catch(() => [])) {
    const exe = `/usr/lib/${dir}/webkit2gtk-4.1/MiniBrowser`;
    if (await access(exe).then(() => true, () => false)) {
      return { name: 'engine browser (one-line page, its window before its page)', exe, args: [page] };
    }
  }
  return null;
}

/**
 * Watches the screen's top-level windows through the X server's own events
 * (xev on the root window, line-buffered): mapped(since) resolves with the
 * time the first sizeable, managed window is mapped after `since`.
 */
async function watchMaps(display) {
  const proc = spawn('stdbuf', ['-oL', 'xev', '-root', '-event', 'substructure'], {
    env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'ignore'],
  });
  const sizes = new Map();
  const maps = [];
  let waiter = null;
  let kind = '';
  readline.createInterface({ input: proc.stdout }).on('line', (line) => {
    const head = /^(\w+) event,/.exec(line);
    if (head) { kind = head[1]; return; }
    if (kind === 'CreateNotify' || kind === 'ConfigureNotify') {
      const m = /window (0x[0-9a-f]+), \(-?\d+,-?\d+\), width (\d+), height (\d+)/.exec(line);
      if (m) sizes.set(m[1], { w: Number(m[2]), h: Number(m[3]) });
    } else if (kind === 'MapNotify') {
      const m = /window (0x[0-9a-f]+), override (\w+)/.exec(line);
      if (!m || m[2] !== 'NO') return;
      const size = sizes.get(m[1]);
      // Splash-free tutors show their main window; tiny helper windows do not count.
      if (size && size.w >= 200 && size.h >= 150) {
        maps.push(performance.now());
        waiter?.();
      }
    }
  });
  await sleep(300); // xev has selected its events
  return {
    mapped: async (since, timeout = 60_000) => {
      const deadline = performance.now() + timeout;
      for (;;) {
        const t = maps.find((m) => m >= since);
        if (t !== undefined) return t;
        if (performance.now() > deadline) return null;
        await new Promise((resolve) => { waiter = resolve; setTimeout(resolve, 100); });
      }
    },
    stop: () => proc.kill('SIGTERM'),
  };
}

const BOOT_PROBE = probe(`log('booted');`);

// Runs before the page's own scripts: the page's marks against the epoch, so
// they line up with the host's, reported a moment after the page is seen.
const PAGE_MARKS = `(() => {
  if (location.protocol !== 'yazvil:') return;
  const at = (t) => Math.round(performance.timeOrigin + t);
  const seen = {};
  document.addEventListener('DOMContentLoaded', () => { seen['document parsed, modules run'] = at(performance.now()); });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible' || seen['page seen']) return;
    seen['page seen'] = at(performance.now());
    requestAnimationFrame(() => {
      seen['next frame'] = at(performance.now());
      for (const m of performance.getEntriesByType('mark')) seen[m.name] = at(m.startTime);
      console.log('profile:' + JSON.stringify({ origin: at(0), seen }));
    });
  });
})();`;

/** Where one run's time went, from the host's lines (arrival times) and the page's report. */
function profileOf(lines, arrivals, spawnedAt) {
  const out = [];
  const requests = [];
  for (const [ms, l] of arrivals) {
    const m = /yazvil: timing (.+?) ([\d.]+) ms$/.exec(l);
    if (!m) continue;
    if (m[1].startsWith('request ')) requests.push([Number(m[2]), m[1].slice(8)]);
    else if (m[1] !== 'served') out.push([ms, `host: ${m[1]} (its own clock ${m[2]} ms)`]);
  }
  const modules = requests.filter(([, p]) => p.startsWith('/modules/'));
  if (modules.length) {
    const distinct = new Set(modules.map(([, p]) => p)).size;
    out.push([null, `host: ${requests.length} requests, ${modules.length} of modules (${distinct} distinct), ` +
      `modules asked for from ${modules[0][0].toFixed(0)} to ${modules.at(-1)[0].toFixed(0)} ms on its own clock`]);
  }
  const report = lines.find((l) => l.includes('profile:'));
  if (report) {
    const { origin, seen } = JSON.parse(report.slice(report.indexOf('profile:') + 8));
    out.push([origin - spawnedAt, 'page: navigation starts']);
    for (const [name, epoch] of Object.entries(seen)) out.push([epoch - spawnedAt, `page: ${name}`]);
  }
  return out.sort((a, b) => (a[0] ?? Infinity) - (b[0] ?? Infinity))
    .map(([ms, what]) => `  ${ms === null ? '' : `${ms.toFixed(0).padStart(5)} ms `}${what}`).join('\n');
}

async function yazvilOnce(home, display, maps) {
  const env = { YAZVIL_TIMING: '1' };
  if (values.profile) {
    env.YAZVIL_TEST_INIT_SCRIPT = path.join(home.dir, 'page-marks.js');
    await writeFile(env.YAZVIL_TEST_INIT_SCRIPT, PAGE_MARKS);
  }
  const spawnedAt = Date.now();
  const t0 = performance.now();
  const app = await launch(home, display, { exe: values.exe, script: BOOT_PROBE, env });
  const marks = {};
  const arrivals = [];
  app.child.stderr.on('data', (chunk) => {
    const ms = performance.now() - t0;
    for (const l of String(chunk).split('\n')) if (l) arrivals.push([ms, l]);
  });
  const seen = () => {
    for (const l of app.lines) {
      const m = /yazvil: timing (.+) [\d.]+ ms$/.exec(l);
      if (m && !(m[1] in marks)) marks[m[1]] = performance.now() - t0;
    }
  };
  app.child.stderr.on('data', seen);
  await app.waitForReport('booted');
  const booted = performance.now() - t0;
  const shown = (await maps.mapped(t0)) - t0;
  // The first frame follows the map; give its line a moment to arrive.
  for (let i = 0; i < 50 && !('first frame drawn' in marks); i++) await sleep(20);
  seen();
  if (values.profile) await app.waitForLine(/profile:/, 10_000).catch(() => {});
  await app.stop();
  const frame = marks['first frame drawn'] ?? null;
  const profile = values.profile ? profileOf(app.lines, arrivals, spawnedAt) : null;
  return { shown, frame, booted, practice: Math.max(booted, frame ?? booted), profile };
}

/** The floor: from its start until its one-line page is drawn in its shown window (its own line). */
async function floorOnce(exe, page, home, display) {
  const floor = startFloor(exe, page, display, home);
  const drawn = await floor.drawn;
  await floor.stop();
  await sleep(300);
  return drawn;
}

async function otherOnce(tutor, home, display, maps) {
  const t0 = performance.now();
  const child = spawn(tutor.exe, tutor.args ?? [], {
    env: { PATH: process.env.PATH, DISPLAY: display, NO_AT_BRIDGE: '1', ...home.env },
    stdio: 'ignore',
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const t = await maps.mapped(t0);
  child.kill('SIGTERM');
  await Promise.race([exited, sleep(5000).then(() => child.kill('SIGKILL'))]);
  await exited;
  await sleep(300);
  return t === null ? null : t - t0;
}

const { access } = await import('node:fs/promises');
const { uri: page, remove: removePage } = await floorPage();
const floorExe = await nativeProgram('floor');
const installed = [];
const browser = await engineBrowser(page);
if (browser) installed.push(browser);
else console.log('engine browser: not in the library\'s folder; skipped');
for (const t of OTHERS) {
  if (await access(t.exe).then(() => true, () => false)) installed.push(t);
  else console.log(`${t.name}: not installed (apt-get install ${t.name} to time it too); skipped`);
}

const xvfb = await startXvfb();
const maps = await watchMaps(xvfb.display);
const homes = { yazvil: await makeHome(), floor: await makeHome() };
for (const t of installed) homes[t.name] = await makeHome();
const fmt = (ms) => (ms === null ? '-' : `${ms.toFixed(0)} ms`);
try {
  const ours = [];
  const floors = [];
  const theirs = Object.fromEntries(installed.map((t) => [t.name, []]));
  // Interleaved, so a change in the machine's load falls on all alike.
  for (let i = 0; i <= RUNS; i++) {
    const r = await yazvilOnce(homes.yazvil, xvfb.display, maps);
    let line = `yazvil: shown ${fmt(r.shown)}, first frame ${fmt(r.frame)}, practice drawn ${fmt(r.practice)}`;
    const f = await floorOnce(floorExe, page, homes.floor, xvfb.display);
    line += `; floor page drawn ${fmt(f)}`;
    if (i > 0 && f !== null) floors.push(f);
    for (const t of installed) {
      const ms = await otherOnce(t, homes[t.name], xvfb.display, maps);
      line += `; ${t.name} window ${fmt(ms)}`;
      if (i > 0 && ms !== null) theirs[t.name].push(ms);
    }
    console.log(`${i === 0 ? 'warm-up' : `run ${i}`} (load ${await loadAverage()}): ${line}`);
    if (r.profile) console.log(r.profile);
    if (i > 0) ours.push(r);
  }
  const practice = median(ours.map((r) => r.practice));
  const frames = ours.map((r) => r.frame).filter((f) => f !== null);
  console.log(`median of ${RUNS} warm runs (load ${await loadAverage()}), ${path.basename(values.exe)}: ` +
    `window shown ${fmt(median(ours.map((r) => r.shown)))}, ` +
    `first frame drawn ${frames.length ? fmt(median(frames)) : '-'}, ` +
    `practice drawn ${fmt(practice)} (aim under ${AIM_MS} ms: ${practice < AIM_MS ? 'met' : 'NOT met'})`);
  if (floors.length) {
    const m = median(floors);
    console.log(`floor (a one-line page shown the same way): page drawn ${fmt(m)} (median of ${floors.length}); ` +
      `Yazvil's practice drawn ${(practice / m).toFixed(2)}x that, ${fmt(practice - m)} later ` +
      `(aim within ${FLOOR_AIM}x: ${practice <= FLOOR_AIM * m ? 'met' : 'NOT met'})`);
  } else console.log('floor: its page was never drawn');
  for (const t of installed) {
    const xs = theirs[t.name];
    if (!xs.length) { console.log(`${t.name}: its window never appeared`); continue; }
    const m = median(xs);
    console.log(`${t.name}: window appears ${fmt(m)} (median of ${xs.length}); Yazvil's practice drawn ` +
      `${(practice / m).toFixed(2)}x that (${practice <= m ? 'no later' : 'later'})`);
  }
} finally {
  maps.stop();
  await xvfb.stop();
  for (const h of Object.values(homes)) await h.cleanup();
  await removePage();
}
