// Unit tests for ui/modules/layouts.js (layouts, key index,
// Latin labels, language guess).
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  META, LANGS, CODES, FINGER, TABLES, LAYOUTS, KEY_INDEX, LATIN_PUNCT,
  keyFor, latinLabel, detectLang, checkTable,
} from '../../ui/modules/layouts.js';

const ALL_CODES = CODES.flat();

test('META names and directions', () => {
  assert.deepEqual(LANGS, ['ug', 'ar', 'tr', 'en']);
  assert.deepEqual(META, {
    ug: { name: 'ئۇيغۇرچە', dir: 'rtl' },
    ar: { name: 'العربية', dir: 'rtl' },
    tr: { name: 'Türkçe', dir: 'ltr' },
    en: { name: 'English', dir: 'ltr' },
  });
});

test('CODES: 47 keys in rows of 13, 13, 11, 10, no duplicates', () => {
  assert.deepEqual(CODES.map((r) => r.length), [13, 13, 11, 10]);
  assert.equal(new Set(ALL_CODES).size, 47);
  assert.equal(CODES[0][0], 'Backquote');
  assert.equal(CODES[0][12], 'Equal');
  assert.equal(CODES[1][12], 'Backslash');
  assert.equal(CODES[2][10], 'Quote');
  assert.equal(CODES[3][9], 'Slash');
  assert.ok(!ALL_CODES.includes('Space'));
});

test('FINGER assignment row by row', () => {
  const expected = [
    'l5 l5 l4 l3 l2 l2 r2 r2 r3 r4 r5 r5 r5',
    'l5 l4 l3 l2 l2 r2 r2 r3 r4 r5 r5 r5 r5',
    'l5 l4 l3 l2 l2 r2 r2 r3 r4 r5 r5',
    'l5 l4 l3 l2 l2 r2 r2 r3 r4 r5',
  ];
  CODES.forEach((row, r) => {
    assert.equal(row.map((c) => FINGER[c]).join(' '), expected[r], `row ${r}`);
  });
  assert.equal(FINGER.Space, 'thumb');
  assert.equal(FINGER.Backquote, 'l5');
  assert.equal(FINGER.Digit1, 'l5');
  assert.equal(FINGER.Digit6, 'r2');
  const r5 = ALL_CODES.filter((c) => FINGER[c] === 'r5').sort();
  assert.deepEqual(r5, ['BracketLeft', 'BracketRight', 'Backslash', 'Digit0', 'Equal',
    'KeyP', 'Minus', 'Quote', 'Semicolon', 'Slash'].sort());
});

