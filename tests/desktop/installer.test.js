// The Linux installer and uninstaller (scripts/release/installer.sh,
// uninstall.sh) on fixture homes, with a payload made here in place of a
// release build: the real scripts, the real desktop entry, small icons and a
// stand-in program. It refuses folders of another user before writing
// anything, never writes through a link standing at a target, writes a
// desktop entry that GLib starts whatever the folder's name holds, and works
// in a home reached through a link; and an uninstall leaves no folder it
// made, nor the web view's cache, and the learner's data only when asked.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import {
  chmod, chown, copyFile, lstat, mkdir, mkdtemp, readdir, readFile, readlink, rm, stat, symlink, writeFile,
} from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { ROOT, sleep } from '../support/desktop.js';
import { until } from '../support/wait.js';

const run = promisify(execFile);
const APP_ID = 'com.inkvale.yazvil';
const OTHER_UID = 65534; // nobody
const isRoot = process.getuid() === 0;

const fixtures = [];
after(async () => {
  for (const dir of fixtures) await rm(dir, { recursive: true, force: true });
});

async function tempDir() {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'yazvil-installer-'));
  fixtures.push(dir);
  return dir;
}

/**
 * What a release puts beside the installer (its update-package form) in
 * `dir`, with `program` as the program (its text, or `{ copyOf: file }`), and
 * the stand-alone form (the script followed by the files as a compressed tar)
 * as `standalone`.
 */
async function makePayload(dir, program) {
  await mkdir(dir, { recursive: true });
  const script = (await readFile(path.join(ROOT, 'scripts', 'release', 'installer.sh'), 'utf8'))
    .replace(/^VERSION='@VERSION@'$/m, "VERSION='9.9.9'");
  const beside = path.join(dir, 'Yazvil-9.9.9-installer.run');
  await writeFile(beside, script, { mode: 0o755 });
  if (program.copyOf) await copyFile(program.copyOf, path.join(dir, 'yazvil'));
  else await writeFile(path.join(dir, 'yazvil'), program);
  await chmod(path.join(dir, 'yazvil'), 0o755);
  await copyFile(path.join(ROOT, 'scripts', 'release', 'uninstall.sh'), path.join(dir, 'uninstall'));
  await chmod(path.join(dir, 'uninstall'), 0o755);
  await mkdir(path.join(dir, 'share', 'applications'), { recursive: true });
  await copyFile(path.join(ROOT, 'host', 'data', 'yazvil.desktop'), path.join(dir, 'share', 'applications', `${APP_ID}.desktop`));
  await mkdir(path.join(dir, 'share', 'metainfo'), { recursive: true });
  await writeFile(path.join(dir, 'share', 'metainfo', `${APP_ID}.metainfo.xml`), '<component/>\n');
  for (const [size, file] of [['48x48', `${APP_ID}.png`], ['scalable', `${APP_ID}.svg`]]) {
    await mkdir(path.join(dir, 'share', 'icons', 'hicolor', size, 'apps'), { recursive: true });
    await copyFile(path.join(ROOT, 'host', 'data', 'icon.svg'), path.join(dir, 'share', 'icons', 'hicolor', size, 'apps', file));
  }
  const { stdout: tar } = await run('tar', ['-C', dir, '-czf', '-', 'yazvil', 'uninstall', 'share'],
    { encoding: 'buffer', maxBuffer: 1 << 26 });
  const standalone = path.join(path.dirname(dir), 'Yazvil-9.9.9-linux-x86_64.run');
  await writeFile(standalone, Buffer.concat([Buffer.from(script + '__YAZVIL_PAYLOAD_BELOW__\n'), tar]), { mode: 0o755 });
  return { beside, standalone };
}

/** A home under `root` with the usual folders; `data` (relative to the home) is XDG_DATA_HOME. */
async function makeFixtureHome(root, data = '.local/share') {
  const home = path.join(root, 'home');
  await mkdir(path.join(home, '.local', 'bin'), { recursive: true });
  await mkdir(path.join(root, 'tmp'));
  const env = { PATH: process.env.PATH, HOME: home, XDG_DATA_HOME: path.join(home, data), TMPDIR: path.join(root, 'tmp') };
  return { home, data: env.XDG_DATA_HOME, env, dir: path.join(env.XDG_DATA_HOME, 'yazvil') };
}

