// The process service in the real program: however often a page asks for a
// relaunch, each copy starts one new copy at most.
import assert from 'node:assert/strict';
import { readdir, readFile, readlink } from 'node:fs/promises';
import { test } from 'node:test';
import { desktopFixture, EXE, probe, sleep } from '../support/desktop.js';

const desk = desktopFixture();

/** The program's own processes (not its web processes) that carry `mark` in their environment. */
async function copies(mark) {
  const found = [];
  for (const pid of await readdir('/proc').catch(() => [])) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      if ((await readlink(`/proc/${pid}/exe`)) !== EXE) continue;
      if ((await readFile(`/proc/${pid}/environ`, 'latin1')).split('\0').includes(mark)) found.push(Number(pid));
    } catch { /* gone meanwhile */ }
  }
  return found;
}

test('a page that asks for a relaunch ten times on every start never runs more than two copies', async () => {
  const mark = `YAZVIL_TEST_MARK=${process.pid}-${Date.now()}`;
  // The copies count their starts in the profile they share, so the chain
  // ends after a known number of starts however long each one takes.
  const starts = 4;
  const app = await desk.launch(desk.home, {
    env: { [mark.split('=')[0]]: mark.split('=')[1] },
    script: probe(`
      const n = Number(localStorage.getItem('test-relaunch-starts') || 0) + 1;
      localStorage.setItem('test-relaunch-starts', String(n));
      log('start', n);
      if (n >= ${starts}) { log('settled', n); return; }
      let refused = 0;
      for (let i = 0; i < 10; i++) {
        window.yvHost.invoke('relaunch').catch((e) => log('refused', { n: ++refused, message: e.message }));
      }
    `),
  });
  // A copy starts the next through GLib, which forks twice: for a moment the
  // middle process, and the new one before its exec, carry the copy's
  // executable and environment without being copies. A process counts
  // once it has lasted half a second; every copy lives far longer, booting
  // its page before it asks for anything.
  const firstSeen = new Map();
  const seen = new Set();
  let most = 0;
  try {
    const deadline = Date.now() + starts * 30_000;
    while (app.reports('settled').length === 0 && Date.now() < deadline) {
      const at = Date.now();
      const now = (await copies(mark)).filter((pid) => {
        if (!firstSeen.has(pid)) firstSeen.set(pid, at);
        return at - firstSeen.get(pid) >= 500;
      });
      now.forEach((pid) => seen.add(pid));
      most = Math.max(most, now.length);
      await sleep(100);
    }
    assert.ok(app.reports('settled').length > 0, app.lines.join('\n'));
    // Each copy but the last relaunched: a chain, one copy after another.
    assert.ok(app.reports('start').length >= starts, app.lines.join('\n'));
    assert.ok(seen.size >= starts, `only ${seen.size} copies ran`);
    assert.ok(most <= 2, `${most} copies ran at once (${seen.size} in all)`);
    // The refusals that reach the page before it goes say why.
    const refused = app.reports('refused');
    assert.ok(refused.every((r) => /ending/.test(r.value.message)), JSON.stringify(refused));
  } finally {
    // End every copy this test started, by process id, until none is left.
    for (let i = 0; i < 50; i++) {
      const left = await copies(mark);
      if (left.length === 0) break;
      for (const pid of left) { try { process.kill(pid, 'SIGTERM'); } catch { /* gone */ } }
      await sleep(200);
    }
    await app.stop();
  }
});
