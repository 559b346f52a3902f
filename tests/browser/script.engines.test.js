// Arabic script as a reader expects it, in Chromium and in WebKitGTK (the
// engine learners use): practice words joined while half typed, key caps
// with their dots and hamzas on the letters, and key events that carry the
// physical key in both engines.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll } from '../support/driver.js';

after(closeAll);

const FILLER = 'ب';

// [label, practice language, word]: Uyghur and Arabic words, with lam-alef
// and hamza letters.
const WORDS = [
  ['Uyghur, hamza first', 'ug', 'ئۇيغۇرچە'],
  ['Uyghur, long', 'ug', 'مەكتەپتىكى'],
  ['Uyghur, lam-alef inside', 'ug', 'قالالىدى'],
  ['Uyghur, ې and ق', 'ug', 'يېزىق'],
  ['Arabic, hamza on yeh', 'ar', 'بيئة'],
  ['Arabic, article and lam-alef', 'ar', 'السلام'],
  ['Arabic, lam-alef first', 'ar', 'لاله'],
];

/** Lines with the word at the start, the middle and the end of a line, and its place among their words. */
function linesFor(word) {
  const fill = Array(5).fill(FILLER + FILLER).join(' ');
  return [[`${word} ${fill}`, 0], [`${fill} ${word} ${fill}`, 5], [`${fill} ${word}`, 5]];
}

/**
 * Starts a practice of `text` and types it (through the engine's virtual
 * keys) up to the middle of the word at `which`, missing one of that word's
 * typed letters first; gives the drawn width of that word and of the same
 * word as one plain run in the practice box.
 */
function drawnWidths(page, lang, text, which) {
  return page.evaluate(([l, t, n]) => {
    const { typing, bus } = window.__yv;
    typing.startPractice({ mode: 'custom', lang: l, text: t });
    const display = document.getElementById('text-display');
    const chars = Array.from(t);
    const words = [...display.querySelectorAll('.char:not(.sp)')];
    let start = 0;
    for (let k = 0; k < n; k++) start = chars.indexOf(' ', start) + 1;
    const target = words[n];
    const len = Array.from(target.textContent).length;
    const half = start + Math.floor(len / 2);
    for (let i = 0; i < half; i++) {
      if (i === start + 1) bus.emit('virtual-key', { char: 'x', code: 'KeyX' });
      bus.emit('virtual-key', { char: chars[i], code: '' });
    }
    const plain = document.createElement('span');
    plain.textContent = target.textContent;
    display.append(document.createElement('br'), plain);
    const lineTops = new Set(words.map((w) => Math.round(w.getBoundingClientRect().top)));
    const result = {
      drawn: target.getBoundingClientRect().width,
      plain: plain.getBoundingClientRect().width,
      lines: lineTops.size,
      states: [...new Set(typing.textStates().map((c) => c.state))].sort(),
      mixed: target.dataset.state,
    };
    plain.previousSibling.remove();
    plain.remove();
    return result;
  }, [lang, text, which]);
}

/**
 * How a letter with dots or a hamza covers the bare letter it is built on,
 * from two PNGs of the same size box (decoded in the page): `extra` ink
 * pixels beyond the bare letter's, and the share of the bare letter's ink
 * that is missing (the body drawn elsewhere). The images are aligned at
 * their right edge, where right-to-left text starts.
 */
