// Timed tests in both engines: the menu, the options handed to the engine,
// and whole one-minute runs under a fake clock.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll, storedData } from '../support/driver.js';

after(closeAll);

const EN = { settings: { lang: 'en' } };

const menuShown = (page) => page.$eval('#test-menu', (e) => !e.classList.contains('hidden'));
const state = (page) => page.evaluate(() => window.__yv.typing.getState());
const text = (page, id) => page.$eval('#' + id, (e) => e.textContent);

/** Records the options of every started run. */
function watchStarts(page) {
  return page.evaluate(() => {
    window.__starts = [];
    window.__yv.bus.on('practice-started', (o) => window.__starts.push({
      mode: o.mode, lang: o.lang, durationSec: o.durationSec, text: o.text,
      more: typeof o.stream === 'function' ? o.stream(24) : null,
    }));
  });
}
const lastStart = (page) => page.evaluate(() => window.__starts.at(-1));

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('the menu: toggle, outside presses, typing, Escape, a new run; placement', async () => {
    const { page, errors, close } = await openApp(engine, { data: EN });
    assert.equal(await menuShown(page), false);
    assert.deepEqual(await page.$$eval('#test-menu [data-min]', (bs) => bs.map((b) => [b.dataset.min, b.textContent])),
      [['1', '1 minute'], ['3', '3 minutes'], ['5', '5 minutes']]);

    const cases = [
      // [what is done while the menu is shown, shown afterwards]
      ['click the Test button', async () => page.click('#btn-test'), false],
      ['press on the text', async () => page.mouse.click(...(await centre(page, '#text-display'))), false],
      ['press on the keyboard', async () => page.mouse.click(...(await centre(page, '#keyboard [data-code="KeyQ"]'))), false],
      ['press inside the menu', async () => page.dispatchEvent('#test-menu', 'mousedown'), true],
      ['start a run', async () => page.evaluate(() => window.__yv.typing.restart()), false],
      ['type a key', async () => page.keyboard.press('KeyQ'), true],
      ['Escape', async () => page.keyboard.press('Escape'), false],
    ];
    for (const [what, act, shown] of cases) {
      if (!(await menuShown(page))) await page.click('#btn-test');
      assert.equal(await menuShown(page), true, `open before: ${what}`);
      await act();
      assert.equal(await menuShown(page), shown, what);
    }
    // The key typed while the menu was shown counted.
    const s = await state(page);
    assert.equal(s.hits + s.misses, 1);

    // Above the button, 8 px away, aligned to its end edge, at least 132 px wide
    // (measured without the opening rise).
    await page.emulateMedia({ reducedMotion: 'reduce' });
    for (const [lang, dir] of [['en', 'ltr'], ['ug', 'rtl']]) {
      await page.evaluate((l) => {
        window.__yv.store.data.settings.lang = l;
        document.documentElement.dir = l === 'ug' ? 'rtl' : 'ltr';
      }, lang);
      if (!(await menuShown(page))) await page.click('#btn-test');
      const g = await page.evaluate(() => {
        const r = (id) => document.getElementById(id).getBoundingClientRect();
        const m = r('test-menu');
        const b = r('btn-test');
        return { gap: b.top - m.bottom, left: m.left - b.left, right: b.right - m.right, width: m.width, btn: b.width };
      });
      assert.ok(Math.abs(g.gap - 8) < 0.5, `${dir} gap ${g.gap}`);
      assert.ok(Math.abs(dir === 'ltr' ? g.right : g.left) < 0.5, `${dir} end-aligned ${JSON.stringify(g)}`);
      assert.ok(g.width >= Math.max(132, g.btn) - 0.5, `${dir} width ${g.width}`);
      await page.keyboard.press('Escape');
    }
    assert.deepEqual(errors, []);
    await close();
  });

  async function centre(page, sel) {
    const b = await page.box(sel);
    return [b.x + b.width / 2, b.y + b.height / 2];
  }

  test('a test starts with the interface language, 90 words and an endless stream', async () => {
    const { page, close } = await openApp(engine, { data: EN });
    await watchStarts(page);
    for (const [lang, min] of [['en', '5'], ['tr', '3'], ['en', '1']]) {
      await page.evaluate((l) => { window.__yv.store.data.settings.lang = l; }, lang);
      await page.click('#btn-test');
      await page.click(`#test-menu [data-min="${min}"]`);
      const o = await lastStart(page);
      const words = await page.evaluate(async (l) => (await import('/modules/texts.js')).TEXTS[l].words, lang);
      assert.deepEqual([o.mode, o.lang, o.durationSec], ['test', lang, Number(min) * 60]);
      assert.equal(o.text.split(' ').length, 90);
      assert.equal(o.more.split(' ').length, 24);
      assert.ok([...o.text.split(' '), ...o.more.split(' ')].every((w) => words.includes(w)), lang);
      assert.equal(await menuShown(page), false);
      const clock = `${min}:00`;
      assert.deepEqual([await text(page, 'stat-time'), await page.$eval('#practice-label b', (b) => b.textContent)], [clock, clock]);
    }
    await close();
  });

  test('timed runs to the end on another screen: recorded only with 10 right characters', async () => {
    for (const [typed, recorded] of [[12, true], [3, false]]) {
      const { page, close } = await openApp(engine, { data: EN, clock: {} });
      await watchStarts(page);
      // Three minutes: the clock stands until the first keystroke.
      await page.click('#btn-test');
      await page.click('#test-menu [data-min="3"]');
      await page.clock.runFor(5000);
      assert.equal(await text(page, 'stat-time'), '3:00');

      await page.click('#btn-test');
      await page.click('#test-menu [data-min="1"]');
      const first = (await lastStart(page)).text;
      await page.keyboard.type(first.slice(0, typed));
      assert.equal((await state(page)).hits, typed);
      await page.clock.runFor(30_000);
      assert.equal(await text(page, 'stat-time'), '0:30');
      assert.equal(await page.$eval('#practice-label b', (b) => b.textContent), '0:30');

      await page.evaluate(() => window.__yv.showScreen('progress'));
      await page.clock.runFor(29_750);
      assert.equal((await state(page)).finished, false, 'still running at 59.75 s');
      await page.clock.runFor(250);
      const end = await page.evaluate(() => ({
        finished: window.__yv.typing.getState().finished,
        open: document.getElementById('result-modal').classList.contains('open'),
        title: document.getElementById('result-title').textContent,
        again: document.getElementById('btn-result-again').textContent,
        next: document.getElementById('btn-result-next').textContent,
        screen: document.querySelector('.screen.active').id,
      }));
      assert.deepEqual(end, {
        finished: true, open: true, title: "Time's up!", again: 'Again', next: 'New Text', screen: 'screen-progress',
      });
      const history = (await storedData(page))?.history ?? [];
      if (recorded) {
        assert.equal(history.length, 1);
        assert.deepEqual([history[0].mode, history[0].lang, history[0].chars, history[0].seconds], ['test', 'en', typed, 60]);
      } else {
        assert.equal(history.length, 0);
      }
      // New Text: a new one-minute test on fresh words.
      await page.click('#btn-result-next');
      const again = await lastStart(page);
      assert.deepEqual([again.mode, again.durationSec], ['test', 60]);
      assert.notEqual(again.text, first);
      assert.equal(await text(page, 'stat-time'), '1:00');
      await close();
    }
  });
});