// Spot checks of the layout tables: [lang, code, base, shift].
const CASES = [
  ['ug', 'Backquote', '`', '~'],
  ['ug', 'Digit2', '2', '@'],
  ['ug', 'KeyQ', 'چ', ''],
  ['ug', 'KeyW', 'ۋ', ''],
  ['ug', 'KeyE', 'ې', ''],
  ['ug', 'KeyU', 'ۇ', ''],
  ['ug', 'KeyI', 'ڭ', ''],
  ['ug', 'KeyP', 'پ', ''],
  ['ug', 'Backslash', '\\', '|'],
  ['ug', 'KeyA', 'ھ', ''],
  ['ug', 'KeyD', 'د', 'ژ'],
  ['ug', 'KeyF', 'ا', 'ف'],
  ['ug', 'KeyG', 'ە', 'گ'],
  ['ug', 'KeyH', 'ى', 'خ'],
  ['ug', 'KeyJ', 'ق', 'ج'],
  ['ug', 'KeyK', 'ك', 'ۆ'],
  ['ug', 'KeyL', 'ل', 'لا'],
  ['ug', 'Semicolon', '؛', ':'],
  ['ug', 'Quote', "'", '"'],
  ['ug', 'KeyC', 'غ', ''],
  ['ug', 'KeyV', 'ۈ', ''],
  ['ug', 'Comma', '،', '>'],
  ['ug', 'Period', '.', '<'],
  ['ug', 'Slash', 'ئ', '؟'],
  ['ar', 'Backquote', 'ذ', '\u0651'],
  ['ar', 'KeyQ', 'ض', '\u064E'],
  ['ar', 'KeyW', 'ص', '\u064B'],
  ['ar', 'KeyE', 'ث', '\u064F'],
  ['ar', 'KeyR', 'ق', '\u064C'],
  ['ar', 'KeyT', 'ف', 'لإ'],
  ['ar', 'KeyY', 'غ', 'إ'],
  ['ar', 'KeyU', 'ع', '\u2018'],
  ['ar', 'KeyI', 'ه', '÷'],
  ['ar', 'KeyO', 'خ', '×'],
  ['ar', 'KeyP', 'ح', '؛'],
  ['ar', 'BracketLeft', 'ج', '<'],
  ['ar', 'BracketRight', 'د', '>'],
  ['ar', 'KeyA', 'ش', '\u0650'],
  ['ar', 'KeyS', 'س', '\u064D'],
  ['ar', 'KeyD', 'ي', ']'],
  ['ar', 'KeyF', 'ب', '['],
  ['ar', 'KeyG', 'ل', 'لأ'],
  ['ar', 'KeyH', 'ا', 'أ'],
  ['ar', 'KeyJ', 'ت', 'ـ'],
  ['ar', 'KeyK', 'ن', '،'],
  ['ar', 'KeyL', 'م', '/'],
  ['ar', 'Semicolon', 'ك', ':'],
  ['ar', 'Quote', 'ط', '"'],
  ['ar', 'KeyZ', 'ئ', '~'],
  ['ar', 'KeyX', 'ء', '\u0652'],
  ['ar', 'KeyC', 'ؤ', '}'],
  ['ar', 'KeyV', 'ر', '{'],
  ['ar', 'KeyB', 'لا', 'لآ'],
  ['ar', 'KeyN', 'ى', 'آ'],
  ['ar', 'KeyM', 'ة', '\u2019'],
  ['ar', 'Comma', 'و', ','],
  ['ar', 'Period', 'ز', '.'],
  ['ar', 'Slash', 'ظ', '؟'],
  ['tr', 'Backquote', '"', 'é'],
  ['tr', 'Digit2', '2', "'"],
  ['tr', 'Digit3', '3', '^'],
  ['tr', 'Digit4', '4', '+'],
  ['tr', 'Digit7', '7', '/'],
  ['tr', 'Digit0', '0', '='],
  ['tr', 'Minus', '*', '?'],
  ['tr', 'Equal', '-', '_'],
  ['tr', 'KeyI', 'ı', 'I'],
  ['tr', 'BracketLeft', 'ğ', 'Ğ'],
  ['tr', 'BracketRight', 'ü', 'Ü'],
  ['tr', 'Backslash', ',', ';'],
  ['tr', 'Semicolon', 'ş', 'Ş'],
  ['tr', 'Quote', 'i', 'İ'],
  ['tr', 'Comma', 'ö', 'Ö'],
  ['tr', 'Period', 'ç', 'Ç'],
  ['tr', 'Slash', '.', ':'],
  ['en', 'Backquote', '`', '~'],
  ['en', 'Digit9', '9', '('],
  ['en', 'Digit0', '0', ')'],
  ['en', 'BracketLeft', '[', '{'],
  ['en', 'BracketRight', ']', '}'],
  ['en', 'Backslash', '\\', '|'],
  ['en', 'Semicolon', ';', ':'],
  ['en', 'Quote', "'", '"'],
  ['en', 'Comma', ',', '<'],
  ['en', 'Period', '.', '>'],
  ['en', 'Slash', '/', '?'],
];

test('TABLES spot checks against the drivers', () => {
  for (const [lang, code, base, shift] of CASES) {
    assert.deepEqual([...TABLES[lang][code]], [base, shift], `${lang} ${code}`);
  }
});

