// The test runner behind scripts/test.sh (which sets up first):
//   scripts/test.sh                       every suite: the full gate
//   scripts/test.sh quick                 the JS unit tests and the host's unit tests
//   scripts/test.sh SUITE ...             the named suites
//   scripts/test.sh --list                the suites, one line each
// It stops at the first failing suite unless given --keep-going. Suites run
// cheapest first. Each one's whole output goes to build/test-logs/<suite>.log;
// the terminal gets what the builds say, a line per suite as it ends and the
// table of them all. The builds of later suites run ahead, one at a time and
// at a lower priority, while earlier suites test, so the cores a suite leaves
// idle are used.
import { spawn } from 'node:child_process';
import { createWriteStream, mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const LOGS = 'build/test-logs';

/** Counts from node's TAP reporter: the summary at its end. */
export function tapCounts(text) {
  const last = (key) => {
    const all = [...text.matchAll(new RegExp(`^# ${key} (\\d+)$`, 'gm'))];
    return all.length ? Number(all.at(-1)[1]) : 0;
  };
  if (!/^# pass \d+$/m.test(text)) return null;
  return { passed: last('pass'), failed: last('fail') + last('cancelled'), skipped: last('skipped') + last('todo') };
}

/** Counts from CTest's summary; it counts skipped tests among the passed ones. */
export function ctestCounts(text) {
  const m = /\d+% tests passed, (\d+) tests? failed out of (\d+)/.exec(text);
  if (!m) return null;
  const failed = Number(m[1]);
  const skipped = (text.match(/^\s+\d+ - .* \((Skipped|Disabled)\)$/gm) || []).length;
  return { passed: Number(m[2]) - failed - skipped, failed, skipped };
}

/** Counts from scripts/fuzz.sh: a line per harness. */
export function fuzzCounts(text) {
  const passed = (text.match(/^fuzz: \S+: .* no fault$/gm) || []).length;
  const failed = (text.match(/^fuzz: (\S+ FAILED|no harness named)/gm) || []).length;
  return passed + failed ? { passed, failed, skipped: 0 } : null;
}

const nodeTests = (dir, env = {}, concurrency = []) => ({
  command: [process.execPath, '--test', ...concurrency, '--test-reporter=tap', dir], env, count: tapCounts,
});
const oneAtATime = ['--test-concurrency=1'];
const build = (preset) => ['bash', 'scripts/build-tree.sh', preset];
const TEST_BUILD = ['bash', 'scripts/host-test-build.sh'];

// In the order they run: the cheapest first, so a fault shows soonest. The
// Chromium suite needs no build of its own, so the sanitizer trees build
// (ahead) while it runs.
export const SUITES = [
  { name: 'unit', quick: true, about: "the UI's rules and modules in Node (tests/unit)", builds: [],
    ...nodeTests('tests/unit/') },
  { name: 'host-unit', quick: true, about: "the host's GoogleTest suites (build/host)", builds: [build('host')],
    command: ['ctest', '--preset', 'host'], cwd: 'host', count: ctestCounts },
  { name: 'packaging', about: 'the command line without a display, the metadata and desktop entry validated, the Debian package through lintian, installed into a throwaway root and started (tests/packaging)',
    builds: [build('host')], ...nodeTests('tests/packaging/', {}, oneAtATime) },
  { name: 'chromium', about: 'the UI served to Chromium (tests/browser)', builds: [],
    ...nodeTests('tests/browser/', { YV_ENGINES: 'chromium' }, oneAtATime) },
  { name: 'asan', about: "the host's unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (build/asan, clang)",
    builds: [build('asan')], command: ['ctest', '--preset', 'asan'], cwd: 'host', count: ctestCounts },
  { name: 'tsan', about: 'the tests of threaded code under ThreadSanitizer (build/tsan)',
    builds: [build('tsan')], command: ['ctest', '--preset', 'tsan'], cwd: 'host', count: ctestCounts },
  { name: 'fuzz', about: 'every fuzz harness, 15 s each (YAZVIL_FUZZ_SECONDS), from its corpus (build/asan)',
    builds: [build('asan')], command: ['bash', 'scripts/fuzz.sh', process.env.YAZVIL_FUZZ_SECONDS || '15'],
    count: fuzzCounts },
  { name: 'desktop', about: 'the real program under Xvfb, its network services and releases (tests/desktop)',
    builds: [build('host'), TEST_BUILD], ...nodeTests('tests/desktop/', {}, oneAtATime) },
  { name: 'webkit', about: 'the UI in WebKitGTK, inside the real program (tests/browser)',
    builds: [build('host'), TEST_BUILD], ...nodeTests('tests/browser/', { YV_ENGINES: 'webkit' }, oneAtATime) },
  { name: 'windows', about: 'the Windows build (MinGW-w64) under Wine: the core\'s unit tests, the window layer on Xvfb, the setup (tests/windows)',
    builds: [build('windows')], ...nodeTests('tests/windows/', {}, oneAtATime) },
];

const USAGE = 'usage: scripts/test.sh [--keep-going] [quick | SUITE ...] | --list';

/** The suites a command line asks for, in the gate's order, and its options. */
export function parseArgs(args) {
  const names = new Set();
  let keepGoing = false;
  let list = false;
  let help = false;
  for (const arg of args) {
    if (arg === '--keep-going' || arg === '-k') keepGoing = true;
    else if (arg === '--list') list = true;
    else if (arg === '--help' || arg === '-h') help = true;
    else if (arg === 'quick') SUITES.filter((s) => s.quick).forEach((s) => names.add(s.name));
    else if (SUITES.some((s) => s.name === arg)) names.add(arg);
    else throw new Error(`no suite named ${arg}; scripts/test.sh --list names them\n${USAGE}`);
  }
  const suites = names.size ? SUITES.filter((s) => names.has(s.name)) : SUITES;
  return { suites, keepGoing, list, help };
}

const children = new Set();

/** Runs argv to the end, its output to `onOutput` or else to the terminal; resolves with its exit code. */
function run(argv, { cwd = '.', env = {}, onOutput = null, nice = false } = {}) {
  const [cmd, ...args] = nice ? ['nice', '-n', '10', ...argv] : argv;
  return new Promise((resolve) => {
    // A group of its own, so an interrupted run ends everything it started.
    const child = spawn(cmd, args, {
      cwd: path.join(ROOT, cwd), env: { ...process.env, ...env }, detached: true,
      stdio: ['ignore', onOutput ? 'pipe' : 'inherit', onOutput ? 'pipe' : 'inherit'],
    });
    children.add(child);
    if (onOutput) {
      child.stdout.on('data', onOutput);
      child.stderr.on('data', onOutput);
    }
    child.on('error', (e) => onOutput?.(`${e.message}\n`));
    child.on('close', (code, signal) => { children.delete(child); resolve(code ?? (signal ? 128 : 1)); });
  });
}

const stopAll = () => {
  for (const child of children) {
    try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
  }
};

for (const sig of ['SIGINT', 'SIGTERM']) {
  process.on(sig, () => { stopAll(); process.exit(130); });
}

const secs = (ms) => `${(ms / 1000).toFixed(1)} s`;
const pad = (s, n) => String(s).padEnd(n);
const lpad = (s, n) => String(s).padStart(n);

function line(r) {
  const status = r.status === 'not run' ? 'not run' : r.status === 'ok' ? 'ok' : 'FAILED';
  const counts = r.counts
    ? `${lpad(r.counts.passed, 5)} passed ${lpad(r.counts.failed, 3)} failed ${lpad(r.counts.skipped, 3)} skipped`
    : `${lpad('-', 5)} passed ${lpad('-', 3)} failed ${lpad('-', 3)} skipped`;
  const time = r.wall === null ? '' : `${lpad(secs(r.wall), 8)}${r.waited >= 1000 ? ` (builds ${secs(r.waited)})` : ''}`;
  return `${pad(status, 8)}${pad(r.name, 10)}${counts} ${pad(time, 26)}${r.log ?? ''}${r.note ? `  ${r.note}` : ''}`;
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(e.message);
    process.exit(2);
  }
  if (opts.help) console.log(`${USAGE}\n`);
  if (opts.list || opts.help) {
    for (const s of SUITES) console.log(`${pad(s.name, 10)}${s.quick ? '[quick] ' : '        '}${s.about}`);
    return 0;
  }
  mkdirSync(path.join(ROOT, LOGS), { recursive: true });

  // Every build a chosen suite needs, once each, in the suites' order and one
  // at a time; a suite waits only for its own. Builds for later suites run at
  // a lower priority than the tests under way.
  const builds = new Map();
  let chain = Promise.resolve();
  let stopped = false;
  for (const [i, suite] of opts.suites.entries()) {
    for (const argv of suite.builds) {
      const key = argv.join(' ');
      if (builds.has(key)) continue;
      const done = chain.then(() => (stopped ? 'stopped' : run(argv, { nice: i > 0 })));
      builds.set(key, done);
      chain = done;
    }
  }

  const results = [];
  let failed = false;
  for (const suite of opts.suites) {
    const log = path.join(LOGS, `${suite.name}.log`);
    if (failed && !opts.keepGoing) {
      results.push({ name: suite.name, status: 'not run', counts: null, wall: null });
      continue;
    }
    const start = Date.now();
    const codes = await Promise.all(suite.builds.map((argv) => builds.get(argv.join(' '))));
    const waited = Date.now() - start;
    const result = { name: suite.name, log, waited };
    if (codes.some((c) => c !== 0)) {
      Object.assign(result, { status: 'failed', counts: null, note: 'a build failed (above)' });
    } else {
      const file = createWriteStream(path.join(ROOT, log));
      const chunks = [];
      const onOutput = (chunk) => { chunks.push(Buffer.from(chunk)); file.write(chunk); };
      onOutput(`$ ${suite.command.join(' ')}\n`);
      const code = await run(suite.command, { cwd: suite.cwd, env: suite.env, onOutput });
      await new Promise((r) => file.end(r));
      const counts = suite.count(Buffer.concat(chunks).toString('utf8'));
      const bad = code !== 0 || !counts || counts.failed > 0;
      Object.assign(result, {
        status: bad ? 'failed' : 'ok', counts,
        note: bad && counts && counts.failed === 0 ? `exited with ${code}` : (counts ? '' : 'no summary in the log'),
      });
    }
    result.wall = Date.now() - start;
    if (result.status !== 'ok') {
      failed = true;
      if (!opts.keepGoing) stopped = true;
    }
    results.push(result);
    console.log(line(result));
  }
  const total = results.reduce((t, r) => {
    if (r.counts) for (const k of ['passed', 'failed', 'skipped']) t[k] += r.counts[k];
    return t;
  }, { passed: 0, failed: 0, skipped: 0 });
  const wall = results.reduce((t, r) => t + (r.wall ?? 0), 0);
  console.log(`\n${'-'.repeat(96)}`);
  for (const r of results) console.log(line(r));
  console.log(line({ name: 'all', status: failed ? 'failed' : 'ok', counts: total, wall, waited: 0 }));
  // A build running ahead for a suite that will not run is let go.
  stopped = true;
  stopAll();
  return failed ? 1 : 0;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) process.exitCode = await main();
