// The result dialog opens on the keystroke that ends a run, with the
// learner's hands still typing. Real key events at a typing rhythm (the
// fake clock moves GAP between two keys) run through the end of a lesson
// and of a timed test: the keys that follow in that rhythm, Space and Enter
// among them, must not press the dialog's focused button, nor may a key held
// through the end; once the hands rest, Enter and Space act as before.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll, keysFor } from '../support/driver.js';

after(closeAll);

const EN = { settings: { lang: 'en' } };
// About 110 WPM: a brisk but ordinary rhythm.
const GAP = 110;
// The quiet moment of the dialog (keyguard.js).
const QUIET_MS = 500;

/** Presses each chord, then lets GAP of the page's time go by. */
async function typeInRhythm(page, chords) {
  for (const chord of chords) {
    await page.keyboard.press(chord);
    await page.clock.runFor(GAP);
  }
}

function watchStarts(page) {
  return page.evaluate(() => {
    window.__starts = [];
    window.__yv.bus.on('practice-started', (o) => window.__starts.push({ mode: o.mode, lessonId: o.lessonId, text: o.text }));
  });
}
const starts = (page) => page.evaluate(() => window.__starts);

const dialog = (page) => page.evaluate(() => ({
  open: document.getElementById('result-modal').classList.contains('open'),
  title: document.getElementById('result-title').textContent,
  focus: document.activeElement?.id || null,
  finished: window.__yv.typing.getState().finished,
}));

const startLesson = (page, id) => page.evaluate(async (l) => (await import('/modules/lessons.js')).startLesson('en', l), id);

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('the end of a lesson: the Space, letters and Enter typed on in the rhythm change nothing; then Enter is "Next"', async () => {
    const { page, errors, close } = await openApp(engine, { data: EN, clock: {} });
    await watchStarts(page);
    await startLesson(page, '1-1');
    const [{ text }] = await starts(page);
    const keys = await keysFor(page, 'en', text);
    await page.keyboard.press(keys[0]);
    await page.clock.runFor(keys.length * GAP);
    await page.keyboard.pressAll(keys.slice(1, -3));
    // The last letters and, in the same rhythm, what the hands typed on.
    await typeInRhythm(page, keys.slice(-3));
    await typeInRhythm(page, ['Space', 'KeyF', 'Enter']);
    assert.deepEqual(await dialog(page),
      { open: true, title: 'Lesson complete!', focus: 'btn-result-next', finished: true });
    assert.equal(await page.count('#result-stars .star.on'), 3);
    assert.equal((await starts(page)).length, 1, 'no run started');

    // Once the moment is over, Enter presses "Next" as ever.
    await page.clock.runFor(QUIET_MS - 3 * GAP);
    await page.keyboard.press('Enter');
    assert.equal((await dialog(page)).open, false);
    assert.deepEqual((await starts(page)).slice(1).map((s) => s.lessonId), ['1-2']);
    assert.deepEqual(errors, []);
    await close();
  });

  test('a key held through the end of a lesson: no key acts until it is let go, however long', async () => {
    const { page, errors, close } = await openApp(engine, { data: { ...EN, progress: { en: { lessons: { '1-1': 3 } } } }, clock: {} });
    await watchStarts(page);
    await startLesson(page, '1-2');
    const [{ text }] = await starts(page);
    const keys = await keysFor(page, 'en', text);
    await page.keyboard.pressAll(keys.slice(0, -1));
    // The last key goes down, ends the run, and stays down (repeating).
    await page.keyboard.holdDuring(keys.at(-1), async () => {
      await page.waitForFunction(() => document.getElementById('result-modal').classList.contains('open'));
      await page.clock.runFor(2000);
      await page.keyboard.pressAll(['Enter', 'Space']);
      assert.equal((await dialog(page)).open, true, 'the held key still down');
      assert.equal((await starts(page)).length, 1);
    });
    await page.waitForFunction(async () => (await import('/modules/shell.js')).keysHeld().length === 0);
    await page.keyboard.press('Space');
    assert.equal((await dialog(page)).open, false);
    assert.deepEqual((await starts(page)).slice(1).map((s) => s.lessonId), ['1-3']);
    assert.deepEqual(errors, []);
    await close();
  });

  test('the end of a timed test: keys typed on after "Time\'s up!" start no new test; then Space is "New Text"', async () => {
    const { page, errors, close } = await openApp(engine, { data: EN, clock: {} });
    await watchStarts(page);
    await page.click('#btn-test');
    await page.click('#test-menu [data-min="1"]');
    const [{ text }] = await starts(page);
    const keys = await keysFor(page, 'en', text.slice(0, 10));
    await page.keyboard.pressAll(keys.slice(0, 6));
    // 59.75 s in; the next tick, at 60 s, ends the test between two keys.
    await page.clock.runFor(59_750);
    await typeInRhythm(page, keys.slice(6, 9));
    assert.equal((await dialog(page)).open, true, 'the test ended');
    // The hands go on for under half a second: within the dialog's quiet moment.
    await typeInRhythm(page, [keys[9], 'Space', 'Enter', 'Space']);
    assert.deepEqual(await dialog(page), { open: true, title: "Time's up!", focus: 'btn-result-next', finished: true });
    assert.equal((await starts(page)).length, 1, 'no test started');
    assert.equal((await page.evaluate(() => window.__yv.typing.getState())).hits, 9);

    await page.clock.runFor(QUIET_MS);
    await page.keyboard.press('Space');
    assert.equal((await dialog(page)).open, false);
    const again = (await starts(page)).at(-1);
    assert.equal((await starts(page)).length, 2);
    assert.equal(again.mode, 'test');
    assert.notEqual(again.text, text, 'a fresh text');
    assert.deepEqual(errors, []);
    await close();
  });
});
