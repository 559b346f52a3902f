// Language pack, layouts: the four keyboard layouts, the key
// index, Latin key labels and the language guess. Pure data and pure
// functions; touches no DOM, keeps no state. Every table is built once at
// load and frozen.
import { deepFreeze } from './freeze.js';

/** The practice languages: own name and writing direction. */
export const META = deepFreeze({
  ug: { name: 'ئۇيغۇرچە', dir: 'rtl' },
  ar: { name: 'العربية', dir: 'rtl' },
  tr: { name: 'Türkçe', dir: 'ltr' },
  en: { name: 'English', dir: 'ltr' },
});

/** The language codes, in their usual order. */
export const LANGS = Object.freeze(Object.keys(META));

/** The 47 typing keys (W3C KeyboardEvent code values), four rows, left to right. */
export const CODES = deepFreeze([
  ['Backquote', 'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6',
    'Digit7', 'Digit8', 'Digit9', 'Digit0', 'Minus', 'Equal'],
  ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO',
    'KeyP', 'BracketLeft', 'BracketRight', 'Backslash'],
  ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH', 'KeyJ', 'KeyK', 'KeyL',
    'Semicolon', 'Quote'],
  ['KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN', 'KeyM', 'Comma', 'Period',
    'Slash'],
]);

// Fingers per row, in the key order of CODES; the same for every language.
const FINGER_ROWS = [
  ['l5', 'l5', 'l4', 'l3', 'l2', 'l2', 'r2', 'r2', 'r3', 'r4', 'r5', 'r5', 'r5'],
  ['l5', 'l4', 'l3', 'l2', 'l2', 'r2', 'r2', 'r3', 'r4', 'r5', 'r5', 'r5', 'r5'],
  ['l5', 'l4', 'l3', 'l2', 'l2', 'r2', 'r2', 'r3', 'r4', 'r5', 'r5'],
  ['l5', 'l4', 'l3', 'l2', 'l2', 'r2', 'r2', 'r3', 'r4', 'r5'],
];

/** Physical key code → finger identifier (`Space` → `thumb`). */
export const FINGER = (() => {
  const f = {};
  CODES.forEach((row, r) => row.forEach((code, k) => { f[code] = FINGER_ROWS[r][k]; }));
  f.Space = 'thumb';
  return Object.freeze(f);
})();

// Table entries are written as escapes so that every code point is exact;
// the glyph follows in a comment. '' is an empty entry.

const UG = {
  Backquote: ['`', '~'],
  Digit1: ['1', '!'],
  Digit2: ['2', '@'],
  Digit3: ['3', '#'],
  Digit4: ['4', '$'],
  Digit5: ['5', '%'],
  Digit6: ['6', '^'],
  Digit7: ['7', '&'],
  Digit8: ['8', '*'],
  Digit9: ['9', ')'], // mirrored: the driver gives ')' on Shift+9
  Digit0: ['0', '('], // mirrored
  Minus: ['-', '_'],
  Equal: ['=', '+'],
  KeyQ: ['\u0686', ''], // چ
  KeyW: ['\u06CB', ''], // ۋ
  KeyE: ['\u06D0', ''], // ې
  KeyR: ['\u0631', ''], // ر
  KeyT: ['\u062A', ''], // ت
  KeyY: ['\u064A', ''], // ي
  KeyU: ['\u06C7', ''], // ۇ
  KeyI: ['\u06AD', ''], // ڭ
  KeyO: ['\u0648', ''], // و
  KeyP: ['\u067E', ''], // پ
  BracketLeft: [']', '\u00BB'], // mirrored: ] and »
  BracketRight: ['[', '\u00AB'], // mirrored: [ and «
  Backslash: ['\\', '|'],
  KeyA: ['\u06BE', ''], // ھ
  KeyS: ['\u0633', ''], // س
  KeyD: ['\u062F', '\u0698'], // د ژ
  KeyF: ['\u0627', '\u0641'], // ا ف
  KeyG: ['\u06D5', '\u06AF'], // ە گ
  KeyH: ['\u0649', '\u062E'], // ى خ
  KeyJ: ['\u0642', '\u062C'], // ق ج
  KeyK: ['\u0643', '\u06C6'], // ك ۆ
  KeyL: ['\u0644', '\u0644\u0627'], // ل لا
  Semicolon: ['\u061B', ':'], // ؛
  Quote: ["'", '"'],
  KeyZ: ['\u0632', ''], // ز
  KeyX: ['\u0634', ''], // ش
  KeyC: ['\u063A', ''], // غ
  KeyV: ['\u06C8', ''], // ۈ
  KeyB: ['\u0628', ''], // ب
  KeyN: ['\u0646', ''], // ن
  KeyM: ['\u0645', ''], // م
  Comma: ['\u060C', '>'], // ، and mirrored >
  Period: ['.', '<'], // mirrored <
  Slash: ['\u0626', '\u061F'], // ئ ؟
};

