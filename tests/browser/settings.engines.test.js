// The settings panel and the learner's own texts, in both engines: every
// control changes its setting at once and keeps it across a restart, a
// language switch redraws the window without a reload and without losing
// the document, erasing all data takes two clicks, and saved texts are
// added, practised in their own language, deleted and limited to ten.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll, storedData, keysFor } from '../support/driver.js';

after(closeAll);

const LONG_AR = 'ذهب الولد إلى المدرسة صباحا وقرأ كتابا جميلا';
const LONG_EN = 'The quick brown fox jumps over the lazy dog twice.';

const state = (page) => page.evaluate(() => window.__yv.typing.getState());
// The panel and the overlay slide and fade: a test presses what is in them
// once they stand still, as a learner's click lands where the button is.
const still = (page) => page.waitForFunction(() => ['settings-panel', 'overlay']
  .every((id) => document.getElementById(id).getAnimations({ subtree: true }).length === 0));
const isOpen = (page) => page.evaluate(() => document.getElementById('settings-panel').classList.contains('open'));
const locked = (page) => page.evaluate(() => [document.body.classList.contains('ui-lock'), document.getElementById('overlay').classList.contains('open')]);
const toasts = (page) => page.$$eval('#toast-zone .toast', (els) => els.map((e) => [e.querySelector('.t-ic').textContent, e.querySelector('.t-msg').textContent]));
const activeIn = (page, sel) => page.$$eval(`${sel} > button.active`, (els) => els.map((e) => Object.values(e.dataset)[0]));

/** Puts a name and a text in the fields, as a paste would, and presses Save. */
async function saveText(page, name, text) {
  await page.evaluate(([n, s]) => {
    document.getElementById('custom-name').value = n;
    document.getElementById('custom-text').value = s;
  }, [name, text]);
  await page.click('#btn-save-custom');
}

/** Presses the physical keys that type `text` on `lang`'s layout. */
async function typeText(page, lang, text) {
  await page.keyboard.pressAll(await keysFor(page, lang, text));
}

// Counts the sound sources the live synthesizer makes.
function countSources() {
  window.__sources = 0;
  for (const name of ['createOscillator', 'createBufferSource']) {
    const make = BaseAudioContext.prototype[name];
    BaseAudioContext.prototype[name] = function (...args) {
      if (!(this instanceof OfflineAudioContext)) window.__sources++;
      return make.apply(this, args);
    };
  }
}

