// The test runner's reading of each suite's output and of its command line:
// the counts in its table come from these, so a misread summary would
// report a failing suite as passed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ctestCounts, failureDigest, fuzzCounts, parseArgs, schedule, tapCounts } from '../../scripts/run-tests.mjs';

const TAP_END = `ok 12 - practice · webkit
  ---
  duration_ms: 5012.1
  ...
1..12
# tests 80
# suites 14
# pass 71
# fail 2
# cancelled 1
# skipped 5
# todo 1
# duration_ms 61234.5
`;

const CTEST_FAILED = `      Start  3: A.Fail
3/3 Test  #3: A.Fail ...........................***Failed    0.01 sec

67% tests passed, 1 tests failed out of 3

Total Test time (real) =   1.19 sec

The following tests did not run:
\t  2 - A.Skip (Skipped)

The following tests FAILED:
\t  3 - A.Fail (Failed)
Errors while running CTest
`;

test('each kind of output gives its passed, failed and skipped counts', () => {
  const cases = [
    [tapCounts, TAP_END, { passed: 71, failed: 3, skipped: 6 }],
    // A subtest's own summary lines are indented; only the run's count.
    [tapCounts, '    # pass 9\n# pass 2\n# fail 0\n', { passed: 2, failed: 0, skipped: 0 }],
    [ctestCounts, CTEST_FAILED, { passed: 1, failed: 1, skipped: 1 }],
    [ctestCounts, '100% tests passed, 0 tests failed out of 171\n', { passed: 171, failed: 0, skipped: 0 }],
    [fuzzCounts, 'fuzz: url: 1200 inputs in 15s, no fault\nfuzz: zip FAILED; the end of build/fuzz/zip.log:\n',
      { passed: 1, failed: 1, skipped: 0 }],
  ];
  for (const [count, text, want] of cases) assert.deepEqual(count(text), want, text);
});

test('output cut short before its summary has no counts, so the suite cannot pass', () => {
  assert.equal(tapCounts('TAP version 13\nok 1 - a\n'), null);
  assert.equal(ctestCounts('Test project /b\n    Start 1: A.Pass\n'), null);
  assert.equal(fuzzCounts('building fuzz (first build, a few minutes)…\n'), null);
});

test('the command line picks suites in the gate\'s order, cheapest first', () => {
  const names = (args) => parseArgs(args).suites.map((s) => s.name);
  assert.deepEqual(names(['quick']), ['unit', 'host-unit']);
  assert.deepEqual(names(['webkit', 'unit', 'webkit']), ['unit', 'webkit']);
  assert.deepEqual(names([]).slice(0, 2), ['unit', 'host-unit']);
  assert.ok(names([]).length > 2);
  assert.equal(parseArgs(['--keep-going', 'quick']).keepGoing, true);
  assert.equal(parseArgs(['quick']).keepGoing, false);
  assert.throws(() => parseArgs(['browser']), /no suite named browser/);
  assert.equal(parseArgs(['--jobs', '2', 'quick']).jobs, 2);
  assert.equal(parseArgs(['--jobs=3']).jobs, 3);
  assert.throws(() => parseArgs(['--jobs', '0']), /whole number/);
});

// The scheduler with builds and suites that end when the test says so: what
// ran, in what order, and how many at once.
function harness(suites, opts) {
  const events = [];
  const pending = new Map();
  let running = 0;
  let most = 0;
  const hold = (name) => new Promise((resolve) => pending.set(name, resolve));
  const done = schedule(suites, {
    ...opts,
    runBuild: (argv, { nice }) => { events.push(`build ${argv[0]}${nice ? ' (nice)' : ''}`); return hold(argv[0]); },
    runSuite: async (suite) => {
      events.push(`start ${suite.name}`);
      most = Math.max(most, ++running);
      const status = await hold(suite.name);
      running--;
      return { status, counts: null };
    },
  });
  const settle = () => new Promise((r) => setImmediate(r));
  return {
    events, done, most: () => most,
    /** Ends the build or suite `name` with `value` and lets the scheduler act on it. */
    async end(name, value) {
      await settle();
      assert.ok(pending.has(name), `${name} is not under way; so far: ${events.join(', ')}`);
      pending.get(name)(value);
      pending.delete(name);
      await settle();
    },
  };
}

