// The speed of every key and smart practice in both engines: the heat map's
// Speed view drawn from a stored history (colours, tooltips in the
// learner's language, the legend, the five slowest letters in the totals),
// and a smart practice started from the home screen, typed to its end and
// recorded with its own mode name, its keys timed into the document and
// named in the result. WebKitGTK is the engine learners use.
// YV_SHOTS=DIR keeps screenshots of the speed view and of a smart practice
// in Uyghur and Arabic there, to be looked at.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ENGINES, suite, openApp, closeAll, storedData, keysFor } from '../support/driver.js';

after(closeAll);

const SHOTS = process.env.YV_SHOTS || null;
const shot = (page, name) => (SHOTS ? page.screenshot(join(SHOTS, name)) : null);

// A Uyghur learner: ق slowest, ك next, د fast, ا timed twice only (too few).
const UG_SPEED = {
  'ق': { ms: 820, n: 40 }, 'ك': { ms: 520, n: 40 }, 'س': { ms: 400, n: 12 }, 'ل': { ms: 300, n: 30 },
  'د': { ms: 240, n: 50 }, 'ە': { ms: 360, n: 9 }, 'ا': { ms: 900, n: 2 },
};
const UG_ERRORS = { 'ق': { hit: 40, miss: 4 }, 'د': { hit: 50, miss: 0 } };