// What is heard is not a matter of drawing: Chromium alone.
if (ENGINES.includes('chromium')) describe(suite(import.meta, 'sound controls'), () => {
  test('the volume slider stores every step and previews once, 180 ms after it comes to rest; the switch previews on, not off', async () => {
    const { page, close } = await openApp('chromium', { clock: {}, initScript: countSources });
    await page.click('#btn-settings');
    await still(page);
    const sources = () => page.evaluate(() => window.__sources);
    // One preview, to know how many sources it takes.
    await page.evaluate(async () => (await import('/modules/sound.js')).preview());
    const one = await sources();
    assert.ok(one > 0);
    const slide = (v) => page.evaluate((x) => {
      const el = document.getElementById('set-sound-vol');
      el.value = String(x);
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }, v);
    const volumes = [];
    for (const v of [65, 60, 55, 50]) {
      await slide(v);
      volumes.push((await storedData(page)).settings.sound.volume);
      await page.clock.runFor(100);
    }
    assert.deepEqual(volumes, [65, 60, 55, 50]);
    assert.equal(await sources(), one, 'nothing while the slider moves');
    await page.clock.runFor(100);
    assert.equal(await sources(), 2 * one, 'one preview after it rests');
    await page.clock.runFor(1000);
    assert.equal(await sources(), 2 * one);

    await page.click('#set-sound-on'); // off: silent
    await page.click('#set-sound-type [data-stype="click"]'); // stored silently while off
    assert.equal(await sources(), 2 * one);
    assert.deepEqual((await storedData(page)).settings.sound, { on: false, type: 'click', volume: 50 });
    await page.click('#set-sound-on'); // on: a preview at once
    assert.ok(await sources() > 2 * one);
    await close();
  });
});

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('the panel is a layer: it opens with focus inside, keeps Tab inside, and Escape gives the focus back', async () => {
    const { page, errors, close } = await openApp(engine);
    await page.click('#btn-settings');
    await still(page);
    assert.equal(await isOpen(page), true);
    assert.deepEqual(await locked(page), [true, true]);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-close-settings');
    for (let k = 0; k < 6; k++) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.getElementById('settings-panel').contains(document.activeElement)), true);
    // Keys typed in the panel never reach the practice.
    const before = await state(page);
    await page.keyboard.pressAll(['KeyF', 'KeyJ']);
    assert.deepEqual(await state(page), before);
    await page.keyboard.press('Escape');
    assert.equal(await isOpen(page), false);
    assert.deepEqual(await locked(page), [false, false]);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-settings');
    // Typing goes on into the practice, not into the focused button.
    await page.keyboard.pressAll(['Space', 'Enter']);
    assert.equal(await isOpen(page), false);
    // A click on the overlay closes it too.
    await page.click('#btn-settings');
    await still(page);
    await page.mouse.click(40, 400);
    assert.equal(await isOpen(page), false);
    assert.deepEqual(errors, []);
    await close();
  });

  test('every control is usable with the keyboard and named in the interface language', async () => {
    const { page, close } = await openApp(engine, { data: { settings: { lang: 'en' } } });
    await page.click('#btn-settings');
    await still(page);
    // The accessible name of every control of the panel, worked out as a
    // screen reader would for these kinds of element.
    const names = () => page.evaluate(() => {
      const text = (el) => el.textContent.replace(/\s+/g, ' ').trim();
      const nameOf = (el) => el.getAttribute('aria-label')
        || (el.getAttribute('aria-labelledby') || '').split(' ').map((id) => document.getElementById(id)).filter(Boolean).map(text).join(' ')
        || (el.labels && el.labels.length ? text(el.labels[0]) : '')
        || (el.tagName === 'BUTTON' || el.tagName === 'A' ? text(el) : '')
        || el.getAttribute('title') || el.getAttribute('placeholder') || '';
      const panel = document.getElementById('settings-panel');
      return [...panel.querySelectorAll('button, input, textarea, a, [role="group"]')].map((el) => [el.id || el.dataset.theme || el.tagName, nameOf(el)]);
    });
    const en = Object.fromEntries(await names());
    assert.deepEqual([...Object.entries(en)].filter(([, n]) => !n), [], 'controls without a name');
    assert.equal(en['btn-close-settings'], 'Close');
    assert.equal(en['set-sound-on'], 'Sound on');
    assert.equal(en['set-sound-vol'], 'Volume');
    assert.equal(en['set-daily-goal'], 'Daily Goal');
    assert.equal(en['set-lang'], 'Language');
    assert.equal(en.anar, 'Pomegranate');
    assert.equal(en['custom-text'], 'Paste your text here…');

    // Tab to the Arabic button and press Enter: the interface becomes Arabic,
    // and the names follow it.
    await page.evaluate(() => document.querySelector('#set-lang [data-lang="tr"]').focus());
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.lang), 'ar');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'ar');
    const ar = Object.fromEntries(await names());
    assert.deepEqual([ar['btn-close-settings'], ar['set-sound-on'], ar.anar], ['إغلاق', 'تشغيل الصوت', 'الرمان']);

    // Space toggles a focused switch; arrow keys move a focused slider.
    await page.evaluate(() => document.getElementById('set-show-kb').focus());
    await page.keyboard.press('Space');
    await page.evaluate(() => document.getElementById('set-daily-goal').focus());
    await page.keyboard.press('ArrowUp');
    const s = (await storedData(page)).settings;
    assert.deepEqual([s.showKeyboard, s.dailyGoalMin], [false, 15]);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.kb), 'off');
    // The goal's unit agrees with its number (3 to 10 minutes take the plural in Arabic).
    assert.equal(await page.textContent('#goal-unit'), 'دقيقة');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.textContent('#goal-unit'), 'دقائق');
    await close();
  });

  test('each control stores its setting at once, applies it, and the panel shows it after a restart', async () => {
    const { page, errors, close } = await openApp(engine);
    await page.click('#btn-settings');
    await still(page);
    const clicks = [
      '#set-theme [data-theme="wadi"]', '#set-mode [data-mode="light"]', '#set-fontsize [data-fs="large"]',
      '#set-sound-type [data-stype="thock"]', '#set-show-latin', '#set-show-fingers', '#set-auto-hamza', '#set-sound-on',
    ];
    for (const sel of clicks) await page.click(sel);
    await page.evaluate(() => {
      for (const [id, v] of [['set-sound-vol', '35'], ['set-daily-goal', '25']]) {
        const el = document.getElementById(id);
        el.value = v;
        el.dispatchEvent(new Event('input', { bubbles: true }));
      }
    });
    const want = {
      lang: 'ug', theme: 'wadi', mode: 'light', sound: { on: false, type: 'thock', volume: 35 }, fontSize: 'large',
      showKeyboard: true, showLatinHints: false, showFingers: false, autoHamza: true, dailyGoalMin: 25,
    };
    assert.deepEqual((await storedData(page)).settings, want);
    const root = () => page.evaluate(() => ({ ...document.documentElement.dataset }));
    assert.deepEqual(await root(), { theme: 'wadi', mode: 'light', fontsize: 'large', latin: 'off', kb: 'on', fingers: 'off' });
    assert.equal(await page.textContent('#goal-val'), '25');

    await page.reload();
    assert.deepEqual((await storedData(page)).settings, want);
    assert.deepEqual(await root(), { theme: 'wadi', mode: 'light', fontsize: 'large', latin: 'off', kb: 'on', fingers: 'off' });
    const shown = await page.evaluate(() => ({
      switches: ['set-sound-on', 'set-show-kb', 'set-show-latin', 'set-show-fingers', 'set-auto-hamza'].map((id) => document.getElementById(id).checked),
      sliders: ['set-sound-vol', 'set-daily-goal'].map((id) => document.getElementById(id).value),
      pressed: [...document.querySelectorAll('#settings-panel [aria-pressed="true"]')].length,
    }));
    assert.deepEqual(shown, { switches: [false, true, false, false, true], sliders: ['35', '25'], pressed: 5 });
    for (const [sel, value] of [['#set-lang', 'ug'], ['#set-theme', 'wadi'], ['#set-mode', 'light'], ['#set-sound-type', 'thock'], ['#set-fontsize', 'large']]) {
      assert.deepEqual(await activeIn(page, sel), [value], sel);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('a theme or mode change repaints in place: the palette changes, nothing reloads', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => { window.__sameDocument = true; });
    const bg = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--bg').trim());
    await page.click('#btn-settings');
    await still(page);
    const seen = [await bg()];
    for (const sel of ['#set-theme [data-theme="anar"]', '#set-mode [data-mode="light"]', '#set-theme [data-theme="tengritagh"]']) {
      await page.click(sel);
      seen.push(await bg());
    }
    assert.equal(new Set(seen).size, 4, `four palettes: ${seen}`);
    assert.equal(await page.evaluate(() => window.__sameDocument), true);
    assert.equal(await isOpen(page), true);
    await close();
  });

  test('a language switch mid-run redraws everything without a reload, drops the run unrecorded and keeps the document', async () => {
    const history = [{ date: '2026-03-09T10:00:00.000Z', lang: 'ug', mode: 'free', wpm: 20, acc: 95, errors: 1, chars: 100, seconds: 60 }];
    const { page, errors, close } = await openApp(engine, { data: { history, customTexts: [{ name: 'Mine', lang: 'ar', text: LONG_AR }] } });
    await page.evaluate(() => { window.__sameDocument = true; });
    await page.keyboard.pressAll(['KeyF', 'KeyF']); // a run under way
    await page.click('#btn-settings');
    await still(page);
    await page.click('#set-lang [data-lang="en"]');
    const shown = await page.evaluate(() => ({
      same: window.__sameDocument === true,
      root: [document.documentElement.lang, document.documentElement.dir],
      texts: ['#btn-new-text span', '#settings-heading', '#custom-list .chip', '#footer-tagline'].map((s) => document.querySelector(s).textContent),
      keyQ: document.querySelector('#keyboard [data-code="KeyQ"]')?.textContent.includes('q'),
      textDir: document.getElementById('text-display').dir,
      font: getComputedStyle(document.getElementById('text-display')).fontFamily,
    }));
    assert.equal(shown.same, true, 'no reload');
    assert.deepEqual(shown.root, ['en', 'ltr']);
    assert.deepEqual(shown.texts, ['New Text', 'Settings', 'العربية', 'Made with care by a small independent studio.']);
    assert.equal(shown.keyQ, true, 'the English keyboard');
    assert.equal(shown.textDir, 'ltr');
    const s = await state(page);
    assert.deepEqual([s.mode, s.lang, s.i, s.running], ['free', 'en', 0, true]);
    const data = await storedData(page);
    assert.equal(data.settings.lang, 'en');
    assert.deepEqual(data.history, history, 'the dropped run is not recorded, the history stays');
    assert.equal(data.customTexts.length, 1);
    assert.deepEqual(errors, []);
    await close();
  });

  test('choosing the language already in use does nothing at all', async () => {
    const { page, close } = await openApp(engine);
    await page.keyboard.press('KeyF');
    const before = await state(page);
    await page.click('#btn-settings');
    await still(page);
    await page.evaluate(() => {
      window.__saves = 0;
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (...a) { window.__saves++; return set.apply(this, a); };
      window.__events = [];
      for (const e of ['lang-changed', 'settings-changed', 'practice-started']) window.__yv.bus.on(e, () => window.__events.push(e));
    });
    await page.click('#set-lang [data-lang="ug"]');
    assert.deepEqual(await page.evaluate(() => [window.__saves, window.__events]), [0, []]);
    assert.deepEqual(await state(page), before, 'the run goes on');
    await close();
  });

  test('erasing all data: one click arms for three seconds, a second click leaves a fresh document', async () => {
    const seeded = { settings: { lang: 'en', theme: 'anar' }, customTexts: [{ name: 'x', lang: 'en', text: LONG_EN }], streak: { current: 4, best: 4, lastDay: '2026-03-09' } };
    const { page, errors, close } = await openApp(engine, { data: seeded, clock: {} });
    const button = () => page.evaluate(() => {
      const b = document.getElementById('btn-reset-data');
      return [b.classList.contains('armed'), b.textContent.trim()];
    });
    await page.click('#btn-settings');
    await still(page);
    await page.click('#btn-reset-data');
    assert.deepEqual(await button(), [true, 'Really erase everything? This cannot be undone.']);
    await page.clock.runFor(2900);
    assert.deepEqual((await button())[0], true);
    await page.clock.runFor(200);
    assert.deepEqual(await button(), [false, 'Erase all data']);
    assert.equal((await storedData(page)).settings.theme, 'anar', 'one click erases nothing');

    // Closing the panel disarms it as well.
    await page.click('#btn-reset-data');
    await page.keyboard.press('Escape');
    await still(page); // the fading overlay would take the click
    await page.click('#btn-settings');
    await still(page);
    assert.deepEqual(await button(), [false, 'Erase all data']);

    await page.evaluate(() => { window.__sameDocument = true; });
    await page.click('#btn-reset-data');
    await page.click('#btn-reset-data');
    await page.waitForFunction(() => !window.__sameDocument && !!(window.__yv && window.__yv.typing.getState()));
    const fresh = await page.evaluate(() => ({
      stored: localStorage.getItem('yv-data'),
      settings: window.__yv.store.data.settings,
      texts: window.__yv.store.data.customTexts.length,
      streak: window.__yv.store.data.streak.current,
      root: [document.documentElement.lang, document.documentElement.dataset.theme],
    }));
    assert.deepEqual(fresh.stored, null);
    assert.deepEqual([fresh.settings.lang, fresh.settings.theme, fresh.texts, fresh.streak], ['ug', 'atlas', 0, 0]);
    assert.deepEqual(fresh.root, ['ug', 'atlas']);
    assert.deepEqual(errors, []);
    await close();
  });

  test('the erase button keeps its whole caption inside the panel in every language, armed or not', async () => {
    const { page, close } = await openApp(engine, { viewport: { width: 720, height: 560 } });
    await page.click('#btn-settings');
    await still(page);
    const fits = () => page.evaluate(() => {
      const b = document.getElementById('btn-reset-data');
      const body = document.getElementById('settings-body').getBoundingClientRect();
      const r = b.getBoundingClientRect();
      const label = b.firstElementChild.getBoundingClientRect();
      return {
        inside: r.left >= body.left - 0.5 && r.right <= body.right + 0.5,
        unclipped: b.scrollWidth <= b.clientWidth && label.left >= r.left && label.right <= r.right,
      };
    });
    for (const lang of ['ug', 'ar', 'tr', 'en']) {
      await page.evaluate((l) => window.__yv.store.update('lang', l), lang);
      for (const armed of [false, true]) {
        if (armed) await page.click('#btn-reset-data');
        const f = await fits();
        assert.deepEqual([f.inside, f.unclipped], [true, true], `${lang} armed=${armed}`);
      }
      await page.keyboard.press('Escape');
      await still(page);
      await page.click('#btn-settings');
      await still(page);
    }
    await close();
  });

  test('a saved text: kept as one line under its name, shown as text, practised in its own language, deleted', async () => {
    const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'ug' } } });
    await page.click('#btn-settings');
    await still(page);
    assert.equal(await page.textContent('#custom-list'), 'تېخى ساقلانغان تېكىست يوق');
    const name = '  <img src=x onerror="window.__hit=1"> Arabic  ';
    await saveText(page, name, LONG_AR.replace(/ /g, '\n\t '));
    const row = await page.evaluate(() => {
      const r = document.querySelector('#custom-list .custom-row');
      return {
        parts: [...r.children].map((e) => e.className),
        name: r.querySelector('.c-name').textContent,
        title: r.querySelector('.c-name').title,
        chip: r.querySelector('.chip').textContent,
        count: r.querySelector('.c-count').textContent,
        imgs: document.querySelectorAll('#custom-list img').length,
        fields: [document.getElementById('custom-name').value, document.getElementById('custom-text').value],
      };
    });
    assert.deepEqual(row, {
      parts: ['c-name', 'chip', 'c-count', 'icon-btn c-play', 'icon-btn c-del'],
      name: '<img src=x onerror="window.__hit=1"> Arabic',
      title: '<img src=x onerror="window.__hit=1"> Arabic',
      chip: 'العربية',
      count: String([...LONG_AR].length),
      imgs: 0,
      fields: ['', ''],
    });
    assert.deepEqual(await toasts(page), [['📥', 'ساقلاندى']]);
    assert.deepEqual((await storedData(page)).customTexts, [{ name: row.name, lang: 'ar', text: LONG_AR }]);

    // Practise: the panel closes, the Arabic keyboard shows, and the run is recorded under Arabic.
    await page.click('#custom-list .c-play');
    assert.equal(await isOpen(page), false);
    const s = await state(page);
    assert.deepEqual([s.mode, s.lang, s.len], ['custom', 'ar', [...LONG_AR].length]);
    assert.equal(await page.evaluate(() => document.getElementById('text-display').dir), 'rtl');
    await typeText(page, 'ar', LONG_AR);
    await page.waitForFunction(() => document.getElementById('result-modal').classList.contains('open'));
    const data = await storedData(page);
    assert.deepEqual([data.history.length, data.history[0].lang, data.history[0].mode], [1, 'ar', 'custom']);
    // "New Text" after a saved text is the same text again.
    await page.click('#btn-result-next');
    assert.deepEqual(await page.evaluate(() => { const st = window.__yv.typing.getState(); return [st.mode, st.lang, st.i]; }), ['custom', 'ar', 0]);

    await page.click('#btn-settings');

    await still(page);
    await page.click('#custom-list .c-del');
    await page.waitForFunction(() => document.querySelectorAll('#custom-list .custom-row').length === 0);
    assert.deepEqual((await storedData(page)).customTexts, []);
    assert.equal(await page.count('#custom-list .custom-row'), 0);
    assert.equal(await page.evaluate(() => window.__hit), undefined);
    assert.deepEqual(errors, []);
    await close();
  });

  test('a Turkish text with letters its keyboard lacks is saved, said so, and practised with real keys to its end', async () => {
    const pasted = 'Hâlâ kâğıt üzerinde yazıyorum, ama bu hiç kolay değil.';
    const practised = 'Hala kağıt üzerinde yazıyorum, ama bu hiç kolay değil.';
    const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'ar' } } });
    await page.click('#btn-settings');
    await still(page);
    await saveText(page, 'Kâğıt', pasted);
    assert.deepEqual(await toasts(page), [['📥', 'تم الحفظ · ستُكتب هذه الأحرف على لوحة المفاتيح التركية هكذا: â→a']]);
    assert.deepEqual((await storedData(page)).customTexts, [{ name: 'Kâğıt', lang: 'tr', text: practised }]);
    assert.equal(await page.textContent('#custom-list .chip'), 'Türkçe');

    await page.click('#custom-list .c-play');
    const s = await state(page);
    assert.deepEqual([s.mode, s.lang, s.len], ['custom', 'tr', [...practised].length]);
    assert.equal(await page.textContent('#text-display'), practised);
    await typeText(page, 'tr', practised);
    await page.waitForFunction(() => document.getElementById('result-modal').classList.contains('open'));
    const run = (await storedData(page)).history[0];
    assert.deepEqual([run.lang, run.mode, run.chars, run.acc], ['tr', 'custom', [...practised].length, 100]);
    assert.deepEqual(errors, []);
    await close();
  });

  test('refusals: too short, list full (also after a restart), characters no key types; the fields keep their content', async () => {
    // Two texts kept by an earlier version, one with a character no key types.
    const nine = Array.from({ length: 9 }, (_, k) => ({ name: 'T' + (k + 1), lang: 'en', text: LONG_EN }));
    nine[0].text = LONG_EN + ' ✓';
    nine[1].text = LONG_EN + ' “ok”';
    const { page, close } = await openApp(engine, { data: { settings: { lang: 'en' }, customTexts: nine } });
    await page.click('#btn-settings');
    await still(page);
    const fields = () => page.evaluate(() => [document.getElementById('custom-name').value, document.getElementById('custom-text').value]);
    const lastToast = async () => (await toasts(page)).at(-1);

    await page.click('#custom-list .custom-row:nth-child(1) .c-play');
    assert.deepEqual(await lastToast(), ['⚠', "These characters can't be typed on the English keyboard: ✓"]);
    assert.equal(await isOpen(page), true);
    assert.equal((await state(page)).mode, 'free');
    await page.click('#custom-list .custom-row:nth-child(2) .c-play');
    assert.deepEqual([(await state(page)).mode, await page.evaluate(() => document.getElementById('text-display').textContent.slice(-4))], ['custom', '"ok"']);
    await page.click('#btn-settings');
    await still(page);

    await saveText(page, 'emoji', LONG_EN + ' 😀 ok');
    assert.deepEqual(await lastToast(), ['⚠', "These characters can't be typed on the English keyboard: 😀"]);
    assert.deepEqual(await fields(), ['emoji', LONG_EN + ' 😀 ok']);

    await saveText(page, '', LONG_EN);
    assert.deepEqual((await storedData(page)).customTexts.at(-1).name, 'My Text 10');
    assert.equal(await page.count('#custom-list .custom-row'), 10);

    await page.reload();
    await page.click('#btn-settings');
    await still(page);
    for (const [text, message] of [['too short', 'Text too short — at least 40 characters'], [LONG_EN, 'You can save up to 10 texts']]) {
      await saveText(page, 'eleventh', text);
      assert.deepEqual(await lastToast(), ['⚠', message]);
      assert.deepEqual(await fields(), ['eleventh', text]);
    }
    assert.equal((await storedData(page)).customTexts.length, 10);
    await close();
  });
});
