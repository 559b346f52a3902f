// The test runner's reading of each suite's output and of its command line:
// the counts in its table come from these, so a misread summary would
// report a failing suite as passed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ctestCounts, fuzzCounts, parseArgs, tapCounts } from '../../scripts/run-tests.mjs';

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
});
