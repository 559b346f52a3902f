// Shared set-up for the browser tests: the bundle served on loopback and
// Debian's Chromium driven by playwright-core.
import { chromium } from 'playwright-core';
import { serveUi } from '../../tools/serve.js';

export const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

let shared = null;

/** One browser and one server per test file; close with closeAll(). */
export async function start() {
  if (!shared) {
    const { server, url } = await serveUi(0);
    const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
    shared = { server, url, browser };
  }
  return shared;
}

export async function closeAll() {
  if (!shared) return;
  await shared.browser.close();
  await new Promise((r) => shared.server.close(r));
  shared = null;
}

/**
 * Opens the UI in a fresh context.
 * opts.data: a User-data document (object or raw text) stored before boot.
 * opts.clock: install Playwright's fake clock, paused, before boot (time: Date or text);
 *   the page starts one second after that time.
 * opts.viewport: window size, default 1100 x 760.
 */
export async function openApp(opts = {}) {
  const { browser, url } = await start();
  const context = await browser.newContext({ viewport: opts.viewport || { width: 1100, height: 760 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(new Error(m.text())); });
  if (opts.clock) {
    // Time stands still until a test moves it (runFor, setSystemTime).
    const time = new Date(opts.clock.time ?? '2026-03-10T10:00:00');
    await page.clock.install({ time });
    await page.clock.pauseAt(new Date(time.getTime() + 1000));
  }
  if (opts.data !== undefined) {
    const raw = typeof opts.data === 'string' ? opts.data : JSON.stringify(opts.data);
    await page.addInitScript((text) => {
      if (!sessionStorage.getItem('__seeded')) {
        localStorage.setItem('yv-data', text);
        sessionStorage.setItem('__seeded', '1');
      }
    }, raw);
  }
  if (opts.initScript) await page.addInitScript(opts.initScript);
  await page.goto(url + (opts.path || ''));
  await page.waitForFunction(() => window.__yv && window.__yv.typing.getState());
  return { context, page, errors };
}

/** The stored User-data document, parsed. */
export function storedData(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem('yv-data') || 'null'));
}