/** Runs a script with `args`; answers its exit code and output instead of throwing. */
async function sh(script, args, env) {
  try {
    const { stdout, stderr } = await run('sh', [script, ...args], { env });
    return { code: 0, stdout, stderr };
  } catch (e) {
    return { code: e.code, stdout: e.stdout, stderr: e.stderr };
  }
}

/** Every entry under `dir`: its path, kind and owner, to tell that nothing was written. */
async function tree(dir) {
  const out = [];
  for (const name of (await readdir(dir)).sort()) {
    const p = path.join(dir, name);
    const s = await lstat(p);
    out.push(`${p} ${s.isDirectory() ? 'd' : s.isSymbolicLink() ? 'l' : 'f'} ${s.uid}`);
    if (s.isDirectory()) out.push(...await tree(p));
  }
  return out;
}

describe('folders of another user', { skip: !isRoot && 'needs root to give fixture folders to another user' }, () => {
  // Each case gives one folder to another user; the installer, run as root,
  // must refuse before it writes anything anywhere.
  const cases = [
    { name: 'the data home (su without "-" keeps XDG_DATA_HOME)', theirs: 'data' },
    { name: '~/.local/bin', theirs: '.local/bin' },
    { name: 'the menu folder', theirs: 'data/applications' },
    { name: 'the icon theme folder', theirs: 'data/icons/hicolor' },
    { name: 'an icon size folder', theirs: 'data/icons/hicolor/48x48/apps' },
    { name: 'the install folder of an earlier install', theirs: 'data/yazvil' },
    { name: 'the nearest folder above a data home still to be made', data: 'mine/new/share', make: ['mine'], theirs: 'mine' },
    { name: 'a folder above the data home', data: 'theirs/share', make: ['theirs/share'], theirs: 'theirs' },
    { name: 'the home itself (sudo keeping HOME)', theirs: '.' },
  ];
  for (const c of cases) {
    test(`refused: ${c.name}`, async () => {
      const root = await tempDir();
      const { standalone } = await makePayload(path.join(root, 'payload'), '#!/bin/sh\n');
      const f = await makeFixtureHome(root, c.data ?? 'data');
      // An earlier install with its menu and icon folders, and what the case needs.
      for (const d of ['data/applications', 'data/icons/hicolor/48x48/apps', 'data/yazvil', ...c.make ?? []]) {
        await mkdir(path.join(f.home, d), { recursive: true });
      }
      await writeFile(path.join(f.home, 'data', 'yazvil', 'uninstall'), '');
      const theirs = path.join(f.home, c.theirs);
      await chown(theirs, OTHER_UID, OTHER_UID);
      const before = await tree(root);

      const r = await sh(standalone, ['/P'], f.env);
      assert.equal(r.code, 1, r.stdout);
      assert.ok(r.stderr.includes(`${path.resolve(theirs)} belongs to another user (uid ${OTHER_UID})`), r.stderr);
      assert.deepEqual(await tree(root), before);
    });
  }

  test('the uninstaller refuses an install of another user', async () => {
    const root = await tempDir();
    const { beside } = await makePayload(path.join(root, 'payload'), '#!/bin/sh\n');
    const f = await makeFixtureHome(root);
    assert.equal((await sh(beside, ['/P'], f.env)).code, 0);
    await chown(f.dir, OTHER_UID, OTHER_UID);
    const before = await tree(root);
    const r = await sh(path.join(f.dir, 'uninstall'), ['/P'], f.env);
    assert.equal(r.code, 1);
    assert.match(r.stderr, /belongs to another user/);
    assert.deepEqual(await tree(root), before);
  });
});

