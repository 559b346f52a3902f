// What each key cap of a board shows, worked out from the layout tables
// without touching the DOM: rows, edge and modifier keys with their width
// shares, glyph parts, Latin hints and the heat colouring. The keyboard
// module turns this model into elements.
import { LAYOUTS, latinLabel } from './layouts.js';
import { deepFreeze } from './freeze.js';

/** Edge keys per character row (full board only): [code, label, marker, width share]. */
const EDGE_KEYS = deepFreeze([
  { left: ['Escape', 'Esc', 'k-esc', 1.1], right: ['Backspace', '⌫', 'k-bksp', 2] },
  { left: ['Tab', 'Tab ⇥', 'k-tab', 1.6], right: null },
  { left: ['CapsLock', 'Caps', 'k-caps', 1.9], right: ['Enter', '⏎', 'k-enter', 2.3] },
  { left: ['ShiftLeft', '⇧ Shift', 'k-shiftl', 2.3], right: ['ShiftRight', 'Shift ⇧', 'k-shiftr', 2.7] },
]);

/** The bottom row of the full board, left to right; `Space` is a typing key. */
const MOD_KEYS = deepFreeze([
  ['ControlLeft', 'Ctrl', 'k-ctrl', 1.5],
  ['AltLeft', 'Alt', 'k-alt', 1.5],
  ['Space', '', 'space', 9],
  ['AltRight', 'Alt', 'k-alt', 1.5],
  ['ControlRight', 'Ctrl', 'k-ctrl', 1.5],
]);

const LETTER = /\p{L}/u;
const SINGLE_LETTER = /^\p{L}$/u;
// The Arabic letters and signs that get a Latin hint; U+060C and U+061B
// (comma and semicolon) fall below this range on purpose.
const ARABIC_LETTERS = /[\u0621-\u06FF]/;

/** Whether a glyph holds a letter (the keys that the heat board colours). */
export function hasLetter(glyph) {
  return LETTER.test(glyph);
}

/**
 * A base glyph and a shifted glyph form a letter pair when the shifted glyph
 * is just the capital of a one-letter lower-case base. String case mapping
 * is locale-independent, so Turkish `i` maps to `I` and never pairs with `İ`.
 */
export function isLetterPair(base, shift) {
  if (!shift || !SINGLE_LETTER.test(base)) return false;
  return base === base.toLowerCase() && shift === base.toUpperCase();
}

/** The Shift key held with the other hand than the finger's. */
export function otherShift(finger) {
  return typeof finger === 'string' && finger.startsWith('l') ? 'ShiftRight' : 'ShiftLeft';
}

/** The cap of a typing key from its key record. */
function typingCap(record, rtl, hints) {
  const shift = record.shift || '';
  const latin = hints && rtl && ARABIC_LETTERS.test(record.base) ? latinLabel(record.code) : '';
  return {
    code: record.code,
    finger: record.finger,
    base: record.base,
    shift,
    showShift: shift !== '' && !isLetterPair(record.base, shift),
    latin,
    rtl,
    bump: record.code === 'KeyF' || record.code === 'KeyJ',
    special: false,
    width: 1,
  };
}

function specialCap([code, label, marker, width]) {
  if (code === 'Space') {
    return {
      code, finger: null, base: ' ', shift: '', showShift: false, latin: '', rtl: false,
      bump: false, special: false, width, marker,
    };
  }
  return { code, label, marker, width, special: true };
}

/**
 * The rows of a board: `full` adds the edge keys, the bottom row and the Latin
 * hints of the practice board; without it only the four character rows.
 * Returns a list of { marker, keys } or null for a language without a layout.
 */
export function boardModel(lang, full) {
  const layout = Object.hasOwn(LAYOUTS, lang) ? LAYOUTS[lang] : null;
  if (!layout) return null;
  const rtl = layout.dir === 'rtl';
  const rows = layout.rows.map((records, r) => {
    const keys = records.map((rec) => typingCap(rec, rtl, full));
    if (full) {
      const edge = EDGE_KEYS[r];
      if (edge.left) keys.unshift(specialCap(edge.left));
      if (edge.right) keys.push(specialCap(edge.right));
    }
    return { marker: 'row-' + r, keys };
  });
  if (full) rows.push({ marker: 'row-mods', keys: MOD_KEYS.map(specialCap) });
  return rows;
}

/** Heat colouring of a miss rate v in [0, 1]: the error share of the mix and the label. */
export function heatLook(v) {
  return { errorPct: Math.round(v * 85), label: Math.round(v * 100) + '%' };
}
