// The pure parts of drawing practice text word by word: where words and
// spaces split, and the hard colour stops that paint letters' states.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { wordRuns, colourStops } from '../../ui/modules/textpaint.js';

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
});

test('colour stops: one hard pair per stretch of one colour, edges rounded to 1/100 px', () => {
  const cases = [
    [[0, 10], ['a'], 'a 0px 10px'],
    [[0, 10, 20, 30], ['a', 'a', 'b'], 'a 0px 20px, b 20px 30px'],
    [[0, 5.123, 9.999, 14], ['a', 'b', 'a'], 'a 0px 5.12px, b 5.12px 10px, a 10px 14px'],
  ];
  for (const [edges, colours, want] of cases) assert.equal(colourStops(edges, colours), want);
});