describe('links and folders at the targets', () => {
  const targets = {
    program: (f) => path.join(f.dir, 'yazvil'),
    uninstaller: (f) => path.join(f.dir, 'uninstall'),
    'list of installed files': (f) => path.join(f.dir, 'installed-files'),
    'desktop entry': (f) => path.join(f.data, 'applications', `${APP_ID}.desktop`),
    icon: (f) => path.join(f.data, 'icons', 'hicolor', '48x48', 'apps', `${APP_ID}.png`),
    'link on the PATH': (f) => path.join(f.home, '.local', 'bin', 'yazvil'),
  };
  for (const [kind, target] of Object.entries(targets)) {
    test(`a link to a folder at the ${kind}: never written through`, async () => {
      const root = await tempDir();
      const { beside } = await makePayload(path.join(root, 'payload'), '#!/bin/sh\necho new\n');
      const f = await makeFixtureHome(root);
      assert.equal((await sh(beside, ['/P'], f.env)).code, 0);
      const outside = path.join(root, 'outside');
      await mkdir(outside);
      await rm(target(f));
      await symlink(outside, target(f));

      const r = await sh(beside, ['/P'], f.env);
      assert.deepEqual(await readdir(outside), []);
      if (kind === 'uninstaller') {
        // Without its uninstaller the folder is no install of ours: refused.
        assert.equal(r.code, 1);
        assert.match(r.stderr, /holds files that are not an installed Yazvil/);
        return;
      }
      assert.equal(r.code, 0, r.stderr);
      // The link itself was replaced.
      if (kind === 'link on the PATH') {
        assert.equal(await readlink(target(f)), path.join(f.dir, 'yazvil'));
      } else {
        assert.ok((await lstat(target(f))).isFile(), `${target(f)} is a file of its own`);
      }
      assert.equal(await readFile(path.join(f.dir, 'yazvil'), 'utf8'), '#!/bin/sh\necho new\n');
    });
  }

  test('a folder at a target is refused before anything is written', async () => {
    const root = await tempDir();
    const { standalone } = await makePayload(path.join(root, 'payload'), '#!/bin/sh\n');
    const f = await makeFixtureHome(root);
    await mkdir(targets.icon(f), { recursive: true });
    await writeFile(path.join(targets.icon(f), 'keep'), '');
    const before = await tree(root);
    const r = await sh(standalone, ['/P'], f.env);
    assert.equal(r.code, 1);
    assert.ok(r.stderr.includes(`${targets.icon(f)} is a folder`), r.stderr);
    assert.deepEqual(await tree(root), before);
  });
});

describe('the desktop entry starts the program whatever its folder is called', () => {
  // Each name is part of the data home's path; the entry must pass
  // desktop-file-validate and start the installed program through GLib.
  const names = [
    'per%cent', 'dollar$HOME', 'back`tick`', 'double"quote', 'back\\slash', 'a space', 'ئۆي',
    'all of them %d $x `y` "z" \\w \'q\' #;&|<>*?()~ and\ttab',
  ];
  for (const name of names) {
    test(JSON.stringify(name), async () => {
      const root = await tempDir();
      const record = path.join(root, 'ran.txt');
      const { beside } = await makePayload(path.join(root, 'payload'),
        `#!/bin/sh\nprintf '%s\\n' "$0" "$#" >> '${record}'\n`);
      const f = await makeFixtureHome(root, name);
      assert.equal((await sh(beside, ['/P'], f.env)).code, 0);
      const entry = path.join(f.data, 'applications', `${APP_ID}.desktop`);

      const validation = await run('desktop-file-validate', [entry]).catch((e) => e);
      assert.ok(!(validation instanceof Error), `${validation.stdout}${validation.stderr}`);
      assert.doesNotMatch(validation.stdout, /error/);

      await run('gio', ['launch', entry], { env: f.env });
      // Both lines: the recorder writes them one at a time.
      await until(async () => (await readFile(record, 'utf8').catch(() => '')).split('\n').length > 2);
      const ran = await readFile(record, 'utf8').catch(() => '');
      assert.equal(ran, `${path.join(f.dir, 'yazvil')}\n0\n`);
    });
  }

  test('a data home whose name is not UTF-8 is refused', async () => {
    const root = await tempDir();
    const { beside } = await makePayload(path.join(root, 'payload'), '#!/bin/sh\n');
    const f = await makeFixtureHome(root);
    const before = await tree(root);
    // The environment of a child can only be given as text here, so a fixed
    // script appends the byte.
    const r = await run('sh', ['-c', 'XDG_DATA_HOME="$1$(printf "\\377")" exec sh "$2" /P', 'sh', f.home + '/', beside],
      { env: f.env }).catch((e) => e);
    assert.equal(r.code, 1);
    assert.match(r.stderr, /not UTF-8/);
    assert.deepEqual(await tree(root), before);
  });
});

