// The rules of the learner's own texts: cleaning, the language, letters and
// marks made typeable, the limits in their order, characters no key and no
// rule can give, and names.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  MAX_TEXTS, MIN_CHARS, MAX_CHARS, MAX_NAME, normaliseSpace, cleanText, checkText, practiceForm, untypeable, charLabel, charList,
  pairList, textName,
} from '../../ui/modules/customrules.js';
import { keyFor } from '../../ui/modules/layouts.js';

const UG = 'بۈگۈن ھاۋا ناھايىتى ياخشى، بىز باغچىغا باردۇق ۋە ئويندۇق'; // 56 characters
const AR = 'ذهب الولد إلى المدرسة صباحا وقرأ كتابا جميلا مع أصدقائه';
const TR = 'Bugün hava çok güzel, parkta yürüyüş yapıp kuşları izledik.';
const EN = 'The quick brown fox jumps over the lazy dog near the river bank.';

const typeableIn = (lang, text) => [...text].every((c) => c === ' ' || keyFor(lang, c));

describe('cleaning', () => {
  test('every run of white space becomes one space, and the ends are stripped', () => {
    assert.equal(normaliseSpace('\t a\n\n b\r\n\u00A0c\u2003d\u2028e\u0085f  '), 'a b c d e f');
  });

  test('invisible format characters are dropped, Latin letters are composed', () => {
    // Direction marks, a joiner and a byte-order mark; "s" + combining cedilla.
    const { text, lang } = cleanText('\u200Fkus\u0327\u200Dlar\uFEFF\u202E');
    assert.equal(text, 'kuşlar');
    assert.equal(lang, 'tr');
  });

  test('Arabic vowel marks keep the order they were written in', () => {
    // Shadda then fatha: composing would put the fatha first.
    assert.equal(cleanText('رَبَّ').text, 'رَبَّ');
  });

  // [pasted, language, what is kept]
  const lookalikes = [
    ['“Hi” — it’s 5…', 'en', '"Hi" - it\'s 5...'],
    ['Ne? Evet, tabii; “güzel”', 'tr', 'Ne? Evet, tabii; "güzel"'],
    ['سالام? ياخشىمۇ, دوستۇم; «ۋاي»', 'ug', 'سالام؟ ياخشىمۇ، دوستۇم؛ «ۋاي»'],
    ['عدد ٣ و ۴ و 5، «نعم»', 'ar', 'عدد 3 و 4 و 5، "نعم"'],
  ];
  for (const [pasted, lang, kept] of lookalikes) {
    test(`look-alikes a ${lang} keyboard cannot type become ones it can: ${pasted}`, () => {
      assert.deepEqual(cleanText(pasted), { text: kept, lang, letters: [], marks: [] });
      assert.ok(typeableIn(lang, kept));
    });
  }
});

