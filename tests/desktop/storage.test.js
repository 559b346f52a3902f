// The storage notice in the real executable: a profile whose storage folder
// cannot be written (a file in its place, a read-only file system, a full
// one) shows a notice that stays in the learner's language while the practice
// runs on; a writable profile shows none. The file-system cases mount small
// file systems, which only a process that may mount can do; elsewhere they
// are skipped.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, test } from 'node:test';
import { noticeText } from '../../ui/modules/storagenotice.js';
import { desktopFixture, makeHome, probe } from '../support/desktop.js';

const run = promisify(execFile);
const desk = desktopFixture({ home: false });
const homes = [];
const mounts = [];

after(async () => {
  for (const at of mounts) await run('umount', ['-l', at]).catch(() => {});
  for (const home of homes) await home.cleanup();
});

// A small tmpfs on `at`; false when this process may not mount.
async function mountSmall(at, options) {
  await mkdir(at, { recursive: true });
  try {
    await run('mount', ['-t', 'tmpfs', '-o', options, 'tmpfs', at]);
  } catch {
    return false;
  }
  mounts.push(at);
  return true;
}

// Each case prepares the profile's storage folder and names the problem the
// learner must hear about (null: none); a case that cannot be set up here
// returns a reason to skip.
const CASES = [
  ['a writable profile', async () => null],
  ['a file where the storage folder should be', async (folder) => {
    await mkdir(path.dirname(folder), { recursive: true });
    await writeFile(folder, 'not a folder');
    return 'unusable';
  }],
  ['a read-only storage folder', async (folder) => {
    if (!(await mountSmall(folder, 'ro,size=1m'))) return { skip: 'cannot mount a read-only file system here' };
    return 'readOnly';
  }],
  ['a full file system', async (folder) => {
    if (!(await mountSmall(folder, 'size=64k'))) return { skip: 'cannot mount a small file system here' };
    await writeFile(path.join(folder, 'filler'), Buffer.alloc(64 * 1024)).catch(() => {});
    return 'full';
  }],
];

for (const [name, prepare] of CASES) {
  test(`storage notice: ${name}`, async (t) => {
    // A home of the file's own: one with a mount in it goes only once the mount has (after).
    const home = await makeHome();
    homes.push(home);
    const folder = path.join(home.profile, 'webkit', 'localstorage');
    const problem = await prepare(folder);
    if (problem?.skip) {
      t.skip(problem.skip);
      return;
    }
    const app = await desk.launch(home, {
      script: probe(`
        const status = await yvHost.invoke('storageStatus', {});
        await new Promise((r) => setTimeout(r, 50)); // the UI's own ask answers too
        const notice = () => {
          const el = document.getElementById('storage-notice');
          return el && {
            title: el.querySelector('.sn-title').textContent,
            reason: el.querySelector('.sn-reason').textContent,
            folder: el.querySelector('.sn-folder').textContent,
            height: el.getBoundingClientRect().height,
          };
        };
        const first = notice();
        await new Promise((r) => setTimeout(r, 3700)); // longer than a toast lives
        const later = notice();
        __yv.store.update('lang', 'en');
        const english = notice();
        log('storage', { status, first, later, english, cells: document.querySelectorAll('#text-display .char').length });
      `),
    });
    try {
      const { status, first, later, english, cells } = await app.waitForReport('storage');
      assert.ok(cells > 0, 'the practice runs');
      if (problem === null) {
        assert.deepEqual(status, { writable: true });
        assert.equal(first, null);
        assert.equal(english, null);
        return;
      }
      assert.equal(status.writable, false);
      assert.equal(status.problem, problem, status.detail);
      const expected = noticeText(status, 'ug');
      assert.deepEqual({ ...first, height: first.height > 0 }, { ...expected, height: true });
      assert.deepEqual(later, first, 'the notice stays');
      assert.equal(english.title, noticeText(status, 'en').title);
      assert.equal(english.reason, noticeText(status, 'en').reason);
      assert.ok(first.folder.startsWith(home.profile), first.folder);
    } finally {
      await app.stop();
    }
  });
}
