// The main window of the real executable: identity, geometry, zoom keys and
// the one-copy-per-profile rule.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { before, test } from 'node:test';
import { appWindows, BOOT_TIMEOUT, ROOT, desktopFixture, geometry, launch, probe, sleep, TITLE, x } from '../support/desktop.js';

const desk = desktopFixture();
let app;
let win;

before(async () => {
  await desk.ready();
  app = await desk.launch(desk.home, {
    script: probe(`
      const metrics = () => ({ w: innerWidth, h: innerHeight, dpr: devicePixelRatio,
        scale: window.visualViewport ? visualViewport.scale : 1 });
      let last = JSON.stringify(metrics());
      log('metrics', metrics());
      setInterval(() => {
        const now = JSON.stringify(metrics());
        if (now !== last) { last = now; log('metrics', metrics()); }
      }, 100);
      window.addEventListener('keydown', (e) => log('key', { key: e.key, ctrl: e.ctrlKey }), true);
      document.title = 'A title of the page';
      document.documentElement.lang = 'en';
      log('ready');
    `),
  });
  await app.waitForReport('ready');
  [win] = await appWindows(desk.display);
  assert.ok(win, 'the window is visible');
});

test('the window has its fixed title, whatever the page sets', async () => {
  const names = await x(desk.display, 'xprop', '-id', win, '_NET_WM_NAME', 'WM_CLASS');
  assert.match(names, new RegExp(`_NET_WM_NAME\\(UTF8_STRING\\) = "${TITLE}"`));
  // Both halves (instance and class) are the desktop entry's StartupWMClass,
  // which docks match to group the window with its launcher.
  const entry = await readFile(path.join(ROOT, 'host', 'data', 'yazvil.desktop'), 'utf8');
  const wmClass = /^StartupWMClass=(.+)$/m.exec(entry)[1];
  const quoted = wmClass.replace(/[.]/g, "\\.");
  assert.match(names, new RegExp(`WM_CLASS\\(STRING\\) = "${quoted}", "${quoted}"`));
});

test('the window opens centred at 1100 x 760 with a 720 x 560 minimum', async () => {
  const g = await geometry(desk.display, win);
  assert.deepEqual({ width: g.width, height: g.height }, { width: 1100, height: 760 });
  assert.deepEqual({ x: g.x, y: g.y }, { x: (1920 - 1100) / 2, y: (1080 - 760) / 2 });
  const hints = await x(desk.display, 'xprop', '-id', win, 'WM_NORMAL_HINTS');
  assert.match(hints, /program specified minimum size: 720 by 560/);
  assert.doesNotMatch(hints, /maximum size/);
});

test('the window carries the 16 x 16 icon', async () => {
  const icon = await x(desk.display, 'xprop', '-id', win, '_NET_WM_ICON');
  assert.match(icon, /Icon \(16 x 16\)/);
});

test('zoom shortcuts change nothing', async () => {
  const [before] = app.reports('metrics');
  await x(desk.display, 'xdotool', 'windowfocus', '--sync', win);
  for (const key of ['ctrl+plus', 'ctrl+equal', 'ctrl+minus', 'ctrl+KP_Add', 'ctrl+KP_Subtract', 'ctrl+0']) {
    await x(desk.display, 'xdotool', 'key', '--clearmodifiers', key);
  }
  await x(desk.display, 'xdotool', 'mousemove', '--window', win, '550', '380');
  await x(desk.display, 'xdotool', 'keydown', 'ctrl', 'click', '4', 'click', '4', 'click', '5', 'keyup', 'ctrl');
  // The keys reached the page...
  await app.waitForLine((l) => /probe:key .*"key":"0","ctrl":true/.test(l), 20_000);
  await sleep(1000);
  // ...and its scale never moved.
  assert.deepEqual(app.reports('metrics').map((r) => r.value), [before.value]);
  assert.equal(before.value.dpr, 1);
  assert.equal(before.value.scale, 1);
});

