// One page API for the browser tests over two engines: Debian's Chromium
// through playwright-core, and WebKitGTK (the engine learners use) through
// WebKitWebDriver and the real desktop program. A test written against
// `openApp(engine, opts)` runs unchanged in both; ENGINES lists the engines
// of this run (YV_ENGINES=chromium,webkit, both by default).
import { readFile, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';
import { serveUi } from '../../tools/serve.js';
import * as webkit from './webkit.js';

export const ENGINES = (process.env.YV_ENGINES || 'chromium,webkit').split(',').map((s) => s.trim()).filter(Boolean);

const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];
const DEFAULT_VIEWPORT = { width: 1100, height: 760 };
const DEFAULT_CLOCK = '2026-03-10T10:00:00';
const CLOCK_SLICE = 5000;
// A held key's repeats in Chromium, as a desktop's usual settings make them.
const REPEAT_DELAY_MS = 500;
const REPEAT_EVERY_MS = 33;
const BOOTED = () => !!(window.__yv && window.__yv.typing.getState());

let chromiumShared = null;
// WebKit apps still open, so closeAll can end them when a test failed early.
const openWebkitApps = new Set();

async function chromiumStart() {
  if (!chromiumShared) {
    const { server, url } = await serveUi(0);
    const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
    chromiumShared = { server, url, browser };
  }
  return chromiumShared;
}

/** Ends what the file's apps shared (the Chromium browser and server, the Xvfb). */
export async function closeAll() {
  if (chromiumShared) {
    await chromiumShared.browser.close();
    await new Promise((r) => chromiumShared.server.close(r));
    chromiumShared = null;
  }
  await Promise.all([...openWebkitApps].map((stop) => stop()));
  await webkit.closeXvfb();
}

// Seeds the learner's document once per tab, so a reload keeps what the run wrote.
function seedScript(raw) {
  return `(() => { if (location.protocol === 'about:') return;
    if (!sessionStorage.getItem('__seeded')) {
      localStorage.setItem('yv-data', ${JSON.stringify(raw)});
      sessionStorage.setItem('__seeded', '1');
    } })();`;
}

const scriptSource = (s) => (typeof s === 'function' ? `(${s.toString()})();` : String(s));

let fakeTimersSource = null;

/**
 * The page script that installs @sinonjs/fake-timers, paused at `now`: the
 * package is CommonJS for Node, so it is wrapped with the one require it
 * makes in a page.
 */
async function fakeClockScript(now) {
  if (fakeTimersSource === null) {
    const require = createRequire(import.meta.url);
    fakeTimersSource = await readFile(require.resolve('@sinonjs/fake-timers'), 'utf8');
  }
  return `try {
    const module = { exports: {} };
    const require = (name) => {
      if (name === '@sinonjs/commons') return { global: globalThis };
      throw new Error('not in a page: ' + name);
    };
    (function (module, exports, require) { ${fakeTimersSource}\n })(module, module.exports, require);
    window.__yvClock = module.exports.install({
      // WebKitGTK has no idle callbacks.
      ignoreMissingTimers: true,
      now: ${now},
      toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'requestAnimationFrame',
        'cancelAnimationFrame', 'requestIdleCallback', 'cancelIdleCallback', 'performance'],
    });
  } catch (e) {
    // A user script's own errors reach the page as an opaque "Script error".
    console.error('fake clock: ' + ((e && e.stack) || e));
  }`;
}

/** The page API both engines offer (see the adapters below). */
function commonApi(page) {
  return Object.assign(page, {
    $eval: (sel, fn, arg) => page.evaluate(([s, src, a]) => (0, eval)('(' + src + ')')(document.querySelector(s), a),
      [sel, fn.toString(), arg]),
    $$eval: (sel, fn, arg) => page.evaluate(([s, src, a]) => (0, eval)('(' + src + ')')([...document.querySelectorAll(s)], a),
      [sel, fn.toString(), arg]),
    count: (sel) => page.evaluate((s) => document.querySelectorAll(s).length, sel),
    textContent: (sel) => page.evaluate((s) => document.querySelector(s)?.textContent ?? null, sel),
  });
}

