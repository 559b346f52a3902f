// The host core's GoogleTest suites, built for Windows and run under Wine:
// one start of the test program, its report read back case by case.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { BUILD, startWine, windowsPath, winePrefix } from './wine.js';

const prefix = winePrefix();

test('the core and its platform sources pass their unit tests on Windows', async (t) => {
  const report = path.join(prefix.dir, 'report.json');
  const run = startWine(prefix, path.join(BUILD, 'yazvil_tests.exe'), [`--gtest_output=json:${windowsPath(report)}`]);
  const code = await run.exitCode(120_000);
  const suites = JSON.parse(await readFile(report, 'utf8')).testsuites;
  assert.ok(suites.length > 0, 'the report names no suite');
  for (const suite of suites) {
    for (const c of suite.testsuite) {
      await t.test(`${suite.name}.${c.name}`, () => {
        const failures = (c.failures || []).map((f) => f.failure).join('\n');
        assert.equal(failures, '', failures);
      });
    }
  }
  assert.equal(code, 0, run.lines.slice(-30).join('\n'));
});