// Reports, from inside the page, what the document held the moment its window
// first showed: the practice drawn and the fonts loaded, or not yet.
const SHOWN_PROBE = `(() => {
  if (location.protocol !== 'yazvil:') return;
  const seen = () => {
    if (document.visibilityState !== 'visible') return;
    document.removeEventListener('visibilitychange', seen);
    console.log('probe:shown ' + JSON.stringify({
      practice: document.querySelector('#text-display .char') !== null, fonts: document.fonts.status }));
  };
  document.addEventListener('visibilitychange', seen);
  seen();
})();`;

// Mean and spread of a frame of the window: a blank window is one flat colour
// (spread 0), a white one has a mean near 1, and the practice screen is dark
// with light text and keys.
const frameOf = async (display, win) => (await x(display, 'import', '-silent', '-window', win, '-format',
  '%[fx:mean] %[fx:standard_deviation]', 'info:')).trim().split(' ').map(Number);
const isPractice = ([mean, spread]) => mean < 0.3 && spread > 0.03;
// What shows between the map and the page's first paint: the bare X window
// until the host's first draw reaches it (black on a server without a
// compositor), then the window's own background until the web view, which
// paints only once visible, has painted. On a loaded machine that takes a while.
const isDarkBackdrop = ([mean, spread]) => mean < 0.15 && spread <= 0.03;

test('the window shows only once the page is ready: never a blank page, a white or a half-drawn one', async () => {
  // A start whose page is not ready within the host's 5 s shows its window
  // anyway, as it should; on a loaded machine that can happen, and such a
  // start proves nothing about the rule, so the test starts afresh.
  const fallbacks = [];
  for (let attempt = 1; attempt <= 3; attempt++) {
    const fresh = await desk.makeHome();
    const others = new Set(await appWindows(desk.display));
    const first = await desk.launch(fresh, { script: SHOWN_PROBE, env: { YAZVIL_TIMING: '1' } });
    try {
      let shown;
      const t0 = Date.now();
      while (!shown && Date.now() - t0 < BOOT_TIMEOUT) {
        shown = (await appWindows(desk.display)).find((w) => !others.has(w));
        if (!shown) await sleep(10);
      }
      assert.ok(shown, 'the window shows');
      // Frames from the moment it maps until the practice is on screen: the
      // web view paints once its window is visible, so its first frames may be
      // the window's dark backdrop, but never anything else.
      const frames = [];
      while (!frames.some(isPractice) && Date.now() - t0 < BOOT_TIMEOUT) frames.push(await frameOf(desk.display, shown));
      for (let i = 0; i < 3; i++) frames.push(await frameOf(desk.display, shown));
      const why = /showing the window: (.*)$/.exec(await first.waitForLine(/yazvil: showing the window:/))[1];
      if (why !== 'page ready') {
        fallbacks.push(`${why} (${JSON.stringify(first.lines.filter((l) => /timing/.test(l)))})`);
        continue;
      }
      assert.deepEqual(await first.waitForReport('shown'), { practice: true, fonts: 'loaded' },
        'the page held the practice and its fonts when its window showed');
      const practiceFrom = frames.findIndex(isPractice);
      assert.ok(practiceFrom >= 0 && frames.slice(0, practiceFrom).every(isDarkBackdrop) &&
        frames.slice(practiceFrom).every(isPractice), `frames (mean, spread): ${JSON.stringify(frames)}`);
      return;
    } finally {
      await first.stop();
      await fresh.cleanup();
    }
  }
  assert.fail(`the page was never ready within the host's 5 s in three starts: ${fallbacks.join('; ')}`);
});

test('no browser menu on the page; a text field keeps its editing menu', async () => {
  const fresh = await desk.makeHome();
  const existing = new Set(await appWindows(desk.display));
  const menus = await desk.launch(fresh, {
    script: probe(`
      const field = document.createElement('input');
      field.style.cssText = 'position:fixed;left:20px;top:300px;width:200px;height:40px;z-index:99999';
      document.body.append(field);
      const r = document.querySelector('#text-display .char').getBoundingClientRect();
      log('ready', { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) });
    `),
  });
  try {
    const text = await menus.waitForReport('ready');
    const own = (await appWindows(desk.display)).find((w) => !existing.has(w));
    const popups = async (shown) => (await appWindows(desk.display)).filter((w) => !shown.has(w));
    const rightClick = (px, py) => x(desk.display, 'xdotool', 'mousemove', '--window', own, String(px), String(py), 'click', '3');
    // The field first: how long its menu takes is how long the page is given.
    let shown = new Set(await appWindows(desk.display));
    const t0 = Date.now();
    await rightClick(100, 320);
    let menu = [];
    while (menu.length === 0 && Date.now() - t0 < 30_000) {
      await sleep(100);
      menu = await popups(shown);
    }
    const took = Date.now() - t0;
    assert.equal(menu.length, 1, 'a text field opens its editing menu');
    await x(desk.display, 'xdotool', 'key', 'Escape');
    while ((await popups(shown)).length > 0 && Date.now() - t0 < 60_000) await sleep(100);
    shown = new Set(await appWindows(desk.display));
    await rightClick(text.x, text.y);
    await sleep(Math.max(1500, 3 * took));
    assert.deepEqual(await popups(shown), [], 'the practice text opens no menu');
  } finally {
    await menus.stop();
    await fresh.cleanup();
  }
});