const AR = {
  Backquote: ['\u0630', '\u0651'], // ذ, shadda
  Digit1: ['1', '!'],
  Digit2: ['2', '@'],
  Digit3: ['3', '#'],
  Digit4: ['4', '$'],
  Digit5: ['5', '%'],
  Digit6: ['6', '^'],
  Digit7: ['7', '&'],
  Digit8: ['8', '*'],
  Digit9: ['9', ')'],
  Digit0: ['0', '('],
  Minus: ['-', '_'],
  Equal: ['=', '+'],
  KeyQ: ['\u0636', '\u064E'], // ض, fatha
  KeyW: ['\u0635', '\u064B'], // ص, fathatan
  KeyE: ['\u062B', '\u064F'], // ث, damma
  KeyR: ['\u0642', '\u064C'], // ق, dammatan
  KeyT: ['\u0641', '\u0644\u0625'], // ف لإ
  KeyY: ['\u063A', '\u0625'], // غ إ
  KeyU: ['\u0639', '\u2018'], // ع ‘
  KeyI: ['\u0647', '\u00F7'], // ه ÷
  KeyO: ['\u062E', '\u00D7'], // خ ×
  KeyP: ['\u062D', '\u061B'], // ح ؛
  BracketLeft: ['\u062C', '<'], // ج
  BracketRight: ['\u062F', '>'], // د
  Backslash: ['\\', '|'],
  KeyA: ['\u0634', '\u0650'], // ش, kasra
  KeyS: ['\u0633', '\u064D'], // س, kasratan
  KeyD: ['\u064A', ']'], // ي
  KeyF: ['\u0628', '['], // ب
  KeyG: ['\u0644', '\u0644\u0623'], // ل لأ
  KeyH: ['\u0627', '\u0623'], // ا أ
  KeyJ: ['\u062A', '\u0640'], // ت ـ
  KeyK: ['\u0646', '\u060C'], // ن ،
  KeyL: ['\u0645', '/'], // م
  Semicolon: ['\u0643', ':'], // ك
  Quote: ['\u0637', '"'], // ط
  KeyZ: ['\u0626', '~'], // ئ
  KeyX: ['\u0621', '\u0652'], // ء, sukun
  KeyC: ['\u0624', '}'], // ؤ
  KeyV: ['\u0631', '{'], // ر
  KeyB: ['\u0644\u0627', '\u0644\u0622'], // لا لآ
  KeyN: ['\u0649', '\u0622'], // ى آ
  KeyM: ['\u0629', '\u2019'], // ة ’
  Comma: ['\u0648', ','], // و
  Period: ['\u0632', '.'], // ز
  Slash: ['\u0638', '\u061F'], // ظ ؟
};

// Turkish Q and US English, row by row: base / shift pairs in CODES order.
const TR_ROWS = [
  [['"', '\u00E9'], ['1', '!'], ['2', "'"], ['3', '^'], ['4', '+'], ['5', '%'],
    ['6', '&'], ['7', '/'], ['8', '('], ['9', ')'], ['0', '='], ['*', '?'], ['-', '_']],
  [['q', 'Q'], ['w', 'W'], ['e', 'E'], ['r', 'R'], ['t', 'T'], ['y', 'Y'],
    ['u', 'U'], ['\u0131', 'I'], ['o', 'O'], ['p', 'P'], ['\u011F', '\u011E'],
    ['\u00FC', '\u00DC'], [',', ';']],
  [['a', 'A'], ['s', 'S'], ['d', 'D'], ['f', 'F'], ['g', 'G'], ['h', 'H'],
    ['j', 'J'], ['k', 'K'], ['l', 'L'], ['\u015F', '\u015E'], ['i', '\u0130']],
  [['z', 'Z'], ['x', 'X'], ['c', 'C'], ['v', 'V'], ['b', 'B'], ['n', 'N'],
    ['m', 'M'], ['\u00F6', '\u00D6'], ['\u00E7', '\u00C7'], ['.', ':']],
];

