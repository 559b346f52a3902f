// Test support lives in tests/support: a test folder imports that, its own
// files and the code under test, never another test folder's files, and the
// support imports no test folder at all.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

const TESTS = path.join(import.meta.dirname, '..');

function jsFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? jsFiles(path.join(dir, e.name)) : e.name.endsWith('.js') ? [path.join(dir, e.name)] : []);
}

/** The test folder (browser, desktop, support, unit) a path lies in, or null outside tests/. */
function folderOf(file) {
  const rel = path.relative(TESTS, file);
  return rel.startsWith('..') ? null : rel.split(path.sep)[0];
}

/** The relative paths named by a file's static, re-exported and dynamic imports. */
function relativeImports(source) {
  return [...source.matchAll(/(?:\bfrom\s*|\bimport\s*\(\s*|^\s*import\s+)['"](\.{1,2}\/[^'"]+)['"]/gm)].map((m) => m[1]);
}

/** Each import that leaves the file's own folder for another test folder. */
function strayImports(folder, allowed) {
  const stray = [];
  for (const file of jsFiles(path.join(TESTS, folder))) {
    for (const imported of relativeImports(readFileSync(file, 'utf8'))) {
      const target = folderOf(path.resolve(path.dirname(file), imported));
      if (target !== null && target !== folder && !allowed.includes(target)) {
        stray.push(`${path.relative(TESTS, file)} imports ${imported}`);
      }
    }
  }
  return stray;
}

test('the import scan sees static, re-exported and dynamic imports', () => {
  assert.deepEqual(relativeImports(`import a from './a.js';\nexport { b } from "../b.js";\nawait import('../../c.js');\nimport './d.js';`),
    ['./a.js', '../b.js', '../../c.js', './d.js']);
});

test('browser and desktop tests import only tests/support of the other test folders', () => {
  for (const folder of ['browser', 'desktop']) assert.deepEqual(strayImports(folder, ['support']), [], folder);
});

test('tests/support imports no test folder', () => {
  assert.deepEqual(strayImports('support', []), []);
});
