// WebKitGTK, the engine learners see, driven through its own WebDriver
// server: each app is the real desktop program with a home of its own,
// started by WebKitWebDriver in automation mode on the file's own Xvfb.
// Keys go through WebDriver's key actions, which WebKitGTK turns into key
// events with the US layout's physical codes.
import { execFile, spawn } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import readline from 'node:readline';
import { promisify } from 'node:util';
import { Builder, Capabilities, Key } from 'selenium-webdriver';
import { EXE, makeHome, startXvfb } from '../desktop/harness.js';

export const DRIVER = process.env.WEBKIT_DRIVER_PATH || '/usr/bin/WebKitWebDriver';
const START_TIMEOUT = 60_000;

const run = promisify(execFile);
let xvfb = null;

/** The file's Xvfb, started on first use; stopped by closeXvfb(). */
export async function display() {
  if (!xvfb) xvfb = await startXvfb();
  return xvfb.display;
}

export async function closeXvfb() {
  if (!xvfb) return;
  await xvfb.stop();
  xvfb = null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, child, timeout) {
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
 * Returns { driver, lines, stop } with the program's output lines.
 */
export async function launchApp({
  initScript = null, size = null, reducedMotion = false, onLine = () => {}, args = ['--automation'],
} = {}) {
  const home = await makeHome();
  // WebKitGTK answers prefers-reduced-motion from GTK's animation setting.
  if (reducedMotion) {
    await mkdir(path.join(home.env.XDG_CONFIG_HOME, 'gtk-3.0'), { recursive: true });
    await writeFile(path.join(home.env.XDG_CONFIG_HOME, 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-enable-animations=false\n');
  }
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
    caps.set('webkitgtk:browserOptions', { binary: EXE, args });
    driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
    if (size) await driver.manage().window().setRect({ width: size.width, height: size.height });
  } catch (e) {
    await stop();
    throw new Error(`${e.message}\n${lines.join('\n')}`);
  }
  return { driver, lines, stop };
}

/** Runs `fn(arg)` in the page and gives back its (awaited) result as JSON would. */
export async function evaluate(driver, fn, arg) {
  const source = typeof fn === 'function' ? fn.toString() : `() => (${fn})`;
  const out = await driver.executeAsyncScript(`
    const [source, arg, done] = arguments;
    Promise.resolve().then(() => (0, eval)('(' + source + ')')(arg)).then(
      (value) => done(JSON.stringify({ value })),
      (e) => done(JSON.stringify({ error: String((e && e.stack) || e) })));`, source, arg === undefined ? null : arg);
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
  Shift: Key.SHIFT, ShiftLeft: Key.SHIFT, ShiftRight: Key.RIGHT_SHIFT, Control: Key.CONTROL, Alt: Key.ALT, Meta: Key.META,
};
for (let n = 1; n <= 12; n++) CODE_KEYS['F' + n] = Key['F' + n];

const X_KEYS = { Space: 'space', Enter: 'Return', Escape: 'Escape', Backspace: 'BackSpace', Tab: 'Tab' };

/**
 * Holds a key (a Playwright-style name) down on the file's X server for `ms`,
 * so the server sends its automatic repeats to the focused window.
 */
export async function holdKey(name, ms) {
  let key = X_KEYS[name];
  if (/^Key[A-Z]$/.test(name)) key = name.slice(3).toLowerCase();
  else if (/^Digit[0-9]$/.test(name)) key = name.slice(5);
  if (!key) throw new Error(`no X key for ${name}`);
  const env = { ...process.env, DISPLAY: await display() };
  // The newest window of the program has the keyboard.
  const windows = (await run('xdotool', ['search', '--onlyvisible', '--class', '^com\\.inkvale\\.yazvil$'], { env })).stdout;
  await run('xdotool', ['windowfocus', '--sync', windows.trim().split('\n').at(-1)], { env });
  await run('xdotool', ['keydown', key], { env });
  await new Promise((r) => setTimeout(r, ms));
  await run('xdotool', ['keyup', key], { env });
}

/** The WebDriver key for a Playwright-style key name (KeyA, Digit1, Space, Shift...). */
export function webdriverKey(name) {
  if (/^Key[A-Z]$/.test(name)) return name.slice(3).toLowerCase();
  if (/^Digit[0-9]$/.test(name)) return name.slice(5);
  if (Object.hasOwn(CODE_KEYS, name)) return CODE_KEYS[name];
  throw new Error(`no WebDriver key for ${name}`);
}
