// The program under Wayland: a headless Weston (Debian's, with its pixman
// renderer) and GTK told to use Wayland, with no X display at all. It starts,
// draws frames the compositor shows, hands a second start over to the first
// copy, and a practice run typed through WebKit's own WebDriver (the X
// server's key injection, xdotool, has no Wayland counterpart) ends in its
// result.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, readdir, rename, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { Builder, Capabilities } from 'selenium-webdriver';
import { EXE, freePort, launch, makeHome, probe, sleep } from '../support/desktop.js';
import { waitForPort } from '../support/webkit.js';

const run = promisify(execFile);
const DRIVER = process.env.WEBKIT_DRIVER_PATH || '/usr/bin/WebKitWebDriver';

let runtime;
let weston;
const westonLog = [];
const socket = `wayland-yazvil-${process.pid}`;

before(async () => {
  runtime = await mkdtemp(path.join(os.tmpdir(), 'yazvil-wayland-'));
  // --debug lets a client take screenshots; pixman draws what clients show
  // (the headless backend's default renderer draws nothing).
  weston = spawn('weston', ['--backend=headless-backend.so', '--use-pixman', '--debug', `--socket=${socket}`,
    '--idle-time=0', '--width=1920', '--height=1080'], {
    env: { PATH: process.env.PATH, XDG_RUNTIME_DIR: runtime }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  readline.createInterface({ input: weston.stderr }).on('line', (l) => westonLog.push(l));
  readline.createInterface({ input: weston.stdout }).on('line', (l) => westonLog.push(l));
  for (let i = 0; i < 200; i++) {
    if (await stat(path.join(runtime, socket)).then(() => true, () => false)) return;
    if (weston.exitCode !== null) break;
    await sleep(50);
  }
  throw new Error(`weston did not start:\n${westonLog.join('\n')}`);
});

after(async () => {
  if (weston && weston.exitCode === null) {
    const ended = new Promise((resolve) => weston.once('exit', resolve));
    weston.kill('SIGTERM');
    await ended;
  }
  if (runtime) await rm(runtime, { recursive: true, force: true });
});

/** What a Wayland session gives a program: no DISPLAY, GTK on Wayland. */
const waylandEnv = () => ({ DISPLAY: undefined, WAYLAND_DISPLAY: socket, XDG_RUNTIME_DIR: runtime, GDK_BACKEND: 'wayland' });

/** The compositor's output as weston-screenshooter takes it, kept as `dir/name`. */
async function screenshot(dir, name) {
  const taken = await mkdtemp(path.join(dir, 'taking-'));
  await run('weston-screenshooter', [], { cwd: taken, env: { PATH: process.env.PATH, ...waylandEnv() } });
  const [file] = await readdir(taken);
  await rename(path.join(taken, file), path.join(dir, name));
  await rm(taken, { recursive: true });
  return path.join(dir, name);
}

/** How many pixels of a picture of the whole output have the page's marking colour. */
async function markPixels(file) {
  const { stderr } = await run('compare', ['-metric', 'AE', file, '-size', '1920x1080', 'xc:#01fe03', 'null:'])
    .catch((e) => (e.code === 1 ? e : Promise.reject(e)));  // 1: the pictures differ
  return 1920 * 1080 - Number(stderr);
}

test('starts, draws, and a second start hands over to it', async (t) => {
  const shots = await mkdtemp(path.join(os.tmpdir(), 'yazvil-wayland-shot-'));
  t.after(() => rm(shots, { recursive: true, force: true }));
  const empty = await screenshot(shots, 'empty.png');
  const home = await makeHome();
  const app = await launch(home, undefined, {
    env: waylandEnv(),
    script: probe(`
      let frames = 0;
      const count = () => { frames++; requestAnimationFrame(count); };
      requestAnimationFrame(count);
      await new Promise((r) => setTimeout(r, 1000));
      log('drawn', { frames, visible: document.visibilityState, cells: document.querySelectorAll('#text-display .char').length });
      // A colour nothing else on the screen has, over the whole page, for the picture.
      const mark = document.createElement('div');
      mark.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#01fe03';
      document.body.append(mark);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      await new Promise((r) => setTimeout(r, 300));
      log('marked');
    `),
  });
  try {
    const drawn = await app.waitForReport('drawn');
    // Frames come only when the compositor asks for them: the window is shown.
    assert.ok(drawn.frames >= 10, JSON.stringify(drawn));
    assert.equal(drawn.visible, 'visible');
    assert.ok(drawn.cells > 0);

    // What the compositor shows: the page's marking colour over a whole
    // window of 1100 x 760, where the desktop before had none of it.
    await app.waitForReport('marked');
    const shown = await screenshot(shots, 'shown.png');
    const [before, marked] = [await markPixels(empty), await markPixels(shown)];
    assert.equal(before, 0);
    assert.ok(marked >= 1100 * 760, `${marked} pixels of the page's colour on the screen`);
    t.diagnostic(`${marked} pixels of the page on the screen; ${drawn.frames} frames in a second`);

    // A second start finds the first through the profile's socket, whatever
    // the display, and ends.
    const second = await launch(home, undefined, { env: waylandEnv() });
    assert.equal(await Promise.race([second.exited, sleep(30_000).then(() => 'still running')]), 0);
    assert.equal(app.child.exitCode, null, 'the first copy runs on');
  } finally {
    await app.stop();
    await home.cleanup();
  }
  // The headless Weston offers no seat at all (no keyboard, no pointer), which
  // no desktop session lacks; GTK and WebKit complain of the missing seat when
  // they look for its devices. Any other complaint is the program's.
  const noSeat = /gdk_seat_get_(keyboard|pointer): assertion 'GDK_IS_SEAT \(seat\)'|gdk_device_get_position_double: assertion 'GDK_IS_DEVICE \(device\)'/;
  const complaints = app.lines.filter((l) => /Gdk-(CRITICAL|WARNING)|Gtk-(CRITICAL|WARNING)|cannot open the display/.test(l) && !noSeat.test(l));
  assert.deepEqual(complaints, [], app.lines.join('\n'));
});


// The US layout's character for a physical key, unshifted and shifted: what
// WebDriver is sent so that WebKitGTK reports that key's code.
const US = {
  Backquote: '`~', Digit1: '1!', Digit2: '2@', Digit3: '3#', Digit4: '4$', Digit5: '5%', Digit6: '6^', Digit7: '7&',
  Digit8: '8*', Digit9: '9(', Digit0: '0)', Minus: '-_', Equal: '=+', BracketLeft: '[{', BracketRight: ']}',
  Backslash: '\\|', Semicolon: ';:', Quote: '\'"', Comma: ',<', Period: '.>', Slash: '/?', Space: '  ',
};
const usChar = (code, shift) => {
  const pair = US[code] ?? (code.startsWith('Key') ? code.slice(3).toLowerCase() + code.slice(3) : null);
  assert.ok(pair, `no US key for ${code}`);
  return pair[shift ? 1 : 0];
};

test('a practice run in Uyghur, typed through WebDriver, ends in its result', async () => {
  const home = await makeHome();
  const env = { ...process.env, ...home.env, ...waylandEnv(), NO_AT_BRIDGE: '1', GTK_A11Y: 'none' };
  delete env.DISPLAY;
  const port = await freePort();
  const child = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const lines = [];
  readline.createInterface({ input: child.stderr }).on('line', (l) => lines.push(l));
  readline.createInterface({ input: child.stdout }).on('line', (l) => lines.push(l));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  let driver;
  try {
    await waitForPort(port, child, 10_000);
    const caps = new Capabilities();
    caps.set('browserName', 'yazvil');
    caps.set('webkitgtk:browserOptions', { binary: EXE, args: ['--automation'] });
    driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
    await driver.wait(() => driver.executeScript('return !!(window.__yv && window.__yv.typing.getState())'), 60_000);
    const text = 'سالام دۇنيا';
    const keys = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const text = arguments[0];
      import('/modules/layouts.js').then(({ keyFor }) => {
        window.__yv.typing.startPractice({ mode: 'free', lang: 'ug', text });
        done(Array.from(text).map((c) => { const k = keyFor('ug', c); return [k.code, !!k.shift]; }));
      });`, text);
    const actions = driver.actions();
    for (const [code, shift] of keys) actions.sendKeys(usChar(code, shift));
    await actions.perform();
    await driver.wait(() => driver.executeScript('return window.__yv.typing.getState().finished'), 20_000);
    const state = await driver.executeScript('return window.__yv.typing.getState()');
    assert.deepEqual({ hits: state.hits, misses: state.misses, len: state.len }, { hits: Array.from(text).length, misses: 0, len: Array.from(text).length });
    await driver.wait(() => driver.executeScript("return document.getElementById('result-modal').classList.contains('open')"), 10_000);
    const seconds = await driver.executeScript("return document.getElementById('result-modal').textContent");
    assert.ok(seconds.length > 0);
  } finally {
    if (driver) await driver.quit().catch(() => {});
    if (child.exitCode === null) child.kill('SIGTERM');
    await exited;
    await home.cleanup();
  }
});
