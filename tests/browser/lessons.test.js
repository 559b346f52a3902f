// The lessons screen and lesson runs, in both engines: the cards of a new
// learner and of one with stars, their keyboard use, the redraw on a
// language change, and whole lesson runs typed with real key events under a
// fake clock, through to the stars of the result dialog and "Next".
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll, storedData, keysFor } from '../support/driver.js';

after(closeAll);

const EN = { settings: { lang: 'en' } };

/** A document in `lang` whose lesson progress is `lessons`. */
const withStars = (lang, lessons) => ({ settings: { lang }, progress: { [lang]: { lessons } } });

/** Every stage section: its heading, its count, and its cards with their four parts. */
function readScreen(page) {
  return page.evaluate(() => [...document.querySelectorAll('#lessons-list .stage-sec')].map((sec) => ({
    head: [...sec.querySelector('.stage-head').children].map((e) => e.textContent),
    cards: [...sec.querySelectorAll('.lesson-grid > .lesson-card')].map((c) => ({
      id: c.dataset.lesson,
      tag: c.tagName,
      locked: c.classList.contains('locked'),
      disabled: c.getAttribute('aria-disabled') === 'true',
      parts: ['l-num', 'l-keys', 'l-stars', 'l-target'].map((k) => c.querySelector('.' + k)?.textContent ?? null),
      keysDir: c.querySelector('.l-keys').dir,
    })),
  })));
}

const openIds = (screen) => screen.flatMap((s) => s.cards).filter((c) => !c.locked).map((c) => c.id);
const activeScreen = (page) => page.evaluate(() => document.querySelector('.screen.active').id);
const state = (page) => page.evaluate(() => window.__yv.typing.getState());

/** Records the options of every started run in the page. */
function watchStarts(page) {
  return page.evaluate(() => {
    window.__starts = [];
    window.__yv.bus.on('practice-started', (o) => window.__starts.push({ mode: o.mode, lang: o.lang, lessonId: o.lessonId, text: o.text }));
  });
}
const starts = (page) => page.evaluate(() => window.__starts);

/** Types `text` with `ms` of fake time between its first key and the rest, `misses` wrong keys first. */
async function typeOver(page, lang, text, ms, misses = 0) {
  const keys = await keysFor(page, lang, text);
  const wrong = (await keysFor(page, lang, [...text].find((c) => c !== text[0]) ?? 'x'))[0];
  await page.keyboard.pressAll([...Array(misses).fill(wrong), keys[0]]);
  await page.clock.runFor(ms);
  await page.keyboard.pressAll(keys.slice(1));
}