async function openChromium(opts) {
  const { browser, url } = await chromiumStart();
  const context = await browser.newContext({
    viewport: opts.viewport || DEFAULT_VIEWPORT,
    reducedMotion: opts.reducedMotion ? 'reduce' : 'no-preference',
  });
  const pw = await context.newPage();
  const errors = [];
  pw.on('pageerror', (e) => errors.push(e));
  pw.on('console', (m) => { if (m.type() === 'error') errors.push(new Error(m.text())); });
  if (opts.clock) {
    const time = new Date(opts.clock.time ?? DEFAULT_CLOCK);
    await pw.clock.install({ time });
    await pw.clock.pauseAt(new Date(time.getTime() + 1000));
  }
  if (opts.data !== undefined) await pw.addInitScript(seedScript(typeof opts.data === 'string' ? opts.data : JSON.stringify(opts.data)));
  if (opts.initScript) await pw.addInitScript(scriptSource(opts.initScript));
  await pw.goto(url);
  await pw.waitForFunction(BOOTED);
  const page = commonApi({
    engine: 'chromium',
    evaluate: (fn, arg) => pw.evaluate(fn, arg),
    waitForFunction: (fn, arg, { timeout = 30_000 } = {}) => pw.waitForFunction(fn, arg, { timeout }),
    keyboard: {
      press: (k) => pw.keyboard.press(k),
      pressAll: async (keys) => { for (const k of keys) await pw.keyboard.press(k); },
      down: (k) => pw.keyboard.down(k), up: (k) => pw.keyboard.up(k),
      // Playwright marks every press of a key that is already down as a repeat.
      hold: async (k, ms) => {
        await pw.keyboard.down(k);
        for (let t = REPEAT_DELAY_MS; t < ms; t += REPEAT_EVERY_MS) await pw.keyboard.down(k);
        await pw.keyboard.up(k);
      } },
    mouse: { click: (x, y) => pw.mouse.click(x, y) },
    click: (sel) => pw.click(sel),
    clock: {
      runFor: (ms) => pw.clock.runFor(ms),
      setSystemTime: (t) => pw.clock.setSystemTime(t),
    },
    reload: async () => { await pw.reload(); await pw.waitForFunction(BOOTED); },
    setViewportSize: (size) => pw.setViewportSize(size),
    screenshot: (file) => pw.screenshot(file ? { path: file } : {}),
    screenshotOf: (sel) => pw.locator(sel).first().screenshot(),
    playwright: pw,
  });
  return { page, errors, close: () => context.close() };
}