function cover(page, dotted, bare) {
  return page.evaluate(async ([a, b]) => {
    const mask = async (b64) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0);
      const { data } = ctx.getImageData(0, 0, c.width, c.height);
      const on = new Set();
      for (let y = 0; y < c.height; y++) {
        for (let x = 0; x < c.width; x++) {
          const p = (y * c.width + x) * 4;
          if (data[p] + data[p + 1] + data[p + 2] >= 3 * 128) on.add(`${c.width - x},${y}`);
        }
      }
      return on;
    };
    const [full, base] = [await mask(a), await mask(b)];
    let missing = 0;
    for (const p of base) if (!full.has(p)) missing++;
    return { extra: full.size - base.size, missing: missing / base.size };
  }, [dotted.toString('base64'), bare.toString('base64')]);
}

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('half-typed words are as wide as one plain run, at the start, middle and end of a line', async () => {
    const { page, errors, close } = await openApp(engine);
    for (const [label, lang, word] of WORDS) {
      for (const [text, which] of linesFor(word)) {
        const m = await drawnWidths(page, lang, text, which);
        const where = `${label} (${word}) word ${which}`;
        assert.equal(m.lines, 1, `${where}: one line`);
        assert.equal(m.mixed, 'mixed', `${where}: states on both sides of the current letter`);
        // A typed letter after a miss, the current one and pending ones; typed
        // ones without a miss too, except where the miss is in the first cell.
        assert.deepEqual(m.states.filter((x) => x !== 'done'), ['current', 'err', 'pending'], where);
        // Letters drawn apart in their isolated forms are 20 to 60 % wider.
        assert.ok(Math.abs(m.drawn / m.plain - 1) <= 0.03, `${where}: drawn ${m.drawn} px, plain ${m.plain} px`);
      }
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('key cap letters keep their dots and hamzas on the letter', async () => {
    const { page, close } = await openApp(engine, { data: { settings: { lang: 'ar' } } });
    // The cap's own face and size, white on black, one letter per box.
    await page.evaluate(() => {
      const style = getComputedStyle(document.querySelector('#keyboard .key .k-main'));
      const board = document.createElement('div');
      board.style.cssText = 'position:fixed;inset:0;z-index:99999;background:#000;display:flex;gap:20px;padding:20px;';
      for (const [i, ch] of ['ى', 'ي', 'ئ', 'ں', 'ن'].entries()) {
        const cell = document.createElement('span');
        cell.id = 'glyph-' + i;
        cell.textContent = ch;
        cell.style.cssText = `color:#fff;padding:12px;font-family:${style.fontFamily};font-size:48px;line-height:1.4;`;
        board.append(cell);
      }
      document.body.append(board);
      return document.fonts.ready.then(() => null);
    });
    const shot = (i) => page.screenshotOf('#glyph-' + i);
    const [bare, yeh, hamza, bareNoon, noon] = [await shot(0), await shot(1), await shot(2), await shot(3), await shot(4)];
    // Each letter is its bare body, in the same place, with more ink on it.
    for (const [name, dotted, base] of [['ي', yeh, bare], ['ئ', hamza, bare], ['ن', noon, bareNoon]]) {
      const c = await cover(page, dotted, base);
      assert.ok(c.extra > 10 && c.missing < 0.1, `${name}: ${JSON.stringify(c)}`);
    }
    await close();
  });

  test('key presses reach the page with their physical codes', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => {
      window.__keys = [];
      window.addEventListener('keydown', (e) => {
        if (!['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) window.__keys.push([e.key, e.code, e.shiftKey, e.ctrlKey]);
      }, true);
    });
    const cases = [
      ['KeyF', 'f', 'KeyF', false], ['Shift+KeyF', 'F', 'KeyF', true], ['Digit1', '1', 'Digit1', false],
      ['Shift+Digit2', '@', 'Digit2', true], ['Semicolon', ';', 'Semicolon', false], ['Quote', "'", 'Quote', false],
      ['Comma', ',', 'Comma', false], ['Period', '.', 'Period', false], ['Shift+Slash', '?', 'Slash', true],
      ['BracketLeft', '[', 'BracketLeft', false], ['Backquote', '`', 'Backquote', false], ['Minus', '-', 'Minus', false],
      ['Space', ' ', 'Space', false], ['Enter', 'Enter', 'Enter', false], ['Escape', 'Escape', 'Escape', false],
      ['Backspace', 'Backspace', 'Backspace', false], ['Control+KeyF', 'f', 'KeyF', false],
    ];
    await page.keyboard.pressAll(cases.map(([chord]) => chord));
    const got = await page.evaluate(() => window.__keys);
    assert.deepEqual(got, cases.map(([chord, key, code, shift]) => [key, code, shift, chord.startsWith('Control')]));
    await close();
  });
});