test('TABLES: every language has all 47 keys, entries of 0 to 2 characters', () => {
  for (const lang of LANGS) {
    assert.deepEqual(Object.keys(TABLES[lang]).sort(), [...ALL_CODES].sort(), lang);
    for (const code of ALL_CODES) {
      for (const e of TABLES[lang][code]) {
        assert.equal(typeof e, 'string');
        assert.ok(e.length <= 2, `${lang} ${code} ${e}`);
      }
    }
  }
});

test('a table with a key missing, unknown or without a pair is refused, not shifted', () => {
  const good = TABLES.en;
  const without = (code) => Object.fromEntries(Object.entries(good).filter(([c]) => c !== code));
  const cases = [
    ['a key missing', without('Quote'), /missing keys \[Quote\]/],
    ['an unknown key', { ...good, KeyQQ: ['q', 'Q'] }, /unknown keys \[KeyQQ\]/],
    ['a single entry', { ...good, KeyA: ['a'] }, /bad pairs \[KeyA\]/],
  ];
  for (const [name, table, message] of cases) assert.throws(() => checkTable('en', table), message, name);
  for (const lang of LANGS) assert.doesNotThrow(() => checkTable(lang, TABLES[lang]), lang);
});

test('TABLES: Latin letter keys give lower case and its capital; digits on every layout', () => {
  for (const lang of ['tr', 'en']) {
    for (const code of ALL_CODES.filter((c) => c.startsWith('Key'))) {
      const letter = code.slice(3).toLowerCase();
      const [base, shift] = TABLES[lang][code];
      if (lang === 'tr' && code === 'KeyI') continue; // ı / I
      assert.equal(base, letter, `${lang} ${code}`);
      assert.equal(shift, letter.toUpperCase(), `${lang} ${code}`);
    }
  }
  for (const lang of LANGS) {
    for (let d = 0; d <= 9; d++) assert.equal(TABLES[lang][`Digit${d}`][0], String(d));
  }
});

test('lam-alef entries are two-character texts', () => {
  const pairs = [];
  for (const lang of LANGS) {
    for (const code of ALL_CODES) {
      TABLES[lang][code].forEach((e, i) => { if (e.length === 2) pairs.push([lang, code, i, e]); });
    }
  }
  assert.deepEqual(pairs, [
    ['ug', 'KeyL', 1, '\u0644\u0627'],
    ['ar', 'KeyT', 1, '\u0644\u0625'],
    ['ar', 'KeyG', 1, '\u0644\u0623'],
    ['ar', 'KeyB', 0, '\u0644\u0627'],
    ['ar', 'KeyB', 1, '\u0644\u0622'],
  ]);
});

test('mirrored punctuation of the Uyghur layout', () => {
  const ug = TABLES.ug;
  assert.equal(ug.BracketLeft[0], ']');
  assert.equal(ug.BracketRight[0], '[');
  assert.equal(ug.BracketLeft[1], '»');
  assert.equal(ug.BracketRight[1], '«');
  assert.equal(ug.Digit9[1], ')');
  assert.equal(ug.Digit0[1], '(');
  assert.equal(ug.Comma[1], '>');
  assert.equal(ug.Period[1], '<');
  // The US layout keeps them unmirrored.
  assert.equal(TABLES.en.Digit9[1], '(');
  assert.equal(TABLES.en.Comma[1], '<');
});

test('no table holds a character twice', () => {
  for (const lang of LANGS) {
    const seen = new Set();
    for (const code of ALL_CODES) {
      for (const e of TABLES[lang][code]) {
        if (!e) continue;
        assert.ok(!seen.has(e), `${lang} ${e}`);
        seen.add(e);
      }
    }
  }
});

