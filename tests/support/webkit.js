// WebKitGTK, the engine learners see, driven through its own WebDriver
// server: each app is the real desktop program with a home of its own,
// started by WebKitWebDriver in automation mode on the file's own Xvfb.
// Keys go through WebDriver's key actions, which WebKitGTK turns into key
// events with the US layout's physical codes. The desktop's preferences
// (dark theme, animations) come from an XSETTINGS daemon on that Xvfb, so a
// test can change them while the program runs, as a learner's desktop does.
import { execFile, spawn } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rename, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { promisify } from 'node:util';
import { Builder, Capabilities, Key } from 'selenium-webdriver';
import { EXE, freePort, makeHome, startXvfb } from './desktop.js';

export const DRIVER = process.env.WEBKIT_DRIVER_PATH || '/usr/bin/WebKitWebDriver';
const START_TIMEOUT = 60_000;

const execFileP = promisify(execFile);
let xvfb = null;
let xsettings = null;

/** The file's Xvfb and its settings daemon, started on first use; stopped by closeXvfb(). */
export async function display() {
  if (!xvfb) {
    xvfb = await startXvfb();
    xsettings = await startXsettings(xvfb.display);
  }
  return xvfb.display;
}

export async function closeXvfb() {
  if (xsettings) await xsettings.stop();
  xsettings = null;
  if (xvfb) await xvfb.stop();
  xvfb = null;
}

// GTK reads the theme name and the animation switch from XSETTINGS, and
// WebKitGTK answers prefers-color-scheme (a theme named "…-dark") and
// prefers-reduced-motion from them, also when they change.
const settingsText = ({ dark, reducedMotion }) =>
  `Net/ThemeName "${dark ? 'Adwaita-dark' : 'Adwaita'}"\nGtk/EnableAnimations ${reducedMotion ? 0 : 1}\n`;

async function startXsettings(displayName) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'yazvil-xsettings-'));
  const file = path.join(dir, 'xsettingsd.conf');
  let current = { dark: false, reducedMotion: false };
  await writeFile(file, settingsText(current));
  const proc = spawn('xsettingsd', ['-c', file], {
    env: { ...process.env, DISPLAY: displayName }, stdio: ['ignore', 'ignore', 'pipe'],
  });
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  // What it says on stderr: when it owns the selection, when it has read its file.
  let onLine = () => {};
  readline.createInterface({ input: proc.stderr }).on('line', (l) => onLine(l));
  const says = (pattern, failure) => Promise.race([
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`xsettingsd ${failure}`)), 20_000);
      onLine = (l) => {
        if (!pattern.test(l)) return;
        clearTimeout(timer);
        onLine = () => {};
        resolve();
      };
    }),
    exited.then((code) => { throw new Error(`xsettingsd exited with ${code}`); }),
  ]);
  // Programs started before it owns the selection would miss it.
  await says(/Took ownership/, 'did not start');
  // xsettingsd reads its file when signalled, and a signal that comes while
  // it reads counts as served: a change written then, or a file read half
  // written, would stay unseen. So the file is replaced whole, and the next
  // change waits until this one is read.
  let queue = Promise.resolve();
  const apply = async (next) => {
    if (next.dark === current.dark && next.reducedMotion === current.reducedMotion) return;
    current = next;
    await writeFile(`${file}.new`, settingsText(current));
    await rename(`${file}.new`, file);
    const loaded = says(/^xsettingsd: Loaded \d+ settings? from/, 'did not read its new settings');
    proc.kill('SIGHUP');
    await loaded;
  };
  return {
    /** Changes the given preferences ({ dark, reducedMotion }); one left undefined stays as it is. */
    set(wanted) {
      queue = queue.catch(() => {}).then(() => apply({
        dark: wanted.dark ?? current.dark, reducedMotion: wanted.reducedMotion ?? current.reducedMotion }));
      return queue;
    },
    async stop() {
      proc.kill('SIGTERM');
      await exited;
      await rm(dir, { recursive: true, force: true });
    },
  };
}

/**
 * Sets the desktop preferences of the file's display: { dark, reducedMotion }.
 * Programs see the change a moment later; the caller waits for it.
 */
export async function setDesktop(wanted) {
  await display();
  await xsettings.set(wanted);
}


/** Resolves once the driver started as `child` listens on `port`. */
export async function waitForPort(port, child, timeout) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.once('error', () => resolve(false));
    });
    if (open) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error('WebKitWebDriver did not listen');
}

/**
 * Starts the driver and, through it, the program. `initScript` (source text)
 * runs at the start of every document, before the UI's own scripts.
 * `exe` picks another build of the program (an installed copy, the test
 * build of the network services). Returns { driver, lines, home, stop } with
 * the program's output lines and its private home (makeHome).
 */
