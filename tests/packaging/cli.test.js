// The program's command line in a terminal without a display: --help and
// --version answer on standard output before GTK is touched, a mistake is
// refused with the usage on standard error, and the manual page names every
// option, file and environment variable the program reads.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { closeSync, openSync } from 'node:fs';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { EXE, ROOT } from '../support/desktop.js';

const run = promisify(execFile);
const MAN = path.join(ROOT, 'host', 'data', 'yazvil.1');
const version = JSON.parse(await readFile(path.join(ROOT, 'package.json'), 'utf8')).version;

let home;
before(async () => { home = await mkdtemp(path.join(os.tmpdir(), 'yazvil-cli-')); });
after(async () => { await rm(home, { recursive: true, force: true }); });

/** The program with `args`, no display of any kind and a home of its own; never throws. */
function yazvil(args, stdout = 'pipe') {
  return new Promise((resolve) => {
    const child = spawn(EXE, args, {
      env: { PATH: process.env.PATH, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), LANG: 'C.UTF-8' },
      stdio: ['ignore', stdout, 'pipe'],
    });
    let out = '';
    let err = '';
    child.stdout?.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 20_000);
    child.once('close', (code, signal) => { clearTimeout(timer); resolve({ code: code ?? signal, out, err }); });
  });
}

const USAGE = 'Usage: yazvil [--help | --version]\n';
const cases = [
  { args: ['--help'], code: 0, out: (o) => o.startsWith(USAGE) && /--version/.test(o), err: '' },
  { args: ['-h'], code: 0, out: (o) => o.startsWith(USAGE), err: '' },
  { args: ['--version'], code: 0, out: (o) => o === `Yazvil ${version}\n`, err: '' },
  { args: ['--automation', '--version'], code: 0, out: (o) => o === `Yazvil ${version}\n`, err: '' },
  { args: ['--bogus'], code: 2, out: (o) => o === '',
    err: `yazvil: unknown option '--bogus'\n${USAGE}Try 'yazvil --help' for more information.\n` },
  { args: ['--bogus', '--help'], code: 2, out: (o) => o === '', err: /^yazvil: unknown option '--bogus'\n/ },
  { args: ['--version=1'], code: 2, out: (o) => o === '', err: /^yazvil: option '--version' takes no value\n/ },
  { args: ['lesson.txt'], code: 2, out: (o) => o === '', err: /^yazvil: unexpected argument 'lesson\.txt'/ },
];
for (const c of cases) {
  test(`yazvil ${c.args.join(' ')}: exit ${c.code} without a display`, async () => {
    const r = await yazvil(c.args);
    assert.equal(r.code, c.code, r.err);
    assert.ok(c.out(r.out), r.out);
    if (typeof c.err === 'string') assert.equal(r.err, c.err);
    else assert.match(r.err, c.err);
    // Nothing was made: no profile, no lock, no socket.
    assert.deepEqual(await readdir(home), []);
  });
}

test('--help is the same text as -h, and a failed write is a failure', async () => {
  assert.equal((await yazvil(['--help'])).out, (await yazvil(['-h'])).out);
  const full = openSync('/dev/full', 'w');
  try {
    for (const args of [['--help'], ['--version']]) assert.equal((await yazvil(args, full)).code, 1, args[0]);
  } finally {
    closeSync(full);
  }
});

test('the manual page: no formatting warning, every option of --help, the files and the environment', async () => {
  const formatted = await run('man', ['--warnings', '-E', 'UTF-8', '-l', MAN], { env: { ...process.env, MANWIDTH: '80' } });
  assert.equal(formatted.stderr, '');
  const page = formatted.stdout.replace(/.\x08/g, '');  // no overstrike
  const help = (await yazvil(['--help'])).out;
  const options = [...help.matchAll(/^ {2}(-\S+?)(?:,|\s)(?: (--\S+))?/gm)].flatMap((m) => m.slice(1)).filter(Boolean);
  assert.ok(options.length >= 4, help);
  for (const option of options) assert.ok(page.includes(option), `the page names ${option}`);
  for (const file of ['com.inkvale.yazvil', '$XDG_DATA_HOME', '$XDG_CACHE_HOME']) assert.ok(page.includes(file), file);
  // Every variable the host's sources read by name.
  const sources = [];
  for (const dir of ['core/src', 'gtk', 'services']) {
    for (const name of await readdir(path.join(ROOT, 'host', dir))) {
      // The Windows edition's sources read Windows' own variables, not this page's.
      if (/\.(cpp|h)$/.test(name) && !/-windows\.(cpp|h)$/.test(name)) sources.push(await readFile(path.join(ROOT, 'host', dir, name), 'utf8'));
    }
  }
  const read = new Set([...sources.join('\n').matchAll(/(?:getenv\(|env\(|xdgDir\(env, )"([A-Z_]+)"/g)].map((m) => m[1]));
  for (const name of ['XDG_DATA_HOME', 'XDG_CACHE_HOME', 'HOME', 'YAZVIL_TIMING']) assert.ok(read.has(name), `${name} is read`);
  for (const name of read) assert.ok(new RegExp(`\\b${name}\\b`).test(page), `the page names ${name}`);
});