const EN_ROWS = [
  [['`', '~'], ['1', '!'], ['2', '@'], ['3', '#'], ['4', '$'], ['5', '%'],
    ['6', '^'], ['7', '&'], ['8', '*'], ['9', '('], ['0', ')'], ['-', '_'], ['=', '+']],
  [['q', 'Q'], ['w', 'W'], ['e', 'E'], ['r', 'R'], ['t', 'T'], ['y', 'Y'],
    ['u', 'U'], ['i', 'I'], ['o', 'O'], ['p', 'P'], ['[', '{'], [']', '}'], ['\\', '|']],
  [['a', 'A'], ['s', 'S'], ['d', 'D'], ['f', 'F'], ['g', 'G'], ['h', 'H'],
    ['j', 'J'], ['k', 'K'], ['l', 'L'], [';', ':'], ["'", '"']],
  [['z', 'Z'], ['x', 'X'], ['c', 'C'], ['v', 'V'], ['b', 'B'], ['n', 'N'],
    ['m', 'M'], [',', '<'], ['.', '>'], ['/', '?']],
];

function fromRows(rows) {
  const t = {};
  CODES.forEach((row, r) => row.forEach((code, k) => { t[code] = rows[r][k]; }));
  return t;
}

/**
 * Layout tables: language → physical key code → [base, shift]. An entry is
 * one character, two (a lam-alef key) or '' (nothing in that layer).
 * ug KBDUGHR1 (00010480), ar KBDA1 (00000401), tr KBDTUQ (0000041F), en KBDUS.
 */
export const TABLES = deepFreeze({ ug: UG, ar: AR, tr: fromRows(TR_ROWS), en: fromRows(EN_ROWS) });

function buildLayout(lang) {
  const table = TABLES[lang];
  const rows = CODES.map((row) => row.map((code) => ({
    code,
    base: table[code][0],
    shift: table[code][1],
    finger: FINGER[code],
  })));
  const map = {};
  const shiftMap = {};
  for (const row of rows) {
    for (const key of row) {
      if (key.base) map[key.code] = key.base;
      if (key.shift) shiftMap[key.code] = key.shift;
    }
  }
  map.Space = ' ';
  shiftMap.Space = ' ';
  return { name: META[lang].name, dir: META[lang].dir, rows, map, shiftMap };
}

/** Layout object per language: name, dir, rows of key records, map, shiftMap. */
export const LAYOUTS = deepFreeze(Object.fromEntries(LANGS.map((l) => [l, buildLayout(l)])));

function buildIndex(layout) {
  const index = {};
  for (const row of layout.rows) {
    for (const key of row) {
      for (const [text, shift] of [[key.base, false], [key.shift, true]]) {
        if (text && !Object.hasOwn(index, text)) {
          index[text] = { code: key.code, shift, finger: key.finger };
        }
      }
    }
  }
  index[' '] = { code: 'Space', shift: false, finger: 'thumb' };
  return index;
}

/** Key index per language: character text → { code, shift, finger }. */
export const KEY_INDEX = deepFreeze(Object.fromEntries(LANGS.map((l) => [l, buildIndex(LAYOUTS[l])])));

/**
 * The key entry { code, shift, finger } that types `char` in `lang`, or null
 * when the language has no layout or the character has no key.
 */
export function keyFor(lang, char) {
  if (typeof lang !== 'string' || !Object.hasOwn(KEY_INDEX, lang)) return null;
  const index = KEY_INDEX[lang];
  return typeof char === 'string' && Object.hasOwn(index, char) ? index[char] : null;
}

/** Legends of the US punctuation keys. */
export const LATIN_PUNCT = Object.freeze({
  Backquote: '`',
  Minus: '-',
  Equal: '=',
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Semicolon: ';',
  Quote: "'",
  Comma: ',',
  Period: '.',
  Slash: '/',
});

/** The Latin legend of a physical key on a US keyboard ('' when it has none). */
export function latinLabel(code) {
  if (typeof code !== 'string') return '';
  if (code.startsWith('Key')) return code.slice(3).toUpperCase();
  if (code.startsWith('Digit')) return code.slice(5);
  return Object.hasOwn(LATIN_PUNCT, code) ? LATIN_PUNCT[code] : '';
}

const UG_ONLY = /[\u06C7\u06C6\u06C8\u06D0\u06AD\u06D5]/;
const ARABIC_BLOCK = /[\u0600-\u06FF]/;
// ı ğ ş İ Ğ Ş ö ç ü Ö Ç Ü
const TURKISH_ONLY = /[\u0131\u011F\u015F\u0130\u011E\u015E\u00F6\u00E7\u00FC\u00D6\u00C7\u00DC]/;

/** The language code a text is most likely written in. */
export function detectLang(text) {
  const s = typeof text === 'string' ? text : String(text ?? '');
  if (UG_ONLY.test(s)) return 'ug';
  if (ARABIC_BLOCK.test(s)) return 'ar';
  if (TURKISH_ONLY.test(s)) return 'tr';
  return 'en';
}
