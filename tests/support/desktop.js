// Shared set-up for the desktop tests: Xvfb on a free display, the real
// executable with a home of its own, and small X helpers. Nothing here goes
// through a shell; addresses and texts are passed as argument vectors.
import { execFile, spawn } from 'node:child_process';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import net from 'node:net';
import path from 'node:path';
import readline from 'node:readline';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
// Benchmarks may compare another build of the program.
export const EXE = process.env.YAZVIL_EXE || path.join(ROOT, 'build', 'host', 'yazvil');
export const TITLE = 'يازۋىل — Inkvale';
export const BOOT_TIMEOUT = 90_000; // generous: the test machines are small and shared
const STOP_GRACE = 15_000; // the program flushes its storage and ends well within this

export const TEST_FIXTURES = path.join(ROOT, 'build', 'host-test-fixtures');

/**
 * The loopback HTTPS server of the network tests (host/tests/https_server.mjs)
 * serving the folder `files`, on the port the test build names
 * (scripts/host-test-build.sh); stop() ends it. The caller holds the test
 * build's lock (testbuild.js).
 */
export async function startTestServer(files) {
  const port = (await readFile(path.join(TEST_FIXTURES, 'port'), 'utf8')).trim();
  const proc = spawn(process.execPath, [path.join(ROOT, 'host', 'tests', 'https_server.mjs'), TEST_FIXTURES, files, port],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const first = await new Promise((resolve, reject) => {
    readline.createInterface({ input: proc.stdout }).once('line', resolve);
    proc.once('exit', (code) => reject(new Error(`the test server exited with ${code} (port ${port} taken?)`)));
  });
  if (first !== port) throw new Error(`the test server listens on ${first}, not ${port}`);
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  // Resolves once the port is free again for the next file's server.
  const stop = async () => {
    if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
    await exited;
  };
  return { port, base: `https://127.0.0.1:${port}`, stop };
}

/**
 * Starts Xvfb on a display number it picks itself; stop() ends it. It does
 * not reset when its last client leaves (-noreset), as a desktop's server
 * does not: a reset refuses new clients for a moment, such as a relaunched
 * program whose old copy was the last client.
 */
export async function startXvfb() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), 20_000);
    proc.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(':' + text.trim());
      }
    });
    proc.once('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
  return {
    display,
    stop: () => new Promise((resolve) => {
      proc.once('exit', resolve);
      proc.kill('SIGTERM');
    }),
  };
}

/**
 * A private home: HOME, XDG folders, and a stand-in for the system browser
 * that records every address it is asked to open in `opened.txt`.
 */
export async function makeHome() {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'yazvil-desktop-'));
  const data = path.join(dir, 'data');
  const config = path.join(dir, 'config');
  const opened = path.join(dir, 'opened.txt');
  await mkdir(path.join(data, 'applications'), { recursive: true });
  await mkdir(config, { recursive: true });
  const browser = path.join(dir, 'fake-browser.mjs');
  const openedEnv = path.join(dir, 'opened-env.txt');
  // It also notes the engine settings it was started with, which belong to the program, not to the learner's browser.
  await writeFile(browser, `#!${process.execPath}\nimport { appendFileSync } from 'node:fs';\n` +
    `appendFileSync(${JSON.stringify(opened)}, process.argv[2] + '\\n');\n` +
    `appendFileSync(${JSON.stringify(openedEnv)}, JSON.stringify(Object.fromEntries(Object.entries(process.env).filter(([k]) => k === 'WEBKIT_DISABLE_COMPOSITING_MODE'))) + '\\n');\n`);
  await chmod(browser, 0o755);
  await writeFile(path.join(data, 'applications', 'yazvil-test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test Browser\nExec=${browser} %u\nNoDisplay=true\n` +
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n');
  await writeFile(path.join(config, 'mimeapps.list'), '[Default Applications]\n' +
    ['http', 'https', 'mailto'].map((s) => `x-scheme-handler/${s}=yazvil-test-browser.desktop\n`).join(''));
  return {
    dir,
    env: { HOME: dir, XDG_DATA_HOME: data, XDG_CONFIG_HOME: config, XDG_CACHE_HOME: path.join(dir, 'cache') },
    profile: path.join(data, 'com.inkvale.yazvil'),
    opened: async () => (await readFile(opened, 'utf8').catch(() => '')).split('\n').filter(Boolean),
    // The engine setting each opened address's browser started with, one object per opening.
    openedEnv: async () => (await readFile(openedEnv, 'utf8').catch(() => '')).split('\n').filter(Boolean).map((l) => JSON.parse(l)),
    // Retried: a program whose driver has just ended may still be writing its last files in here.
    cleanup: () => rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }),
  };
}

/**
 * A test file's display and home: an Xvfb of the file's own and a private
 * home (`home`, unless `{ home: false }`), made before its first test. The
 * programs started with `launch` and the homes made with `makeHome` are ended
 * after its last test, the programs first, so that none outlives its display
 * or writes into a home already removed. Made before the file's own hooks,
 * its `after` runs first: a file's `after` finds its programs ended.
 */