test('a second start hands over to the running copy and opens no window', async () => {
  const second = await desk.launch(desk.home);
  const code = await Promise.race([second.exited, sleep(60_000).then(() => 'still running')]);
  assert.equal(code, 0, second.lines.join('\n'));
  await sleep(500);
  assert.deepEqual(await appWindows(desk.display), [win]);
  assert.equal(app.child.exitCode, null, 'the first copy still runs');
});

test('silent connections to the hand-over socket hold up neither the window nor a second start', async () => {
  // A key reaching the page, then a whole second start, timed.
  const unused = ['q', 'w'];  // keys no other test sends, so an older line cannot answer
  const keyAndSecondStart = async () => {
    const key = unused.shift();
    // Real key events go to the focused window; an earlier test's menu may hold the focus.
    await x(desk.display, 'xdotool', 'windowfocus', '--sync', win);
    const t0 = Date.now();
    await x(desk.display, 'xdotool', 'key', '--clearmodifiers', key);
    await app.waitForLine((l) => new RegExp(`probe:key .*"key":"${key}"`).test(l), 30_000);
    const keyMs = Date.now() - t0;
    const second = await desk.launch(desk.home);
    const started = Date.now();
    const code = await Promise.race([second.exited, sleep(60_000).then(() => 'still running')]);
    assert.equal(code, 0, second.lines.join('\n'));
    return { keyMs, handOverMs: Date.now() - started };
  };
  // The same steps with no one else connected, on this machine as loaded as it is now.
  const alone = await keyAndSecondStart();
  const socket = path.join(desk.home.profile, 'instance.sock');
  const connect = () => new Promise((resolve, reject) => {
    const c = net.connect(socket, () => resolve(c));
    c.once('error', reject);
  });
  const silent = [];
  try {
    for (let i = 0; i < 10; i++) {
      // A full listen queue refuses a connection at once (EAGAIN) until the
      // program has accepted the waiting ones: then try again.
      for (let tries = 1; ; tries++) {
        try {
          silent.push(await connect());
          break;
        } catch (e) {
          if (e.code !== 'EAGAIN' || tries === 100) throw e;
          await sleep(20);
        }
      }
    }
    const held = await keyAndSecondStart();
    // Served one after another, the ten silent peers would hold both up for
    // their 2 s deadlines in turn (20 s); served without waiting, they cost
    // nothing beyond the machine's own noise.
    const bound = (ms) => 2 * ms + 4000;
    assert.ok(held.keyMs < bound(alone.keyMs), `a key took ${held.keyMs} ms to reach the page (${alone.keyMs} ms alone)`);
    assert.ok(held.handOverMs < bound(alone.handOverMs),
      `the hand-over took ${held.handOverMs} ms (${alone.handOverMs} ms alone)`);
  } finally {
    for (const c of silent) c.destroy();
  }
});

test('without a display the program says so and fails', async () => {
  const lonely = await desk.makeHome();
  try {
    const app = await launch(lonely, '', { env: { WAYLAND_DISPLAY: '' } });
    const code = await Promise.race([app.exited, sleep(30_000).then(() => 'still running')]);
    assert.notEqual(code, 0);
    assert.notEqual(code, 'still running');
    assert.match(app.lines.join('\n'), /yazvil: cannot open the display/);
  } finally {
    await lonely.cleanup();
  }
});