describe('whether a text may be kept', () => {
  const of = (n, unit = 'a') => unit.repeat(n);

  test('the length counts after cleaning: 39 characters are refused, 40 kept', () => {
    assert.equal(checkText(of(39), 0).reason, 'short');
    assert.equal(checkText('  ' + of(19) + ' \n\t ' + of(19) + '  ', 0).reason, 'short');
    assert.deepEqual(checkText(of(MIN_CHARS), 0), { ok: true, text: of(MIN_CHARS), lang: 'en', letters: [], marks: [] });
    assert.equal(checkText('a\tb\n'.repeat(14), 0).text, 'a b '.repeat(14).trim());
    // Marks left out count no more: 40 accented letters are 40 letters.
    assert.ok(checkText('e\u0301'.repeat(MIN_CHARS), 0).ok);
    assert.equal(checkText('q\u0303'.repeat(MIN_CHARS - 1), 0).reason, 'short');
  });

  test('a character is a code point: forty letters beyond the first plane count forty', () => {
    assert.equal(checkText(of(39, '😀'), 0).reason, 'short');
    assert.equal(checkText(of(40, '😀'), 0).reason, 'untypeable');
  });

  test('empty and white-space-only texts are too short', () => {
    for (const raw of ['', '   ', '\n\t\u00A0\u2003', '\u200B\u200E'.repeat(30), null, undefined]) {
      assert.equal(checkText(raw, 0).reason, 'short', JSON.stringify(raw));
    }
  });

  test('a text longer than the bound is refused', () => {
    assert.ok(checkText(of(MAX_CHARS), 0).ok);
    assert.equal(checkText(of(MAX_CHARS + 1), 0).reason, 'long');
  });

  test('the length is told before the count, the count before the characters', () => {
    assert.equal(checkText(of(10), MAX_TEXTS).reason, 'short');
    assert.equal(checkText(EN, MAX_TEXTS).reason, 'full');
    assert.equal(checkText(EN + ' 😀', MAX_TEXTS).reason, 'full');
    assert.ok(checkText(EN, MAX_TEXTS - 1).ok);
  });

  // [text, detected language]
  const detected = [[UG, 'ug'], [AR, 'ar'], [TR, 'tr'], [EN, 'en']];
  for (const [text, lang] of detected) {
    test(`a ${lang} text is kept in ${lang}, every character typeable`, () => {
      const r = checkText(text, 0);
      assert.deepEqual([r.ok, r.lang], [true, lang]);
      assert.ok(typeableIn(lang, r.text));
    });
  }

  // [text, language, characters refused]
  const refused = [
    [EN + ' 😀 ok 🎉', 'en', ['😀', '🎉']],
    [UG + ' hello', 'ug', ['h', 'e', 'l', 'o']],
    // An Arabic text taken for Uyghur by one letter: its hamza forms are
    // practised as their seats, the letters Uyghur lacks are named.
    [AR + ' ې', 'ug', ['ذ', 'ه', 'ة', 'ص', 'ح', 'ع']],
    [EN + ' \u2665\uFE0F', 'en', ['\u2665', '\uFE0F']],
    // A changed letter does not let a text through with what no rule gives.
    [TR + ' hâlâ 5€', 'tr', ['€']],
    [EN + ' 3 ≠ 4, đ', 'en', ['≠', 'đ']],
  ];
  for (const [text, lang, chars] of refused) {
    test(`refused with the characters no ${lang} key types: ${chars.join(' ')}`, () => {
      const r = checkText(text, 0);
      assert.deepEqual({ ...r, chars: r.chars }, { ok: false, reason: 'untypeable', lang, chars });
    });
  }

  // [text, language, text kept, letters changed]
  const kept = [
    ['Hâlâ kâğıt üzerinde yazıyorum, ama bu hiç kolay değil.', 'tr', 'Hala kağıt üzerinde yazıyorum, ama bu hiç kolay değil.', [['â', 'a']]],
    ['A café where the naïve visitor meets an old friend again.', 'en', 'A cafe where the naive visitor meets an old friend again.', [['é', 'e'], ['ï', 'i']]],
    // A French sentence: its ç makes it Turkish, whose keyboard has é too.
    ['Un garçon très âgé vivait à côté de la forêt, près du lac.', 'tr', 'Un garçon tres agé vivait a coté de la foret, pres du lac.',
      [['è', 'e'], ['â', 'a'], ['à', 'a'], ['ô', 'o'], ['ê', 'e']]],
  ];
  for (const [text, lang, practised, letters] of kept) {
    test(`kept in ${lang} with its letters made typeable: ${text.slice(0, 20)}`, () => {
      assert.deepEqual(checkText(text, 0), { ok: true, text: practised, lang, letters, marks: [] });
      assert.ok(typeableIn(lang, practised));
    });
  }

  test('fully vowelled Arabic is kept with its vowels, without the superscript alef', () => {
    const r = checkText('ذَٰلِكَ الْكِتَابُ لَا رَيْبَ فِيهِ هُدًى لِلْمُتَّقِينَ', 0);
    assert.deepEqual(r, { ok: true, lang: 'ar', letters: [], marks: ['\u0670'], text: 'ذَلِكَ الْكِتَابُ لَا رَيْبَ فِيهِ هُدًى لِلْمُتَّقِينَ' });
  });

  test('untypeable names each character once, in order of appearance', () => {
    assert.deepEqual(untypeable('en', 'x€y€z£'), ['€', '£']);
  });
});

