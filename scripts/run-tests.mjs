// The test runner behind scripts/test.sh (which sets up first):
//   scripts/test.sh                       every suite: the full gate
//   scripts/test.sh quick                 the JS unit tests and the host's unit tests
//   scripts/test.sh SUITE ...             the named suites
//   scripts/test.sh --list                the suites, one line each
//   scripts/test.sh --jobs N ...          at most N suites at once (default 4)
// The gate waits far more than it computes (browsers, programs starting,
// timers), so suites run side by side: each starts as soon as its builds are
// done and a place is free, in the order of SUITES, cheapest first. The
// builds run one at a time, those of the longest suites first. After a
// failing suite no new suite starts (unless --keep-going); those under way
// finish. Each suite's whole output goes to build/test-logs/<suite>.log; the
// terminal gets what the builds say, a line per suite as it ends and the
// table of them all.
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

/**
 * What a failed suite's log says went wrong, in a few lines for the end of
 * the run (CI keeps only the terminal): each failing test with its place and
 * the head of its error, CTest's and the fuzzer's list of failures, and
 * otherwise the log's last lines (a build that broke, a crash).
 */
export function failureDigest(text, { errorLines = 8, maxLines = 80, tailLines = 20 } = {}) {
  const lines = text.split('\n');
  const out = [];
  for (let i = 0; i < lines.length; i++) {
    const head = /^(\s*)not ok \d+ - (.*)$/.exec(lines[i]);
    if (!head) continue;
    // The yaml block under the line: up to the indented "..." that ends it.
    const indent = head[1];
    const block = [];
    for (let j = i + 1; j < lines.length && lines[j] !== `${indent}  ...`; j++) block.push(lines[j].slice(indent.length + 2));
    // A file or group that failed only through its tests adds nothing to theirs.
    if (block.some((l) => /^failureType: 'subtestsFailed'$/.test(l))) continue;
    out.push(`not ok - ${head[2]}`);
    const where = block.find((l) => l.startsWith('location: '));
    if (where) out.push(`  ${where}`);
    const error = block.findIndex((l) => /^error: /.test(l));
    if (error >= 0) {
      const first = block[error].replace(/^error: (\|-?|>-?)?\s*/, '');
      const rest = [];
      for (const l of block.slice(error + 1)) {
        if (!/^\s/.test(l)) break;
        rest.push(l.trim());
      }
      const shown = [first, ...rest].filter(Boolean);
      out.push(...shown.slice(0, errorLines).map((l) => `  ${l}`));
      if (shown.length > errorLines) out.push(`  ... ${shown.length - errorLines} more lines in the log`);
    }
  }
  const ctest = lines.indexOf('The following tests FAILED:');
  if (ctest >= 0) {
    for (const l of lines.slice(ctest + 1)) {
      if (!/^\s+\d+ - /.test(l)) break;
      out.push(`not ok - ${l.trim()}`);
    }
  }
  out.push(...lines.filter((l) => /^fuzz: (\S+ FAILED|no harness named)/.test(l)));
  if (!out.length) return lines.filter((l, i) => l.trim() || i < lines.length - 1).slice(-tailLines);
  return out.length > maxLines ? [...out.slice(0, maxLines), `... ${out.length - maxLines} more lines`] : out;
}

/**
 * A suite of node:test files. `jobs` files run at once (the WebKit and
 * desktop files one at a time: each runs the real program, and two of them
 * beside the other suites load the two cores until programs take half a
 * minute to start): a file starts its
 * own browser, Xvfb, program and ports, and takes the shared test build's
 * lock (tests/support/testbuild.js) while it uses it.
 */
const nodeTests = (dir, env = {}, jobs = 1) => ({
  command: [process.execPath, '--test', `--test-concurrency=${jobs}`, '--test-reporter=tap', dir], env, count: tapCounts,
});
const build = (preset) => ['bash', 'scripts/build-tree.sh', preset];
const TEST_BUILD = ['bash', 'scripts/host-test-build.sh'];