export function desktopFixture({ home = true } = {}) {
  const apps = new Set();
  const homes = [];
  let xvfb = null;
  let started = null;
  const fixture = {
    display: null,
    home: null,
    /**
     * Resolves once the display and the home are there. A file's own `before`
     * that uses them awaits it: node may run a file's `before` hooks side by side.
     */
    ready() {
      started ??= (async () => {
        xvfb = await startXvfb();
        fixture.display = xvfb.display;
        if (home) fixture.home = await fixture.makeHome();
      })();
      return started;
    },
    async makeHome() {
      const made = await makeHome();
      homes.push(made);
      return made;
    },
    /** As `launch` below, on this display; the program is ended after the file if a test has not. */
    async launch(where, options) {
      await fixture.ready();
      const app = await launch(where, fixture.display, options);
      apps.add(app);
      app.exited.then(() => apps.delete(app));
      return app;
    },
  };
  before(() => fixture.ready());
  after(async () => {
    await Promise.all([...apps].map((app) => app.stop()));
    for (const made of homes) await made.cleanup();
    await xvfb?.stop();
  });
  return fixture;
}

/**
 * A probe for the page: `body` runs (as an async function body) once the UI
 * has booted and its window shows, with `log(tag, value)` reporting to the test through the host's
 * console relay. Pages of other origins run `other` instead, if given.
 */
export function probe(body, other = '') {
  return `(() => {
  const log = (tag, value) => console.log('probe:' + tag + ' ' + JSON.stringify(value === undefined ? null : value));
  if (location.protocol !== 'yazvil:') { ${other}; return; }
  const booted = () => new Promise((resolve) => {
    const check = () => {
      const state = window.__yv && window.__yv.typing && window.__yv.typing.getState();
      // Visible too: the window shows once the page is ready, a moment after boot.
      const visible = document.visibilityState === 'visible';
      if (state && visible && document.querySelector('#text-display .char')) resolve(); else setTimeout(check, 25);
    };
    check();
  });
  booted().then(async () => { ${body} }).catch((e) => log('error', String(e && e.stack || e)));
})();`;
}

/**
 * Starts the executable. Its stderr is gathered line by line; probe reports
 * arrive as { tag, value }.
 */
export async function launch(home, display, { exe = EXE, args = [], script = null, env = {} } = {}) {
  const extra = {};
  if (script !== null) {
    const file = path.join(home.dir, `probe-${Date.now()}-${Math.random().toString(36).slice(2)}.js`);
    await writeFile(file, script);
    extra.YAZVIL_TEST_SCRIPT = file;
  }
  const child = spawn(exe, args, {
    env: { PATH: process.env.PATH, DISPLAY: display, NO_AT_BRIDGE: '1', ...home.env, ...extra, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const lines = [];
  // When each line came, for a timeout's report: a late line and a missing one look alike otherwise.
  const started = Date.now();
  const times = [];
  const waiters = new Set();
  const onLine = (line) => {
    lines.push(line);
    times.push(Date.now() - started);
    for (const w of waiters) w();
  };
  readline.createInterface({ input: child.stderr }).on('line', onLine);
  readline.createInterface({ input: child.stdout }).on('line', onLine);
  // A program that never started (a missing executable) ends too, with its error's code.
  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve(code ?? signal));
    child.once('error', (e) => resolve(e.code));
  });
  const app = {
    child,
    lines,
    exited,
    reports: (tag) => lines.map(parseReport).filter((r) => r && r.tag === tag),
    /** Resolves with the first line that matches `test` (a RegExp or a predicate). */
    waitForLine(test, timeout = BOOT_TIMEOUT) {
      const match = typeof test === 'function' ? test : (l) => test.test(l);
      return new Promise((resolve, reject) => {
        const check = () => {
          const found = lines.find(match);
          if (found === undefined) return false;
          waiters.delete(check);
          clearTimeout(timer);
          resolve(found);
          return true;
        };
        const timer = setTimeout(() => {
          waiters.delete(check);
          const shown = lines.map((l, i) => `+${(times[i] / 1000).toFixed(1)}s ${l}`);
          reject(new Error(`timed out after ${timeout / 1000} s waiting for ${test}; output so far:\n${shown.join('\n')}`));
        }, timeout);
        if (!check()) waiters.add(check);
      });
    },
    async waitForReport(tag, timeout) {
      return parseReport(await app.waitForLine((l) => parseReport(l)?.tag === tag, timeout)).value;
    },
    /**
     * Ends the program as the desktop does. One that is still running
     * STOP_GRACE ms after SIGTERM is killed, and stop() fails: a program
     * that ignores the request is a fault, not something to wait out.
     */
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return exited;
      child.kill('SIGTERM');
      let timer;
      const late = new Promise((resolve) => { timer = setTimeout(resolve, STOP_GRACE, 'late'); });
      const outcome = await Promise.race([exited, late]);
      clearTimeout(timer);
      if (outcome !== 'late') return outcome;
      child.kill('SIGKILL');
      await exited;
      throw new Error(`the program was still running ${STOP_GRACE / 1000} s after SIGTERM; killed`);
    },
  };
  return app;
}

function parseReport(line) {
  const m = /probe:(\S+) (.*)$/.exec(line);
  return m ? { tag: m[1], value: JSON.parse(m[2]) } : null;
}

export async function x(display, command, ...args) {
  const { stdout } = await run(command, args, { env: { ...process.env, DISPLAY: display } });
  return stdout;
}

/** The visible top-level windows of the application. */
export async function appWindows(display) {
  try {
    const out = await x(display, 'xdotool', 'search', '--onlyvisible', '--class', '^com\\.inkvale\\.yazvil$');
    return out.split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

export async function geometry(display, window) {
  const info = await x(display, 'xwininfo', '-id', window);
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A free loopback port. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}