/** A real mouse press in the middle of the element (a locked card refuses synthetic clicks in Chromium's driver). */
async function pressWithMouse(page, sel) {
  const [x, y] = await page.$eval(sel, (e) => {
    e.scrollIntoView({ block: 'center' });
    const r = e.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  await page.mouse.click(x, y);
}

/** What the result dialog shows. */
function readResult(page) {
  return page.evaluate(() => {
    const next = document.getElementById('btn-result-next');
    return {
      open: document.getElementById('result-modal').classList.contains('open'),
      title: document.getElementById('result-title').textContent,
      stars: [...document.querySelectorAll('#result-stars > *')].map((s) => s.className),
      next: next.classList.contains('hidden') ? null : next.textContent,
    };
  });
}

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('a new learner: six stages, 27 cards, only the first open; the cards are buttons, the locked ones inert', async () => {
    const { page, errors, close } = await openApp(engine, { data: EN });
    await page.click('#btn-lessons');
    assert.equal(await activeScreen(page), 'screen-lessons');
    const screen = await readScreen(page);
    assert.deepEqual(screen.map((s) => s.head), [
      ['Home Row', '★ 0/15'], ['Top Row', '★ 0/15'], ['Bottom Row', '★ 0/12'],
      ['Extra Letters & Capitals', '★ 0/9'], ['Words', '★ 0/15'], ['Sentences', '★ 0/15'],
    ]);
    const cards = screen.flatMap((s) => s.cards);
    assert.equal(cards.length, 27);
    assert.ok(cards.every((c) => c.tag === 'BUTTON' && c.keysDir === 'ltr'));
    assert.deepEqual(openIds(screen), ['1-1']);
    const byId = Object.fromEntries(cards.map((c) => [c.id, c]));
    assert.deepEqual(byId['1-1'].parts, ['Lesson 1', 'f j', '☆☆☆', 'Target: 12 WPM · 90%']);
    assert.deepEqual(
      ['1-2', '3-4', '4-1', '5-3', '6-5'].map((id) => [id, byId[id].parts, byId[id].disabled]),
      [
        ['1-2', ['Lesson 2', 'd k', '🔒', 'Locked'], true],
        ['3-4', ['Lesson 4', 'z', '🔒', 'Locked'], true],
        ['4-1', ['Lesson 1', 'A S D', '🔒', 'Locked'], true],
        ['5-3', ['Lesson 3', '⌨', '🔒', 'Locked'], true],
        ['6-5', ['Lesson 5', '❝ ❞', '🔒', 'Locked'], true],
      ],
    );
    assert.equal(byId['1-1'].disabled, false);

    // With the keyboard alone: Tab from the back button reaches the first
    // card and then the locked second one, which Enter does not start.
    await watchStarts(page);
    await pressWithMouse(page, '.lesson-card[data-lesson="2-1"]');
    await page.evaluate(() => document.querySelector('#screen-lessons .btn-back').focus());
    const focused = () => page.evaluate(() => document.activeElement.dataset.lesson ?? null);
    await page.keyboard.press('Tab');
    assert.equal(await focused(), '1-1');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), '1-2');
    await page.keyboard.press('Enter');
    // Nor does a start of a locked or an unknown lesson by name.
    await page.evaluate(async () => {
      const { startLesson } = await import('/modules/lessons.js');
      for (const [lang, id] of [['en', '1-2'], ['en', '6-5'], ['en', '9-1'], ['xx', '1-1']]) startLesson(lang, id);
    });
    assert.equal(await activeScreen(page), 'screen-lessons', 'a locked card does not react');
    assert.deepEqual(await starts(page), []);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), '1-1');
    await page.keyboard.press('Enter');
    assert.equal(await activeScreen(page), 'screen-home');
    assert.deepEqual((await starts(page)).map((s) => [s.mode, s.lang, s.lessonId]), [['lesson', 'en', '1-1']]);
    assert.equal(await page.textContent('#practice-label'), 'Lesson 1 · New keys: f j · Target: 12 WPM · 90%');
    assert.deepEqual(errors, []);
    await close();
  });

  test('stars are shown and counted; unlocking is strictly in order; a language change redraws the screen', async () => {
    const data = withStars('en', { '1-1': 3, '1-2': 3, '1-3': 3, '1-4': 3 });
    data.progress.ug = { lessons: { '1-1': 2 } };
    const { page, errors, close } = await openApp(engine, { data });
    await page.click('#btn-lessons');
    let screen = await readScreen(page);
    assert.deepEqual(screen.map((s) => s.head[1]), ['★ 12/15', '★ 0/15', '★ 0/12', '★ 0/9', '★ 0/15', '★ 0/15']);
    // Three stars in 1-1 to 1-4 open 1-5, and nothing of stage 2 before 1-5 has a star.
    assert.deepEqual(openIds(screen), ['1-1', '1-2', '1-3', '1-4', '1-5']);
    assert.deepEqual(screen[0].cards.map((c) => c.parts[2]), ['★★★', '★★★', '★★★', '★★★', '☆☆☆']);

    await page.evaluate(() => window.__yv.store.update('lang', 'ug'));
    screen = await readScreen(page);
    assert.equal(await activeScreen(page), 'screen-lessons');
    assert.deepEqual(screen.map((s) => s.head), [
      ['ئاساسىي قۇر', '★ 2/15'], ['ئۈستۈنكى قۇر', '★ 0/15'], ['ئاستىنقى قۇر', '★ 0/12'],
      ['ھەمزە ۋە قوشۇمچە ھەرپلەر', '★ 0/9'], ['سۆزلەر', '★ 0/15'], ['جۈملىلەر', '★ 0/15'],
    ]);
    assert.deepEqual(openIds(screen), ['1-1', '1-2']);
    // Each number with its unit set apart, so the target reads in order.
    assert.deepEqual(screen[0].cards[0].parts, ['1-دەرس', 'ا ق', '★★☆', 'نىشان: \u206612 WPM\u2069 · \u206690٪\u2069']);
    assert.deepEqual(screen[3].cards[2].parts.slice(0, 2), ['3-دەرس', 'ژ ج ۆ']);
    assert.ok(screen.flatMap((s) => s.cards).every((c) => c.keysDir === 'rtl'));
    assert.deepEqual(errors, []);
    await close();
  });

  test('a lesson run: its label, a first star opens the next lesson at once, "Next" starts it on a fresh drill', async () => {
    const { page, errors, close } = await openApp(engine, { data: withStars('en', { '1-1': 1, '1-2': 1, '1-3': 1, '1-4': 1 }), clock: {} });
    await watchStarts(page);
    await page.click('#btn-lessons');
    await page.click('.lesson-card[data-lesson="1-5"]');
    assert.equal(await activeScreen(page), 'screen-home');
    assert.equal(await page.textContent('#practice-label'), 'Lesson 5 · New keys: a · Target: 16 WPM · 90%');
    const [first] = await starts(page);
    assert.deepEqual([first.mode, first.lang, first.lessonId], ['lesson', 'en', '1-5']);
    assert.match(first.text, /^[fjdkslgha ]+$/, 'only the keys taught so far');
    const len = [...first.text].length;

    // 20 WPM at 100 %: three stars against 16 WPM at 90 %.
    await typeOver(page, 'en', first.text, len * 600);
    let result = await readResult(page);
    assert.deepEqual(result, { open: true, title: 'Lesson complete!', stars: ['star on', 'star on', 'star on'], next: 'Next' });
    assert.deepEqual((await storedData(page)).progress.en.lessons, { '1-1': 1, '1-2': 1, '1-3': 1, '1-4': 1, '1-5': 3 });

    // "Again" keeps the drill; only a new start writes a new one.
    await page.click('#btn-result-again');
    await page.click('#btn-lessons');
    assert.deepEqual((await readScreen(page))[0].head, ['Home Row', '★ 7/15']);
    await page.click('.lesson-card[data-lesson="1-5"]');
    // 12 WPM with 10 misses (92.6 % or so): at the accuracy target and above 0.7 × 16, two stars; the best stays three.
    const again = (await starts(page)).at(-1);
    await typeOver(page, 'en', again.text, len * 1000, 10);
    result = await readResult(page);
    assert.deepEqual(result.stars, ['star on', 'star on', 'star']);
    assert.equal((await storedData(page)).progress.en.lessons['1-5'], 3);

    await page.click('#btn-result-next');
    const next = (await starts(page)).at(-1);
    assert.deepEqual([next.mode, next.lang, next.lessonId], ['lesson', 'en', '2-1']);
    assert.equal(await page.textContent('#practice-label'), 'Lesson 1 · New keys: r u · Target: 15 WPM · 90%');
    const s = await state(page);
    assert.deepEqual([s.mode, s.running, s.i], ['lesson', true, 0]);
    await page.click('#btn-restart');
    // Started: 1-5, "Again", 1-5 from its card, 2-1 by "Next", the restart.
    const texts = (await starts(page)).map((o) => o.text);
    assert.equal(texts.length, 5);
    assert.equal(texts[1], texts[0], '"Again" keeps the drill');
    assert.equal(texts[4], texts[3], 'a restart keeps the drill');
    assert.equal(new Set([texts[0], texts[2], texts[3]]).size, 3, 'every start of a lesson wrote a new drill');
    assert.deepEqual(errors, []);
    await close();
  });

  test('below 80 % no star, nothing stored and no "Next"; after the last lesson there is none either', async () => {
    const all = Object.fromEntries(['1-1', '1-2', '1-3', '1-4', '1-5', '2-1', '2-2', '2-3', '2-4', '2-5', '3-1', '3-2', '3-3', '3-4',
      '4-1', '4-2', '4-3', '5-1', '5-2', '5-3', '5-4', '5-5', '6-1', '6-2', '6-3', '6-4'].map((id) => [id, 1]));
    const cases = [
      // [stored stars, lesson, under 80 %, stars lit, "Next", stored afterwards]
      [{}, '1-1', true, [], null, {}],
      [{ '1-1': 3 }, '1-1', true, [], 'Next', { '1-1': 3 }],
      [all, '6-5', false, ['star on', 'star on', 'star on'], null, { ...all, '6-5': 3 }],
    ];
    const { page, errors, close } = await openApp(engine, { data: EN, clock: {} });
    await watchStarts(page);
    for (const [lessons, id, under80, lit, next, after] of cases) {
      await page.evaluate(async ([map, l]) => {
        window.__yv.store.data.progress.en.lessons = map;
        (await import('/modules/result.js')).closeModal();
        (await import('/modules/lessons.js')).startLesson('en', l);
      }, [lessons, id]);
      const { text, lessonId } = (await starts(page)).at(-1);
      assert.equal(lessonId, id);
      const len = [...text].length;
      // hits ÷ (hits + misses) just under 80 %: 79.9 % for a drill of 127. 40 WPM.
      await typeOver(page, 'en', text, len * 300, under80 ? Math.floor(len / 4) + 1 : 0);
      const result = await readResult(page);
      const where = `${id} after ${Object.keys(lessons).length} lessons with stars`;
      assert.deepEqual(result.stars, [...lit, ...Array(3 - lit.length).fill('star')], where);
      assert.equal(result.next, next, where);
      assert.deepEqual((await storedData(page)).progress.en.lessons, after, where);
    }
    assert.deepEqual(errors, []);
    await close();
  });
});
