// A release, end to end, in the real program: scripts/release.sh makes 1.1.0
// and 1.2.0 with the test settings (update endpoint and CA on loopback, the
// test key). It builds them in the network test build's folder, which has
// those very settings, so only what the version touches is compiled again;
// the folder is put back to its own version afterwards. 1.1.0 is installed by its own installer into a private home;
// the loopback update host serves 1.2.0. The installed 1.1.0 finds it six
// seconds after start, shows it with its notes, installs it with progress
// and ends; the installer replaces it in place and starts 1.2.0, which still
// has the learner's history. A package signed by another key is refused
// with the verifier's message and 1.1.0 stays. The uninstaller removes the
// program and leaves the learner's data. A release without updates or
// feedback is the installer and the program alone, each signed.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { access, copyFile, lstat, mkdir, mkdtemp, readFile, readlink, readdir, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { lockTestBuild } from '../support/testbuild.js';
import { desktopFixture, probe, ROOT, startTestServer, TEST_FIXTURES as FIXTURES } from '../support/desktop.js';

const run = promisify(execFile);
const TEST_BUILD = path.join(ROOT, 'scripts', 'host-test-build.sh');
const NOTES = 'Faster key sounds.\nA new lesson for the hamza.';

let server;
let work;
let port;
const desk = desktopFixture();
const releases = {};

/** The release command's arguments, as a maker gives them, with the test build's settings. */
async function releaseArgs(out, version) {
  return [
    '--build-dir', path.join(ROOT, 'build', 'host-test'), '--build-type', 'RelWithDebInfo', '--out', out, '--version', version,
    '--base-url', `https://127.0.0.1:${port}/yazvil/`,
    '--update-endpoint', `https://127.0.0.1:${port}/yazvil/latest.json`,
    '--update-public-key', path.join(FIXTURES, 'update.pub'),
    '--feedback-host', `127.0.0.1:${port}`,
    '-D', `YAZVIL_TLS_CA_FILE=${path.join(FIXTURES, 'ca.pem')}`,
  ];
}

/** Checks each file's signature as a person would, with the release's own yazvil.pub. */
async function verifyAll(dir, files) {
  for (const file of files) {
    const { stdout } = await run('minisign', ['-V', '-p', path.join(dir, 'yazvil.pub'), '-m', path.join(dir, file)]);
    assert.match(stdout, new RegExp(`^Trusted comment: ${file.replace(/\./g, '\\.')}$`, 'm'));
  }
}

async function release(version, notesFile, { windows = false } = {}) {
  const out = path.join(work, 'dist', version);
  const args = await releaseArgs(out, version);
  if (notesFile) args.push('--notes', notesFile);
  if (windows) args.push('--windows');
  args.push(path.join(FIXTURES, 'update.key'));
  await run(path.join(ROOT, 'scripts', 'release.sh'), args, { maxBuffer: 1 << 24 });
  return out;
}

