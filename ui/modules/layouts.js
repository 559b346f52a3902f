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

// Every table is keyed by physical key code, so a missing or extra pair can
// never shift the keys after it. Entries are written as escapes so that every
// code point is exact; the comment gives the glyph and its Unicode name
// (without the prefix ARABIC LETTER). '' is an empty entry.

// Uyghur, KBDUGHR1.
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
  Digit9: ['9', ')'], // mirrored: the driver gives ) on Shift+9
  Digit0: ['0', '('], // mirrored
  Minus: ['-', '_'],
  Equal: ['=', '+'],
  KeyQ: ['\u0686', ''], // چ TCHEH
  KeyW: ['\u06CB', ''], // ۋ VE
  KeyE: ['\u06D0', ''], // ې E
  KeyR: ['\u0631', ''], // ر REH
  KeyT: ['\u062A', ''], // ت TEH
  KeyY: ['\u064A', ''], // ي YEH
  KeyU: ['\u06C7', ''], // ۇ U
  KeyI: ['\u06AD', ''], // ڭ NG
  KeyO: ['\u0648', ''], // و WAW
  KeyP: ['\u067E', ''], // پ PEH
  BracketLeft: [']', '\u00BB'], // » RIGHT-POINTING DOUBLE ANGLE QUOTATION MARK; mirrored
  BracketRight: ['[', '\u00AB'], // « LEFT-POINTING DOUBLE ANGLE QUOTATION MARK; mirrored
  Backslash: ['\\', '|'],
  KeyA: ['\u06BE', ''], // ھ HEH DOACHASHMEE
  KeyS: ['\u0633', ''], // س SEEN
  KeyD: ['\u062F', '\u0698'], // د DAL; ژ JEH
  KeyF: ['\u0627', '\u0641'], // ا ALEF; ف FEH
  KeyG: ['\u06D5', '\u06AF'], // ە AE; گ GAF
  KeyH: ['\u0649', '\u062E'], // ى ALEF MAKSURA; خ KHAH
  KeyJ: ['\u0642', '\u062C'], // ق QAF; ج JEEM
  KeyK: ['\u0643', '\u06C6'], // ك KAF; ۆ OE
  KeyL: ['\u0644', '\u0644\u0627'], // ل LAM; لا LAM + ALEF
  Semicolon: ['\u061B', ':'], // ؛ ARABIC SEMICOLON
  Quote: ["'", '"'],
  KeyZ: ['\u0632', ''], // ز ZAIN
  KeyX: ['\u0634', ''], // ش SHEEN
  KeyC: ['\u063A', ''], // غ GHAIN
  KeyV: ['\u06C8', ''], // ۈ YU
  KeyB: ['\u0628', ''], // ب BEH
  KeyN: ['\u0646', ''], // ن NOON
  KeyM: ['\u0645', ''], // م MEEM
  Comma: ['\u060C', '>'], // ، ARABIC COMMA; > mirrored
  Period: ['.', '<'], // < mirrored
  Slash: ['\u0626', '\u061F'], // ئ YEH WITH HAMZA ABOVE; ؟ ARABIC QUESTION MARK
};