test('LAYOUTS: name, dir and rows of key records', () => {
  for (const lang of LANGS) {
    const L = LAYOUTS[lang];
    assert.equal(L.name, META[lang].name);
    assert.equal(L.dir, META[lang].dir);
    assert.deepEqual(L.rows.map((r) => r.map((k) => k.code)), CODES.map((r) => [...r]));
    for (const row of L.rows) {
      for (const k of row) {
        assert.deepEqual(Object.keys(k).sort(), ['base', 'code', 'finger', 'shift']);
        assert.equal(k.base, TABLES[lang][k.code][0]);
        assert.equal(k.shift, TABLES[lang][k.code][1]);
        assert.equal(k.finger, FINGER[k.code]);
      }
    }
  }
  assert.deepEqual({ ...LAYOUTS.ug.rows[2][4] }, { code: 'KeyG', base: 'ە', shift: 'گ', finger: 'l2' });
  assert.deepEqual({ ...LAYOUTS.ug.rows[1][0] }, { code: 'KeyQ', base: 'چ', shift: '', finger: 'l5' });
});

test('LAYOUTS: map and shiftMap hold the non-empty entries plus Space', () => {
  for (const lang of LANGS) {
    const { map, shiftMap } = LAYOUTS[lang];
    assert.equal(map.Space, ' ');
    assert.equal(shiftMap.Space, ' ');
    for (const code of ALL_CODES) {
      const [base, shift] = TABLES[lang][code];
      assert.equal(map[code], base || undefined, `${lang} map ${code}`);
      assert.equal(shiftMap[code], shift || undefined, `${lang} shiftMap ${code}`);
    }
  }
  assert.equal(LAYOUTS.en.map.KeyA, 'a');
  assert.equal(LAYOUTS.en.shiftMap.KeyA, 'A');
  assert.equal(LAYOUTS.ar.map.KeyB, 'لا');
  assert.equal(LAYOUTS.tr.map.KeyI, 'ı');
  assert.equal(LAYOUTS.tr.shiftMap.Quote, 'İ');
});

test('ug: 19 keys without a shift character have no shiftMap entry', () => {
  const none = ALL_CODES.filter((c) => !Object.hasOwn(LAYOUTS.ug.shiftMap, c));
  const expected = [...CODES[1].slice(0, 10), 'KeyA', 'KeyS', ...CODES[3].slice(0, 7)];
  assert.equal(none.length, 19);
  assert.deepEqual(none.sort(), expected.sort());
  assert.equal(Object.keys(LAYOUTS.ug.map).length, 48);
  assert.equal(Object.keys(LAYOUTS.ug.shiftMap).length, 29);
});

test('KEY_INDEX covers every table entry and the space', () => {
  for (const lang of LANGS) {
    const index = KEY_INDEX[lang];
    for (const code of ALL_CODES) {
      const [base, shift] = TABLES[lang][code];
      if (base) assert.deepEqual({ ...index[base] }, { code, shift: false, finger: FINGER[code] });
      if (shift) assert.deepEqual({ ...index[shift] }, { code, shift: true, finger: FINGER[code] });
    }
    assert.deepEqual({ ...index[' '] }, { code: 'Space', shift: false, finger: 'thumb' });
    const entries = ALL_CODES.flatMap((c) => TABLES[lang][c]).filter(Boolean);
    assert.equal(Object.keys(index).length, entries.length + 1, lang);
  }
});