describe('letters and marks the keyboard lacks', () => {
  // [language, text, practised as, letters changed, marks left out]
  const cases = [
    ['tr', 'hâlâ kâğıt Âşık', 'hala kağıt Aşık', [['â', 'a'], ['Â', 'A']], []],
    ['tr', 'çğıöşü ÇĞIİÖŞÜ é', 'çğıöşü ÇĞIİÖŞÜ é', [], []],
    ['tr', 'É ǖ ḉ', 'E ü ç', [['É', 'E'], ['ǖ', 'ü'], ['ḉ', 'ç']], []],
    ['tr', 'i\u0307', 'i', [], ['\u0307']],
    ['en', 'café naïve ÅNGSTRÖM', 'cafe naive ANGSTROM', [['é', 'e'], ['ï', 'i'], ['Å', 'A'], ['Ö', 'O']], []],
    ['en', 'q\u0303 x\u0301\u0301', 'q x', [], ['\u0303', '\u0301']],
    // Not letters, or no mark to take away: left for the refusal to name.
    ['en', '≠ ♥\uFE0F đ ß 한', '≠ ♥\uFE0F đ ß 한', [], []],
    ['en', '"\u0301', '"\u0301', [], []],
    ['ar', 'هٰذا', 'هذا', [], ['\u0670']],
    ['ar', 'رَبَّ مُحَمَّدٌ كِتَابًا بِكْرٍ', 'رَبَّ مُحَمَّدٌ كِتَابًا بِكْرٍ', [], []],
    ['ar', 'أ إ آ ؤ ئ ء لأ لإ لآ', 'أ إ آ ؤ ئ ء لأ لإ لآ', [], []],
    // A hamza written as a mark joins its seat, which the keyboard has whole.
    ['ar', 'سا\u0654ل', 'سأل', [], []],
    ['ar', 'ي\u0654', 'ئ', [], []],
    ['ug', 'ئې ۆ ۈ ۇ ڭ ە ئ', 'ئې ۆ ۈ ۇ ڭ ە ئ', [], []],
    ['ug', 'أ ؤ آ', 'ا و ا', [['أ', 'ا'], ['ؤ', 'و'], ['آ', 'ا']], []],
    ['ug', 'بَاغ', 'باغ', [], ['\u064E']],
  ];
  for (const [lang, text, practised, letters, marks] of cases) {
    test(`${lang}: ${text}`, () => {
      assert.deepEqual(practiceForm(lang, text), { text: practised, letters, marks });
    });
  }

  test('the changes are told with an arrow that reads the way the text does', () => {
    assert.equal(pairList('tr', [['â', 'a'], ['î', 'i']]), 'â→a î→i');
    assert.equal(pairList('ug', [['أ', 'ا']]), 'أ←ا');
    assert.equal(pairList('en', [...'abcdefghij'].map((c) => [c, c])), 'a→a b→b c→c d→d e→e f→f g→g h→h …');
  });
});

describe('telling the refused characters', () => {
  test('visible characters as they are, marks and invisible ones by code point', () => {
    assert.deepEqual(['€', 'ة', '😀', '\uFE0F', '\u0301', 'x'].map(charLabel), ['€', 'ة', '😀', 'U+FE0F', 'U+0301', 'x']);
  });

  test('at most eight, then an ellipsis', () => {
    assert.equal(charList([...'abcdefgh']), 'a b c d e f g h');
    assert.equal(charList([...'abcdefghij']), 'a b c d e f g h …');
  });
});

describe('names', () => {
  // [typed name, saved count, name kept]
  const cases = [
    ['  Poem  ', 0, 'Poem'],
    ['', 4, 'My Text 5'],
    [' \t\u200F ', 2, 'My Text 3'],
    ['two\nlines\there', 0, 'two lines here'],
    ['<b>bold</b>', 0, '<b>bold</b>'],
    ['x'.repeat(MAX_NAME + 30), 0, 'x'.repeat(MAX_NAME)],
  ];
  for (const [typed, count, kept] of cases) {
    test(`${JSON.stringify(typed.slice(0, 20))} with ${count} saved: ${kept.slice(0, 20)}`, () => {
      assert.equal(textName(typed, 'My Text', count), kept);
    });
  }

  test('the bound never splits a character the reader sees as one', () => {
    const flags = '🇹🇷'.repeat(MAX_NAME + 5);
    assert.equal(textName(flags, 'My Text', 0), '🇹🇷'.repeat(MAX_NAME));
    assert.equal(textName('e\u0301'.repeat(MAX_NAME + 1), 'My Text', 0).normalize('NFC'), 'é'.repeat(MAX_NAME));
  });
});