const keyLook = (page, glyphs) => page.$$eval('#heatmap-board .key[data-base]', (keys, wanted) => Object.fromEntries(keys
  .filter((k) => wanted.includes(k.dataset.base))
  .map((k) => [k.dataset.base, k.classList.contains('heat-na') ? null
    : { label: k.querySelector('.k-heat').textContent, title: k.title, tint: k.style.backgroundColor }])), glyphs);

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('the heat map\'s Speed view colours letters by their time, slowest strongest, with their speed as tooltip', async () => {
    const data = { settings: { lang: 'ug' }, keySpeed: { ug: UG_SPEED }, errorMap: { ug: UG_ERRORS } };
    const { page, errors, close } = await openApp(engine, { data });
    await page.evaluate(() => window.__yv.showScreen('progress'));
    // The five slowest timed letters under the totals, slowest first; ا has too few presses.
    assert.deepEqual(await page.$$eval('#progress-totals .total-slow-key', (k) => k.map((e) => e.textContent)), ['ق', 'ك', 'س', 'ە', 'ل']);
    assert.equal(await page.textContent('#progress-totals .total-slow .total-label'), 'ئەڭ ئاستا ھەرپلەر');
    await shot(page, `totals-ug-${engine}.png`);

    await page.click('#progress-tabs [data-tab="heatmap"]');
    const pressed = () => page.$$eval('#heatmap-view [data-view]', (b) => b.map((e) => [e.textContent, e.getAttribute('aria-pressed')]));
    assert.deepEqual(await pressed(), [['خاتالىق', 'true'], ['سۈرئەت', 'false']]);
    // Misses first: ق has a miss rate.
    assert.equal((await keyLook(page, ['ق'])).ق.label, '9%');

    await page.click('#heatmap-view [data-view="speed"]');
    assert.deepEqual(await pressed(), [['خاتالىق', 'false'], ['سۈرئەت', 'true']]);
    const look = await keyLook(page, ['ق', 'ك', 'د', 'ا', 'ب']);
    // The figure is characters per minute; the tooltip says so with the number isolated.
    assert.deepEqual([look.ق.label, look.ك.label, look.د.label], ['73', '115', '250']);
    assert.equal(look.ق.title, 'مىنۇتىغا \u206673\u2069 ھەرپ');
    assert.equal(look.ا, null, 'two timed presses are too few');
    assert.equal(look.ب, null, 'never timed');
    // Slowest strongest: the tint's share of the error colour falls with the time.
    const share = (tint) => Number(/(\d+)%/.exec(tint)?.[1] ?? NaN);
    assert.ok(share(look.ق.tint) > share(look.ك.tint) && share(look.ك.tint) > share(look.د.tint),
      `${look.ق.tint} / ${look.ك.tint} / ${look.د.tint}`);
    assert.deepEqual(await page.$$eval('#heatmap-legend > span', (s) => s.map((e) => e.textContent)), ['تېز', '', 'ئاستا']);
    await shot(page, `speed-view-ug-${engine}.png`);
    // A language without timed keys shows the empty message in this view.
    await page.evaluate(() => window.__yv.store.update('lang', 'tr'));
    await page.evaluate(() => window.__yv.showScreen('progress'));
    await page.click('#progress-tabs [data-tab="heatmap"]');
    assert.equal(await page.count('#heatmap-board .empty-msg'), 1);
    assert.deepEqual(errors, []);
    await close();
  });

  for (const lang of ['ug', 'ar']) {
    test(`a smart practice in ${lang} from the home screen: its letters named, typed to the end, recorded as its own mode`, async () => {
      const data = { settings: { lang }, errorMap: { [lang]: {} }, keySpeed: { [lang]: {} } };
      const { page, errors, close } = await openApp(engine, { data, clock: { time: '2026-03-10T10:00:00' } });
      await page.click('#btn-smart');
      const opts = await page.evaluate(() => {
        const s = window.__yv.typing.getState();
        return { mode: s.mode, text: window.__yv.typing.textStates().map((c) => c.ch).join(''), label: document.getElementById('practice-label').textContent };
      });
      assert.equal(opts.mode, 'smart');
      const named = opts.label.split(': ')[1].split(' ');
      assert.equal(named.length, 3, opts.label);
      assert.ok(opts.label.startsWith(lang === 'ug' ? 'ئەقىللىق مەشىق · نىشانلىق ھەرپلەر: ' : 'تدريب ذكي · الحروف المستهدفة: '), opts.label);
      for (const ch of named) assert.ok(opts.text.includes(ch), `${ch} is in the text`);
      // Only letters of the first two stages for a learner who finished no lesson.
      const opened = await page.evaluate(async (l) => {
        const { openedChars } = await import('/modules/smartrules.js');
        return [...openedChars(l, {})];
      }, lang);
      assert.deepEqual([...opts.text].filter((ch) => !opened.includes(ch)), []);
      await shot(page, `smart-${lang}-${engine}.png`);

      // Typed key by key, 180 ms apart, with a miss on the way.
      const keys = await keysFor(page, lang, opts.text);
      await page.keyboard.pressAll([keys[0], 'Backquote']);
      for (const k of keys.slice(1)) {
        await page.clock.runFor(180);
        await page.keyboard.pressAll([k]);
      }
      await page.waitForFunction(() => document.getElementById('result-modal').classList.contains('open'));
      const dialog = await page.evaluate(() => ({
        lines: [...document.querySelectorAll('#result-keys .r-keys')].map((l) =>
          [l.querySelector('.r-keys-label').textContent, [...l.querySelectorAll('.r-key')].map((k) => k.textContent)]),
        next: document.getElementById('btn-result-next').textContent,
      }));
      await shot(page, `smart-result-${lang}-${engine}.png`);
      assert.equal(dialog.lines.length, 2, JSON.stringify(dialog.lines));
      assert.equal(dialog.lines[0][0], lang === 'ug' ? 'خاتا بېسىلغان كۇنۇپكىلار' : 'مفاتيح أخطأت فيها');
      assert.equal(dialog.lines[0][1].length, 1, 'one key missed');
      assert.equal(dialog.lines[1][0], lang === 'ug' ? 'ئەڭ ئاستا كۇنۇپكىلار' : 'أبطأ المفاتيح');
      assert.ok(dialog.lines[1][1].length >= 1 && dialog.lines[1][1].length <= 5);

      const stored = await storedData(page);
      assert.equal(stored.history.at(-1).mode, 'smart');
      const timed = Object.entries(stored.keySpeed[lang]);
      assert.ok(timed.length > 5, 'the run\'s keys are timed');
      // Every timed letter took 180 ms, or more after the miss.
      for (const [ch, e] of timed) assert.ok(e.ms >= 180 && e.n >= 1, `${ch}: ${JSON.stringify(e)}`);

      // The next text is written afresh from the moved confidences.
      await page.click('#btn-result-next');
      const again = await page.evaluate(() => window.__yv.typing.getState().mode);
      assert.equal(again, 'smart');
      await page.evaluate(() => window.__yv.showScreen('progress'));
      await page.click('#progress-tabs [data-tab="history"]');
      assert.equal(await page.$eval('#history-list .h-row .h-mode', (c) => c.textContent), lang === 'ug' ? 'ئەقىللىق مەشىق' : 'تدريب ذكي');
      assert.deepEqual(errors, []);
      await close();
    });
  }

  test('smart practice starts from the heat map too', async () => {
    const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'en' } } });
    await page.evaluate(() => window.__yv.showScreen('progress'));
    await page.click('#progress-tabs [data-tab="heatmap"]');
    await page.click('#btn-smart-practice');
    const state = await page.evaluate(() => ({ mode: window.__yv.typing.getState().mode, home: document.getElementById('screen-home').classList.contains('active') }));
    assert.deepEqual(state, { mode: 'smart', home: true });
    assert.match(await page.textContent('#practice-label'), /^Smart Practice · letters trained: \S \S \S$/);
    assert.deepEqual(errors, []);
    await close();
  });
});