test('keyFor: key entries and misses', () => {
  const cases = [
    ['ug', 'ف', { code: 'KeyF', shift: true, finger: 'l2' }],
    ['ug', 'ل', { code: 'KeyL', shift: false, finger: 'r4' }],
    ['ug', 'ا', { code: 'KeyF', shift: false, finger: 'l2' }],
    ['ug', 'لا', { code: 'KeyL', shift: true, finger: 'r4' }],
    ['ug', '«', { code: 'BracketRight', shift: true, finger: 'r5' }],
    ['ug', 'ئ', { code: 'Slash', shift: false, finger: 'r5' }],
    ['ar', 'لا', { code: 'KeyB', shift: false, finger: 'l2' }],
    ['ar', 'ل', { code: 'KeyG', shift: false, finger: 'l2' }],
    ['ar', 'ا', { code: 'KeyH', shift: false, finger: 'r2' }],
    ['ar', 'أ', { code: 'KeyH', shift: true, finger: 'r2' }],
    ['ar', 'لأ', { code: 'KeyG', shift: true, finger: 'l2' }],
    ['ar', '\u0651', { code: 'Backquote', shift: true, finger: 'l5' }],
    ['ar', '،', { code: 'KeyK', shift: true, finger: 'r3' }],
    ['tr', 'İ', { code: 'Quote', shift: true, finger: 'r5' }],
    ['tr', 'ı', { code: 'KeyI', shift: false, finger: 'r3' }],
    ['tr', ',', { code: 'Backslash', shift: false, finger: 'r5' }],
    ['tr', '.', { code: 'Slash', shift: false, finger: 'r5' }],
    ['en', ' ', { code: 'Space', shift: false, finger: 'thumb' }],
    ['en', 'A', { code: 'KeyA', shift: true, finger: 'l5' }],
    ['en', '?', { code: 'Slash', shift: true, finger: 'r5' }],
    ['en', '6', { code: 'Digit6', shift: false, finger: 'r2' }],
  ];
  for (const [lang, ch, entry] of cases) {
    assert.deepEqual({ ...keyFor(lang, ch) }, entry, `${lang} ${ch}`);
  }
  assert.equal(keyFor('en', 'ب'), null);
  assert.equal(keyFor('ug', 'q'), null);
  assert.equal(keyFor('tr', 'ä'), null);
  assert.equal(keyFor('fr', 'a'), null);
  assert.equal(keyFor(undefined, 'a'), null);
  assert.equal(keyFor('en', ''), null);
  assert.equal(keyFor('en', undefined), null);
  assert.equal(keyFor('en', 'constructor'), null);
  assert.equal(keyFor('toString', 'a'), null);
});

test('latinLabel', () => {
  const cases = [
    ['KeyQ', 'Q'], ['KeyM', 'M'], ['Digit7', '7'], ['Digit0', '0'],
    ['Backquote', '`'], ['Minus', '-'], ['Equal', '='], ['BracketLeft', '['],
    ['BracketRight', ']'], ['Backslash', '\\'], ['Semicolon', ';'], ['Quote', "'"],
    ['Comma', ','], ['Period', '.'], ['Slash', '/'],
    ['Space', ''], ['Enter', ''], ['', ''], [undefined, ''],
  ];
  for (const [code, label] of cases) assert.equal(latinLabel(code), label, String(code));
  assert.equal(Object.keys(LATIN_PUNCT).length, 11);
  for (const code of ALL_CODES) assert.equal(latinLabel(code).length, 1, code);
});

test('detectLang', () => {
  const cases = [
    ['بالا', 'ar'],
    ['العلم نور', 'ar'],
    ['العلم نوره', 'ar'],
    ['العلم نور ە', 'ug'],
    ['ۇ', 'ug'], ['ۆ', 'ug'], ['ۈ', 'ug'], ['ې', 'ug'], ['ڭ', 'ug'], ['ە', 'ug'],
    ['كىچىك ئېرىقلار قوشۇلۇپ چوڭ دەريا بولىدۇ.', 'ug'],
    ['؟', 'ar'],
    ['kapı', 'tr'],
    ['Işık', 'tr'], ['ağaç', 'tr'], ['İz', 'tr'], ['göl', 'tr'], ['Über', 'tr'],
    ['Çay', 'tr'], ['Öğle', 'tr'], ['ŞEKER', 'tr'], ['kuş', 'tr'],
    ['hello world 123', 'en'],
    ['12345', 'en'],
    ['', 'en'],
    ['café', 'en'],
    ['Merhaba dünya and العربية', 'ar'],
  ];
  for (const [text, lang] of cases) assert.equal(detectLang(text), lang, text);
  assert.equal(detectLang(undefined), 'en');
  assert.equal(detectLang(null), 'en');
});

test('tables are read-only', () => {
  assert.ok(Object.isFrozen(LAYOUTS));
  assert.ok(Object.isFrozen(LAYOUTS.ug.map));
  assert.ok(Object.isFrozen(LAYOUTS.ug.rows[0][0]));
  assert.ok(Object.isFrozen(KEY_INDEX.ar[' ']));
  assert.ok(Object.isFrozen(TABLES.tr.KeyA));
});