export async function launchApp({
  initScript = null, size = null, onLine = () => {}, args = ['--automation'], exe = EXE,
} = {}) {
  const home = await makeHome();
  const env = { ...process.env, ...home.env, DISPLAY: await display(), NO_AT_BRIDGE: '1', GTK_A11Y: 'none' };
  if (initScript !== null) {
    const file = path.join(home.dir, 'init.js');
    await writeFile(file, initScript);
    env.YAZVIL_TEST_INIT_SCRIPT = file;
  }
  const port = await freePort();
  // The program inherits the driver's environment and output.
  const child = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const lines = [];
  const take = (l) => { lines.push(l); onLine(l); };
  readline.createInterface({ input: child.stderr }).on('line', take);
  readline.createInterface({ input: child.stdout }).on('line', take);
  const exited = new Promise((resolve) => child.once('exit', resolve));
  let driver = null;
  const stop = async () => {
    if (driver) await driver.quit().catch(() => {});
    if (child.exitCode === null) child.kill('SIGTERM');
    await exited;
    await home.cleanup();
  };
  try {
    await waitForPort(port, child, START_TIMEOUT);
    const caps = new Capabilities();
    caps.set('browserName', 'yazvil');
    caps.set('webkitgtk:browserOptions', { binary: exe, args });
    // A program that ends before it connects (a refused option) leaves the
    // driver waiting for ever: the session gets the start's deadline.
    let timer;
    const deadline = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no session within ${START_TIMEOUT / 1000} s`)), START_TIMEOUT);
    });
    try {
      driver = await Promise.race([
        new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build(), deadline]);
    } finally {
      clearTimeout(timer);
    }
    if (size) await driver.manage().window().setRect({ width: size.width, height: size.height });
  } catch (e) {
    await stop();
    throw new Error(`${e.message}\n${lines.join('\n')}`);
  }
  return { driver, lines, home, stop, alive: () => child.exitCode === null, driverPid: child.pid };
}

const run = (cmd, args, opts = {}) => new Promise((resolve, reject) => {
  execFile(cmd, args, { encoding: 'buffer', maxBuffer: 64 << 20, ...opts }, (err, stdout, stderr) => {
    if (err) reject(new Error(`${cmd}: ${err.message} ${stderr}`));
    else resolve(stdout);
  });
});

// The program is the driver's child.
async function programPid(app) {
  const [pid] = (await readFile(`/proc/${app.driverPid}/task/${app.driverPid}/children`, 'utf8')).trim().split(/\s+/);
  return pid;
}

/** The X window of this app (idle apps of the file share the display). */
async function appWindow(app, env) {
  if (!app.window) {
    // GTK names its process on the window; the title tells the main window
    // from a tooltip, which is a window of the same process.
    const ids = (await run('xdotool', ['search', '--all', '--onlyvisible', '--pid', await programPid(app), '--name', 'Inkvale$'], { env }))
      .toString().trim().split('\n');
    app.window = ids[ids.length - 1];
  }
  return app.window;
}

/** The app's windows on the screen besides its main window: the tooltips it shows. */
export async function popups(app) {
  const env = { ...process.env, DISPLAY: await display() };
  const main = await appWindow(app, env);
  const ids = await run('xdotool', ['search', '--all', '--onlyvisible', '--pid', await programPid(app)], { env })
    .then((out) => out.toString().trim().split('\n').filter(Boolean), () => []);
  return ids.filter((id) => id !== main);
}

/**
 * Moves the display's own pointer to the point (x, y) of the page, as a hand
 * on the mouse does (the desktop's tooltips follow this pointer only); with
 * `click`, then presses and lets go of its first button there.
 */
export async function pointer(app, x, y, click = false) {
  const env = { ...process.env, DISPLAY: await display() };
  await execFileP('xdotool', ['windowraise', await appWindow(app, env)], { env });
  const origin = await app.driver.manage().window().getRect();
  await execFileP('xdotool', ['mousemove', String(Math.round(origin.x + x)), String(Math.round(origin.y + y))], { env });
  if (click) await execFileP('xdotool', ['click', '1'], { env });
}

/**
 * The pixels of `rect` (page coordinates) of the app's window, as the X
 * server shows them: PNG bytes. WebKitGTK's own WebDriver screenshot can
 * wait for ever on a page at rest, so the tests read the screen instead;
 * the app's window is raised first, as idle apps share the display.
 */
export async function grab(app, rect) {
  const env = { ...process.env, DISPLAY: await display() };
  await run('xdotool', ['windowraise', await appWindow(app, env)], { env });
  const origin = await app.driver.manage().window().getRect();
  const x = Math.round(origin.x + rect.x);
  const y = Math.round(origin.y + rect.y);
  const geometry = `${Math.round(rect.width)}x${Math.round(rect.height)}+${x}+${y}`;
  return run('import', ['-window', 'root', '-crop', geometry, '+repage', 'png:-'], { env });
}

/** Runs `fn(arg)` in the page and gives back its (awaited) result as JSON would. */
export async function evaluate(driver, fn, arg) {
  const source = typeof fn === 'function' ? fn.toString() : `() => (${fn})`;
  // The function goes into the script itself: the page's content policy
  // forbids eval, and WebDriver's own scripts are exempt from it.
  const out = await driver.executeAsyncScript(`
    const [arg, done] = arguments;
    Promise.resolve().then(() => (${source})(arg)).then(
      (value) => done(JSON.stringify({ value })),
      (e) => done(JSON.stringify({ error: String((e && e.stack) || e) })));`, arg === undefined ? null : arg);
  const parsed = JSON.parse(out);
  if ('error' in parsed) throw new Error(`page: ${parsed.error}`);
  return parsed.value;
}

// What WebDriver types for each physical key of a US board: the unshifted
// character, or the WebDriver key for keys without one.
const CODE_KEYS = {
  Space: ' ', Enter: Key.ENTER, Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE, Tab: Key.TAB,
  ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
  Backquote: '`', Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Backslash: '\\',
  Semicolon: ';', Quote: "'", Comma: ',', Period: '.', Slash: '/',
  Shift: Key.SHIFT, ShiftLeft: Key.SHIFT, Control: Key.CONTROL, ControlLeft: Key.CONTROL, Alt: Key.ALT, AltLeft: Key.ALT,
  Meta: Key.META,
  // The right-hand modifiers have no names in selenium-webdriver; these are
  // WebDriver's own code points for them.
  ShiftRight: '\uE050', ControlRight: '\uE051', AltRight: '\uE052',
};
for (let n = 1; n <= 12; n++) CODE_KEYS['F' + n] = Key['F' + n];

const X_KEYS = { Space: 'space', Enter: 'Return', Escape: 'Escape', Backspace: 'BackSpace', Tab: 'Tab' };

/**
 * Holds a key (a Playwright-style name) down on the file's X server for `ms`,
 * so the server sends its automatic repeats to the focused window.
 */
export async function holdKey(app, name, ms) {
  await holdKeyDuring(app, name, () => new Promise((r) => setTimeout(r, ms)));
}

/** Holds key `name` down on the X server while `action()` runs, then lets it go. */
export async function holdKeyDuring(app, name, action) {
  let key = X_KEYS[name];
  if (/^Key[A-Z]$/.test(name)) key = name.slice(3).toLowerCase();
  else if (/^Digit[0-9]$/.test(name)) key = name.slice(5);
  if (!key) throw new Error(`no X key for ${name}`);
  const env = { ...process.env, DISPLAY: await display() };
  // This app's window takes the keys, not another idle app of the file.
  const win = await appWindow(app, env);
  await execFileP('xdotool', ['windowraise', win], { env });
  await execFileP('xdotool', ['windowfocus', '--sync', win], { env });
  await execFileP('xdotool', ['keydown', key], { env });
  try {
    return await action();
  } finally {
    await execFileP('xdotool', ['keyup', key], { env });
  }
}

/**
 * Gives the app's window the focus, or takes it away as another window
 * would: the focus goes to the root window with the pointer outside the app
 * (GTK counts a window under the pointer as focused while the root has it).
 */
export async function setWindowFocus(app, focused) {
  const env = { ...process.env, DISPLAY: await display() };
  const win = await appWindow(app, env);
  if (focused) {
    await execFileP('xdotool', ['windowraise', win], { env });
    await execFileP('xdotool', ['windowfocus', '--sync', win], { env });
    return;
  }
  const { stdout } = await execFileP('xwininfo', ['-root'], { env });
  const root = /Window id: (0x[0-9a-f]+)/i.exec(stdout)[1];
  const [width, height] = /-geometry (\d+)x(\d+)/.exec(stdout).slice(1).map(Number);
  await execFileP('xdotool', ['mousemove', String(width - 1), String(height - 1)], { env });
  await execFileP('xdotool', ['windowfocus', '--sync', root], { env });
}

/** The WebDriver key for a Playwright-style key name (KeyA, Digit1, Space, Shift...). */
export function webdriverKey(name) {
  if (/^Key[A-Z]$/.test(name)) return name.slice(3).toLowerCase();
  if (/^Digit[0-9]$/.test(name)) return name.slice(5);
  if (Object.hasOwn(CODE_KEYS, name)) return CODE_KEYS[name];
  throw new Error(`no WebDriver key for ${name}`);
}
