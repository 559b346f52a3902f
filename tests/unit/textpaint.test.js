// The pure parts of drawing practice text word by word: where words and
// spaces split, which letters form one cell, and the hard colour stops that
// paint the cells' states.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { wordRuns, wordCells, colourStops } from '../../ui/modules/textpaint.js';

test('words and single spaces split the text; nothing is lost or doubled', () => {
  const cases = [
    ['', []],
    ['ab', [[0, 2, false]]],
    ['ab cd', [[0, 2, false], [2, 3, true], [3, 5, false]]],
    [' a  ', [[0, 1, true], [1, 2, false], [2, 3, true], [3, 4, true]]],
    ['لا ئۇ', [[0, 2, false], [2, 3, true], [3, 5, false]]],
  ];
  for (const [text, want] of cases) {
    const chars = Array.from(text);
    const runs = wordRuns(chars);
    assert.deepEqual(runs, want, text);
    assert.equal(runs.map(([s, e]) => chars.slice(s, e).join('')).join(''), text);
  }
  // Text appended later is split from where the drawing stopped.
  assert.deepEqual(wordRuns(Array.from('ab cd ef'), 5), [[5, 6, true], [6, 8, false]]);
});

test('a lam-alef pair is one cell of its word; a lam at a word end stays alone', () => {
  const cases = [
    // [text, start, end, cells]
    ['قالالىدى', 0, 8, [[0, 1], [1, 1], [2, 2], [4, 1], [5, 1], [6, 1], [7, 1]]],
    ['السلام', 0, 6, [[0, 1], [1, 1], [2, 1], [3, 2], [5, 1]]],
    ['لأ', 0, 2, [[0, 2]]],
    ['بل ا', 0, 2, [[0, 1], [1, 1]]],
  ];
  for (const [text, start, end, want] of cases) assert.deepEqual(wordCells(Array.from(text), start, end), want, text);
});

test('colour stops: each cell from its left edge to the next, in drawn order, one pair per stretch of a colour', () => {
  const cases = [
    ['left to right', [[0, 10]], ['a'], 10, 'a 0px 10px'],
    ['same colours merge', [[0, 10], [10, 20], [20, 30]], ['a', 'a', 'b'], 30, 'a 0px 20px, b 20px 30px'],
    ['rounded to 1/100 px', [[0, 5.123], [5.123, 9.999], [9.999, 14]], ['a', 'b', 'a'], 14, 'a 0px 5.12px, b 5.12px 10px, a 10px 14px'],
    // Right to left: the first cell is drawn at the right end.
    ['right to left', [[20, 30], [12, 20], [0, 12]], ['a', 'b', 'c'], 30, 'c 0px 12px, b 12px 20px, a 20px 30px'],
    // Joined letters overlap a little; the next cell's left edge decides.
    ['overlapping', [[18.5, 30], [9, 19.5], [0, 10]], ['a', 'b', 'c'], 30, 'c 0px 9px, b 9px 18.5px, a 18.5px 30px'],
    // Digits inside a right-to-left word run left to right.
    ['digits in a right-to-left word', [[0, 8], [8, 16], [16, 20], [30, 40], [20, 30]], ['a', 'b', 'c', 'd', 'e'], 40,
      'a 0px 8px, b 8px 16px, c 16px 20px, e 20px 30px, d 30px 40px'],
    // A cell without width of its own (a mark) keeps no stop.
    ['zero-width cell', [[10, 20], [14, 14], [0, 10]], ['a', 'b', 'c'], 20, 'c 0px 10px, a 10px 20px'],
    ['nothing measured', [[0, 0]], ['a'], 12, 'a 0px 12px'],
  ];
  for (const [name, spans, colours, width, want] of cases) assert.equal(colourStops(spans, colours, width), want, name);
});
