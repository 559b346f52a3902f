// The first start and the lessons that bring new keys, in both engines: the
// welcome shows only when nothing is stored yet, in the interface language,
// takes no key meant for the practice, and once a way is chosen never comes
// back; a returning learner never meets it. A lesson with new keys names
// them in its label and lights them on the keyboard until its first key.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll, storedData, keysFor } from '../support/driver.js';
import { STRINGS } from '../../ui/modules/i18n.js';
import { LESSONS } from '../../ui/modules/curriculum.js';
import { keyFor } from '../../ui/modules/layouts.js';

after(closeAll);

const shown = (page) => page.evaluate(() => {
  const card = document.getElementById('welcome');
  const box = card.getBoundingClientRect();
  return {
    visible: !card.classList.contains('hidden') && box.height > 0,
    title: document.getElementById('welcome-title').textContent,
    dir: getComputedStyle(card).direction,
    pressed: [...card.querySelectorAll('[aria-pressed="true"]')].map((b) => b.dataset.wlang),
    // The side the title's words stand on: the start, mirrored in right-to-left.
    titleSide: (() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById('welcome-title'));
      const t = range.getBoundingClientRect();
      return Math.abs(t.right - box.right) < Math.abs(t.left - box.left) ? 'right' : 'left';
    })(),
  };
});
const state = (page) => page.evaluate(() => window.__yv.typing.getState());

for (const engine of ENGINES) {
  describe(suite(import.meta, engine), () => {
    test('the first start shows the welcome in Uyghur; typed keys go to the practice and put it away', async () => {
      const { page, errors, close } = await openApp(engine);
      const w = await shown(page);
      assert.deepEqual(w, { visible: true, title: STRINGS.ug['welcome.title'], dir: 'rtl', pressed: ['ug'], titleSide: 'right' });
      assert.equal(await page.evaluate(() => document.body.classList.contains('ui-lock')), false, 'nothing is locked');
      const text = await page.evaluate(() => window.__yv.typing.textStates().slice(0, 3).map((c) => c.ch).join(''));
      await page.keyboard.pressAll(await keysFor(page, 'ug', text));
      const s = await state(page);
      assert.deepEqual([s.mode, s.running, s.i], ['free', true, 3], 'every key reached the practice');
      assert.equal((await shown(page)).visible, false);
      assert.deepEqual(errors, []);
      await close();
    });

    test('choosing the first lesson starts it and the welcome never comes back', async () => {
      const { page, errors, close } = await openApp(engine);
      assert.equal((await shown(page)).visible, true);
      assert.equal(await storedData(page), null, 'nothing stored before the choice');
      await page.click('#btn-welcome-lesson');
      const s = await state(page);
      assert.deepEqual([s.mode, s.lang, s.running, s.i], ['lesson', 'ug', true, 0]);
      assert.equal((await shown(page)).visible, false);
      assert.notEqual(await storedData(page), null, 'the choice is kept');
      await page.reload();
      assert.equal((await shown(page)).visible, false, 'not after a restart');
      assert.deepEqual(errors, []);
      await close();
    });

    test('the welcome speaks the language picked in it; free practice keeps the practice', async () => {
      const { page, errors, close } = await openApp(engine);
      await page.click('#welcome [data-wlang="en"]');
      const w = await shown(page);
      assert.deepEqual(w, { visible: true, title: STRINGS.en['welcome.title'], dir: 'ltr', pressed: ['en'], titleSide: 'left' });
      assert.equal(await page.textContent('#btn-welcome-free'), STRINGS.en['welcome.free']);
      await page.click('#btn-welcome-free');
      const s = await state(page);
      assert.deepEqual([s.mode, s.lang], ['free', 'en']);
      assert.equal((await shown(page)).visible, false);
      assert.equal((await storedData(page)).settings.lang, 'en');
      assert.deepEqual(errors, []);
      await close();
    });

    test('a returning learner never meets the welcome', async () => {
      const { page, close } = await openApp(engine, { data: { settings: { lang: 'ar' } } });
      assert.equal((await shown(page)).visible, false);
      await close();
    });

    test('a lesson with new keys names them and lights them until its first key; one without names none', async () => {
      const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'ug' } } });
      const lesson = LESSONS.ug[0];
      const lit = () => page.$$eval('#keyboard .key.new-key', (els) => els.map((e) => e.dataset.code).sort());
      await page.evaluate(async (id) => (await import('/modules/lessons.js')).startLesson('ug', id), lesson.id);
      const label = await page.textContent('#practice-label');
      assert.ok(label.includes(STRINGS.ug['lessons.newKeys'].replace('{keys}', lesson.newKeys.join(' '))), label);
      assert.deepEqual(await lit(), lesson.newKeys.map((c) => keyFor('ug', c).code).sort());
      const first = await page.evaluate(() => window.__yv.typing.textStates()[0].ch);
      await page.keyboard.pressAll(await keysFor(page, 'ug', first));
      assert.deepEqual(await lit(), [], 'the first key ends the introduction');
      assert.equal((await state(page)).i, 1);

      // A lesson of words brings no new key: nothing lit, nothing named.
      const words = LESSONS.ug.find((l) => l.newKeys.length === 0);
      const stars = Object.fromEntries(LESSONS.ug.map((l) => [l.id, 3]));
      await page.evaluate((s) => {
        window.__yv.store.data.progress.ug.lessons = s;
      }, stars);
      await page.evaluate(async (id) => (await import('/modules/lessons.js')).startLesson('ug', id), words.id);
      assert.equal((await state(page)).mode, 'lesson');
      assert.deepEqual(await lit(), []);
      assert.ok(!(await page.textContent('#practice-label')).includes(STRINGS.ug['lessons.newKeys'].split(':')[0]));
      assert.deepEqual(errors, []);
      await close();
    });
  });
}