/** Ends a copy of the installed program that a failed test left running. */
async function stopInstalled() {
  for (const pid of await readdir('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    const exe = await readlink(`/proc/${pid}/exe`).catch(() => '');
    if (exe === installedExe() || exe === installedExe() + ' (deleted)') process.kill(Number(pid), 'SIGTERM');
  }
}

// The updater folder goes into a temporary folder of the test's own.
const tmpDir = () => path.join(desk.home.dir, 'tmp');
const updaterFolders = async () => (await readdir(tmpDir())).filter((n) => n.startsWith('Yazvil-'));
const installDir = () => path.join(desk.home.env.XDG_DATA_HOME, 'yazvil');
const installedExe = () => path.join(installDir(), 'yazvil');

/** Serves `manifest` at the endpoint and the package under its own name. */
async function publish(files, pkgFile, manifest) {
  await copyFile(pkgFile, path.join(files, path.basename(pkgFile)));
  await writeFile(path.join(files, 'latest.json'), JSON.stringify(manifest));
}

// What the page reports while the update runs: the dialog's texts when it
// opens, every status line and toast, and, in the new version, its version
// and the history it found. Each process leaves through the exit service.
const UPDATE_PROBE = `
  const version = await yvHost.invoke('getVersion', {});
  const $ = (id) => document.getElementById(id);
  if (version !== '1.1.0') {
    log('restarted', { version, history: window.__yv.store.data.history.length,
      portable: await yvHost.invoke('is_portable', {}) });
    await yvHost.invoke('exit', { code: 0 });
    return;
  }
  if (window.__yv.store.data.history.length === 0) {
    window.__yv.recordSession({ lang: 'ug', mode: 'free', wpm: 31.5, acc: 97.2, errors: 2, chars: 120, seconds: 45.3, errorMap: {} });
  }
  log('portable', await yvHost.invoke('is_portable', {}));
  const modal = $('update-modal');
  while (!modal.classList.contains('open')) await new Promise((r) => setTimeout(r, 50));
  log('dialog', { title: $('update-title').textContent, versions: $('update-versions').textContent,
    notes: $('update-notes').textContent, notesShown: !$('update-notes').classList.contains('hidden'),
    now: $('btn-update-now').textContent,
    focused: document.activeElement && (document.activeElement.id || document.activeElement.className) });
  new MutationObserver(() => log('status', { text: $('update-status').textContent, bar: $('update-bar').style.inlineSize }))
    .observe($('update-status'), { childList: true, characterData: true, subtree: true });
  new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) log('toast', n.textContent);
  }).observe($('toast-zone'), { childList: true });
  $('btn-update-now').click();
  // Escape while it installs: the dialog stays.
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
  log('afterEscape', { open: modal.classList.contains('open'), busy: $('btn-update-now').disabled });
  // Back to idle after a failure (a started install ends this process first).
  while ($('btn-update-now').disabled || !document.querySelector('#toast-zone .toast')) {
    await new Promise((r) => setTimeout(r, 100));
  }
  log('idle', { open: modal.classList.contains('open'), progressHidden: $('update-progress').classList.contains('hidden'),
    nowEnabled: !$('btn-update-now').disabled, laterEnabled: !$('btn-update-later').disabled });
  await yvHost.invoke('exit', { code: 0 });
`;

let unlock;

before(async () => {
  unlock = await lockTestBuild();
  // The test build and its fixtures (quick when up to date).
  await run('bash', [TEST_BUILD], { maxBuffer: 1 << 24 });
  port = (await readFile(path.join(FIXTURES, 'port'), 'utf8')).trim();
  work = await mkdtemp(path.join(os.tmpdir(), 'yazvil-release-'));
  await mkdir(path.join(work, 'files'));
  server = await startTestServer(path.join(work, 'files'));
  const notes = path.join(work, 'notes.txt');
  await writeFile(notes, NOTES + '\n');
  releases.old = await release('1.1.0');
  releases.new = await release('1.2.0', notes, { windows: true });
  await desk.ready();
  await mkdir(path.join(desk.home.dir, 'tmp'));
});

after(async () => {
  // The test build goes back to its own version for the tests that use it.
  try {
    await run('bash', [TEST_BUILD], { maxBuffer: 1 << 24 });
    await server?.stop();
  } finally {
    await unlock?.();
  }
  if (work) await rm(work, { recursive: true, force: true });
});

test('the release: installer, signed package and manifest; the installer installs 1.1.0 for the user', async () => {
  const names = (await readdir(releases.new)).sort();
  assert.deepEqual(names, [
    'Yazvil-1.2.0-linux-x86_64.run', 'Yazvil-1.2.0-linux-x86_64.run.minisig', 'Yazvil-1.2.0-linux-x86_64.zip',
    'Yazvil-1.2.0-linux-x86_64.zip.minisig', 'Yazvil-1.2.0-windows-x86_64-setup.exe',
    'Yazvil-1.2.0-windows-x86_64-setup.exe.minisig', 'latest.json', 'yazvil-1.2.0-linux-x86_64',
    'yazvil-1.2.0-linux-x86_64.minisig', 'yazvil.pub', 'yazvil_1.2.0_amd64.deb', 'yazvil_1.2.0_amd64.deb.minisig',
  ]);
  const manifest = JSON.parse(await readFile(path.join(releases.new, 'latest.json'), 'utf8'));
  assert.equal(manifest.version, '1.2.0');
  assert.equal(manifest.notes, NOTES);
  assert.match(manifest.pub_date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
  const entry = manifest.platforms['linux-x86_64-run'];
  assert.equal(entry.url, `https://127.0.0.1:${port}/yazvil/Yazvil-1.2.0-linux-x86_64.zip`);
  assert.equal(Buffer.from(entry.signature, 'base64').toString(),
    await readFile(path.join(releases.new, 'Yazvil-1.2.0-linux-x86_64.zip.minisig'), 'utf8'));
  const windows = manifest.platforms['windows-x86_64-nsis'];
  assert.equal(windows.url, `https://127.0.0.1:${port}/yazvil/Yazvil-1.2.0-windows-x86_64-setup.exe`);
  assert.equal(Buffer.from(windows.signature, 'base64').toString(),
    await readFile(path.join(releases.new, 'Yazvil-1.2.0-windows-x86_64-setup.exe.minisig'), 'utf8'));
  // The published key is the test key, and the real minisign accepts every
  // signature with it, each naming its own file.
  assert.equal((await readFile(path.join(releases.new, 'yazvil.pub'), 'utf8')).split('\n')[1],
    (await readFile(path.join(FIXTURES, 'update.pub'), 'utf8')).split('\n')[1]);
  await verifyAll(releases.new, ['Yazvil-1.2.0-linux-x86_64.zip', 'Yazvil-1.2.0-linux-x86_64.run', 'yazvil-1.2.0-linux-x86_64',
    'yazvil_1.2.0_amd64.deb', 'Yazvil-1.2.0-windows-x86_64-setup.exe']);
  // The installer is the first entry of the package, the files it installs follow.
  const { stdout: listing } = await run('unzip', ['-Z1', path.join(releases.new, 'Yazvil-1.2.0-linux-x86_64.zip')]);
  const entries = listing.trim().split('\n');
  assert.equal(entries[0], 'Yazvil-1.2.0-installer.run');
  for (const e of ['yazvil', 'uninstall', 'share/applications/com.inkvale.yazvil.desktop',
    'share/icons/hicolor/48x48/apps/com.inkvale.yazvil.png', 'share/metainfo/com.inkvale.yazvil.metainfo.xml',
  ]) assert.ok(entries.includes(e), e);

  // A key that is not the build's is refused before anything is made.
  const other = path.join(work, 'other');
  await run('minisign', ['-G', '-W', '-f', '-p', other + '.pub', '-s', other + '.key']);
  await assert.rejects(run(path.join(ROOT, 'scripts', 'release.sh'),
    [...await releaseArgs(path.join(work, 'refused'), '1.1.0'), other + '.key']),
  (e) => /not the secret half/.test(e.stderr));
  await assert.rejects(access(path.join(work, 'refused')));

  // Install 1.1.0 as the user would, passively.
  const { stdout } = await run('sh', [path.join(releases.old, 'Yazvil-1.1.0-linux-x86_64.run'), '/P'],
    { env: { PATH: process.env.PATH, ...desk.home.env } });
  assert.match(stdout, /Yazvil 1\.1\.0 is installed/);
  const data = desk.home.env.XDG_DATA_HOME;
  for (const f of ['yazvil', 'uninstall', 'installed-files']) await access(path.join(installDir(), f));
  const desktop = await readFile(path.join(data, 'applications', 'com.inkvale.yazvil.desktop'), 'utf8');
  assert.match(desktop, new RegExp(`^Exec="${installedExe().replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}"$`, 'm'));
  await access(path.join(data, 'icons', 'hicolor', '256x256', 'apps', 'com.inkvale.yazvil.png'));
  await access(path.join(data, 'metainfo', 'com.inkvale.yazvil.metainfo.xml'));
  assert.equal(await readlink(path.join(desk.home.dir, '.local', 'bin', 'yazvil')), installedExe());
  // Nothing of the learner's profile was made or touched.
  await assert.rejects(access(desk.home.profile));
});

test('a package signed by another key: the verifier\'s message, nothing installed, 1.1.0 keeps running', async () => {
  const files = path.join(work, 'files');
  const pkg = path.join(releases.new, 'Yazvil-1.2.0-linux-x86_64.zip');
  const other = path.join(work, 'other');
  const forged = path.join(work, 'forged.minisig');
  await run('minisign', ['-S', '-s', other + '.key', '-m', pkg, '-x', forged]);
  const manifest = JSON.parse(await readFile(path.join(releases.new, 'latest.json'), 'utf8'));
  manifest.platforms['linux-x86_64-run'].signature = (await readFile(forged)).toString('base64');
  await publish(files, pkg, manifest);
  const before = await lstat(installedExe());

  const app = await desk.launch(desk.home, { exe: installedExe(), script: probe(UPDATE_PROBE), env: { TMPDIR: tmpDir() } });
  try {
    assert.equal(await app.waitForReport('portable'), false);
    const dialog = await app.waitForReport('dialog', 60_000);
    assert.equal(dialog.versions, 'ھازىرقى: v1.1.0 · يېڭى: v1.2.0');
    assert.equal(dialog.notes, NOTES);
    assert.deepEqual(await app.waitForReport('afterEscape'), { open: true, busy: true });
    const toast = await app.waitForReport('toast', 60_000);
    assert.equal(toast, '⚠️يېڭىلاش مەغلۇپ بولدى: The signature was created with a different key than the one provided');
    const statuses = app.reports('status').map((r) => r.value);
    assert.deepEqual(statuses.at(-1), { text: 'ئورنىتىۋاتىدۇ، پروگرامما قايتا قوزغىلىدۇ…', bar: '100%' });
    assert.deepEqual(await app.waitForReport('idle'),
      { open: true, progressHidden: true, nowEnabled: true, laterEnabled: true });
    assert.equal(await app.exited, 0); // left through the exit service, not by an install
  } finally {
    await app.stop();
  }
  const afterwards = await lstat(installedExe());
  assert.equal(afterwards.ino, before.ino);
  assert.equal(afterwards.mtimeMs, before.mtimeMs);
  // Nothing was written: not even an updater folder.
  assert.deepEqual(await updaterFolders(), []);
});

test('a whole update: 1.1.0 finds 1.2.0, installs it with progress, ends, and 1.2.0 starts with the history', async () => {
  const files = path.join(work, 'files');
  const pkg = path.join(releases.new, 'Yazvil-1.2.0-linux-x86_64.zip');
  await publish(files, pkg, JSON.parse(await readFile(path.join(releases.new, 'latest.json'), 'utf8')));

  const app = await desk.launch(desk.home, { exe: installedExe(), script: probe(UPDATE_PROBE), env: { TMPDIR: tmpDir() } });
  try {
    const dialog = await app.waitForReport('dialog', 60_000);
    assert.deepEqual(dialog, {
      title: 'يېڭى نەشرى چىقتى!', versions: 'ھازىرقى: v1.1.0 · يېڭى: v1.2.0', notes: NOTES, notesShown: true,
      // The dialog itself has the focus: a key the learner is typing starts nothing.
      now: 'ھازىرلا يېڭىلاش', focused: 'modal-box',
    });
    assert.deepEqual(await app.waitForReport('afterEscape'), { open: true, busy: true });
    // The old program ends with 0 once the installer has started.
    assert.equal(await app.exited, 0);
    const restarted = await app.waitForReport('restarted', 120_000);
    assert.deepEqual(restarted, { version: '1.2.0', history: 1, portable: false });
    // The program ends as soon as the installer starts, so the last status
    // lines may never reach the console relay; those that do only grow.
    const statuses = app.reports('status').map((r) => r.value);
    assert.deepEqual(statuses[0], { text: 'چۈشۈرۈۋاتىدۇ… 0٪', bar: '0%' });
    const percents = statuses.map((s) => Number.parseInt(s.bar, 10));
    assert.ok(percents.every((p, i) => i === 0 || p >= percents[i - 1]), JSON.stringify(percents));
    assert.deepEqual(app.reports('toast'), []);
  } finally {
    await app.stop();
    await stopInstalled();
  }
  // Replaced in place: the same folder, with the marker beside the program;
  // the installer removed the updater folder it ran from.
  await access(path.join(installDir(), 'uninstall'));
  assert.deepEqual(await updaterFolders(), []);
});

test('the uninstaller removes the program, its entry, icons and link, and keeps the learner\'s data', async () => {
  await access(desk.home.profile); // made by the runs above
  await run(path.join(installDir(), 'uninstall'), ['/P'], { env: { PATH: process.env.PATH, ...desk.home.env } });
  const data = desk.home.env.XDG_DATA_HOME;
  for (const gone of [installDir(), path.join(data, 'applications', 'com.inkvale.yazvil.desktop'),
    path.join(data, 'icons', 'hicolor', '48x48', 'apps', 'com.inkvale.yazvil.png'),
    path.join(desk.home.dir, '.local', 'bin', 'yazvil')]) {
    await assert.rejects(lstat(gone), undefined, gone);
  }
  await access(desk.home.profile);
  assert.ok((await readdir(desk.home.profile)).length > 0);
});

test('a release without updates or feedback: the installer and the program, signed, and the key; no package, no manifest', async () => {
  const out = path.join(work, 'dist', 'plain');
  await run(path.join(ROOT, 'scripts', 'release.sh'), ['--build-dir', path.join(ROOT, 'build', 'host-test'),
    '--build-type', 'RelWithDebInfo', '--out', out, '--version', '1.2.0', '--no-updates', '--no-feedback',
    path.join(FIXTURES, 'update.key')], { maxBuffer: 1 << 24 });
  assert.deepEqual((await readdir(out)).sort(), [
    'Yazvil-1.2.0-linux-x86_64.run', 'Yazvil-1.2.0-linux-x86_64.run.minisig',
    'yazvil-1.2.0-linux-x86_64', 'yazvil-1.2.0-linux-x86_64.minisig', 'yazvil.pub',
    'yazvil_1.2.0_amd64.deb', 'yazvil_1.2.0_amd64.deb.minisig',
  ]);
  await verifyAll(out, ['Yazvil-1.2.0-linux-x86_64.run', 'yazvil-1.2.0-linux-x86_64', 'yazvil_1.2.0_amd64.deb']);
  // The program was built naming no update host, key or feedback host.
  const config = await readFile(path.join(ROOT, 'build', 'host-test', 'build_config.cpp'), 'utf8');
  for (const name of ['kUpdateEndpoint', 'kUpdatePublicKey', 'kFeedbackHost']) {
    assert.match(config, new RegExp(`${name} = "";`), name);
  }
});
