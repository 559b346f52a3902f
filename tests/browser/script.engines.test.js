// Arabic script as a reader expects it, in Chromium and in WebKitGTK (the
// engine learners use): practice words joined while half typed, key caps
// with their dots and hamzas on the letters, and key events that carry the
// physical key in both engines.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, openApp, closeAll } from './driver.js';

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

/** Lines with the word at the start, the middle and the end of a line. */
function linesFor(word) {
  const fill = Array(5).fill(FILLER + FILLER).join(' ');
  return [[`${word} ${fill}`, 0], [`${fill} ${word} ${fill}`, 1], [`${fill} ${word}`, 2]];
}

/**
 * Draws `text` word by word in the practice box, typed up to the middle of
 * the word at `which` (one of its typed letters after a miss), and gives the
 * drawn width of that word and of the same word as one plain run.
 */
function drawnWidths(page, text, which) {
  return page.evaluate(async ([t, n]) => {
    const tp = await import('/modules/textpaint.js');
    window.__yv.typing.stopPractice();
    const display = document.getElementById('text-display');
    const live = document.createElement('div');
    display.replaceChildren(live);
    display.dir = 'rtl';
    const chars = Array.from(t);
    const words = tp.drawWords(live, chars).filter((w) => !w.el.classList.contains('sp'));
    const target = words[n];
    const half = target.start + Math.floor((target.end - target.start) / 2);
    const stateOf = (i) => {
      if (i === target.start + 1 && i < half) return 'err';
      if (i < half) return 'done';
      return i === half ? 'current' : 'pending';
    };
    for (const w of words) {
      const states = [];
      for (let i = w.start; i < w.end; i++) states.push(stateOf(i));
      tp.paintWord(w, chars, states, true);
    }
    const plain = document.createElement('span');
    plain.textContent = chars.slice(target.start, target.end).join('');
    live.append(document.createElement('br'), plain);
    const lineTops = new Set(words.map((w) => Math.round(w.el.getBoundingClientRect().top)));
    const result = {
      drawn: target.el.getBoundingClientRect().width,
      plain: plain.getBoundingClientRect().width,
      lines: lineTops.size,
      mixed: target.el.dataset.state,
    };
    plain.remove();
    return result;
  }, [text, which]);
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

for (const engine of ENGINES) describe(engine, () => {
  test('half-typed words are as wide as one plain run, at the start, middle and end of a line', async () => {
    const { page, errors, close } = await openApp(engine);
    for (const [label, lang, word] of WORDS) {
      await page.evaluate((l) => { document.getElementById('text-display').lang = l; }, lang);
      for (const [text, which] of linesFor(word)) {
        const m = await drawnWidths(page, text, which);
        const where = `${label} (${word}) word ${which}`;
        assert.equal(m.lines, 1, `${where}: one line`);
        assert.equal(m.mixed, 'mixed', `${where}: states on both sides of the current letter`);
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
    await page.keyboard.pressAll(cases.map(([spec]) => spec));
    const got = await page.evaluate(() => window.__keys);
    assert.deepEqual(got, cases.map(([spec, key, code, shift]) => [key, code, shift, spec.startsWith('Control')]));
    await close();
  });
});