// Arabic, KBDA1.
const AR = {
  Backquote: ['\u0630', '\u0651'], // ذ THAL; ARABIC SHADDA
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
  KeyQ: ['\u0636', '\u064E'], // ض DAD; ARABIC FATHA
  KeyW: ['\u0635', '\u064B'], // ص SAD; ARABIC FATHATAN
  KeyE: ['\u062B', '\u064F'], // ث THEH; ARABIC DAMMA
  KeyR: ['\u0642', '\u064C'], // ق QAF; ARABIC DAMMATAN
  KeyT: ['\u0641', '\u0644\u0625'], // ف FEH; لإ LAM + ALEF WITH HAMZA BELOW
  KeyY: ['\u063A', '\u0625'], // غ GHAIN; إ ALEF WITH HAMZA BELOW
  KeyU: ['\u0639', '\u2018'], // ع AIN; ‘ LEFT SINGLE QUOTATION MARK
  KeyI: ['\u0647', '\u00F7'], // ه HEH; ÷ DIVISION SIGN
  KeyO: ['\u062E', '\u00D7'], // خ KHAH; × MULTIPLICATION SIGN
  KeyP: ['\u062D', '\u061B'], // ح HAH; ؛ ARABIC SEMICOLON
  BracketLeft: ['\u062C', '<'], // ج JEEM
  BracketRight: ['\u062F', '>'], // د DAL
  Backslash: ['\\', '|'],
  KeyA: ['\u0634', '\u0650'], // ش SHEEN; ARABIC KASRA
  KeyS: ['\u0633', '\u064D'], // س SEEN; ARABIC KASRATAN
  KeyD: ['\u064A', ']'], // ي YEH
  KeyF: ['\u0628', '['], // ب BEH
  KeyG: ['\u0644', '\u0644\u0623'], // ل LAM; لأ LAM + ALEF WITH HAMZA ABOVE
  KeyH: ['\u0627', '\u0623'], // ا ALEF; أ ALEF WITH HAMZA ABOVE
  KeyJ: ['\u062A', '\u0640'], // ت TEH; ـ ARABIC TATWEEL
  KeyK: ['\u0646', '\u060C'], // ن NOON; ، ARABIC COMMA
  KeyL: ['\u0645', '/'], // م MEEM
  Semicolon: ['\u0643', ':'], // ك KAF
  Quote: ['\u0637', '"'], // ط TAH
  KeyZ: ['\u0626', '~'], // ئ YEH WITH HAMZA ABOVE
  KeyX: ['\u0621', '\u0652'], // ء HAMZA; ARABIC SUKUN
  KeyC: ['\u0624', '}'], // ؤ WAW WITH HAMZA ABOVE
  KeyV: ['\u0631', '{'], // ر REH
  KeyB: ['\u0644\u0627', '\u0644\u0622'], // لا LAM + ALEF; لآ LAM + ALEF WITH MADDA ABOVE
  KeyN: ['\u0649', '\u0622'], // ى ALEF MAKSURA; آ ALEF WITH MADDA ABOVE
  KeyM: ['\u0629', '\u2019'], // ة TEH MARBUTA; ’ RIGHT SINGLE QUOTATION MARK
  Comma: ['\u0648', ','], // و WAW
  Period: ['\u0632', '.'], // ز ZAIN
  Slash: ['\u0638', '\u061F'], // ظ ZAH; ؟ ARABIC QUESTION MARK
};

// Turkish Q, KBDTUQ.
const TR = {
  Backquote: ['"', '\u00E9'], // é LATIN SMALL LETTER E WITH ACUTE
  Digit1: ['1', '!'],
  Digit2: ['2', "'"],
  Digit3: ['3', '^'],
  Digit4: ['4', '+'],
  Digit5: ['5', '%'],
  Digit6: ['6', '&'],
  Digit7: ['7', '/'],
  Digit8: ['8', '('],
  Digit9: ['9', ')'],
  Digit0: ['0', '='],
  Minus: ['*', '?'],
  Equal: ['-', '_'],
  KeyQ: ['q', 'Q'],
  KeyW: ['w', 'W'],
  KeyE: ['e', 'E'],
  KeyR: ['r', 'R'],
  KeyT: ['t', 'T'],
  KeyY: ['y', 'Y'],
  KeyU: ['u', 'U'],
  KeyI: ['\u0131', 'I'], // ı LATIN SMALL LETTER DOTLESS I
  KeyO: ['o', 'O'],
  KeyP: ['p', 'P'],
  BracketLeft: ['\u011F', '\u011E'], // ğ LATIN SMALL LETTER G WITH BREVE; Ğ LATIN CAPITAL LETTER G WITH BREVE
  BracketRight: ['\u00FC', '\u00DC'], // ü LATIN SMALL LETTER U WITH DIAERESIS; Ü LATIN CAPITAL LETTER U WITH DIAERESIS
  Backslash: [',', ';'],
  KeyA: ['a', 'A'],
  KeyS: ['s', 'S'],
  KeyD: ['d', 'D'],
  KeyF: ['f', 'F'],
  KeyG: ['g', 'G'],
  KeyH: ['h', 'H'],
  KeyJ: ['j', 'J'],
  KeyK: ['k', 'K'],
  KeyL: ['l', 'L'],
  Semicolon: ['\u015F', '\u015E'], // ş LATIN SMALL LETTER S WITH CEDILLA; Ş LATIN CAPITAL LETTER S WITH CEDILLA
  Quote: ['i', '\u0130'], // İ LATIN CAPITAL LETTER I WITH DOT ABOVE
  KeyZ: ['z', 'Z'],
  KeyX: ['x', 'X'],
  KeyC: ['c', 'C'],
  KeyV: ['v', 'V'],
  KeyB: ['b', 'B'],
  KeyN: ['n', 'N'],
  KeyM: ['m', 'M'],
  Comma: ['\u00F6', '\u00D6'], // ö LATIN SMALL LETTER O WITH DIAERESIS; Ö LATIN CAPITAL LETTER O WITH DIAERESIS
  Period: ['\u00E7', '\u00C7'], // ç LATIN SMALL LETTER C WITH CEDILLA; Ç LATIN CAPITAL LETTER C WITH CEDILLA
  Slash: ['.', ':'],
};

