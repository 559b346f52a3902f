// The core's appearance attributes and external links, the store's one way
// to change a setting, and the shell's layers, in both engines.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll, storedData } from '../support/driver.js';

after(closeAll);

const rootAttrs = (page) => page.evaluate(() => {
  const r = document.documentElement;
  return { ...r.dataset, lang: r.lang, dir: r.dir };
});

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  // WebKit runs here only as the desktop program, which always has its own bridge.
  const outsideHost = { skip: engine !== 'chromium' && 'WebKit runs only inside the desktop program, never as a bare page' };
  const standInHost = { skip: engine !== 'chromium' && 'the desktop program fixes its own bridge before any test script runs' };
  const desktopOnly = { skip: engine !== 'webkit' && 'only the desktop program opens addresses in the system browser' };
  test('appearance attributes follow the stored settings', async () => {
    const cases = [
      [{}, { theme: 'atlas', mode: 'dark', fontsize: 'normal', latin: 'on', kb: 'on', fingers: 'on', lang: 'ug', dir: 'rtl' }],
      [{ lang: 'tr', theme: 'anar', mode: 'light', fontSize: 'large', showKeyboard: false, showLatinHints: false, showFingers: false },
        { theme: 'anar', mode: 'light', fontsize: 'large', latin: 'off', kb: 'off', fingers: 'off', lang: 'tr', dir: 'ltr' }],
      [{ lang: 'ar' }, { theme: 'atlas', mode: 'dark', fontsize: 'normal', latin: 'on', kb: 'on', fingers: 'on', lang: 'ar', dir: 'rtl' }],
      [{ lang: 'en', fontSize: 'small' }, { theme: 'atlas', mode: 'dark', fontsize: 'small', latin: 'on', kb: 'on', fingers: 'on', lang: 'en', dir: 'ltr' }],
    ];
    for (const [settings, want] of cases) {
      const { page, close } = await openApp(engine, { data: { settings } });
      assert.deepEqual(await rootAttrs(page), want, JSON.stringify(settings));
      assert.equal((await page.evaluate(() => window.__yv.typing.getState())).lang, want.lang, 'free practice in the interface language');
      await close();
    }
  });

  test('mode system follows the colour-scheme preference at once; dark and light ignore it', async () => {
    const modeAfter = async (page, scheme, want) => {
      await page.emulateMedia({ colorScheme: scheme });
      // The change notification arrives as a task of its own; in WebKit the
      // desktop's preference reaches the page a moment later, which a loaded
      // machine can stretch to seconds. A wrong mode is reported below.
      await page.waitForFunction((m) => document.documentElement.dataset.mode === m, want, { timeout: 30_000 }).catch(() => {});
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
      return (await rootAttrs(page)).mode;
    };
    for (const [mode, light, dark] of [['system', 'light', 'dark'], ['dark', 'dark', 'dark'], ['light', 'light', 'light']]) {
      const { page, close } = await openApp(engine, { data: { settings: { mode } } });
      assert.equal(await modeAfter(page, 'light', light), light, mode);
      assert.equal(await modeAfter(page, 'dark', dark), dark, mode);
      await close();
    }
  });

  test('outside the host, a brand link opens its address in a new context without an opener', outsideHost, async () => {
    const { page, close } = await openApp(engine);
    const context = page.playwright.context();
    const href = await page.evaluate(async () => (await import('/modules/i18n.js')).t('brand.url'));
    await context.route((url) => url.href.startsWith(href), (route) => route.fulfill({ body: 'maker' }));
    const opened = context.waitForEvent('page');
    await page.click('#footer-link');
    const popup = await opened;
    await popup.waitForLoadState();
    assert.equal(popup.url().replace(/\/$/, ''), href.replace(/\/$/, ''));
    assert.equal(await popup.evaluate(() => window.opener), null);
    assert.equal(page.playwright.url().endsWith('/'), true, 'the window itself does not navigate');
    await close();
  });

  // The desktop program fixes its own bridge in place before any test script
  // runs, so a stand-in host that fails can only be put in Chromium; the
  // real bridge is the next test's.
  test('inside the host, a brand link goes to the open-URL service and its failure is ignored', standInHost, async () => {
    const { page, errors, close } = await openApp(engine, {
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
    // Features ask the host for their own things at boot (the storage check, the version, the feedback host).
    const opened = () => page.evaluate(() => window.__asked.filter(([op]) => op === 'openUrl'));
    assert.deepEqual(await opened(), []);
    await page.click('#footer-link');
    await page.waitForFunction(() => window.__asked.some(([op]) => op === 'openUrl'));
    const asked = await opened();
    assert.equal(asked.length, 1);
    const [[op, args]] = asked;
    assert.equal(op, 'openUrl');
    assert.match(args.url, /^https:\/\//);
    assert.equal(await page.windowCount(), 1);
    assert.deepEqual(errors, []);
    await close();
  });

  test('inside the desktop program, a brand link opens its address in the system browser', desktopOnly, async () => {
    const { page, errors, close } = await openApp(engine);
    const href = await page.evaluate(async () => (await import('/modules/i18n.js')).t('brand.url'));
    const before = await page.evaluate(() => location.href);
    const earlier = (await page.opened()).length;
    const opened = async () => (await page.opened()).slice(earlier);
    await page.click('#footer-link');
    const deadline = Date.now() + 30_000;
    while ((await opened()).length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await opened(), [new URL(href).href]);
    assert.equal(await page.evaluate(() => location.href), before, 'the window itself does not navigate');
    assert.equal(await page.windowCount(), 1);
    assert.deepEqual(errors, []);
    await close();
  });

  test('a setting changed through the store is saved, announced and shown at once', async () => {
    const { page, errors, close } = await openApp(engine);
    await page.evaluate(() => {
      for (const evt of ['lang-changed', 'settings-changed']) {
        window.__yv.bus.on(evt, (p) => window.__heard.push([evt, p, document.documentElement.lang]));
      }
    });
    const change = (name, value) => page.evaluate(([n, v]) => {
      window.__heard = [];
      window.__yv.store.update(n, v);
      return window.__heard;
    }, [name, value]);
    const cases = [
      // setting, value, events heard (with the root language at that moment), root attributes that follow
      ['theme', 'wadi', [['settings-changed', 'theme', 'ug']], { theme: 'wadi' }],
      ['mode', 'light', [['settings-changed', 'mode', 'ug']], { mode: 'light' }],
      ['fontSize', 'small', [['settings-changed', 'fontSize', 'ug']], { fontsize: 'small' }],
      ['showKeyboard', false, [['settings-changed', 'showKeyboard', 'ug']], { kb: 'off' }],
      ['showLatinHints', false, [['settings-changed', 'showLatinHints', 'ug']], { latin: 'off' }],
      ['showFingers', false, [['settings-changed', 'showFingers', 'ug']], { fingers: 'off' }],
      ['sound.volume', 40, [], {}],
      // The root language is in place before any listener hears of the change.
      ['lang', 'tr', [['lang-changed', 'tr', 'tr'], ['settings-changed', 'lang', 'tr']], { lang: 'tr', dir: 'ltr' }],
    ];
    let want = await rootAttrs(page);
    for (const [name, value, events, attrs] of cases) {
      const heard = await change(name, value);
      want = { ...want, ...attrs };
      assert.deepEqual(heard, events, name);
      assert.deepEqual(await rootAttrs(page), want, name);
    }
    const stored = await storedData(page);
    assert.deepEqual(
      [stored.settings.theme, stored.settings.sound.volume, stored.settings.showFingers, stored.settings.lang],
      ['wadi', 40, false, 'tr'],
    );
    // The static texts follow the new language.
    assert.equal(await page.textContent('#btn-new-text span'), 'Yeni Metin');
    assert.deepEqual(errors, []);
    await close();
  });

  test('layers: Escape closes only the topmost; one that refuses stays open, with the lock; menus never lock', async () => {
    const { page, errors, close } = await openApp(engine);
    // A dialog of its own that refuses to close while `busy`, as the update dialog does while it installs.
    await page.evaluate(async () => {
      const shell = await import('/modules/shell.js');
      window.__busyDialog = { open: false, busy: true };
      const d = window.__busyDialog;
      shell.registerLayer({
        id: 'busy-dialog',
        level: shell.LEVEL.dialog,
        isOpen: () => d.open,
        close: () => {
          if (d.busy) return false;
          d.open = false;
          shell.refreshUiLock();
          return true;
        },
      });
    });
    const open = (what) => page.evaluate(async (w) => {
      const app = await import('/modules/app.js');
      if (w === 'busy') window.__busyDialog.open = true;
      if (w === 'panel') document.getElementById('settings-panel').classList.add('open');
      if (w === 'result') app.openModal();
      if (w === 'menu') document.getElementById('btn-test').click();
      app.refreshUiLock();
    }, what);
    const shown = () => page.evaluate(() => ({
      panel: document.getElementById('settings-panel').classList.contains('open'),
      result: document.getElementById('result-modal').classList.contains('open'),
      busy: window.__busyDialog.open,
      menu: !document.getElementById('test-menu').classList.contains('hidden'),
      locked: document.body.classList.contains('ui-lock') && document.getElementById('overlay').classList.contains('open'),
    }));
    const clickOverlay = () => page.$eval('#overlay', (e) => e.click());

    await open('menu');
    assert.deepEqual(await shown(), { panel: false, result: false, busy: false, menu: true, locked: false }, 'a menu does not lock');
    await open('panel');
    await open('result');
    await open('busy');
    await page.keyboard.press('Escape');
    assert.deepEqual(await shown(), { panel: true, result: true, busy: true, menu: true, locked: true }, 'refused: nothing else closes');
    await clickOverlay();
    assert.deepEqual(await shown(), { panel: false, result: false, busy: true, menu: true, locked: true }, 'the overlay closes all that agree');
    await page.evaluate(() => { window.__busyDialog.busy = false; });
    for (const want of [
      { panel: false, result: false, busy: false, menu: true, locked: false },
      { panel: false, result: false, busy: false, menu: false, locked: false },
    ]) {
      await page.keyboard.press('Escape');
      assert.deepEqual(await shown(), want);
    }
    assert.deepEqual(errors, []);
    await close();
  });
});
