// The on-screen keyboard in both engines: boards, lighting, the Shift
// layer, mouse presses, press and error timers, and the passive heat board.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll } from '../support/driver.js';
import { mix, sameColor } from './colors.js';

after(closeAll);

/**
 * Runs fn(keyboardModule, arg) in the page. The call is put together here,
 * as one expression for the page to run: the page's policy lets no page
 * script build code from text.
 */
function kb(page, fn, arg) {
  return page.evaluate(`(async () => {
    const mod = await import('/modules/keyboard.js');
    return (${fn.toString()})(mod, ${JSON.stringify(arg)});
  })()`);
}

const keySel = (code) => `#keyboard [data-code="${code}"]`;

/** Codes of the practice board's keys that carry a marker. */
const marked = (page, marker) => page.$$eval(`#keyboard .${marker}`, (els) => els.map((e) => e.dataset.code));

async function pressAt(page, code) {
  const box = await page.box(keySel(code));
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.up();
}

/** Collects the virtual-key events from now on. */
function watchVirtualKeys(page) {
  return page.evaluate(() => {
    window.__vk = [];
    window.__yv.bus.on('virtual-key', (p) => window.__vk.push(p));
  });
}

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('boards per language: glyph and hint counts, rows, always left to right', async () => {
    const { page, errors, close } = await openApp(engine);
    // The window boots in Uyghur, right to left.
    assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
    for (const [lang, twoGlyphs, hints] of [['ug', 28, 27], ['ar', 47, 34], ['tr', 16, 0], ['en', 21, 0]]) {
      const info = await kb(page, (m, l) => {
        m.renderKeyboard(l);
        const board = document.getElementById('keyboard');
        return {
          current: m.currentLang(),
          keys: board.querySelectorAll('.key').length,
          special: board.querySelectorAll('.key.special').length,
          twoGlyphs: board.querySelectorAll('.key.has-shift').length,
          shiftParts: board.querySelectorAll('.k-shift').length,
          hints: board.querySelectorAll('.k-latin').length,
          rows: [...board.children].map((r) => r.className),
          dir: getComputedStyle(board).direction,
        };
      }, lang);
      assert.deepEqual(info, {
        current: lang, keys: 59, special: 11, twoGlyphs, shiftParts: twoGlyphs, hints,
        rows: ['kb-row row-0', 'kb-row row-1', 'kb-row row-2', 'kb-row row-3', 'kb-row row-mods'], dir: 'ltr',
      }, lang);
    }
    // Left to right on screen in the right-to-left window, with the width shares of the table.
    await kb(page, (m) => m.renderKeyboard('ug'));
    const boxes = await page.$$eval('#keyboard .key', (els) => Object.fromEntries(els.map((e) => {
      const r = e.getBoundingClientRect();
      // Flex shares divide the space inside the 1 px borders.
      return [e.dataset.code, [r.left, r.width - 2]];
    })));
    const row0 = ['Escape', 'Backquote', 'Digit1', 'Digit9', 'Equal', 'Backspace'];
    for (let k = 1; k < row0.length; k++) assert.ok(boxes[row0[k]][0] > boxes[row0[k - 1]][0], row0[k]);
    for (const [code, unit, share] of [
      ['Escape', 'Digit1', 1.1], ['Backspace', 'Digit1', 2], ['Tab', 'KeyQ', 1.6], ['CapsLock', 'KeyA', 1.9],
      ['Enter', 'KeyA', 2.3], ['ShiftLeft', 'KeyZ', 2.3], ['ShiftRight', 'KeyZ', 2.7], ['Space', 'ControlLeft', 6],
    ]) {
      assert.ok(Math.abs(boxes[code][1] / boxes[unit][1] - share) < 0.02, `${code}: ${boxes[code][1] / boxes[unit][1]}`);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('caps: letter pairs, right-to-left glyphs, hints, bumps, special labels', async () => {
    const { page, close } = await openApp(engine);
    const cap = (code) => page.$eval(keySel(code), (e) => ({
      cls: e.className,
      parts: [...e.children].filter((c) => !['k-glow', 'k-edge'].includes(c.className)).map((c) => [c.className, c.textContent, c.dir || '']),
    }));
    const cases = [
      ['ug', 'BracketLeft', 'key f-r5 has-shift', [['k-shift', '»', 'rtl'], ['k-main', ']', 'rtl']]],
      ['ug', 'KeyJ', 'key f-r2 bump has-shift', [['k-shift', 'ج', 'rtl'], ['k-main', 'ق', 'rtl'], ['k-latin', 'J', '']]],
      ['ug', 'KeyQ', 'key f-l5', [['k-main', 'چ', 'rtl'], ['k-latin', 'Q', '']]],
      ['ug', 'Slash', 'key f-r5 has-shift', [['k-shift', '؟', 'rtl'], ['k-main', 'ئ', 'rtl'], ['k-latin', '/', '']]],
      ['ug', 'Comma', 'key f-r3 has-shift', [['k-shift', '>', 'rtl'], ['k-main', '،', 'rtl']]],
      ['ar', 'Backquote', 'key f-l5 has-shift', [['k-shift', '\u0651', 'rtl'], ['k-main', 'ذ', 'rtl'], ['k-latin', '`', '']]],
      ['ar', 'KeyB', 'key f-l2 has-shift', [['k-shift', 'لآ', 'rtl'], ['k-main', 'لا', 'rtl'], ['k-latin', 'B', '']]],
      ['tr', 'Quote', 'key f-r5 has-shift', [['k-shift', 'İ', ''], ['k-main', 'i', '']]],
      ['tr', 'KeyI', 'key f-r3', [['k-main', 'ı', '']]],
      ['en', 'KeyF', 'key f-l2 bump', [['k-main', 'f', '']]],
      ['en', 'Digit1', 'key f-l5 has-shift', [['k-shift', '!', ''], ['k-main', '1', '']]],
      ['en', 'Space', 'key space', []],
      ['en', 'Escape', 'key special k-esc', [['k-cap', 'Esc', '']]],
      ['en', 'ShiftRight', 'key special k-shiftr', [['k-cap', 'Shift ⇧', '']]],
      ['en', 'Backspace', 'key special k-bksp', [['k-cap', '⌫', '']]],
    ];
    for (const [lang, code, cls, parts] of cases) {
      await kb(page, (m, l) => m.renderKeyboard(l), lang);
      assert.deepEqual(await cap(code), { cls, parts }, `${lang} ${code}`);
    }
    // Drawn right to left, the Uyghur BracketLeft (stored "]") looks exactly
    // like the English BracketLeft "[" drawn left to right.
    await kb(page, (m) => m.renderKeyboard('ug'));
    const ugShot = await page.screenshotOf(`${keySel('BracketLeft')} .k-main`);
    await kb(page, (m) => m.renderKeyboard('en'));
    const enShot = await page.screenshotOf(`${keySel('BracketLeft')} .k-main`);
    assert.ok(ugShot.equals(enShot), 'ug BracketLeft shows [');
    // Latin hints follow data-latin.
    await kb(page, (m) => m.renderKeyboard('ug'));
    const hintShown = () => page.$eval(`${keySel('KeyQ')} .k-latin`, (e) => getComputedStyle(e).display !== 'none');
    assert.equal(await hintShown(), true);
    await page.evaluate(() => { document.documentElement.dataset.latin = 'off'; });
    assert.equal(await hintShown(), false);
    await close();
  });

  test('setNextKey lights the key, next-shift and the other hand\'s Shift key', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => window.__yv.typing.stopPractice());
    const cases = [
      // [lang, char, next, next-shift, returned entry]
      ['en', ' ', ['Space'], [], { code: 'Space', shift: false, finger: 'thumb' }],
      ['en', 'A', ['KeyA', 'ShiftRight'], ['KeyA'], { code: 'KeyA', shift: true, finger: 'l5' }],
      ['en', 'P', ['KeyP', 'ShiftLeft'], ['KeyP'], { code: 'KeyP', shift: true, finger: 'r5' }],
      ['en', '!', ['Digit1', 'ShiftRight'], ['Digit1'], { code: 'Digit1', shift: true, finger: 'l5' }],
      ['en', 'a', ['KeyA'], [], { code: 'KeyA', shift: false, finger: 'l5' }],
      ['en', '—', [], [], null],
      ['ug', 'ج', ['KeyJ', 'ShiftLeft'], ['KeyJ'], { code: 'KeyJ', shift: true, finger: 'r2' }],
      ['ug', 'ف', ['KeyF', 'ShiftRight'], ['KeyF'], { code: 'KeyF', shift: true, finger: 'l2' }],
      ['ug', 'a', [], [], null],
      ['ar', 'لا', ['KeyB'], [], { code: 'KeyB', shift: false, finger: 'l2' }],
      ['ug', null, [], [], null],
    ];
    let drawn = null;
    for (const [lang, char, next, nextShift, entry] of cases) {
      if (lang !== drawn) await kb(page, (m, l) => m.renderKeyboard(l), (drawn = lang));
      // Light something first, so every case also shows that the old lighting goes.
      await kb(page, (m) => m.setNextKey('0'));
      const got = await kb(page, (m, c) => m.setNextKey(c), char);
      assert.deepEqual(got, entry, `${lang} ${char}`);
      assert.deepEqual((await marked(page, 'next')).sort(), next.sort(), `${lang} ${char} next`);
      assert.deepEqual(await marked(page, 'next-shift'), nextShift, `${lang} ${char} next-shift`);
    }
    // A doubled letter keeps its lighting.
    await kb(page, (m) => m.setNextKey('ج'));
    assert.deepEqual(await kb(page, (m) => m.setNextKey('ج')), { code: 'KeyJ', shift: true, finger: 'r2' });
    assert.deepEqual((await marked(page, 'next')).sort(), ['KeyJ', 'ShiftLeft']);
    // A rebuild drops the lighting.
    await kb(page, (m) => m.renderKeyboard('ug'));
    assert.deepEqual(await marked(page, 'next'), []);
    await close();
  });

  test('glyphs trade places for a lit shifted key and while Shift is held', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => window.__yv.typing.stopPractice());
    await kb(page, (m) => m.renderKeyboard('en'));
    const centre = (code) => page.$eval(keySel(code), (e) => {
      const big = [...e.querySelectorAll('.k-main, .k-shift')].find((s) => getComputedStyle(s).position === 'static');
      const mark = getComputedStyle(e, '::before').content;
      return { big: big ? big.textContent : null, mark };
    });
    await kb(page, (m) => m.setNextKey('A'));
    assert.deepEqual(await centre('KeyA'), { big: 'a', mark: '"⇧"' }); // letter pair: one glyph
    await kb(page, (m) => m.setNextKey('!'));
    assert.deepEqual(await centre('Digit1'), { big: '!', mark: '"⇧"' });
    assert.deepEqual(await centre('Digit2'), { big: '2', mark: 'none' });
    await kb(page, (m) => m.setNextKey(null));

    const flipped = () => page.$$eval('#keyboard .key.has-shift', (els) => els.filter((e) => (
      getComputedStyle(e.querySelector('.k-shift')).position === 'static')).length);
    const state = async () => ({
      held: await page.$eval('#keyboard', (e) => e.classList.contains('shift-held')),
      pressed: await marked(page, 'pressed'),
      flipped: await flipped(),
    });
    const off = { held: false, pressed: [], flipped: 0 };
    assert.deepEqual(await state(), off);
    for (const [shift, release] of [
      ['Shift', async () => page.keyboard.up('Shift')],
      ['ShiftRight', async () => page.keyboard.up('ShiftRight')],
      ['Shift', async () => page.evaluate(() => window.dispatchEvent(new Event('blur')))],
    ]) {
      await page.keyboard.down(shift);
      const code = shift === 'ShiftRight' ? 'ShiftRight' : 'ShiftLeft';
      assert.deepEqual(await state(), { held: true, pressed: [code], flipped: 21 }, shift);
      await release();
      // Released, or the window lost focus: flat again, the Shift key raised.
      assert.deepEqual(await state(), off, `${shift} released`);
      await page.keyboard.up(shift);
    }
    // Letter keys have no shifted glyph part, so they never flip.
    await page.keyboard.down('Shift');
    assert.equal(await page.$eval(`${keySel('KeyA')} .k-main`, (e) => getComputedStyle(e).position), 'static');
    await page.keyboard.up('Shift');
    await close();
  });

  test('mouse presses type through virtual-key and never take focus', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => window.__yv.typing.stopPractice());
    await kb(page, (m) => m.renderKeyboard('en'));
    await watchVirtualKeys(page);
    await page.focus('#btn-new-text');
    const cases = [
      // [setup, code, emitted]
      [null, 'KeyA', { char: 'a', code: 'KeyA' }],
      ['A', 'KeyA', { char: 'A', code: 'KeyA' }],
      ['!', 'Digit1', { char: '!', code: 'Digit1' }],
      [null, 'Digit1', { char: '1', code: 'Digit1' }],
      ['shift', 'Digit1', { char: '1', code: 'Digit1' }], // a held Shift changes nothing
      [null, 'Space', { char: ' ', code: 'Space' }],
      ['A', 'ShiftRight', null],
      [null, 'ShiftLeft', null],
      [null, 'Escape', null],
      [null, 'Backspace', null],
      [null, 'Tab', null],
      [null, 'CapsLock', null],
      [null, 'Enter', null],
      [null, 'ControlLeft', null],
      [null, 'AltRight', null],
    ];
    for (const [setup, code, emitted] of cases) {
      await kb(page, (m, c) => m.setNextKey(c), setup === 'shift' ? null : setup);
      if (setup === 'shift') await page.keyboard.down('Shift');
      await page.evaluate(() => { window.__vk = []; });
      await pressAt(page, code);
      if (setup === 'shift') await page.keyboard.up('Shift');
      assert.deepEqual(await page.evaluate(() => window.__vk), emitted ? [emitted] : [], `${setup} ${code}`);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-new-text', `focus after ${code}`);
    }
    // The engine takes the press as a keystroke.
    await page.evaluate(() => window.__yv.typing.startPractice({ mode: 'custom', lang: 'en', text: 'ab' }));
    await pressAt(page, 'KeyA');
    assert.equal((await page.evaluate(() => window.__yv.typing.getState())).i, 1);
    await close();
  });

  test('press and error timers restart on repeated presses; a key-up raises at once', async () => {
    const { page, close } = await openApp(engine, { clock: {} });
    await page.evaluate(() => window.__yv.typing.startPractice({ mode: 'custom', lang: 'en', text: 'zzzz' }));
    const has = (code, marker) => page.$eval(keySel(code), (e, mk) => e.classList.contains(mk), marker);
    // Two mouse presses 100 ms apart: down until 130 ms after the second.
    await pressAt(page, 'KeyQ');
    assert.equal(await has('KeyQ', 'pressed'), true);
    await page.clock.runFor(100);
    await pressAt(page, 'KeyQ');
    await page.clock.runFor(120);
    assert.equal(await has('KeyQ', 'pressed'), true, '220 ms after the first press');
    await page.clock.runFor(20);
    assert.equal(await has('KeyQ', 'pressed'), false, '140 ms after the second press');
    // Those two presses were wrong keys: stained until 260 ms after the second.
    assert.equal(await has('KeyQ', 'flash-err'), true);
    await page.clock.runFor(110);
    assert.equal(await has('KeyQ', 'flash-err'), true, '250 ms after the second press');
    await page.clock.runFor(20);
    assert.equal(await has('KeyQ', 'flash-err'), false, '270 ms after the second press');
    // A typed key is dented while held, and raised by its key-up.
    await page.keyboard.down('KeyZ');
    assert.equal(await has('KeyZ', 'pressed'), true);
    await page.keyboard.up('KeyZ');
    assert.equal(await has('KeyZ', 'pressed'), false);
    // Codes that are not on the board are ignored.
    await kb(page, (m) => { m.pressVisual('F5'); m.flashWrong('NumpadAdd'); });
    await close();
  });

  test('the lit key pulses a few times while the window has the focus, holds in the background or under a panel, then rests lit', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => window.__yv.typing.startPractice({ mode: 'custom', lang: 'en', text: 'aB c' }));
    await page.keyboard.press('KeyA'); // KeyB and the other hand's Shift lit
    // The engine's own animations of the glow layers of the lit keys.
    const states = () => [...document.querySelectorAll('#keyboard .key.next')]
      .map((k) => k.querySelector('.k-glow')?.getAnimations()[0]?.playState ?? 'none');
    const pulse = async (want) => {
      await page.waitForFunction(`(${states})().every((st) => st === ${JSON.stringify(want)})`).catch(() => {});
      return page.evaluate(states);
    };
    for (const [step, want] of [
      [() => page.focusWindow(true), 'running'],
      [() => page.focusWindow(false), 'paused'],
      [() => page.focusWindow(true), 'running'],
      [() => page.click('#btn-settings'), 'paused'],
      [() => page.keyboard.press('Escape'), 'running'],
    ]) {
      await step();
      assert.deepEqual(await pulse(want), [want, want]);
    }
    // A few breaths and the pulse ends (an endless one never would), so
    // nothing is drawn at rest, while the glow stays fully shown: the key is
    // still marked.
    const rested = await page.evaluate(async () => {
      const glows = [...document.querySelectorAll('#keyboard .key.next > .k-glow')];
      await Promise.all(glows.map((g) => g.getAnimations()[0]?.finished));
      return glows.map((g) => [g.getAnimations().length, getComputedStyle(g).display, getComputedStyle(g).opacity]);
    });
    assert.deepEqual(rested, [[0, 'block', '1'], [0, 'block', '1']]);
    await close();
  });

  test('while keys come briskly the lit key glows steadily at the pulse\'s first step; a pause brings the pulse back', async () => {
    const { page, close } = await openApp(engine, { clock: {} });
    await page.evaluate(() => window.__yv.typing.startPractice({ mode: 'custom', lang: 'en', text: 'asdf' }));
    const glow = () => page.evaluate(() => {
      const g = document.querySelector('#keyboard .key.next > .k-glow');
      return {
        brisk: document.getElementById('screen-home').classList.contains('brisk'),
        lit: g.parentElement.dataset.code, pulses: g.getAnimations().length, opacity: getComputedStyle(g).opacity,
      };
    });
    // Two keys at once on the page's clock: the second comes briskly.
    await page.keyboard.press('KeyA');
    await page.keyboard.press('KeyS');
    assert.deepEqual(await glow(), { brisk: true, lit: 'KeyD', pulses: 0, opacity: '0.35' });
    await page.clock.runFor(150);
    assert.equal((await glow()).brisk, true, '150 ms after the last key');
    await page.clock.runFor(100);
    const paused = await glow();
    assert.deepEqual([paused.brisk, paused.lit, paused.pulses], [false, 'KeyD', 1]);
    await close();
  });

  test('a keystroke neither rebuilds the board nor touches more than the keys it changes', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => window.__yv.typing.startPractice({ mode: 'custom', lang: 'en', text: 'aB c' }));
    await page.evaluate(() => {
      window.__mut = { rows: 0, keys: new Set() };
      new MutationObserver((list) => {
        for (const m of list) {
          if (m.type === 'childList') window.__mut.rows++;
          else window.__mut.keys.add(m.target.dataset.code);
        }
      }).observe(document.getElementById('keyboard'), { subtree: true, childList: true, attributes: true });
      window.__firstKey = document.querySelector('#keyboard [data-code="KeyA"]');
    });
    await page.keyboard.press('KeyA'); // a → next B: KeyB with next-shift, and ShiftRight
    const seen = await page.evaluate(() => {
      const out = { rows: window.__mut.rows, keys: [...window.__mut.keys].sort() };
      out.same = window.__firstKey === document.querySelector('#keyboard [data-code="KeyA"]');
      return out;
    });
    assert.deepEqual(seen, { rows: 0, keys: ['KeyA', 'KeyB', 'ShiftRight'], same: true });
    await close();
  });

  test('heat board: colouring mix, labels, dimmed keys, no edges or hints', async () => {
    const { page, close } = await openApp(engine);
    const board = (lang, rates) => page.evaluate(async ([l, r]) => {
      const m = await import('/modules/keyboard.js');
      let host = document.getElementById('heat-test');
      if (!host) {
        host = document.createElement('div');
        host.id = 'heat-test';
        document.getElementById('screen-home').append(host);
      }
      const asked = [];
      m.renderBoard(host, l, { heat: (g) => { asked.push(g); return r[g]; } });
      const css = getComputedStyle(document.documentElement);
      return {
        asked,
        cls: host.className,
        dir: host.dir,
        rows: host.children.length,
        keys: host.querySelectorAll('.key').length,
        extra: host.querySelectorAll('.special, .space, .k-latin').length,
        tokens: { error: css.getPropertyValue('--error'), keyBg: css.getPropertyValue('--key-bg') },
        caps: Object.fromEntries([...host.querySelectorAll('.key')].map((e) => [e.dataset.code, {
          label: e.querySelector('.k-heat')?.textContent ?? null,
          na: e.classList.contains('heat-na'),
          opacity: getComputedStyle(e).opacity,
          bg: getComputedStyle(e).backgroundColor,
        }])),
      };
    }, [lang, rates]);

    const en = await board('en', { a: 0, s: 1, d: 0.5, q: 0.123 });
    assert.deepEqual([en.cls, en.dir, en.rows, en.keys, en.extra], ['kb-board', 'ltr', 4, 47, 0]);
    // Only keys whose base glyph holds a letter are asked.
    assert.equal(en.asked.length, 26);
    assert.ok(!en.asked.includes('1') && !en.asked.includes(';'));
    for (const [code, label, pct] of [['KeyA', '0%', 0], ['KeyS', '100%', 85], ['KeyD', '50%', 43], ['KeyQ', '12%', 10]]) {
      const c = en.caps[code];
      assert.equal(c.label, label, code);
      assert.equal(c.na, false, code);
      assert.ok(sameColor(c.bg, mix(en.tokens.error, pct, en.tokens.keyBg)), `${code} ${c.bg}`);
    }
    for (const code of ['KeyF', 'KeyZ']) assert.deepEqual([en.caps[code].label, en.caps[code].na, en.caps[code].opacity], [null, true, '0.35']);
    for (const code of ['Digit1', 'Semicolon', 'Slash']) {
      assert.deepEqual([en.caps[code].label, en.caps[code].na], [null, false], code);
      assert.ok(sameColor(en.caps[code].bg, en.tokens.keyBg), code);
    }
    // The Arabic lam-alef key is asked with both letters as one string.
    const ar = await board('ar', { ل: 0.2, ا: 0.4 });
    assert.ok(ar.asked.includes('لا'));
    assert.deepEqual([ar.caps.KeyB.na, ar.caps.KeyG.label, ar.caps.KeyH.label], [true, '20%', '40%']);
    // A board without the heat option is drawn plain.
    const plain = await page.evaluate(async () => {
      const m = await import('/modules/keyboard.js');
      const host = document.getElementById('heat-test');
      m.renderBoard(host, 'tr');
      return host.querySelectorAll('.heat-na, .k-heat').length + ':' + host.querySelectorAll('.key').length;
    });
    assert.equal(plain, '0:47');
    // Mouse presses on the heat board type nothing; the practice board is untouched.
    await watchVirtualKeys(page);
    await page.click('#heat-test [data-code="KeyA"]');
    assert.deepEqual(await page.evaluate(() => window.__vk), []);
    assert.equal(await page.$$eval('#keyboard .key', (els) => els.length), 59);
    await close();
  });
});
