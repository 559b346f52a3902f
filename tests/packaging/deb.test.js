// The Debian package, made from the program's build tree (build/host) by the
// release's own script: its fields and files, lintian with no error and no
// warning, dependencies the system can meet, and the package installed into
// a throwaway root, its program started once (it knows the system updates
// it), then removed without a trace.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { appWindows, launch, makeHome, probe, ROOT, startXvfb } from '../support/desktop.js';

const run = promisify(execFile);
const BUILD = path.join(ROOT, 'build', 'host');
const version = JSON.parse(await readFile(path.join(ROOT, 'package.json'), 'utf8')).version;
const conf = await readFile(path.join(ROOT, 'scripts', 'release', 'package.conf'), 'utf8');
const MAINTAINER = /^MAINTAINER='(.*)'$/m.exec(conf)[1];
const isRoot = process.getuid() === 0;

let work;
let deb;
before(async () => {
  work = await mkdtemp(path.join(os.tmpdir(), 'yazvil-deb-'));
  const { stdout } = await run('bash', [path.join(ROOT, 'scripts', 'release', 'deb.sh'), BUILD, work]);
  deb = stdout.trim();
});
after(async () => { if (work) await rm(work, { recursive: true, force: true }); });

const field = (control, name) => new RegExp(`^${name}: (.*)$`, 'm').exec(control)?.[1];

test('the package is named after the version and its fields come from one place', async () => {
  assert.equal(path.basename(deb), `yazvil_${version}_amd64.deb`);
  const { stdout: control } = await run('dpkg-deb', ['--field', deb]);
  assert.equal(field(control, 'Package'), 'yazvil');
  assert.equal(field(control, 'Version'), version);
  assert.equal(field(control, 'Architecture'), 'amd64');
  assert.equal(field(control, 'Maintainer'), MAINTAINER);
  // Worked out from what the program links, not written by hand.
  const depends = field(control, 'Depends').split(', ').map((d) => d.split(' ')[0]);
  for (const lib of ['libc6', 'libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libcurl4', 'libsodium23', 'libzip4']) {
    assert.ok(depends.includes(lib), `${lib} in ${depends}`);
  }
});

test('every file in its place, owned by root', async () => {
  const { stdout } = await run('dpkg-deb', ['--contents', deb]);
  const rows = stdout.trim().split('\n').map((l) => l.split(/\s+/));
  const files = new Map(rows.map((r) => [r.at(-1).replace(/^\./, ''), r]));
  for (const file of [
    '/usr/bin/yazvil',
    '/usr/share/applications/com.inkvale.yazvil.desktop',
    '/usr/share/metainfo/com.inkvale.yazvil.metainfo.xml',
    '/usr/share/icons/hicolor/48x48/apps/com.inkvale.yazvil.png',
    '/usr/share/icons/hicolor/scalable/apps/com.inkvale.yazvil.svg',
    '/usr/share/man/man1/yazvil.1.gz',
    '/usr/share/doc/yazvil/copyright',
    '/usr/share/doc/yazvil/changelog.gz',
    '/usr/share/yazvil/system-install',
  ]) assert.ok(files.has(file), `${file} in\n${stdout}`);
  for (const r of rows) assert.equal(r[1], 'root/root', r.join(' '));
  assert.match(files.get('/usr/bin/yazvil')[0], /^-rwxr-xr-x$/);
});

test('lintian: no error, no warning', async () => {
  const r = await run('lintian', ['--fail-on', 'error,warning', '--no-tag-display-limit', deb])
    .catch((e) => e);
  const tags = `${r.stdout}`.split('\n').filter((l) => /^[EW]: /.test(l));
  assert.deepEqual(tags, [], `${r.stdout}${r.stderr}`);
  assert.ok(!(r instanceof Error), `${r.stdout}${r.stderr}`);
});

test('the metadata, the entry and the icons agree as an installed tree', async () => {
  const tree = path.join(work, 'tree');
  await run('dpkg-deb', ['-x', deb, tree]);
  const r = await run('appstreamcli', ['validate-tree', '--no-net', tree]).catch((e) => e);
  assert.ok(!(r instanceof Error), `${r.stdout}${r.stderr}`);
  assert.doesNotMatch(r.stdout, /^[EW]: /m);
  await run('desktop-file-validate', [path.join(tree, 'usr/share/applications/com.inkvale.yazvil.desktop')]);
});

test('the system can meet its dependencies', async () => {
  // A simulation: apt works the installation out and installs nothing.
  const { stdout } = await run('apt-get', ['install', '--simulate', '--no-install-recommends', deb]);
  assert.match(stdout, /^Inst yazvil /m);
});

test('installed into a throwaway root, started once as a system copy, removed without a trace', { skip: !isRoot && 'dpkg needs root' }, async () => {
  const root = path.join(work, 'root');
  const admin = path.join(root, 'var', 'lib', 'dpkg');
  await mkdir(path.join(admin, 'info'), { recursive: true });
  await mkdir(path.join(admin, 'updates'), { recursive: true });
  await writeFile(path.join(admin, 'status'), '');
  // The root holds no libraries of its own; the program runs on the host's.
  const dpkg = (...args) => run('dpkg', [`--root=${root}`, '--force-depends', '--force-script-chrootless', ...args]);
  await dpkg('--install', deb);
  const { stdout: listed } = await dpkg('--listfiles', 'yazvil');
  const exe = path.join(root, 'usr', 'bin', 'yazvil');
  assert.ok(listed.split('\n').includes('/usr/bin/yazvil'), listed);

  const xvfb = await startXvfb();
  const home = await makeHome();
  const app = await launch(home, xvfb.display, {
    exe,
    script: probe(`
      const row = document.getElementById('update-system');
      for (let i = 0; i < 600 && row.classList.contains('hidden'); i++) await new Promise((r) => setTimeout(r, 50));
      const ask = (op, args = {}) => window.yvHost.invoke(op, args).then((v) => v, (e) => 'error: ' + e.message);
      log('answers', { kind: await ask('installKind'), portable: await ask('is_portable'),
        offersCheck: await ask('offers', { op: 'check' }), version: await ask('getVersion'),
        row: !row.classList.contains('hidden') });
    `),
  });
  try {
    const answers = await app.waitForReport('answers');
    assert.deepEqual(answers, { kind: 'system', portable: false, offersCheck: false, version, row: true });
    assert.equal((await appWindows(xvfb.display)).length, 1);
  } finally {
    await app.stop();
    await xvfb.stop();
    await home.cleanup();
  }

  await dpkg('--purge', 'yazvil');
  // Nothing is left outside dpkg's own records, not even an empty folder.
  const { stdout: left } = await run('find', [root, '-path', path.join(root, 'var'), '-prune', '-o', '-print']);
  assert.equal(left, `${root}\n`);
});