const S = (name, builds = [], extra = {}) => ({ name, builds: builds.map((b) => [b]), ...extra });

test('suites run side by side, each once its builds are done, the long suites\' builds first, at most `jobs` at once', async () => {
  const suites = [S('unit'), S('host-unit', ['host']), S('chromium', [], { long: true }),
    S('webkit', ['host', 'test-build'], { long: true }), S('asan', ['asan'])];
  const h = harness(suites, { jobs: 3, keepGoing: false });
  await h.end('host', 0);
  assert.deepEqual(h.events, ['build host', 'start unit', 'start chromium', 'build test-build', 'start host-unit']);
  await h.end('unit', 'ok');
  await h.end('test-build', 0);
  // The sanitizer build is no long suite's: it yields the cores.
  assert.deepEqual(h.events.slice(5), ['build asan (nice)', 'start webkit']);
  await h.end('asan', 0);
  assert.ok(!h.events.includes('start asan'), 'three suites under way already');
  await h.end('host-unit', 'ok');
  assert.equal(h.events.at(-1), 'start asan');
  for (const name of ['asan', 'chromium', 'webkit']) await h.end(name, 'ok');
  const results = await h.done;
  assert.deepEqual(results.map((r) => [r.name, r.status]), suites.map((s) => [s.name, 'ok']));
  assert.equal(h.most(), 3);
});

test('after a failure no new suite starts, those under way finish, and a later build is let go; --keep-going goes on', async () => {
  const suites = [S('unit'), S('chromium', [], { long: true }), S('desktop', ['host'], { long: true }), S('tsan', ['tsan'])];
  const h = harness(suites, { jobs: 4, keepGoing: false });
  await h.end('unit', 'failed');
  await h.end('host', 0);
  assert.ok(!h.events.includes('start desktop') && !h.events.includes('build tsan (nice)'), h.events.join(', '));
  await h.end('chromium', 'ok');
  const results = await h.done;
  assert.deepEqual(results.map((r) => r.status), ['failed', 'ok', 'not run', 'not run']);

  const k = harness(suites, { jobs: 4, keepGoing: true });
  await k.end('unit', 'failed');
  await k.end('host', 0);
  await k.end('tsan', 1);
  for (const name of ['chromium', 'desktop']) await k.end(name, 'ok');
  const all = await k.done;
  // A failed build fails its suite without running it.
  assert.deepEqual(all.map((r) => r.status), ['failed', 'ok', 'ok', 'failed']);
  assert.ok(!k.events.includes('start tsan'));
  assert.match(all[3].note, /build failed/);
});

test('a failed suite is summed up by what failed and where, not by its whole log', () => {
  const tap = `# Subtest: typing · webkit
    # Subtest: a word is drawn joined
    not ok 1 - a word is drawn joined
      ---
      duration_ms: 12.5
      location: '/repo/tests/browser/typing.test.js:40:3'
      failureType: 'testCodeFailure'
      error: |-
        letters stand apart
        + actual - expected
        line 3
        line 4
      code: 'ERR_ASSERTION'
      ...
    ok 2 - the box moves
not ok 1 - typing · webkit
  ---
  duration_ms: 40.1
  type: 'suite'
  failureType: 'subtestsFailed'
  error: '1 subtest failed'
  ...
# pass 1
# fail 1
`;
  const cases = [
    [tap, { errorLines: 3 }, [
      'not ok - a word is drawn joined',
      "  location: '/repo/tests/browser/typing.test.js:40:3'",
      '  letters stand apart', '  + actual - expected', '  line 3', '  ... 1 more lines in the log',
    ]],
    [CTEST_FAILED, {}, ['not ok - 3 - A.Fail (Failed)']],
    ['fuzz: url: 15 s, no fault\nfuzz: console FAILED (crash-1234)\n', {}, ['fuzz: console FAILED (crash-1234)']],
    // Nothing a test runner wrote: a build that broke is shown by its last lines.
    ['a\nb\nerror: no member named x\nmake: *** [all] Error 2\n', { tailLines: 2 }, ['error: no member named x', 'make: *** [all] Error 2']],
  ];
  for (const [text, options, expected] of cases) assert.deepEqual(failureDigest(text, options), expected);
});
