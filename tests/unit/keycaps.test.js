// Key caps of the on-screen keyboard: rows, edge keys, glyph parts, hints.
import test from 'node:test';
import assert from 'node:assert/strict';
import { boardModel, isLetterPair, otherShift, hasLetter, heatLook } from '../../ui/modules/keycaps.js';

const typingKeys = (rows) => rows.flatMap((r) => r.keys).filter((k) => !k.special && k.code !== 'Space');
const find = (rows, code) => rows.flatMap((r) => r.keys).find((k) => k.code === code);

test('glyph and hint counts per board', () => {
  // [lang, keys with two glyphs, keys with a Latin hint]
  for (const [lang, twoGlyphs, hints] of [['ug', 28, 27], ['ar', 47, 34], ['tr', 16, 0], ['en', 21, 0]]) {
    const keys = typingKeys(boardModel(lang, true));
    assert.equal(keys.length, 47, lang);
    assert.equal(keys.filter((k) => k.showShift).length, twoGlyphs, `${lang} two glyphs`);
    assert.equal(keys.filter((k) => k.latin).length, hints, `${lang} hints`);
  }
});

test('letter pairs use locale-independent case mapping', () => {
  for (const [base, shift, pair] of [
    ['a', 'A', true],
    ['ı', 'I', true], // Turkish dotless i
    ['i', 'İ', false], // the capital of i is taken as I
    ['i', 'I', true],
    ['ğ', 'Ğ', true],
    ['1', '!', false],
    ['A', 'a', false], // base not its own lower case
    ['ق', 'ج', false], // Arabic script has no case
    ['لا', 'لآ', false],
    ['a', '', false],
  ]) {
    assert.equal(isLetterPair(base, shift), pair, `${base}/${shift}`);
  }
  const tr = boardModel('tr', true);
  assert.equal(find(tr, 'Quote').showShift, true); // i shows İ small
  assert.equal(find(tr, 'KeyI').showShift, false); // ı shows one glyph
});

test('Latin hints follow the Arabic-letter rule on right-to-left boards only', () => {
  const ug = boardModel('ug', true);
  for (const [code, hint] of [
    ['Slash', '/'], ['KeyQ', 'Q'], ['KeyL', 'L'],
    ['Digit1', ''], ['BracketLeft', ''], ['Semicolon', ''], ['Comma', ''],
  ]) {
    assert.equal(find(ug, code).latin, hint, `ug ${code}`);
  }
  const ar = boardModel('ar', true);
  assert.equal(find(ar, 'Backquote').latin, '`');
  const unhinted = typingKeys(ar).filter((k) => !k.latin).map((k) => k.code);
  assert.deepEqual(unhinted.sort(), ['Backslash', 'Digit0', 'Digit1', 'Digit2', 'Digit3', 'Digit4',
    'Digit5', 'Digit6', 'Digit7', 'Digit8', 'Digit9', 'Equal', 'Minus']);
  // The passive board never draws hints.
  assert.equal(typingKeys(boardModel('ug', false)).filter((k) => k.latin).length, 0);
});

test('full board: edge keys, widths and the bottom row', () => {
  const rows = boardModel('en', true);
  const layout = rows.map((r) => [r.marker, r.keys.map((k) => (k.special || k.code === 'Space' ? `${k.code}:${k.width}` : '.')).join(' ')]);
  const dots = (n) => Array(n).fill('.').join(' ');
  assert.deepEqual(layout, [
    ['row-0', `Escape:1.1 ${dots(13)} Backspace:2`],
    ['row-1', `Tab:1.6 ${dots(13)}`],
    ['row-2', `CapsLock:1.9 ${dots(11)} Enter:2.3`],
    ['row-3', `ShiftLeft:2.3 ${dots(10)} ShiftRight:2.7`],
    ['row-mods', 'ControlLeft:1.5 AltLeft:1.5 Space:9 AltRight:1.5 ControlRight:1.5'],
  ]);
  const labels = rows.flatMap((r) => r.keys).filter((k) => k.special).map((k) => [k.label, k.marker]);
  assert.deepEqual(labels, [
    ['Esc', 'k-esc'], ['⌫', 'k-bksp'], ['Tab ⇥', 'k-tab'], ['Caps', 'k-caps'], ['⏎', 'k-enter'],
    ['⇧ Shift', 'k-shiftl'], ['Shift ⇧', 'k-shiftr'], ['Ctrl', 'k-ctrl'], ['Alt', 'k-alt'],
    ['Alt', 'k-alt'], ['Ctrl', 'k-ctrl'],
  ]);
  const space = find(rows, 'Space');
  assert.equal(space.special, false);
  assert.equal(space.base, ' ');
  assert.equal(space.finger, null); // no finger marker on the space bar
  assert.deepEqual(rows[1].keys.at(-1).code, 'Backslash');
});

test('passive board: character rows only', () => {
  const rows = boardModel('ar', false);
  assert.deepEqual(rows.map((r) => r.keys.length), [13, 13, 11, 10]);
  assert.ok(rows.flatMap((r) => r.keys).every((k) => !k.special));
  assert.equal(boardModel('xx', false), null);
});

test('typing keys carry finger, bump and direction', () => {
  const ug = boardModel('ug', true);
  assert.deepEqual(typingKeys(ug).filter((k) => k.bump).map((k) => k.code), ['KeyF', 'KeyJ']);
  const bl = find(ug, 'BracketLeft');
  assert.equal(bl.base, ']'); // stored mirrored, drawn right to left
  assert.equal(bl.rtl, true);
  assert.equal(find(boardModel('en', true), 'BracketLeft').rtl, false);
  assert.equal(find(ug, 'KeyL').shift, 'لا');
  assert.equal(find(ug, 'KeyA').finger, 'l5');
});

test('the Shift key of the other hand', () => {
  for (const [finger, code] of [['l5', 'ShiftRight'], ['l2', 'ShiftRight'], ['r2', 'ShiftLeft'], ['r5', 'ShiftLeft']]) {
    assert.equal(otherShift(finger), code, finger);
  }
});

test('heat look and letter test', () => {
  for (const [v, pct, label] of [[0, 0, '0%'], [1, 85, '100%'], [0.5, 43, '50%'], [0.123, 10, '12%']]) {
    assert.deepEqual(heatLook(v), { errorPct: pct, label }, String(v));
  }
  for (const [g, letter] of [['a', true], ['لا', true], ['ذ', true], ['1', false], ['؛', false], ['"', false]]) {
    assert.equal(hasLetter(g), letter, g);
  }
});