async function openWebkit(opts) {
  const scripts = [];
  // Time is faked before anything else, so the UI's boot sees the test's time.
  if (opts.clock) scripts.push(await fakeClockScript(new Date(opts.clock.time ?? DEFAULT_CLOCK).getTime() + 1000));
  if (opts.data !== undefined) scripts.push(seedScript(typeof opts.data === 'string' ? opts.data : JSON.stringify(opts.data)));
  if (opts.initScript) scripts.push(scriptSource(opts.initScript));
  const errors = [];
  const app = await webkit.launchApp({
    initScript: scripts.length ? scripts.join('\n') : null,
    size: opts.viewport || DEFAULT_VIEWPORT,
    reducedMotion: !!opts.reducedMotion,
    // The program relays the page's console errors and uncaught errors.
    onLine: (line) => {
      const m = /^yazvil: console\.error: (.*)$/.exec(line);
      if (m) errors.push(new Error(m[1]));
    },
  });
  const { driver } = app;
  const evaluate = (fn, arg) => webkit.evaluate(driver, fn, arg);
  const waitForFunction = async (fn, arg, { timeout = 30_000 } = {}) => {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await evaluate(fn, arg);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${fn}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  };
  try {
    await waitForFunction(BOOTED, undefined, { timeout: 60_000 });
  } catch (e) {
    await app.stop();
    throw e;
  }
  const keys = (spec) => spec.split('+').map(webkit.webdriverKey);
  // One round trip for a whole sequence: each WebDriver call costs tens of ms.
  const pressAll = async (specs) => {
    let actions = driver.actions();
    for (const spec of specs) {
      const list = keys(spec);
      for (const k of list) actions = actions.keyDown(k);
      for (const k of list.reverse()) actions = actions.keyUp(k);
    }
    await actions.perform();
  };
  const page = commonApi({
    engine: 'webkit',
    evaluate,
    waitForFunction,
    keyboard: {
      press: (spec) => pressAll([spec]),
      pressAll,
      down: (k) => driver.actions().keyDown(webkit.webdriverKey(k)).perform(),
      up: (k) => driver.actions().keyUp(webkit.webdriverKey(k)).perform(),
      // WebDriver sends one key-down for a held key; the X server repeats a
      // key held on it, as a learner's keyboard does.
      hold: (k, ms) => webkit.holdKey(k, ms),
    },
    mouse: { click: (x, y) => driver.actions().move({ x: Math.round(x), y: Math.round(y) }).click().perform() },
    click: async (sel) => {
      const el = await driver.executeScript('return document.querySelector(arguments[0])', sel);
      if (!el) throw new Error(`no element ${sel}`);
      await el.click();
    },
    clock: {
      // In slices: WebDriver times a script out by the page's own clock.
      runFor: async (ms) => {
        for (let left = ms; left > 0; left -= CLOCK_SLICE) {
          await evaluate((n) => window.__yvClock.tickAsync(n).then(() => null), Math.min(left, CLOCK_SLICE));
        }
      },
      setSystemTime: (t) => evaluate((n) => { window.__yvClock.setSystemTime(n); }, new Date(t).getTime()),
    },
    reload: async () => {
      await driver.navigate().refresh();
      await waitForFunction(BOOTED, undefined, { timeout: 60_000 });
    },
    setViewportSize: (size) => driver.manage().window().setRect({ width: size.width, height: size.height }),
    screenshot: async (file) => {
      const png = Buffer.from(await driver.takeScreenshot(), 'base64');
      if (file) await writeFile(file, png);
      return png;
    },
    screenshotOf: async (sel) => {
      const el = await driver.executeScript('return document.querySelector(arguments[0])', sel);
      if (!el) throw new Error(`no element ${sel}`);
      return Buffer.from(await el.takeScreenshot(), 'base64');
    },
    webdriver: driver,
    lines: app.lines,
  });
  const close = async () => {
    openWebkitApps.delete(close);
    await app.stop();
  };
  openWebkitApps.add(close);
  return { page, errors, close };
}

/**
 * Opens the UI in `engine`, in a fresh profile.
 * opts.data: a learner's document (object or raw text) stored before boot.
 * opts.clock: a fake clock, paused, before boot (time: Date or text); the page
 *   starts one second after that time.
 * opts.viewport: window size, default 1100 x 760. opts.reducedMotion: prefer reduced motion.
 * opts.initScript: a function or source text run at the start of every document.
 * Returns { page, errors, close }.
 */
export function openApp(engine, opts = {}) {
  if (engine === 'chromium') return openChromium(opts);
  if (engine === 'webkit') return openWebkit(opts);
  throw new Error(`unknown engine ${engine}`);
}

/**
 * The practice text as drawn: one entry per cell (a lam-alef pair is one),
 * { ch, state } with state 'pending', 'done', 'err' (typed after a miss) or
 * 'current', as the view last painted it.
 */
export function textStates(page) {
  return page.evaluate(() => window.__yv.typing.textStates());
}

/** The stored learner's document, parsed. */
export function storedData(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem('yv-data') || 'null'));
}
