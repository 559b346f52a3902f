// One page API for the browser tests over two engines: Debian's Chromium
// through playwright-core, and WebKitGTK (the engine learners use) through
// WebKitWebDriver and the real desktop program. A test written against
// `openApp(engine, opts)` runs unchanged in both; ENGINES lists the engines
// of this run (YV_ENGINES=chromium,webkit, both by default).
import { readFile, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveUi } from '../../tools/serve.js';
import * as webkit from './webkit.js';

export const ENGINES = (process.env.YV_ENGINES || 'chromium,webkit').split(',').map((s) => s.trim()).filter(Boolean);

/**
 * The name of a file's top-level describe: the file's and the label's, as in
 * `practice · webkit`, so a result in a run of many files says where it is.
 * `meta` is the test file's import.meta.
 */
export function suite(meta, label) {
  return `${path.basename(fileURLToPath(meta.url)).replace(/(\.engines)?\.test\.js$/, '')} · ${label}`;
}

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
// The desktop program shows its window once the page is ready, a moment after boot.
const SHOWN = () => !!(window.__yv && window.__yv.typing.getState()) && document.visibilityState === 'visible';

let chromiumShared = null;
// WebKit apps still open, so closeAll can end them when a test failed early.
const openWebkitApps = new Set();

async function chromiumStart() {
  if (!chromiumShared) {
    const { server, url } = await serveUi(0, undefined, { cache: true });
    const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
    const closing = { asked: false };
    chromiumShared = { server, url, browser, closing };
    // A browser that ends before closeAll fails every later test of the file
    // with "browser has been closed"; the log then says it ended unasked.
    browser.on('disconnected', () => {
      if (!closing.asked) console.error(`chromium ended unasked at ${new Date().toISOString()}`);
    });
  }
  return chromiumShared;
}

