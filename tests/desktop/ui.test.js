// The UI inside the real executable: boot with the bridge, typing through
// the X server, the learner's data across restarts and a renamed
// executable, and relaunch.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { copyFile, readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { appWindows, desktopFixture, EXE, probe, sleep, x } from '../support/desktop.js';

const desk = desktopFixture({ home: false });

test('the UI boots inside the host with the bridge and its services', async () => {
  const home = await desk.makeHome();
  const app = await desk.launch(home, {
    script: probe(`
      const bridge = !!(window.yvHost && typeof window.yvHost.invoke === 'function');
      const outcome = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e instanceof Error ? e.message : 'not an Error' }));
      log('booted', {
        bridge,
        cells: document.querySelectorAll('#text-display .char').length,
        origin: location.origin,
        version: await outcome(yvHost.invoke('getVersion')),
        portable: await outcome(yvHost.invoke('is_portable')),
        unknown: await outcome(yvHost.invoke('noSuchOperation', {})),
        refused: await outcome(yvHost.invoke('openUrl', { url: 'file:///etc/passwd' })),
        missing: await outcome(yvHost.invoke('openUrl', {})),
      });
    `),
  });
  try {
    const booted = await app.waitForReport('booted');
    assert.equal(booted.bridge, true);
    assert.ok(booted.cells > 0, 'a free practice is drawn');
    assert.equal(booted.origin, 'yazvil://app');
    assert.deepEqual(booted.version, { ok: '1.1.0' });
    assert.deepEqual(booted.portable, { ok: true }); // no uninstaller beside build/host/yazvil
    assert.match(booted.unknown.error, /unknown operation noSuchOperation/);
    assert.match(booted.refused.error, /file:\/\/\/etc\/passwd/);
    assert.match(booted.missing.error, /url/);
  } finally {
    await app.stop();
  }
});

test('the UI runs in full under its content policy: fonts, styles set by script, sound', async () => {
  const home = await desk.makeHome();
  const watch = `window.__refused = [];
    document.addEventListener('securitypolicyviolation', (e) => __refused.push(e.violatedDirective + ' ' + e.blockedURI));`;
  const app = await desk.launch(home, {
    script: watch + probe(`
      await document.fonts.ready;
      const faces = [...document.fonts].map((f) => f.family + ' ' + f.weight + ' ' + f.status);
      const wide = [...document.querySelectorAll('#keyboard .key')].filter((k) => k.style.flexGrow !== '');
      const ac = new AudioContext();
      const source = ac.createBufferSource();
      source.buffer = ac.createBuffer(1, 441, 44100);
      source.connect(ac.destination);
      source.start();
      log('full', {
        refused: window.__refused,
        faces,
        wideKeys: wide.length,
        wideGrow: wide.length ? getComputedStyle(wide[0]).flexGrow : null,
        audio: ac.state,
      });
    `),
  });
  try {
    const full = await app.waitForReport('full');
    assert.deepEqual(full.refused, []);
    assert.ok(full.faces.some((f) => f.endsWith(' loaded')), full.faces.join(', '));
    assert.ok(!full.faces.some((f) => f.endsWith(' error')), full.faces.join(', '));
    assert.ok(full.wideKeys > 0 && Number(full.wideGrow) > 1, JSON.stringify(full));
    assert.notEqual(full.audio, 'closed');
    assert.ok(!app.lines.some((l) => /Content Security Policy|Refused to/.test(l)), app.lines.join('\n'));
  } finally {
    await app.stop();
  }
});

test('keys typed on the X server are accepted by the practice', async () => {
  const home = await desk.makeHome();
  // The learner's own layout on the display, so each letter is a key of the
  // map. Without it xdotool maps a letter onto a spare key for a moment and
  // puts the key back; a program that reads the key after that, as a loaded
  // machine makes it, sees "Unidentified".
  await x(desk.display, 'setxkbmap', '-layout', 'cn', '-variant', 'ug');
  const app = await desk.launch(home, {
    script: probe(`
      const at = window.__yv.typing.getState().i;
      log('expected', Array.from(document.getElementById('text-display').textContent).slice(at, at + 3).join(''));
      window.addEventListener('keydown', (e) => log('key', e.key), true);
      let last = -1;
      setInterval(() => {
        const done = window.__yv.typing.getState().i;
        if (done !== last) { last = done; log('done', done); }
      }, 100);
    `),
  });
  try {
    const expected = await app.waitForReport('expected');
    assert.equal([...expected].length, 3);
    const [win] = await appWindows(desk.display);
    await x(desk.display, 'xdotool', 'windowfocus', '--sync', win);
    for (const [n, letter] of [...expected].entries()) {
      await x(desk.display, 'xdotool', 'type', '--', letter);
      await app.waitForLine((l) => l.endsWith(`probe:done ${n + 1}`), 30_000);
    }
  } finally {
    await app.stop();
    await x(desk.display, 'setxkbmap', '-layout', 'us');
  }
});

test('the learner\'s data survives a restart and a renamed executable', async () => {
  const home = await desk.makeHome();
  const token = `kept-${Date.now()}`;
  const first = await desk.launch(home, {
    script: probe(`localStorage.setItem('yv-probe', ${JSON.stringify(token)}); log('stored');`),
  });
  await first.waitForReport('stored');
  assert.equal(await first.stop(), 0);

  const readBack = probe(`log('read', localStorage.getItem('yv-probe'));`);
  const again = await desk.launch(home, { script: readBack });
  assert.equal(await again.waitForReport('read'), token);
  await again.stop();

  const renamed = path.join(home.dir, 'another-name');
  await copyFile(EXE, renamed);
  const moved = await desk.launch(home, { exe: renamed, script: readBack });
  try {
    assert.equal(await moved.waitForReport('read'), token);
  } finally {
    await moved.stop();
  }
});

test('relaunch starts the same executable with the same arguments, and the old copy ends', async () => {
  const home = await desk.makeHome();
  // The command line takes only its own options, so the one that starts a
  // window (and, without the driver, only says it is ignored) stands for them.
  const args = ['--automation'];
  const app = await desk.launch(home, {
    args,
    script: probe(`
      if (localStorage.getItem('yv-probe-relaunched')) { log('relaunched'); return; }
      localStorage.setItem('yv-probe-relaunched', '1');
      log('relaunching');
      yvHost.invoke('relaunch');
    `),
  });
  let pid = null;
  try {
    await app.waitForReport('relaunching');
    const code = await Promise.race([app.exited, sleep(60_000).then(() => 'still running')]);
    assert.equal(code, 0, app.lines.filter((l) => l.startsWith('yazvil:')).join('\n'));
    // The new process writes to the same stderr.
    await app.waitForReport('relaunched');
    const windows = await appWindows(desk.display);
    assert.equal(windows.length, 1);
    pid = Number(await x(desk.display, 'xdotool', 'getwindowpid', windows[0]));
    assert.notEqual(pid, app.child.pid);
    const cmdline = (await readFile(`/proc/${pid}/cmdline`, 'utf8')).split('\0').slice(0, -1);
    assert.deepEqual(cmdline, [EXE, ...args]);
  } finally {
    await app.stop();
    if (pid) {
      // Not our child, so no exit event: it has ended when its /proc entry is
      // gone or a zombie, and only then may its home be removed.
      process.kill(pid, 'SIGTERM');
      const running = () => {
        try { return !/^\d+ \(.*\) Z /.test(readFileSync(`/proc/${pid}/stat`, 'utf8')); } catch { return false; }
      };
      const until = Date.now() + 30_000;
      while (running() && Date.now() < until) await sleep(50);
    }
  }
});