// In the order they start: the cheapest first, so a fault shows soonest.
// `long` marks the suites that decide the gate's length: their builds come
// first and at full priority; the others' builds run at a lower priority.
// `nice` runs a suite that takes a fixed time (fuzzing) at a lower priority,
// so it yields the cores to the suites that wait on them.
export const SUITES = [
  { name: 'unit', quick: true, about: "the UI's rules and modules in Node (tests/unit)", builds: [],
    ...nodeTests('tests/unit/', {}, 2) },
  { name: 'host-unit', quick: true, about: "the host's GoogleTest suites (build/host)", builds: [build('host')],
    command: ['ctest', '--preset', 'host'], cwd: 'host', count: ctestCounts },
  { name: 'packaging', about: 'the command line without a display, the metadata and desktop entry validated, the Debian package through lintian, installed into a throwaway root and started (tests/packaging)',
    builds: [build('host')], ...nodeTests('tests/packaging/') },
  { name: 'chromium', long: true, about: 'the UI served to Chromium (tests/browser)', builds: [],
    ...nodeTests('tests/browser/', { YV_ENGINES: 'chromium' }, 2) },
  { name: 'desktop', long: true, about: 'the real program under Xvfb, its network services and releases (tests/desktop)',
    builds: [build('host'), TEST_BUILD], ...nodeTests('tests/desktop/') },
  { name: 'webkit', long: true, about: 'the UI in WebKitGTK, inside the real program (tests/browser)',
    builds: [build('host'), TEST_BUILD], ...nodeTests('tests/browser/', { YV_ENGINES: 'webkit' }) },
  { name: 'asan', about: "the host's unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (build/asan, clang)",
    builds: [build('asan')], command: ['ctest', '--preset', 'asan'], cwd: 'host', count: ctestCounts },
  { name: 'tsan', about: 'the tests of threaded code under ThreadSanitizer (build/tsan)',
    builds: [build('tsan')], command: ['ctest', '--preset', 'tsan'], cwd: 'host', count: ctestCounts },
  { name: 'fuzz', nice: true, about: 'every fuzz harness, 15 s each (YAZVIL_FUZZ_SECONDS), from its corpus (build/asan)',
    builds: [build('asan')], command: ['bash', 'scripts/fuzz.sh', process.env.YAZVIL_FUZZ_SECONDS || '15'],
    count: fuzzCounts },
  { name: 'windows', about: 'the Windows build (MinGW-w64) under Wine: the core\'s unit tests, the window layer on Xvfb, the setup (tests/windows)',
    builds: [build('windows')], ...nodeTests('tests/windows/') },
];

const USAGE = 'usage: scripts/test.sh [--keep-going] [--jobs N] [quick | SUITE ...] | --list';

/** The suites a command line asks for, in the gate's order, and its options. */
export function parseArgs(args) {
  const names = new Set();
  let keepGoing = false;
  let list = false;
  let help = false;
  let jobs = Number(process.env.YAZVIL_TEST_JOBS) || 4;
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '--keep-going' || arg === '-k') keepGoing = true;
    else if (arg === '--list') list = true;
    else if (arg === '--help' || arg === '-h') help = true;
    else if (arg === '--jobs' || arg === '-j' || arg.startsWith('--jobs=')) {
      const value = arg.startsWith('--jobs=') ? arg.slice(7) : args[++i];
      jobs = Number(value);
      if (!Number.isInteger(jobs) || jobs < 1) throw new Error(`--jobs wants a whole number above 0, not ${value}\n${USAGE}`);
    } else if (arg === 'quick') SUITES.filter((s) => s.quick).forEach((s) => names.add(s.name));
    else if (SUITES.some((s) => s.name === arg)) names.add(arg);
    else throw new Error(`no suite named ${arg}; scripts/test.sh --list names them\n${USAGE}`);
  }
  const suites = names.size ? SUITES.filter((s) => names.has(s.name)) : SUITES;
  return { suites, keepGoing, list, help, jobs };
}

const buildKey = (argv) => argv.join(' ');

/** The builds the suites need, once each: the long suites' first, then in the suites' order. */
export function buildOrder(suites) {
  const order = [];
  for (const s of [...suites.filter((x) => x.long), ...suites.filter((x) => !x.long)]) {
    for (const argv of s.builds) if (!order.some((b) => buildKey(b) === buildKey(argv))) order.push(argv);
  }
  return order;
}

/**
 * Runs `suites` side by side, at most `jobs` at once, each once its builds
 * are done. `runBuild(argv, { nice })` and `runSuite(suite)` do the work and
 * resolve with an exit code and a result ({ status: 'ok' | 'failed', ... });
 * `onResult` hears of each suite as it ends. Resolves with the results in
 * the suites' order; a suite that never started is 'not run'.
 */
