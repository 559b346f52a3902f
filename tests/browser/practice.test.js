// A practice run from boot to result, driven by real key events, in both
// engines: Chromium and WebKitGTK, the engine learners use. Both get the
// US layout's physical keys, so a Uyghur run here is exactly the "Uyghur on
// a US layout" case: the system gives Latin letters and the practice
// layout's character for the physical key must count. Letter states are
// read as drawn (textStates); how Arabic script is drawn is tested in
// script.engines.test.js.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll, storedData, textStates, keysFor } from '../support/driver.js';
import { QUIET_MS } from '../../ui/modules/keyguard.js';

after(closeAll);

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  /** Starts a run with a known text. */
  function start(page, opts) {
    return page.evaluate((o) => window.__yv.typing.startPractice(o), opts);
  }

  /** Presses the physical keys that type `text` on the practice layout. */
  // One sequence: in WebKit each separate press is a round trip to the driver.
  async function typeText(page, lang, text) {
    await page.keyboard.pressAll(await keysFor(page, lang, text));
  }

  /** Types `text` with `ms` of fake time between its first key and the rest. */
  async function typeOver(page, lang, text, ms) {
    await typeText(page, lang, text.slice(0, 1));
    await page.clock.runFor(ms);
    await typeText(page, lang, text.slice(1));
  }

  const state = (page) => page.evaluate(() => window.__yv.typing.getState());
  const states = async (page) => (await textStates(page)).map((c) => c.state);
  const errBox = (page) => page.evaluate(() => document.querySelector('#text-display .wbox').classList.contains('err'));

  test('first start: defaults, home screen, a Uyghur free practice right to left, streak 0', async () => {
    const { page, errors, close } = await openApp(engine);
    const info = await page.evaluate(() => ({
      dir: document.documentElement.dir,
      lang: document.documentElement.lang,
      theme: document.documentElement.dataset.theme,
      textDir: document.getElementById('text-display').dir,
      active: [...document.querySelectorAll('.screen.active')].map((e) => e.id),
      streak: document.getElementById('streak-num').textContent,
      zero: document.getElementById('streak-chip').classList.contains('zero'),
      cells: window.__yv.typing.textStates().length,
      current: window.__yv.typing.textStates().filter((c) => c.state === 'current').length,
      stats: ['stat-wpm', 'stat-acc', 'stat-time', 'stat-err'].map((id) => document.getElementById(id).textContent),
      stored: localStorage.getItem('yv-data'),
    }));
    assert.deepEqual(
      { ...info, cells: info.cells > 30 },
      { dir: 'rtl', lang: 'ug', theme: 'atlas', textDir: 'rtl', active: ['screen-home'], streak: '0', zero: true,
        cells: true, current: 1, stats: ['0', '100%', '0:00', '0'], stored: null },
    );
    const s = await state(page);
    assert.equal(s.mode, 'free');
    assert.equal(s.lang, 'ug');
    assert.deepEqual(errors, []);
    await close();
  });

  test('Uyghur on a US layout: keys count by position, with and without Shift', async () => {
    const { page, close } = await openApp(engine);
    await start(page, { mode: 'free', lang: 'ug', text: 'اف ا' });
    await page.keyboard.press('KeyF'); // system gives "f", the Uyghur key gives ا
    await page.keyboard.press('Shift+KeyF'); // ف
    await page.keyboard.press('KeyJ'); // a wrong key: a miss, the position stays
    assert.deepEqual(await state(page), { running: true, finished: false, i: 2, hits: 2, misses: 1, mode: 'free', lang: 'ug', len: 4 });
    assert.deepEqual(await textStates(page), [
      { ch: 'ا', state: 'done' }, { ch: 'ف', state: 'done' }, { ch: ' ', state: 'current' }, { ch: 'ا', state: 'pending' }]);
    assert.equal(await errBox(page), true, 'the expected cell shows it was missed');
    await page.keyboard.press('Space');
    assert.deepEqual((await states(page))[2], 'err');
    assert.equal(await errBox(page), false);
    // Keys without a character are neither hits nor misses; modifier combinations pass through.
    for (const k of ['Shift', 'Backspace', 'Tab', 'ArrowLeft', 'F2', 'Control+KeyF', 'Alt+KeyF', 'Meta+KeyF', 'Enter']) {
      await page.keyboard.press(k);
    }
    const s = await state(page);
    assert.deepEqual([s.i, s.hits, s.misses], [3, 3, 1]);
    await close();
  });

  test('lam-alef is one cell: two keystrokes, or one on the lam-alef key counting two hits', async () => {
    const { page, close } = await openApp(engine);
    const cases = [
      ['ug', ['KeyL', 'KeyF'], 2], // lam, then alef
      ['ug', ['Shift+KeyL'], 1], // the lam-alef key
      ['ar', ['KeyB'], 1], // Arabic plain lam-alef
    ];
    for (const [lang, keys, presses] of cases) {
      await start(page, { mode: 'custom', lang, text: 'لا' + (lang === 'ug' ? ' ا' : ' ش') });
      assert.equal((await textStates(page)).length, 3, 'lam-alef shares one cell');
      assert.equal((await textStates(page))[0].ch, 'لا');
      for (const k of keys.slice(0, -1)) {
        await page.keyboard.press(k);
        // Lam done, alef expected: the shared cell is done and current.
        assert.equal((await states(page))[0], 'current');
      }
      await page.keyboard.press(keys.at(-1));
      const s = await state(page);
      assert.deepEqual([s.i, s.hits, s.misses], [2, 2, 0], `${lang} ${keys}`);
      assert.equal((await states(page))[0], 'done');
      assert.equal(presses, keys.length);
    }
    await close();
  });

  test('the hamza option: on, the bare vowel completes hamza and vowel; off, it is a miss', async () => {
    const cases = [
      [true, ['KeyF'], [2, 2, 0]], // ا completes ئا
      [true, ['Shift+KeyB', 'KeyF'], [2, 2, 0]], // ئ then ا still works
      [false, ['KeyF'], [0, 0, 1]],
      [false, ['Shift+KeyB', 'KeyF'], [2, 2, 0]],
    ];
    for (const [autoHamza, keys, want] of cases) {
      const { page, close } = await openApp(engine, { data: { settings: { autoHamza } } });
      const hamzaKey = await page.evaluate(async () => (await import('/modules/layouts.js')).keyFor('ug', 'ئ'));
      const keysHere = keys.map((k) => (k === 'Shift+KeyB' ? (hamzaKey.shift ? 'Shift+' : '') + hamzaKey.code : k));
      await start(page, { mode: 'custom', lang: 'ug', text: 'ئانا' });
      for (const k of keysHere) await page.keyboard.press(k);
      const s = await state(page);
      assert.deepEqual([s.i, s.hits, s.misses], want, `autoHamza ${autoHamza}: ${keysHere}`);
      await close();
    }
  });

  test('live statistics follow the 250 ms clock from the first keystroke', async () => {
    const { page, close } = await openApp(engine, { clock: {} });
    await start(page, { mode: 'free', lang: 'en', text: 'the quick brown fox jumps over the lazy dog' });
    await page.clock.runFor(5000);
    assert.equal(await page.textContent('#stat-time'), '0:00', 'the clock waits for the first key');
    await typeText(page, 'en', 'the quick ');
    await page.clock.runFor(30000);
    const stats = await page.$$eval('#live-stats .stat-val', (els) => els.map((e) => e.textContent));
    // 10 correct characters in 30 s: 2 words in half a minute.
    assert.deepEqual(stats, ['4', '100%', '0:30', '0']);
    await page.keyboard.press('KeyX');
    assert.deepEqual(await page.$$eval('#live-stats .stat-val', (els) => els.map((e) => e.textContent)), ['4', '91%', '0:30', '1']);
    await close();
  });

  test('finishing records the run and opens the result dialog; Again and New Text start over', async () => {
    const { page, close } = await openApp(engine, { clock: {} });
    const text = 'ab ab ab ab ab';
    await start(page, { mode: 'free', lang: 'en', text });
    await page.keyboard.press('KeyA');
    await page.clock.runFor(6000);
    await page.keyboard.press('KeyX'); // one miss
    await typeText(page, 'en', text.slice(1));
    const dialog = await page.evaluate(() => ({
      open: document.getElementById('result-modal').classList.contains('open'),
      locked: document.body.classList.contains('ui-lock'),
      overlay: document.getElementById('overlay').classList.contains('open'),
      title: document.getElementById('result-title').textContent,
      cells: [...document.querySelectorAll('#result-grid .r-cell')].map((c) => [...c.children].map((x) => x.textContent)),
      next: document.getElementById('btn-result-next').textContent,
      again: document.getElementById('btn-result-again').textContent,
      record: document.getElementById('result-record').textContent,
      live: [...document.querySelectorAll('#live-stats .stat-val')].map((e) => e.textContent),
    }));
    assert.equal(await page.count('#result-stars .star'), 0);
    assert.equal(dialog.open && dialog.locked && dialog.overlay, true);
    assert.equal(dialog.record, '');
    // 14 correct characters in 6 s is 28 WPM; 14 of 15 keystrokes is 93%.
    assert.deepEqual(dialog.cells.map((c) => c[0]), ['28', '93%', '1', '0:06']);
    // The live numbers behind the dialog count the keystroke that ended the run too.
    assert.deepEqual(dialog.live, ['28', '93%', '0:06', '1']);
    for (const key of [dialog.title, dialog.next, dialog.again]) assert.ok(key.length > 0);

    const stored = await storedData(page);
    assert.equal(stored.history.length, 1);
    assert.deepEqual(
      { ...stored.history[0], date: undefined },
      { date: undefined, lang: 'en', mode: 'free', wpm: 28, acc: 93.3, errors: 1, chars: 14, seconds: 6 },
    );
    assert.deepEqual(stored.errorMap.en, { a: { hit: 5, miss: 0 }, b: { hit: 5, miss: 1 }, ' ': { hit: 4, miss: 0 } });
    assert.equal(stored.streak.current, 1);
    assert.equal(await page.textContent('#streak-num'), '1');

    // Keys do not count while the dialog is open.
    await page.keyboard.press('KeyA');
    assert.equal((await state(page)).hits, 14);

    await page.click('#btn-result-again');
    let s = await state(page);
    assert.deepEqual([s.running, s.i, s.len, s.mode], [true, 0, text.length, 'free']);
    assert.equal(await page.evaluate(() => document.getElementById('text-display').textContent), text);

    await typeText(page, 'en', text);
    await page.click('#btn-result-next');
    s = await state(page);
    // A free practice goes on in the interface language.
    assert.deepEqual([s.lang, s.mode, s.i], ['ug', 'free', 0]);
    assert.notEqual(await page.evaluate(() => document.getElementById('text-display').textContent), text, 'a new random text');
    assert.equal((await storedData(page)).history.length, 2);
    await close();
  });

  test('the result dialog takes the focus: its primary action first, Tab goes round it, Enter acts in it, the focus comes back', async () => {
    const { page, close } = await openApp(engine, { clock: {} });
    const text = 'ab ab ab ab';
    const active = () => page.evaluate(() => document.activeElement?.id || null);
    const shown = () => page.evaluate(() => document.getElementById('text-display').textContent);
    await start(page, { mode: 'free', lang: 'en', text });
    // A button of the home screen has the focus: the dialog opens over it.
    await page.evaluate(() => document.getElementById('btn-new-text').focus());
    await typeText(page, 'en', text);
    assert.equal(await active(), 'btn-result-next');
    // The dialog takes keys once its quiet moment is over.
    await page.clock.runFor(QUIET_MS);
    const round = [];
    for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      round.push(await active());
    }
    assert.deepEqual(round, ['btn-result-again', 'btn-result-next', 'btn-result-again', 'btn-result-next']);
    // Enter and Space press the dialog's focused button, never New Text behind it.
    for (const [key, focus] of [['Enter', 'Tab'], ['Space', 'Shift+Tab']]) {
      await page.keyboard.press(focus); // Again
      await page.keyboard.press(key);
      const s = await state(page);
      assert.deepEqual([s.running, s.i, await shown()], [true, 0, text], `${key}: Again, the same text`);
      assert.equal(await page.$eval('#result-modal', (e) => e.classList.contains('open')), false, key);
      assert.equal(await active(), 'btn-new-text', `${key}: the focus is back`);
      await typeText(page, 'en', text);
      await page.clock.runFor(QUIET_MS);
    }
    await page.keyboard.press('Escape');
    assert.equal(await active(), 'btn-new-text', 'Escape: the focus is back');
    assert.equal(await shown(), text, 'Escape starts nothing');
    await close();
  });

  test('a held key counts once: its automatic repeats are neither hits nor misses', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => {
      window.__repeats = 0;
      window.addEventListener('keydown', (e) => { if (e.repeat) window.__repeats++; }, true);
    });
    await start(page, { mode: 'free', lang: 'en', text: 'ab ab' });
    for (const [key, want] of [['KeyX', [0, 0, 1]], ['KeyA', [1, 1, 1]]]) {
      const before = await page.evaluate(() => window.__repeats);
      await page.keyboard.hold(key, 2000);
      // The repeats did reach the page (how many depends on a loaded machine).
      assert.ok(await page.evaluate(() => window.__repeats) - before >= 3, `${key}: repeats sent`);
      const s = await state(page);
      assert.deepEqual([s.i, s.hits, s.misses], want, key);
    }
    await close();
  });

  test('an expected space shows as a cell a space wide: between words, a second one, and one at a line end', async () => {
    const { page, close } = await openApp(engine, { viewport: { width: 720, height: 560 } });
    const text = Array.from({ length: 8 }, () => 'type  the words as they come').join(' ');
    await start(page, { mode: 'custom', lang: 'en', text });
    const places = await page.evaluate(() => {
      const sp = [...document.querySelectorAll('#text-display .char.sp')];
      const chars = Array.from(document.getElementById('text-display').textContent);
      const index = (el) => {
        let i = 0;
        for (let n = el.previousSibling; n; n = n.previousSibling) i += Array.from(n.textContent).length;
        return i;
      };
      const lineEnd = sp.find((e) => e.nextSibling && e.nextSibling.offsetTop > e.offsetTop);
      return [['a second space', 5], ['between words', chars.indexOf(' ', 6)], ['at a line end', index(lineEnd)]];
    });
    for (const [where, at] of places) {
      const m = await page.evaluate((i) => {
        const { typing, bus } = window.__yv;
        const chars = Array.from(document.getElementById('text-display').textContent);
        for (let k = typing.getState().i; k < i; k++) bus.emit('virtual-key', { char: chars[k], code: '' });
        const box = document.querySelector('#text-display .wbox').getBoundingClientRect();
        const probe = document.createElement('span');
        probe.textContent = 'a a';
        const a = document.createElement('span');
        a.textContent = 'aa';
        document.getElementById('text-display').append(probe, a);
        const space = probe.getBoundingClientRect().width - a.getBoundingClientRect().width;
        probe.remove();
        a.remove();
        return { i: typing.getState().i, current: typing.textStates().find((c) => c.state === 'current').ch, width: box.width, height: box.height, space };
      }, at);
      assert.deepEqual([m.i, m.current], [at, ' '], where);
      assert.ok(m.width >= m.space - 1 && m.height > 10, `${where}: the box is ${m.width} x ${m.height} px, a space ${m.space} px`);
    }
    await close();
  });

  test('a run of 9 correct characters is shown but not recorded; 10 are', async () => {
    const { page, close } = await openApp(engine, { clock: {} });
    for (const [text, recorded] of [['ababababa', false], ['ababababab', true]]) {
      await start(page, { mode: 'free', lang: 'en', text });
      await typeText(page, 'en', text);
      assert.equal(await page.$eval('#result-modal', (e) => e.classList.contains('open')), true);
      await page.clock.runFor(QUIET_MS);
      await page.keyboard.press('Escape');
      const stored = await storedData(page);
      assert.equal(stored ? stored.history.length : 0, recorded ? 1 : 0, text);
    }
    await close();
  });

  test('the document survives a reload; a speed record shows its toast and badge', async () => {
    const { page, close } = await openApp(engine, { clock: {} });
    const text = 'abcd abcd abcd abcd abcd abcd ab';
    await start(page, { mode: 'free', lang: 'en', text });
    await typeOver(page, 'en', text, 15000);
    assert.match(await page.textContent('#result-record'), /🏆/);
    const toasts = await page.$$eval('#toast-zone .toast', (els) => els.map((e) => e.querySelector('.t-ic').textContent));
    // The record's toast, then the first run's award, whose listener runs late.
    assert.deepEqual(toasts, ['🏆', '🐣']);
    await page.reload();
    await page.waitForFunction(() => window.__yv && window.__yv.typing.getState());
    const data = await page.evaluate(() => window.__yv.store.data);
    assert.equal(data.history.length, 1);
    assert.equal(data.progress.en.bestWpm, 25.6);
    assert.equal(await page.textContent('#streak-num'), '1');
    await close();
  });

  test('streak and daily goal across days', async () => {
    const { page, close } = await openApp(engine, { clock: { time: new Date('2026-03-10T10:00:00') }, data: { settings: { dailyGoalMin: 1 } } });
    const run = async (ms) => {
      const text = 'ab ab ab ab';
      await start(page, { mode: 'free', lang: 'en', text });
      await typeOver(page, 'en', text, ms);
      await page.clock.runFor(QUIET_MS);
      await page.keyboard.press('Escape');
    };
    const goalToasts = () => page.$$eval('#toast-zone .toast .t-ic', (els) => els.filter((e) => e.textContent === '🎯').length);
    await run(30000);
    assert.equal(await goalToasts(), 0);
    await run(31000); // the second run of the day reaches the one-minute goal
    assert.equal(await goalToasts(), 1);
    await page.clock.runFor(4000);
    await run(40000); // same day: no second goal toast
    assert.equal(await goalToasts(), 0);
    assert.equal(await page.textContent('#streak-num'), '1');

    await page.clock.setSystemTime(new Date('2026-03-11T09:00:00'));
    await run(1000);
    assert.equal(await page.textContent('#streak-num'), '2');
    await page.clock.setSystemTime(new Date('2026-03-14T09:00:00'));
    await page.evaluate(async () => (await import('/modules/app.js')).updateStreakChip());
    assert.equal(await page.textContent('#streak-num'), '0');
    assert.equal(await page.$eval('#streak-chip', (e) => e.classList.contains('zero')), true);
    await run(1000);
    const streak = await page.evaluate(() => window.__yv.store.data.streak);
    assert.deepEqual(streak, { current: 1, best: 2, lastDay: '2026-03-14' });
    await close();
  });

  test('toasts stack in order and each leaves 3650 ms after it was made; text stays text', async () => {
    const { page, close } = await openApp(engine, { clock: {} });
    await page.evaluate(async () => {
      const { toast } = await import('/modules/app.js');
      toast('<b>one</b>', '1');
    });
    await page.clock.runFor(1000);
    await page.evaluate(async () => {
      const { toast } = await import('/modules/app.js');
      toast('two', '2');
      toast('three', '');
    });
    const texts = () => page.$$eval('#toast-zone .toast', (els) => els.map((e) => e.querySelector('.t-msg').textContent));
    assert.deepEqual(await texts(), ['<b>one</b>', 'two', 'three']);
    assert.equal(await page.$$eval('#toast-zone b', (els) => els.length), 0);
    await page.clock.runFor(2300); // 3300 ms after the first
    assert.deepEqual(await page.$$eval('#toast-zone .toast.out', (els) => els.length), 1);
    await page.clock.runFor(400); // 3700 ms after the first
    assert.deepEqual(await texts(), ['two', 'three']);
    await page.clock.runFor(2700);
    assert.deepEqual(await texts(), []);
    await close();
  });

  test('Escape closes one layer at a time and never touches the run; the lock blocks keys', async () => {
    const { page, close } = await openApp(engine, { clock: {} });
    await start(page, { mode: 'free', lang: 'en', text: 'abc abc abc' });
    await page.keyboard.press('KeyA');
    await page.evaluate(async () => {
      const app = await import('/modules/app.js');
      document.getElementById('settings-panel').classList.add('open');
      app.openModal();
    });
    await page.keyboard.press('KeyB');
    assert.equal((await state(page)).hits, 1, 'locked: the key does not count');
    const layers = () => page.evaluate(() => ['result-modal', 'settings-panel', 'overlay'].map((id) => document.getElementById(id).classList.contains('open')));
    await page.clock.runFor(QUIET_MS);
    await page.keyboard.press('Escape');
    assert.deepEqual(await layers(), [false, true, true]);
    await page.keyboard.press('Escape');
    assert.deepEqual(await layers(), [false, false, false]);
    await page.keyboard.press('KeyB');
    assert.equal((await state(page)).hits, 2);

    await page.click('#btn-progress');
    assert.equal(await page.$eval('#screen-progress', (e) => e.classList.contains('active')), true);
    await page.keyboard.press('KeyC');
    assert.equal((await state(page)).hits, 2, 'keys count only on the home screen');
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#screen-home', (e) => e.classList.contains('active')), true);
    const s = await state(page);
    assert.deepEqual([s.running, s.i], [true, 2]);

    // A click on the overlay closes everything that is open.
    await page.evaluate(async () => {
      const app = await import('/modules/app.js');
      document.getElementById('settings-panel').classList.add('open');
      app.refreshUiLock();
    });
    await page.mouse.click(20, 400);
    assert.deepEqual(await layers(), [false, false, false]);
    await close();
  });

  test('screen switching emits screen-changed each time, also for the showing screen', async () => {
    const { page, close } = await openApp(engine);
    const seen = await page.evaluate(() => {
      const got = [];
      window.__yv.bus.on('screen-changed', (id) => got.push(id));
      window.__yv.bus.on('screen-changed', () => { throw new Error('a failing listener'); });
      window.__yv.bus.on('screen-changed', (id) => got.push('after:' + id));
      document.getElementById('btn-lessons').click();
      document.querySelector('#screen-lessons .btn-back').click();
      window.__yv.showScreen('home');
      return got;
    });
    assert.deepEqual(seen, ['lessons', 'after:lessons', 'home', 'after:home', 'home', 'after:home']);
    await close();
  });

  test('a storage that throws on read and write never stops the UI', async () => {
    const { page, errors, close } = await openApp(engine, {
      initScript: () => {
        Storage.prototype.getItem = () => { throw new Error('blocked'); };
        Storage.prototype.setItem = () => { throw new Error('full'); };
      },
    });
    await start(page, { mode: 'free', lang: 'en', text: 'abcde abcde' });
    await typeText(page, 'en', 'abcde abcde');
    assert.equal(await page.$eval('#result-modal', (e) => e.classList.contains('open')), true);
    const data = await page.evaluate(() => window.__yv.store.data);
    assert.equal(data.history.length, 1, 'the run is kept in memory');
    assert.deepEqual(errors, []);
    await close();
  });

  test('broken stored documents boot to a practice', async () => {
    for (const raw of ['{not json', 'null', '[1,2,3]', '"text"', '{"settings":null,"streak":5,"history":"x"}', '{"settings":{"lang":"ar","sound":null}}']) {
      const { page, errors, close } = await openApp(engine, { data: raw });
      const s = await state(page);
      assert.equal(s.running, true, raw);
      assert.deepEqual(errors, [], raw);
      await close();
    }
  });

  test('corpus and learner text is drawn as text, never as markup', async () => {
    const { page, close } = await openApp(engine);
    await start(page, { mode: 'custom', lang: 'en', text: '<img src=x onerror="window.__pwned=1">' });
    assert.equal(await page.$$eval('#text-display img', (e) => e.length), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.equal(await page.$eval('#text-display', (e) => e.textContent), '<img src=x onerror="window.__pwned=1">');
    await close();
  });

  test('a timed run counts down from its first keystroke and ends on the tick at its duration', async () => {
    const { page, close } = await openApp(engine, { clock: {} });
    await page.evaluate(async () => {
      const { wordStream } = await import('/modules/texts.js');
      window.__yv.typing.startPractice({ mode: 'test', lang: 'en', durationSec: 60, text: wordStream('en', 90), stream: (n) => wordStream('en', n) });
    });
    assert.equal(await page.textContent('#practice-label b'), '1:00');
    await page.clock.runFor(3000);
    assert.equal(await page.textContent('#stat-time'), '1:00');
    const first = (await textStates(page))[0].ch;
    const code = await page.evaluate(async (c) => (await import('/modules/layouts.js')).keyFor('en', c), first);
    await page.keyboard.press((code.shift ? 'Shift+' : '') + code.code);
    await page.clock.runFor(20000);
    assert.equal(await page.textContent('#stat-time'), '0:40');
    await page.click('#btn-progress'); // the test goes on behind another screen
    await page.clock.runFor(40000);
    assert.equal(await page.$eval('#result-modal', (e) => e.classList.contains('open')), true);
    const s = await state(page);
    assert.deepEqual([s.finished, s.mode], [true, 'test']);
    // New Text brings the learner home, where the new test takes keys.
    await page.click('#btn-result-next');
    assert.equal(await page.$eval('#screen-home', (e) => e.classList.contains('active')), true);
    await page.keyboard.press('KeyX');
    const next = await state(page);
    assert.deepEqual([next.running, next.mode, next.hits + next.misses], [true, 'test', 1]);
    await close();
  });

  test('an endless run appends a space and 24 words, and their cells come before the learner does', async () => {
    const base = 'one two three four five six seven eight nine ten';
    const more = Array(24).fill('ab').join(' ');
    for (const idle of ['runs', 'never runs']) {
      const { page, close } = await openApp(engine, {
        // Without idle time the cells must still be there when the learner gets to them.
        initScript: idle === 'never runs' ? () => { window.requestIdleCallback = () => 0; } : undefined,
      });
      await page.evaluate(([text, words]) => window.__yv.typing.startPractice({
        mode: 'test', lang: 'en', durationSec: 600, text, stream: (n) => Array(n).fill(words).join(' '),
      }), [base, 'ab']);
      await typeText(page, 'en', base.slice(0, 8));
      assert.equal((await state(page)).len, base.length, idle);
      await typeText(page, 'en', base.slice(8, 9)); // 39 characters left: time to append
      assert.equal((await state(page)).len, base.length + 1 + more.length, idle);
      if (idle === 'runs') {
        await page.waitForFunction((n) => document.getElementById('text-display').textContent.length === n, base.length + 1 + more.length);
      }
      await typeText(page, 'en', base.slice(9) + ' ab ab');
      const s = await state(page);
      assert.deepEqual([s.i, s.hits, s.misses], [base.length + 6, base.length + 6, 0], idle);
      assert.equal(await page.$eval('#text-display', (e) => e.textContent), base + ' ' + more, idle);
      const drawn = await textStates(page);
      assert.equal(drawn.filter((c) => c.state === 'current').length, 1, idle);
      assert.deepEqual(drawn[base.length + 6], { ch: ' ', state: 'current' }, idle);
      await close();
    }
  });

  // [window, text size, practice language]: plain and compact heights, narrow
  // and wide windows, the three text sizes, Latin and Arabic-script faces.
  const FIT_CASES = [
    [{ width: 1100, height: 760 }, 'normal', 'en'],
    [{ width: 1100, height: 650 }, 'small', 'ug'],
    [{ width: 720, height: 560 }, 'large', 'ar'],
    [{ width: 1280, height: 900 }, 'large', 'ug'],
    [{ width: 900, height: 700 }, 'small', 'en'],
  ];
  const LONG = {
    en: 'type the words as they come',
    ug: 'ئۇيغۇر تىلى گۈزەل ۋە باي تىل. بالىلار مەكتەپكە بارىدۇ،',
    ar: 'الكتاب على الطاولة والقلم في الحقيبة،',
  };

  /**
   * How the text sits in the display: its lines, whether the scroll is a
   * whole number of lines, the line of the expected letter among those shown,
   * and every word whose line shows only in part.
   */
  const fitOf = (page) => page.evaluate(() => {
    const d = document.getElementById('text-display');
    const lh = parseFloat(getComputedStyle(d).lineHeight);
    const top = d.getBoundingClientRect().top + d.clientTop;
    const box = d.querySelector('.wbox').getBoundingClientRect();
    const cut = [];
    for (const w of d.querySelectorAll('.char')) {
      // Typed lines far above the view have no boxes (shelved).
      if (!w.getClientRects().length) continue;
      const r = w.getBoundingClientRect();
      const lineTop = Math.floor((r.top + r.height / 2 - top + d.scrollTop) / lh) * lh - d.scrollTop;
      const shows = lineTop + lh > 0.5 && lineTop < d.clientHeight - 0.5;
      if (shows && (lineTop < -1 || lineTop + lh > d.clientHeight + 1)) cut.push(w.textContent);
    }
    return {
      lineHeight: lh,
      height: d.clientHeight,
      scrollTop: d.scrollTop,
      currentLine: Math.floor((box.top + box.height / 2 - top) / lh),
      cut,
    };
  });

  // Offsets and heights are whole pixels, lines are not: a pixel of slack.
  function assertWholeLines(m, where) {
    const n = Math.round(m.height / m.lineHeight);
    const scrolled = Math.round(m.scrollTop / m.lineHeight);
    assert.ok(n >= 2 && Math.abs(m.height - n * m.lineHeight) <= 1, `${where}: ${m.height} px tall, lines of ${m.lineHeight} px`);
    assert.ok(Math.abs(m.scrollTop - scrolled * m.lineHeight) <= 1, `${where}: scrolled ${m.scrollTop} px`);
    // The expected letter on the middle line (the upper middle one of an even number).
    assert.equal(m.currentLine, Math.ceil(n / 2) - 1, `${where}: current on line ${m.currentLine} of ${n}`);
    assert.deepEqual(m.cut, [], `${where}: words on a line shown in part`);
  }

  test('the display shows whole lines at every window and text size, and scrolls by whole lines to keep the expected letter on its middle line', async () => {
    const { page, close } = await openApp(engine, { reducedMotion: true });
    for (const [size, fontSize, lang] of FIT_CASES) {
      const where = `${size.width}x${size.height} ${fontSize} ${lang}`;
      await page.setViewportSize(size);
      await page.waitForFunction((w) => innerWidth === w.width && innerHeight === w.height, size);
      await page.evaluate((f) => window.__yv.store.update('fontSize', f), fontSize);
      // The run that was typed on is fitted anew.
      assertWholeLines(await fitOf(page), `${where}, resized`);
      const text = Array.from({ length: 12 }, () => LONG[lang]).join(' ');
      await start(page, { mode: 'custom', lang, text });
      assert.equal(await page.$eval('#text-display', (e) => e.scrollTop), 0, where);
      // Typed in steps until the display scrolls: every key past that costs
      // a WebKit page tens of milliseconds and shows nothing more.
      const chars = Array.from(text).slice(0, 200);
      let m;
      for (let at = 0; at < chars.length; at += 20) {
        await typeText(page, lang, chars.slice(at, at + 20).join(''));
        m = await fitOf(page);
        if (m.scrollTop >= m.lineHeight - 1) break;
      }
      assert.ok(m.scrollTop >= m.lineHeight - 1, `${where}: scrolled`);
      assertWholeLines(m, where);
    }
    await close();
  });

  test('a long run moves typed lines out of the live block without moving a single cell', async () => {
    const { page, close } = await openApp(engine, { viewport: { width: 720, height: 560 }, reducedMotion: true });
    const text = Array.from({ length: 40 }, () => 'type the words as they come').join(' ');
    await start(page, { mode: 'custom', lang: 'en', text });
    const geometry = () => page.evaluate(() => {
      const d = document.getElementById('text-display');
      return [...d.querySelectorAll('.char')].map((c) => [Math.round(c.offsetLeft), Math.round(c.offsetTop), c.getClientRects().length > 0]);
    });
    await typeText(page, 'en', text.slice(0, 680));
    // The move is idle-time work.
    await page.waitForFunction(() => document.querySelector('#text-display > .past'));
    const blocks = await page.$$eval('#text-display > :not(.wbox)', (els) => els.map((e) => e.classList[0]));
    assert.ok(blocks.length >= 2 && blocks.at(-1) === 'live' && blocks[0] === 'past', blocks.join());
    // Cells of blocks shelved far above the view have no place (the next
    // test); every other one is compared.
    const split = await geometry();
    const drawn = split.filter((g) => g[2]);
    // The same cells laid out as one block stand exactly where they stood.
    await page.evaluate(() => {
      const d = document.getElementById('text-display');
      const all = [...d.querySelectorAll('.char')];
      d.replaceChildren(...all);
    });
    const whole = await geometry();
    assert.ok(drawn.length > 20, `${drawn.length} cells to compare`);
    assert.deepEqual(drawn, whole.filter((_, k) => split[k][2]));
    await close();
  });

  test('typed lines far above the view give up their boxes but keep their room: nothing shown moves, the text stays whole, a new text size still shows whole lines', async () => {
    const { page, close } = await openApp(engine, { viewport: { width: 720, height: 560 }, reducedMotion: true });
    const text = Array.from({ length: 80 }, () => LONG.en).join(' ');
    // Shelving is idle-time work, done when the expected letter reaches a
    // new line: typed in steps until a block is shelved.
    const typeUntilShelved = async () => {
      await start(page, { mode: 'custom', lang: 'en', text });
      for (let at = 0; at < 2000; at += 60) {
        await typeText(page, 'en', text.slice(at, at + 60));
        if (await page.evaluate(() => !!document.querySelector('#text-display > .past.shelved'))) return at + 60;
      }
      throw new Error('no block shelved');
    };
    let typed = await typeUntilShelved();
    const view = () => page.evaluate(() => {
      const d = document.getElementById('text-display');
      const cells = [...d.querySelectorAll('.char')];
      const blocks = [...d.querySelectorAll(':scope > .shelved')];
      return {
        text: d.textContent,
        shelvedBlocks: blocks.length,
        shelvedText: blocks.map((b) => b.textContent).join('').length,
        shelvedElements: blocks.reduce((n, b) => n + b.querySelectorAll('*').length, 0),
        shelvedBoxes: blocks.flatMap((b) => [...b.children]).filter((c) => c.getClientRects().length).length,
        drawn: cells.filter((c) => c.getClientRects().length).map((c) => [c.offsetLeft, c.offsetTop]),
        scrollTop: d.scrollTop,
      };
    });
    const shelved = await view();
    assert.equal(shelved.text, text, 'the display keeps the whole text');
    assert.ok(shelved.shelvedText > 200, `${shelved.shelvedText} characters shelved`);
    // A shelved block is one run of text, not an element per word, and has no box.
    assert.equal(shelved.shelvedElements, shelved.shelvedBlocks, 'elements in the shelved blocks');
    assert.equal(shelved.shelvedBoxes, 0, 'shelved text has no boxes');
    assertWholeLines(await fitOf(page), 'shelved');
    // Laid out again in full, the drawn words stand exactly where they stood.
    await page.evaluate(() => {
      for (const b of document.querySelectorAll('#text-display > .shelved')) {
        b.classList.remove('shelved');
        b.style.blockSize = '';
      }
    });
    const full = await view();
    assert.deepEqual(full.drawn.slice(-shelved.drawn.length), shelved.drawn);
    assert.equal(full.scrollTop, shelved.scrollTop);

    // Shelved again, then the text size changes: the view still shows whole
    // lines, the expected letter on its line, and typing goes on.
    typed = await typeUntilShelved();
    for (const size of ['large', 'small']) {
      await page.evaluate((f) => window.__yv.store.update('fontSize', f), size);
      assertWholeLines(await fitOf(page), `shelved, ${size} text`);
      // Every block starts on a whole line of the new height, so the lines
      // shown are whole ones.
      const phases = await page.evaluate(() => {
        const d = document.getElementById('text-display');
        const lh = parseFloat(getComputedStyle(d).lineHeight);
        return [...d.querySelectorAll(':scope > .past, :scope > .live')].map((b) => Math.round(b.offsetTop) % Math.round(lh));
      });
      assert.deepEqual(phases, phases.map(() => 0), `${size} text: block tops off the lines`);
    }
    await typeText(page, 'en', text.slice(typed, typed + 80));
    assert.equal((await state(page)).hits, typed + 80);
    assertWholeLines(await fitOf(page), 'typed on');
    await close();
  });

  test('reaching a new line at the end of the drawn text, the display scrolls on once the next words come', async () => {
    const { page, close } = await openApp(engine, { reducedMotion: true });
    const base = Array.from({ length: 20 }, () => LONG.en).join(' ');
    const rows = await page.evaluate(async (text) => {
      const { startPractice } = await import('/modules/typing.js');
      const d = document.getElementById('text-display');
      const lh = parseFloat(getComputedStyle(d).lineHeight);
      const shown = Math.round(d.clientHeight / lh);
      // The line the expected letter must reach for the display to scroll,
      // found on the whole text, then the text cut a few letters after its
      // start: the drawn text ends on that line.
      const line = Math.ceil(shown / 2);
      startPractice({ mode: 'custom', lang: 'en', text });
      const cells = [...d.querySelectorAll('.char')];
      const k = cells.findIndex((w) => Math.round(w.offsetTop / lh) >= line);
      const start = Array.from(cells.slice(0, k).map((w) => w.textContent).join('')).length;
      const chars = Array.from(text).slice(0, start + 5);
      startPractice({ mode: 'test', lang: 'en', durationSec: 3600, text: chars.join(''),
        stream: (n) => Array.from({ length: n }, () => 'more').join(' ') });
      // Typed in one go, so the appended words wait for idle time.
      const { bus } = await import('/modules/bus.js');
      for (const char of chars.slice(0, start + 1)) bus.emit('virtual-key', { char, code: '' });
      const top = d.getBoundingClientRect().top + d.clientTop;
      const row = () => Math.floor((d.querySelector('.wbox').getBoundingClientRect().top + 1 - top) / lh);
      await new Promise((r) => requestAnimationFrame(r));
      const short = row();
      await new Promise((r) => setTimeout(r, 400));
      return { shown, short, after: row(), i: window.__yv.typing.getState().i, start };
    }, base);
    assert.equal(rows.i, rows.start + 1, 'every key counted');
    assert.ok(rows.shown >= 2, `${rows.shown} lines shown`);
    assert.equal(rows.after, Math.ceil(rows.shown / 2) - 1, `the expected letter's row once the words came (${JSON.stringify(rows)})`);
    assertWholeLines(await fitOf(page), 'scrolled on');
    await close();
  });

  test('a practice source plugs a mode in: its label, title, stars and next button, with no change to the engine', async () => {
    const { page, errors, close } = await openApp(engine);
    await page.evaluate(async () => {
      const { registerSource, startPractice } = await import('/modules/typing.js');
      window.__asked = [];
      registerSource('lesson', {
        label: (opts) => 'Lesson ' + opts.lessonId,
        title: 'result.lessonDone',
        stars: (opts, result) => (window.__asked.push(['stars', opts.lessonId, result.chars]), 2),
        // Asked after recording: what the run changed is already stored.
        next: (opts) => (window.__asked.push(['next', window.__yv.store.data.history.length]), opts.lessonId === '1-1'
          ? { key: 'result.next', start: () => startPractice({ ...opts, lessonId: '1-2' }) }
          : null),
      });
    });
    const text = 'ab ab ab ab';
    await start(page, { mode: 'lesson', lang: 'en', lessonId: '1-1', text });
    assert.equal(await page.textContent('#practice-label'), 'Lesson 1-1');
    await typeText(page, 'en', text);
    const dialog = () => page.evaluate(() => ({
      title: document.getElementById('result-title').textContent,
      stars: [...document.querySelectorAll('#result-stars .star')].map((s) => s.className),
      next: document.getElementById('btn-result-next').classList.contains('hidden') ? null : document.getElementById('btn-result-next').textContent,
    }));
    const [done, next] = await page.evaluate(async () => {
      const { t } = await import('/modules/i18n.js');
      return [t('result.lessonDone'), t('result.next')];
    });
    assert.deepEqual(await dialog(), { title: done, stars: ['star on', 'star on', 'star'], next });
    assert.deepEqual(await page.evaluate(() => window.__asked), [['stars', '1-1', 11], ['next', 1]]);

    await page.click('#btn-result-next');
    const s = await state(page);
    assert.deepEqual([s.mode, s.i, s.running], ['lesson', 0, true]);
    assert.equal(await page.textContent('#practice-label'), 'Lesson 1-2');
    await typeText(page, 'en', text);
    assert.equal((await dialog()).next, null, 'no next lesson: the button is hidden');
    assert.deepEqual(errors, []);
    await close();
  });
});