// US English, KBDUS.
const EN = {
  Backquote: ['`', '~'],
  Digit1: ['1', '!'],
  Digit2: ['2', '@'],
  Digit3: ['3', '#'],
  Digit4: ['4', '$'],
  Digit5: ['5', '%'],
  Digit6: ['6', '^'],
  Digit7: ['7', '&'],
  Digit8: ['8', '*'],
  Digit9: ['9', '('],
  Digit0: ['0', ')'],
  Minus: ['-', '_'],
  Equal: ['=', '+'],
  KeyQ: ['q', 'Q'],
  KeyW: ['w', 'W'],
  KeyE: ['e', 'E'],
  KeyR: ['r', 'R'],
  KeyT: ['t', 'T'],
  KeyY: ['y', 'Y'],
  KeyU: ['u', 'U'],
  KeyI: ['i', 'I'],
  KeyO: ['o', 'O'],
  KeyP: ['p', 'P'],
  BracketLeft: ['[', '{'],
  BracketRight: [']', '}'],
  Backslash: ['\\', '|'],
  KeyA: ['a', 'A'],
  KeyS: ['s', 'S'],
  KeyD: ['d', 'D'],
  KeyF: ['f', 'F'],
  KeyG: ['g', 'G'],
  KeyH: ['h', 'H'],
  KeyJ: ['j', 'J'],
  KeyK: ['k', 'K'],
  KeyL: ['l', 'L'],
  Semicolon: [';', ':'],
  Quote: ["'", '"'],
  KeyZ: ['z', 'Z'],
  KeyX: ['x', 'X'],
  KeyC: ['c', 'C'],
  KeyV: ['v', 'V'],
  KeyB: ['b', 'B'],
  KeyN: ['n', 'N'],
  KeyM: ['m', 'M'],
  Comma: [',', '<'],
  Period: ['.', '>'],
  Slash: ['/', '?'],
};

/**
 * Layout tables: language → physical key code → [base, shift]. An entry is
 * one character, two (a lam-alef key) or '' (nothing in that layer).
 * ug KBDUGHR1 (00010480), ar KBDA1 (00000401), tr KBDTUQ (0000041F), en KBDUS.
 */
export const TABLES = deepFreeze({ ug: UG, ar: AR, tr: TR, en: EN });

/**
 * Throws unless `table` names the 47 keys exactly, each with a [base, shift]
 * pair: a typo in a code would otherwise leave a key silently empty.
 */
export function checkTable(lang, table) {
  const known = new Set(CODES.flat());
  const odd = Object.keys(table).filter((code) => !known.has(code));
  const missing = [...known].filter((code) => !Object.hasOwn(table, code));
  const unpaired = [...known].filter((code) => Object.hasOwn(table, code)
    && !(Array.isArray(table[code]) && table[code].length === 2 && table[code].every((e) => typeof e === 'string')));
  if (odd.length || missing.length || unpaired.length) {
    throw new Error(`layout ${lang}: unknown keys [${odd}], missing keys [${missing}], bad pairs [${unpaired}]`);
  }
}

function buildLayout(lang) {
  const table = TABLES[lang];
  checkTable(lang, table);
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
