// Size benchmark: builds the desktop program, strips a copy of it and
// reports the stripped executable against its 3 MB budget, with the share
// of the compiled-in UI bundle by part (fonts, modules, styles, the rest),
// as the build compressed it. The figures come from the build's own asset
// table, so they are exactly what the executable carries.
//
//   node bench/size.js [--build build/host]
import { execFile } from 'node:child_process';
import { copyFile, mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { promisify } from 'node:util';

const run = promisify(execFile);
const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values } = parseArgs({ options: { build: { type: 'string', default: 'build/host' } } });
const BUILD = path.resolve(ROOT, values.build);
const BUDGET = 3_000_000;

if (values.build === 'build/host') await run('bash', [path.join(ROOT, 'scripts/build.d/host.sh')], { cwd: ROOT });

const dir = await mkdtemp(path.join(os.tmpdir(), 'yazvil-size-'));
try {
  const copy = path.join(dir, 'yazvil');
  await copyFile(path.join(BUILD, 'yazvil'), copy);
  const unstripped = (await stat(copy)).size;
  await run('strip', ['--strip-all', copy]);
  const stripped = (await stat(copy)).size;

  // Each entry of the generated table: {"/path", kAssetN, compressed, plain}.
  const table = await readFile(path.join(BUILD, 'bundle_table.cpp'), 'utf8');
  const parts = new Map();
  for (const [, file, packed, plain] of table.matchAll(/\{"(\/[^"]*)", kAsset\d+, (\d+), (\d+)\}/g)) {
    const top = file.split('/')[1];
    const part = file.split('/').length > 2 ? top : 'index and others';
    const p = parts.get(part) || { files: 0, packed: 0, plain: 0 };
    p.files++;
    p.packed += Number(packed);
    p.plain += Number(plain);
    parts.set(part, p);
  }
  const kb = (n) => `${(n / 1000).toFixed(1)} kB`;
  let packedTotal = 0;
  let plainTotal = 0;
  for (const p of parts.values()) { packedTotal += p.packed; plainTotal += p.plain; }
  console.log(`executable: ${kb(unstripped)} as built, ${kb(stripped)} stripped ` +
    `(aim: under ${kb(BUDGET)}: ${stripped < BUDGET ? 'met' : 'NOT met'})`);
  console.log(`bundle inside it: ${kb(packedTotal)} compressed from ${kb(plainTotal)}`);
  for (const [name, p] of [...parts].sort((a, b) => b[1].packed - a[1].packed)) {
    console.log(`  ${name}: ${p.files} files, ${kb(p.packed)} compressed from ${kb(p.plain)}`);
  }
  console.log(`code and everything else: ${kb(stripped - packedTotal)}`);
} finally {
  await rm(dir, { recursive: true, force: true });
}