/** Ends what the file's apps shared (the Chromium browser and server, the Xvfb). */
export async function closeAll() {
  idleChromiumTabs.length = 0;
  if (chromiumShared) {
    chromiumShared.closing.asked = true;
    await chromiumShared.browser.close();
    await new Promise((r) => chromiumShared.server.close(r));
    chromiumShared = null;
  }
  await Promise.all([...openWebkitApps].map((close) => close()));
  await Promise.all(idleWebkitApps.splice(0).map((app) => app.stop()));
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

// Under a fake clock an event's time stamp is the fake clock's time when it
// is read: the page then sees each event handled the moment it came, as the
// test's clock has it, however long the real event took to arrive.
const FAKE_EVENT_STAMPS = `Object.defineProperty(Event.prototype, 'timeStamp', {
  configurable: true, get() { return performance.now(); } });`;

/**
 * The script at the start of every document of a WebKit app. It takes the
 * test's set-up from sessionStorage (where the driver puts it when it hands
 * a running app to the next test), else from `launch`, so one program can
 * serve many tests: `fresh` empties the learner's storage, `data` is stored
 * once, `clock` installs @sinonjs/fake-timers paused at that time, `init`
 * runs last. The fake-timers package is CommonJS for Node, so it is wrapped
 * with the one require it makes in a page.
 */
async function webkitBootstrap(launch) {
  if (fakeTimersSource === null) {
    const require = createRequire(import.meta.url);
    fakeTimersSource = await readFile(require.resolve('@sinonjs/fake-timers'), 'utf8');
  }
  return `(() => {
    if (location.protocol !== 'yazvil:') return;
    const KEY = '__yvTest';
    const kept = sessionStorage.getItem(KEY);
    const cfg = kept === null ? ${JSON.stringify(launch)} : JSON.parse(kept);
    if (cfg.fresh) localStorage.clear();
    if (cfg.data !== null) localStorage.setItem('yv-data', cfg.data);
    // A reload keeps what the run wrote.
    sessionStorage.setItem(KEY, JSON.stringify({ ...cfg, fresh: false, data: null }));
    // The screen is read after real frames, whatever the test's clock.
    window.__yvFrame = window.requestAnimationFrame.bind(window);
    if (cfg.clock !== null) {
      try {
        const module = { exports: {} };
        const require = (name) => {
          if (name === '@sinonjs/commons') return { global: globalThis };
          throw new Error('not in a page: ' + name);
        };
        (function (module, exports, require) { ${fakeTimersSource}\n })(module, module.exports, require);
        window.__yvClock = module.exports.install({
          // WebKitGTK has no idle callbacks.
          ignoreMissingTimers: true,
          now: cfg.clock,
          toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'requestAnimationFrame',
            'cancelAnimationFrame', 'requestIdleCallback', 'cancelIdleCallback', 'performance'],
        });
        ${FAKE_EVENT_STAMPS}
      } catch (e) {
        // A user script's own errors reach the page as an opaque "Script error".
        console.error('fake clock: ' + ((e && e.stack) || e));
      }
    }
    ${launch.init ? `if (cfg.init) {\n${launch.init}\n}` : ''}
  })();`;
}

// A page function applied to elements, built here in Node: the page's content
// policy refuses eval, and both engines send a function as its source.
// eslint-disable-next-line no-eval
const onElements = (fn, pick) => (0, eval)(`(([s, a]) => (${fn.toString()})(${pick}, a))`);

/** The page API both engines offer (see the adapters below). */
function commonApi(page) {
  return Object.assign(page, {
    $eval: (sel, fn, arg) => page.evaluate(onElements(fn, 'document.querySelector(s)'), [sel, arg]),
    $$eval: (sel, fn, arg) => page.evaluate(onElements(fn, '[...document.querySelectorAll(s)]'), [sel, arg]),
    count: (sel) => page.evaluate((s) => document.querySelectorAll(s).length, sel),
    textContent: (sel) => page.evaluate((s) => document.querySelector(s)?.textContent ?? null, sel),
    /** The element's box in the window: { x, y, width, height }. */
    box: (sel) => page.evaluate((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    }, sel),
    focus: (sel) => page.evaluate((s) => { document.querySelector(s).focus(); }, sel),
    /** Dispatches a plain bubbling mouse event of `type` on the element. */
    dispatchEvent: (sel, type) => page.evaluate(([s, t]) => {
      document.querySelector(s).dispatchEvent(new MouseEvent(t, { bubbles: true, cancelable: true, composed: true }));
    }, [sel, type]),
  });
}

const mediaQuery = ({ colorScheme, reducedMotion }) => ({
  dark: colorScheme === undefined ? undefined : colorScheme === 'dark',
  reduce: reducedMotion === undefined ? undefined : reducedMotion === 'reduce',
});

// Tabs a finished test handed back, ready for the next test of the file: a
// new context costs a second or more, a fresh document in a kept tab a third
// of that (the kept tab caches the bundle).
const idleChromiumTabs = [];

// The learner's document of the tab's next document, from sessionStorage
// (where a kept tab is told its next test's set-up), else the first test's;
// applied once, so a reload keeps what the run wrote.
function tabSeedScript(first) {
  return `(() => { if (location.protocol === 'about:') return;
    const kept = sessionStorage.getItem('__yvSeed');
    const cfg = kept === null ? ${JSON.stringify(first)} : JSON.parse(kept);
    if (cfg.done) return;
    if (cfg.fresh) localStorage.clear();
    if (cfg.data !== null) localStorage.setItem('yv-data', cfg.data);
    sessionStorage.setItem('__yvSeed', JSON.stringify({ done: true }));
  })();`;
}

/** A tab for `opts`: a kept one given a fresh document, else a new context. */
async function chromiumTab(opts) {
  const { browser, url } = await chromiumStart();
  const viewport = opts.viewport || DEFAULT_VIEWPORT;
  const reducedMotion = opts.reducedMotion ? 'reduce' : 'no-preference';
  const data = opts.data === undefined ? null : (typeof opts.data === 'string' ? opts.data : JSON.stringify(opts.data));
  // A fake clock cannot be taken back out of a context, nor a page script out of a tab.
  const reusable = !opts.clock && !opts.initScript;
  while (reusable && idleChromiumTabs.length) {
    const tab = idleChromiumTabs.pop();
    try {
      await tab.pw.setViewportSize(viewport);
      await tab.pw.emulateMedia({ colorScheme: 'light', reducedMotion });
      await tab.pw.evaluate((cfg) => { sessionStorage.clear(); sessionStorage.setItem('__yvSeed', cfg); },
        JSON.stringify({ fresh: true, data }));
      return tab;
    } catch {
      await tab.context.close().catch(() => {});
    }
  }
  const context = await browser.newContext({ viewport, reducedMotion });
  const pw = await context.newPage();
  const tab = { context, pw, reusable, relay: { error: () => {} } };
  pw.on('pageerror', (e) => tab.relay.error(e));
  pw.on('console', (m) => { if (m.type() === 'error') tab.relay.error(new Error(m.text())); });
  if (opts.clock) {
    const time = new Date(opts.clock.time ?? DEFAULT_CLOCK);
    await pw.clock.install({ time });
    await pw.clock.pauseAt(new Date(time.getTime() + 1000));
    await pw.addInitScript(FAKE_EVENT_STAMPS);
  }
  if (reusable) await pw.addInitScript(tabSeedScript({ fresh: false, data }));
  else if (data !== null) await pw.addInitScript(seedScript(data));
  if (opts.initScript) await pw.addInitScript(scriptSource(opts.initScript));
  return tab;
}

async function openChromium(opts) {
  const { url } = await chromiumStart();
  const tab = await chromiumTab(opts);
  const { context, pw } = tab;
  const errors = [];
  tab.relay.error = (e) => errors.push(e);
  // Keys and buttons a test leaves down are let go before the tab serves another.
  const down = new Set();
  let buttonDown = false;
  // A test that works the tab directly may leave anything behind in it.
  let handedOut = false;
  // A loaded machine can take its time over a first load.
  await pw.goto(url, { timeout: 60_000 });
  await pw.waitForFunction(BOOTED, undefined, { timeout: 60_000 });
  const page = commonApi({
    engine: 'chromium',
    evaluate: (fn, arg) => pw.evaluate(fn, arg),
    waitForFunction: (fn, arg, { timeout = 30_000 } = {}) => pw.waitForFunction(fn, arg, { timeout }),
    keyboard: {
      press: (k) => pw.keyboard.press(k),
      pressAll: async (keys) => { for (const k of keys) await pw.keyboard.press(k); },
      type: (text) => pw.keyboard.type(text),
      down: (k) => { down.add(k); return pw.keyboard.down(k); },
      up: (k) => { down.delete(k); return pw.keyboard.up(k); },
      // Playwright marks every press of a key that is already down as a repeat.
      hold: async (k, ms) => {
        await pw.keyboard.down(k);
        for (let t = REPEAT_DELAY_MS; t < ms; t += REPEAT_EVERY_MS) await pw.keyboard.down(k);
        await pw.keyboard.up(k);
      },
      holdDuring: async (k, action) => {
        await pw.keyboard.down(k);
        try {
          return await action();
        } finally {
          await pw.keyboard.up(k);
        }
      } },
    mouse: {
      click: (x, y) => pw.mouse.click(x, y),
      move: (x, y) => pw.mouse.move(x, y),
      down: () => { buttonDown = true; return pw.mouse.down(); },
      up: () => { buttonDown = false; return pw.mouse.up(); },
    },
    click: (sel) => pw.click(sel),
    clock: {
      runFor: (ms) => pw.clock.runFor(ms),
      setSystemTime: (t) => pw.clock.setSystemTime(t),
    },
    /** Emulates the desktop's preferences: { colorScheme: 'light'|'dark', reducedMotion: 'reduce'|'no-preference' }. */
    emulateMedia: (media) => pw.emulateMedia(media),
    windowCount: async () => context.pages().length,
    /** Gives the window the focus, or takes it away as another window would (see focusWindow). */
    focusWindow: (focused) => focusChromium(context, pw, focused),
    reload: async () => { await pw.reload(); await pw.waitForFunction(BOOTED); },
    setViewportSize: (size) => pw.setViewportSize(size),
    screenshot: (file) => pw.screenshot(file ? { path: file } : {}),
    screenshotOf: (sel) => pw.locator(sel).first().screenshot(),
    /** Runs a script's source in the page as a classic script would, past the page's content policy. */
    addScript: async (source) => { await pw.evaluate(`${source}\n;void 0`); },
    get playwright() { handedOut = true; return pw; },
  });
  const close = async () => {
    tab.relay.error = () => {};
    const keep = tab.reusable && !handedOut && !focusThieves.has(pw) && !pw.isClosed()
      && context.pages().length === 1 && pw.url() === url
      && await (async () => {
        for (const k of down) await pw.keyboard.up(k);
        if (buttonDown) await pw.mouse.up();
        return true;
      })().catch(() => false);
    if (keep) idleChromiumTabs.push(tab);
    else await context.close();
  };
  return { page, errors, close };
}

// Headless Chromium tells every page it has the focus unless told not to;
// then a page in front of it takes the focus as another window would.
const focusThieves = new WeakMap();
async function focusChromium(context, pw, focused) {
  if (!focusThieves.has(pw)) {
    const cdp = await context.newCDPSession(pw);
    await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
    focusThieves.set(pw, null);
  }
  if (focused) {
    await pw.bringToFront();
    await focusThieves.get(pw)?.close();
    focusThieves.set(pw, null);
    return;
  }
  const thief = focusThieves.get(pw) || await context.newPage();
  focusThieves.set(pw, thief);
  await thief.bringToFront();
}

// Programs a finished test handed back, ready for the next test of the file:
// a start of the program costs seconds, a fresh document a fraction of one.
const idleWebkitApps = [];

/** A WebKit app for `cfg`: an idle one given a fresh document, else a new program (`exe`, or the usual build). */
async function webkitApp(cfg, size, exe = null) {
  // A test's own page script is part of its program's start-up script (the
  // page's content policy refuses eval), so such a program serves that test
  // alone; so does another build of the program than the usual one.
  const reusable = !cfg.init && !exe;
  while (reusable && idleWebkitApps.length) {
    const app = idleWebkitApps.pop();
    try {
      await app.driver.manage().window().setRect(size);
      await webkit.evaluate(app.driver, (c) => { sessionStorage.clear(); sessionStorage.setItem('__yvTest', c); },
        JSON.stringify({ ...cfg, fresh: true }));
      await app.driver.get(app.url);
      return app;
    } catch {
      await app.stop();
    }
  }
  // The program relays the page's console errors and uncaught errors.
  const relay = { error: () => {} };
  const app = await webkit.launchApp({
    initScript: await webkitBootstrap(cfg),
    size,
    ...(exe ? { exe } : {}),
    onLine: (line) => {
      const m = /^yazvil: console\.error: (.*)$/.exec(line);
      if (m) relay.error(new Error(m[1]));
    },
  });
  app.relay = relay;
  app.reusable = reusable;
  app.url = await app.driver.getCurrentUrl();
  return app;
}

async function openWebkit(opts) {
  const cfg = {
    fresh: false,
    // The page starts one second after the clock's time, as in Chromium.
    clock: opts.clock ? new Date(opts.clock.time ?? DEFAULT_CLOCK).getTime() + 1000 : null,
    data: opts.data === undefined ? null : (typeof opts.data === 'string' ? opts.data : JSON.stringify(opts.data)),
    init: opts.initScript ? scriptSource(opts.initScript) : null,
  };
  const media = { dark: false, reduce: !!opts.reducedMotion };
  await webkit.setDesktop({ dark: media.dark, reducedMotion: media.reduce });
  const errors = [];
  const app = await webkitApp(cfg, opts.viewport || DEFAULT_VIEWPORT, opts.exe);
  app.relay.error = (e) => errors.push(e);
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
  // The desktop's preferences reach the page a moment after they change, and
  // its style sheets a frame after matchMedia: a probe styled by the same
  // media queries tells when the sheets follow.
  const mediaSettled = (want) => waitForMedia(want).catch(async (e) => {
    // Whether the page's media queries or only its style lag behind.
    const seen = await evaluate(() => ({
      dark: matchMedia('(prefers-color-scheme: dark)').matches,
      reduce: matchMedia('(prefers-reduced-motion: reduce)').matches,
      probe: document.getElementById('__yv-media')
        && getComputedStyle(document.getElementById('__yv-media')).cssText,
    })).catch((x) => String(x));
    throw new Error(`the page's media did not become ${JSON.stringify(want)}; it reads ${JSON.stringify(seen)}: ${e.message}`);
  });
  const waitForMedia = (want) => waitForFunction(({ dark, reduce }) => {
    let probe = document.getElementById('__yv-media');
    if (!probe) {
      probe = document.createElement('div');
      probe.id = '__yv-media';
      probe.hidden = true;
      // A constructed sheet: the page's content policy refuses inline style elements.
      const sheet = new CSSStyleSheet();
      sheet.replaceSync('#__yv-media { --dark: 0; --reduce: 0 } '
        + '@media (prefers-color-scheme: dark) { #__yv-media { --dark: 1 } } '
        + '@media (prefers-reduced-motion: reduce) { #__yv-media { --reduce: 1 } }');
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
      probe.__sheet = sheet;
      document.documentElement.append(probe);
    }
    const cs = getComputedStyle(probe);
    const settled = (dark === undefined || (cs.getPropertyValue('--dark').trim() === '1') === dark)
      && (reduce === undefined || (cs.getPropertyValue('--reduce').trim() === '1') === reduce);
    if (settled) {
      document.adoptedStyleSheets = document.adoptedStyleSheets.filter((x) => x !== probe.__sheet);
      probe.remove();
    }
    return settled;
  }, want, { timeout: 60_000 });
  try {
    await waitForFunction(SHOWN, undefined, { timeout: 60_000 });
    await mediaSettled(media);
  } catch (e) {
    await app.stop();
    throw e;
  }
  const keys = (chord) => chord.split('+').map(webkit.webdriverKey);
  // One round trip for a whole sequence: each WebDriver call costs tens of ms.
  const pressAll = async (chords) => {
    let actions = driver.actions();
    for (const chord of chords) {
      const list = keys(chord);
      for (const k of list) actions = actions.keyDown(k);
      for (const k of list.reverse()) actions = actions.keyUp(k);
    }
    await actions.perform();
  };
  const elementAt = async (sel) => {
    const el = await driver.executeScript('return document.querySelector(arguments[0])', sel);
    if (!el) throw new Error(`no element ${sel}`);
    return el;
  };
  const at = (x, y) => ({ x: Math.round(x), y: Math.round(y) });
  // `fn(arg)` once two frames have gone by since, so what it measured is on the screen.
  const painted = async (fn, arg) => {
    const value = await evaluate(fn, arg);
    await evaluate(() => new Promise((r) => window.__yvFrame(() => window.__yvFrame(() => r(null)))));
    await new Promise((r) => setTimeout(r, 50));
    return value;
  };
  const page = commonApi({
    engine: 'webkit',
    evaluate,
    waitForFunction,
    keyboard: {
      press: (chord) => pressAll([chord]),
      pressAll,
      // Characters typed as the keys of a US board.
      type: async (text) => {
        let actions = driver.actions();
        for (const ch of text) actions = actions.keyDown(ch).keyUp(ch);
        await actions.perform();
      },
      down: (k) => driver.actions().keyDown(webkit.webdriverKey(k)).perform(),
      up: (k) => driver.actions().keyUp(webkit.webdriverKey(k)).perform(),
      // WebDriver sends one key-down for a held key; the X server repeats a
      // key held on it, as a learner's keyboard does.
      hold: (k, ms) => webkit.holdKey(app, k, ms),
      // Held on the X server too, with its repeats, while `action()` runs.
      holdDuring: (k, action) => webkit.holdKeyDuring(app, k, action),
    },
    mouse: {
      click: (x, y) => driver.actions().move(at(x, y)).click().perform(),
      move: (x, y) => driver.actions().move(at(x, y)).perform(),
      down: () => driver.actions().press().perform(),
      up: () => driver.actions().release().perform(),
    },
    click: async (sel) => (await elementAt(sel)).click(),
    clock: {
      // In slices: WebDriver times a script out by the page's own clock.
      runFor: async (ms) => {
        for (let left = ms; left > 0; left -= CLOCK_SLICE) {
          await evaluate((n) => window.__yvClock.tickAsync(n).then(() => null), Math.min(left, CLOCK_SLICE));
        }
      },
      setSystemTime: (t) => evaluate((n) => { window.__yvClock.setSystemTime(n); }, new Date(t).getTime()),
    },
    emulateMedia: async (m) => {
      const want = mediaQuery(m);
      await webkit.setDesktop({ dark: want.dark, reducedMotion: want.reduce });
      await mediaSettled(want);
    },
    windowCount: async () => (await driver.getAllWindowHandles()).length,
    /** Gives the window the focus, or takes it away as another window would. */
    focusWindow: (focused) => webkit.setWindowFocus(app, focused),
    reload: async () => {
      // The fake clock goes on from where it stands, as Playwright's does.
      await evaluate(() => {
        const cfg = JSON.parse(sessionStorage.getItem('__yvTest'));
        if (cfg.clock !== null) sessionStorage.setItem('__yvTest', JSON.stringify({ ...cfg, clock: Date.now() }));
      });
      await driver.navigate().refresh();
      await waitForFunction(BOOTED, undefined, { timeout: 60_000 });
    },
    setViewportSize: (size) => driver.manage().window().setRect({ width: size.width, height: size.height }),
    screenshot: async (file) => {
      const png = await webkit.grab(app, await painted(() => ({ x: 0, y: 0, width: innerWidth, height: innerHeight })));
      if (file) await writeFile(file, png);
      return png;
    },
    // The element's box in whole pixels, as WebDriver's element screenshot takes it.
    screenshotOf: async (sel) => webkit.grab(app, await painted((s) => {
      const el = document.querySelector(s);
      if (!el) throw new Error(`no element ${s}`);
      el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const r = el.getBoundingClientRect();
      const x = Math.floor(r.left);
      const y = Math.floor(r.top);
      return { x, y, width: Math.ceil(r.right) - x, height: Math.ceil(r.bottom) - y };
    }, sel)),
    // WebDriver's own scripts are exempt from the page's content policy.
    addScript: async (source) => { await driver.executeScript(source); },
    /** The display's pointer, which the desktop's tooltips follow: move to (x, y) of the page, and click there. */
    pointer: {
      move: (x, y) => webkit.pointer(app, x, y),
      click: (x, y) => webkit.pointer(app, x, y, true),
    },
    /** How many tooltip windows the program shows now. */
    tooltips: async () => (await webkit.popups(app)).length,
    webdriver: driver,
    lines: app.lines,
    /** The addresses the program asked the desktop to open. */
    opened: () => app.home.opened(),
  });
  const close = async () => {
    openWebkitApps.delete(close);
    app.relay.error = () => {};
    // Keys or buttons a test left down are let go before the next test.
    if (app.reusable && app.alive() && await driver.actions().clear().then(() => true, () => false)) idleWebkitApps.push(app);
    else await app.stop();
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
 * opts.exe (WebKit): another build of the program to start, such as an
 *   installed copy; that program serves this test alone.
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

/** The physical keys (with Shift where needed) that type `text` on the layout of `lang`. */
export function keysFor(page, lang, text) {
  return page.evaluate(async ([l, s]) => {
    const { keyFor } = await import('/modules/layouts.js');
    return Array.from(s).map((c) => {
      const k = keyFor(l, c);
      if (!k) throw new Error('untypeable ' + c);
      return (k.shift ? 'Shift+' : '') + k.code;
    });
  }, [lang, text]);
}

/** The stored learner's document, parsed. */
export function storedData(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem('yv-data') || 'null'));
}