describe('a home reached through a link (/home -> /var/home)', () => {
  /** A fixture home under a link to its real folder, with `program` installed. */
  async function linkedInstall(program) {
    const root = await tempDir();
    const { beside } = await makePayload(path.join(root, 'payload'), program);
    await mkdir(path.join(root, 'var-home'));
    await symlink(path.join(root, 'var-home'), path.join(root, 'linked'));
    const f = await makeFixtureHome(path.join(root, 'linked'));
    assert.equal((await sh(beside, ['/P'], f.env)).code, 0);
    return { beside, f };
  }

  /**
   * Resolves once the processes under `pid` have started `turns` different
   * pauses of the installer's wait loop (a `sleep 0.2` each), or `gone()`.
   */
  async function waitLoopTurns(pid, turns, gone) {
    const seen = new Set();
    const deadline = Date.now() + 60_000;
    while (seen.size < turns && !gone()) {
      assert.ok(Date.now() < deadline, `the installer paused ${seen.size} times in a minute`);
      const parents = new Map();
      for (const entry of await readdir('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        // The parent is the field after the state, past the name in parentheses.
        const stat = await readFile(`/proc/${entry}/stat`, 'latin1').catch(() => null);
        if (stat) parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
      }
      const under = (p) => { for (let q = parents.get(p); q; q = parents.get(q)) if (q === pid) return true; return false; };
      for (const p of parents.keys()) {
        if (seen.has(p) || !under(p)) continue;
        const cmd = await readFile(`/proc/${p}/cmdline`, 'latin1').catch(() => '');
        if (cmd === 'sleep\u00000.2\u0000') seen.add(p);
      }
      await sleep(50);
    }
  }

  test('an update waits until the running copy has ended, then replaces it', async () => {
    // An ELF program, so the kernel names it as the running copy's program.
    const { beside, f } = await linkedInstall({ copyOf: '/bin/sleep' });
    const program = path.join(f.dir, 'yazvil');
    const installedIno = (await stat(program)).ino;
    const copy = spawn(program, ['60'], { stdio: 'ignore' });
    const copyEnded = new Promise((resolve) => copy.once('exit', resolve));
    try {
      const update = spawn('sh', [beside, '/P', '/UPDATE'], { env: f.env, stdio: 'ignore' });
      const updated = new Promise((resolve) => update.once('exit', (code) => resolve(code)));
      // While the copy runs, the installer goes round its wait loop and replaces nothing.
      let ended = null;
      updated.then((code) => { ended = code; });
      await waitLoopTurns(update.pid, 3, () => ended !== null);
      assert.equal(ended, null, 'the installer must wait while the installed copy runs');
      assert.equal((await stat(program)).ino, installedIno);
      copy.kill('SIGTERM');
      await copyEnded;
      assert.equal(await Promise.race([updated, sleep(30_000).then(() => 'still waiting')]), 0);
      assert.notEqual((await stat(program)).ino, installedIno);
    } finally {
      copy.kill('SIGKILL');
    }
  });

  test('the uninstaller removes the link on the PATH', async () => {
    const { f } = await linkedInstall('#!/bin/sh\n');
    const r = await sh(path.join(f.dir, 'uninstall'), ['/P'], f.env);
    assert.equal(r.code, 0, r.stderr);
    await assert.rejects(lstat(path.join(f.home, '.local', 'bin', 'yazvil')));
    await assert.rejects(lstat(f.dir));
    // The installer made the data home; left empty, it goes too.
    await assert.rejects(lstat(f.data));
    await stat(path.join(f.home, '.local', 'bin'));
  });
});

describe('install and uninstall as the desktop expects', () => {
  /** A home whose data home does not exist yet, with the install done. */
  async function freshInstall() {
    const root = await tempDir();
    const { beside } = await makePayload(path.join(root, 'payload'), '#!/bin/sh\n');
    const f = await makeFixtureHome(root, 'data');
    f.env.XDG_CACHE_HOME = path.join(f.home, 'cache');
    const r = await sh(beside, ['/P'], f.env);
    assert.equal(r.code, 0, r.stderr);
    // What the program makes when it runs: the learner's data and its cache.
    f.profile = path.join(f.data, APP_ID);
    f.cache = path.join(f.env.XDG_CACHE_HOME, APP_ID);
    for (const d of [f.profile, f.cache]) {
      await mkdir(d, { recursive: true });
      await writeFile(path.join(d, 'file'), 'x');
    }
    return f;
  }

  test('the entry names the program in four languages, the metadata is placed, the caches refreshed', async () => {
    const f = await freshInstall();
    const entry = await readFile(path.join(f.data, 'applications', `${APP_ID}.desktop`), 'utf8');
    for (const lang of ['ug', 'ar', 'tr']) {
      for (const key of ['Name', 'GenericName', 'Comment', 'Keywords']) assert.match(entry, new RegExp(`^${key}\\[${lang}\\]=.+$`, 'm'), `${key}[${lang}]`);
    }
    assert.match(entry, /^StartupWMClass=com\.inkvale\.yazvil$/m);
    assert.equal(await readFile(path.join(f.data, 'metainfo', `${APP_ID}.metainfo.xml`), 'utf8'), '<component/>\n');
    await stat(path.join(f.data, 'icons', 'hicolor', 'icon-theme.cache'));
    await stat(path.join(f.data, 'applications', 'mimeinfo.cache'));
  });

  test('a passive uninstall removes every folder it made and the cache, and keeps the data', async () => {
    const f = await freshInstall();
    const r = await sh(path.join(f.dir, 'uninstall'), ['/P'], f.env);
    assert.equal(r.code, 0, r.stderr);
    // Only the learner's data is left in the data home the installer made.
    assert.deepEqual(await readdir(f.data), [APP_ID]);
    assert.deepEqual(await readdir(f.profile), ['file']);
    await assert.rejects(lstat(f.cache));
    // The cache home was the program's to make, not the installer's: it stays.
    await stat(f.env.XDG_CACHE_HOME);
    // ~/.local/bin was there before: it stays.
    assert.deepEqual(await readdir(path.join(f.home, '.local', 'bin')), []);
  });

  test('folders that were there before stay, with what else they hold', async () => {
    const root = await tempDir();
    const { beside } = await makePayload(path.join(root, 'payload'), '#!/bin/sh\n');
    const f = await makeFixtureHome(root, 'data');
    const other = path.join(f.data, 'icons', 'hicolor', '48x48', 'apps', 'other.png');
    await mkdir(path.dirname(other), { recursive: true });
    await writeFile(other, 'x');
    assert.equal((await sh(beside, ['/P'], f.env)).code, 0);
    // An update keeps the first install's list of the folders it made.
    assert.equal((await sh(beside, ['/P', '/UPDATE'], f.env)).code, 0);
    assert.equal((await sh(path.join(f.dir, 'uninstall'), ['/P'], f.env)).code, 0);
    assert.deepEqual((await readdir(f.data)).sort(), ['icons']);
    assert.deepEqual(await readdir(path.dirname(other)), ['other.png']);
    assert.deepEqual((await readdir(path.join(f.data, 'icons', 'hicolor'))).sort(), ['48x48', 'icon-theme.cache']);
  });

  // On a terminal the uninstaller asks twice: whether to uninstall, then
  // (default no) whether the learner's data goes too. `script` gives it one.
  const answers = [
    { typed: 'y\n\n', code: 0, installed: false, data: true },
    { typed: 'y\nn\n', code: 0, installed: false, data: true },
    { typed: 'y\ny\n', code: 0, installed: false, data: false },
    { typed: '\n', code: 1, installed: true, data: true },
  ];
  for (const a of answers) {
    test(`on a terminal, answering ${JSON.stringify(a.typed)}`, async () => {
      const f = await freshInstall();
      const uninstall = path.join(f.dir, 'uninstall');
      const r = await new Promise((resolve) => {
        const child = spawn('script', ['-qefc', `sh '${uninstall}'`, '/dev/null'], { env: f.env });
        let out = '';
        child.stdout.on('data', (d) => { out += d; });
        child.once('exit', (code) => resolve({ code, out }));
        // Each answer once its question is on the screen.
        const lines = a.typed.split('\n').slice(0, -1);
        let asked = 0;
        child.stdout.on('data', () => {
          const questions = (out.match(/\[y\/N\] /g) || []).length;
          while (asked < questions && asked < lines.length) child.stdin.write(lines[asked++] + '\n');
        });
      });
      assert.equal(r.code, a.code, r.out);
      assert.equal(await stat(f.dir).then(() => true, () => false), a.installed, r.out);
      assert.equal(await stat(f.profile).then(() => true, () => false), a.data, r.out);
      if (!a.installed) await assert.rejects(lstat(f.cache));
    });
  }
});
