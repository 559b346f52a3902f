// The NSIS setup under Wine: made by makensis from host/win/setup.nsi,
// installed silently for the user, updated in place with /P /UPDATE /R
// (the new version started), and removed, the learner's data kept.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { desktopFixture, ROOT, sleep, x } from '../support/desktop.js';
import { BUILD, startWine, winePrefix } from './wine.js';

const run = promisify(execFile);
const desk = desktopFixture({ home: false });
const prefix = winePrefix();
let work;
const setups = {};
const payloads = {};

// Two versions: the real program, then the window layer's test program in
// its place, whose window shows when the setup starts it.
before(async () => {
  work = await mkdtemp(path.join(os.tmpdir(), 'yazvil-setup-'));
  for (const [version, exe] of [['1.1.0', 'yazvil.exe'], ['1.2.0', 'yazvil-shell.exe']]) {
    const payload = path.join(work, version);
    await mkdir(payload);
    await run('x86_64-w64-mingw32-strip', ['-o', path.join(payload, 'yazvil.exe'), path.join(BUILD, exe)]);
    payloads[version] = await readFile(path.join(payload, 'yazvil.exe'));
    setups[version] = path.join(work, `Yazvil-${version}-windows-x86_64-setup.exe`);
    await run('makensis', ['-V2', '-DCOMPRESSION=zlib', `-DVERSION=${version}`, `-DPAYLOAD=${payload}`,
      `-DOUTFILE=${setups[version]}`, path.join(ROOT, 'host', 'win', 'setup.nsi')]);
  }
}, { timeout: 180_000 });
after(() => work && rm(work, { recursive: true, force: true }));

const installed = () => path.join(prefix.localAppData, 'Programs', 'Yazvil');
const exists = (file) => stat(file).then(() => true, () => false);

async function setup(file, args) {
  const started = startWine(prefix, file, args, { env: { DISPLAY: desk.display } });
  return started.exitCode(120_000);
}

test('installed silently for the user, updated in place with /P /UPDATE /R, and removed', async () => {
  await desk.ready();
  // The learner's data, which nothing here may touch.
  const profile = path.join(prefix.localAppData, 'com.inkvale.yazvil');
  await mkdir(profile, { recursive: true });
  await writeFile(path.join(profile, 'progress'), 'kept');

  assert.equal(await setup(setups['1.1.0'], ['/S']), 0);
  assert.deepEqual(await readFile(path.join(installed(), 'yazvil.exe')), payloads['1.1.0']);
  assert.ok(await exists(path.join(installed(), 'uninstall.exe')), 'uninstall.exe beside the program');

  // As the update service starts it: passive, in place, and the new
  // version started when done.
  assert.equal(await setup(setups['1.2.0'], ['/P', '/UPDATE', '/R', '/ARGS']), 0);
  assert.deepEqual(await readFile(path.join(installed(), 'yazvil.exe')), payloads['1.2.0']);
  let window = '';
  for (let i = 0; i < 300 && !window; i++) {
    window = (await x(desk.display, 'xdotool', 'search', '--onlyvisible', '--name', 'Inkvale').catch(() => '')).trim();
    if (!window) await sleep(100);
  }
  assert.ok(window, 'the new version started');
  await x(desk.display, 'xdotool', 'windowfocus', '--sync', window.split('\n')[0], 'key', '--clearmodifiers', 'alt+F4');
  for (let i = 0; i < 100 && (await x(desk.display, 'xdotool', 'search', '--onlyvisible', '--name', 'Inkvale').catch(() => '')); i++) {
    await sleep(100);
  }

  // The uninstaller runs a copy of itself from the temporary folder and
  // returns at once; its work shows in the folder.
  assert.equal(await setup(path.join(installed(), 'uninstall.exe'), ['/S']), 0);
  for (let i = 0; i < 300 && await exists(installed()); i++) await sleep(100);
  assert.equal(await exists(installed()), false, `the program folder is gone (left: ${await readdir(installed()).catch(() => [])})`);
  assert.equal(await readFile(path.join(profile, 'progress'), 'utf8'), 'kept');
  await prefix.endAll();
});
