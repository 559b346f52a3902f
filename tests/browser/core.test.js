// The core's appearance attributes and external links.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, closeAll } from './harness.js';

after(closeAll);

const rootAttrs = (page) => page.evaluate(() => {
  const r = document.documentElement;
  return { ...r.dataset, lang: r.lang, dir: r.dir };
});

test('appearance attributes follow the stored settings', async () => {
  const cases = [
    [{}, { theme: 'atlas', mode: 'dark', fontsize: 'normal', latin: 'on', kb: 'on', fingers: 'on', lang: 'ug', dir: 'rtl' }],
    [{ lang: 'tr', theme: 'anar', mode: 'light', fontSize: 'large', showKeyboard: false, showLatinHints: false, showFingers: false },
      { theme: 'anar', mode: 'light', fontsize: 'large', latin: 'off', kb: 'off', fingers: 'off', lang: 'tr', dir: 'ltr' }],
    [{ lang: 'ar' }, { theme: 'atlas', mode: 'dark', fontsize: 'normal', latin: 'on', kb: 'on', fingers: 'on', lang: 'ar', dir: 'rtl' }],
    [{ lang: 'en', fontSize: 'small' }, { theme: 'atlas', mode: 'dark', fontsize: 'small', latin: 'on', kb: 'on', fingers: 'on', lang: 'en', dir: 'ltr' }],
  ];
  for (const [settings, want] of cases) {
    const { page, context } = await openApp({ data: { settings } });
    assert.deepEqual(await rootAttrs(page), want, JSON.stringify(settings));
    assert.equal((await page.evaluate(() => window.__yv.typing.getState())).lang, want.lang, 'free practice in the interface language');
    await context.close();
  }
});

test('mode system follows the colour-scheme preference at once; dark and light ignore it', async () => {
  const modeAfter = async (page, scheme, want) => {
    await page.emulateMedia({ colorScheme: scheme });
    // The change notification arrives as a task of its own.
    await page.waitForFunction((m) => document.documentElement.dataset.mode === m, want, { timeout: 5000 }).catch(() => {});
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
    return (await rootAttrs(page)).mode;
  };
  for (const [mode, light, dark] of [['system', 'light', 'dark'], ['dark', 'dark', 'dark'], ['light', 'light', 'light']]) {
    const { page, context } = await openApp({ data: { settings: { mode } } });
    assert.equal(await modeAfter(page, 'light', light), light, mode);
    assert.equal(await modeAfter(page, 'dark', dark), dark, mode);
    await context.close();
  }
});

test('outside the host, a brand link opens its address in a new context without an opener', async () => {
  const { page, context } = await openApp();
  const href = await page.evaluate(async () => (await import('/modules/i18n.js')).t('brand.url'));
  await context.route((url) => url.href.startsWith(href), (route) => route.fulfill({ body: 'maker' }));
  const opened = context.waitForEvent('page');
  await page.click('#footer-link');
  const popup = await opened;
  await popup.waitForLoadState();
  assert.equal(popup.url().replace(/\/$/, ''), href.replace(/\/$/, ''));
  assert.equal(await popup.evaluate(() => window.opener), null);
  assert.equal(page.url().endsWith('/'), true, 'the window itself does not navigate');
  await context.close();
});

test('inside the host, a brand link goes to the open-URL service and its failure is ignored', async () => {
  const { page, errors, context } = await openApp({
    initScript: () => {
      window.__asked = [];
      window.yvHost = {
        invoke(op, args) {
          window.__asked.push([op, args]);
          return Promise.reject(new Error('no handler'));
        },
      };
    },
  });
  await page.click('#footer-link');
  await page.waitForFunction(() => window.__asked.length === 1);
  const [[op, args]] = await page.evaluate(() => window.__asked);
  assert.equal(op, 'openUrl');
  assert.match(args.url, /^https:\/\//);
  assert.equal(context.pages().length, 1);
  assert.deepEqual(errors, []);
  await context.close();
});