export async function schedule(suites, { jobs, keepGoing, runBuild, runSuite, onResult = () => {} }) {
  const builds = new Map(); // key -> exit code, once done
  const results = new Map();
  let failed = false;
  const stopping = () => failed && !keepGoing;

  let wake = () => {};
  const changed = () => wake();

  const order = buildOrder(suites);
  const fullPriority = new Set(suites.filter((s) => s.long || s === suites[0])
    .flatMap((s) => s.builds.map(buildKey)));
  const building = (async () => {
    for (const argv of order) {
      const key = buildKey(argv);
      // A build only a suite that will not start needs is let go.
      if (stopping()) { builds.set(key, 'stopped'); changed(); continue; }
      builds.set(key, await runBuild(argv, { nice: !fullPriority.has(key) }));
      changed();
    }
  })();

  const pending = [...suites];
  const running = new Set();
  while (pending.length || running.size) {
    if (!stopping()) {
      for (const suite of [...pending]) {
        if (running.size >= jobs) break;
        const codes = suite.builds.map((argv) => builds.get(buildKey(argv)));
        if (codes.some((c) => c === undefined)) continue;
        pending.splice(pending.indexOf(suite), 1);
        const started = Date.now();
        const job = (codes.some((c) => c !== 0)
          ? Promise.resolve({ status: 'failed', counts: null, note: 'a build failed (above)' })
          : runSuite(suite).catch((e) => ({ status: 'failed', counts: null, note: e.message }))
        ).then((r) => {
          running.delete(job);
          const result = { name: suite.name, started, wall: Date.now() - started, ...r };
          results.set(suite, result);
          if (result.status !== 'ok') failed = true;
          onResult(result);
          changed();
        });
        running.add(job);
      }
    }
    if (stopping() && !running.size) break;
    await new Promise((resolve) => { wake = resolve; });
  }
  // Stopped early, a build under way is the caller's to end (stopAll).
  if (!stopping()) await building;
  return suites.map((s) => results.get(s) ?? { name: s.name, status: 'not run', counts: null, wall: null });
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

/** Runs one suite, its output into its log; resolves with its status and counts. */
async function runSuite(suite) {
  const log = path.join(LOGS, `${suite.name}.log`);
  const file = createWriteStream(path.join(ROOT, log));
  const chunks = [];
  const onOutput = (chunk) => { chunks.push(Buffer.from(chunk)); file.write(chunk); };
  onOutput(`$ ${suite.command.join(' ')}\n`);
  const code = await run(suite.command, { cwd: suite.cwd, env: suite.env, onOutput, nice: suite.nice });
  await new Promise((r) => file.end(r));
  const text = Buffer.concat(chunks).toString('utf8');
  const counts = suite.count(text);
  const bad = code !== 0 || !counts || counts.failed > 0;
  return {
    log, status: bad ? 'failed' : 'ok', counts,
    digest: bad ? failureDigest(text) : [],
    note: bad && counts && counts.failed === 0 ? `exited with ${code}` : (counts ? '' : 'no summary in the log'),
  };
}

const secs = (ms) => `${(ms / 1000).toFixed(1)} s`;
const clock = (ms) => `${Math.floor(ms / 60000)}:${String(Math.floor(ms / 1000) % 60).padStart(2, '0')}`;
const pad = (s, n) => String(s).padEnd(n);
const lpad = (s, n) => String(s).padStart(n);

function line(r, t0) {
  const status = r.status === 'not run' ? 'not run' : r.status === 'ok' ? 'ok' : 'FAILED';
  const counts = r.counts
    ? `${lpad(r.counts.passed, 5)} passed ${lpad(r.counts.failed, 3)} failed ${lpad(r.counts.skipped, 3)} skipped`
    : `${lpad('-', 5)} passed ${lpad('-', 3)} failed ${lpad('-', 3)} skipped`;
  const time = r.wall === null ? '' : `${lpad(secs(r.wall), 8)}${r.started ? ` from ${clock(r.started - t0)}` : ''}`;
  return `${pad(status, 8)}${pad(r.name, 10)}${counts} ${pad(time, 22)}${r.log ?? ''}${r.note ? `  ${r.note}` : ''}`;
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
  const t0 = Date.now();
  const results = await schedule(opts.suites, {
    jobs: opts.jobs, keepGoing: opts.keepGoing,
    runBuild: (argv, { nice }) => run(argv, { nice }),
    runSuite,
    onResult: (r) => console.log(line(r, t0)),
  });
  const total = results.reduce((t, r) => {
    if (r.counts) for (const k of ['passed', 'failed', 'skipped']) t[k] += r.counts[k];
    return t;
  }, { passed: 0, failed: 0, skipped: 0 });
  const failed = results.some((r) => r.status !== 'ok');
  console.log(`\n${'-'.repeat(96)}`);
  for (const r of results) console.log(line(r, t0));
  console.log(line({ name: 'all', status: failed ? 'failed' : 'ok', counts: total, wall: Date.now() - t0 }, t0));
  for (const r of results.filter((x) => x.digest?.length)) {
    console.log(`\n${r.name}: what failed (the whole output is in ${r.log})`);
    for (const l of r.digest) console.log(`  ${l}`);
  }
  stopAll();
  return failed ? 1 : 0;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) process.exitCode = await main();
