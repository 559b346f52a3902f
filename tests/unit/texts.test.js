// Unit tests for ui/modules/texts.js (practice corpus and the
// generators randomText, wordStream, weakText).
import test from 'node:test';
import assert from 'node:assert/strict';
import { TEXTS, shuffle, randomText, wordStream, weakText } from '../../ui/modules/texts.js';
import { keyFor } from '../../ui/modules/layouts.js';
import { seeded } from './seeded.js';

const LANGS = ['ug', 'ar', 'tr', 'en'];

/** Runs fn with Math.random replaced by `random`. */
function withMathRandom(random, fn) {
  const saved = Math.random;
  Math.random = random;
  try {
    return fn();
  } finally {
    Math.random = saved;
  }
}

/** Splits `text` into items of `list` joined by single spaces, or null. */
function decompose(text, list) {
  const items = new Set(list);
  const go = (rest) => {
    if (rest === '') return [];
    for (const item of items) {
      if (rest === item) return [item];
      if (rest.startsWith(`${item} `)) {
        const tail = go(rest.slice(item.length + 1));
        if (tail) return [item, ...tail];
      }
    }
    return null;
  };
  return go(text);
}

const len = (s) => [...s].length;

// ---------------------------------------------------------------- corpus

const WORD_RULES = {
  ug: { count: 160, min: 2, max: 9 },
  ar: { count: 130, min: 2, max: 5 },
  tr: { count: 130, min: 2, max: 8 },
  en: { count: 130, min: 3, max: 9 },
};

test('word lists: counts, lengths, single words, no duplicates', () => {
  for (const lang of LANGS) {
    const { words } = TEXTS[lang];
    const rule = WORD_RULES[lang];
    assert.equal(words.length, rule.count, lang);
    assert.equal(new Set(words).size, words.length, `${lang} duplicates`);
    for (const w of words) {
      assert.ok(len(w) >= rule.min && len(w) <= rule.max, `${lang} length ${w}`);
      assert.doesNotMatch(w, /[\s،,.]/, `${lang} ${w}`);
    }
  }
  for (const w of TEXTS.tr.words) assert.equal(w, w.toLocaleLowerCase('tr'), w);
  for (const w of TEXTS.en.words) assert.equal(w, w.toLowerCase(), w);
});

test('word lists: corpus order', () => {
  const ends = {
    ug: ['ئانا', 'ئاتا', 'ئاكا', 'ژۇرنال', 'گېزىت'],
    ar: ['بيت', 'باب', 'نافذة', 'كريم', 'صبور'],
    tr: ['ev', 'kapı', 'pencere', 'cömert', 'sabırlı'],
    en: ['home', 'door', 'window', 'calm', 'wise'],
  };
  for (const lang of LANGS) {
    const w = TEXTS[lang].words;
    assert.deepEqual([w[0], w[1], w[2], w.at(-2), w.at(-1)], ends[lang], lang);
  }
  assert.equal(TEXTS.ug.words.indexOf('مۇئەللىم'), 65);
  assert.equal(TEXTS.ar.words.indexOf('مدرسة'), 52);
  assert.equal(TEXTS.tr.words.indexOf('öğretmen'), 50);
  assert.equal(TEXTS.en.words.indexOf('teacher'), 48);
  // The lesson drills rely on these: English 2-1 has exactly sugar, hard and far.
  const allowed = new Set('fjdksl ghaur'.split(''));
  const typeable = TEXTS.en.words.filter((w) => [...w].every((c) => allowed.has(c)));
  assert.deepEqual(typeable, ['sugar', 'hard', 'far']);
});

test('Uyghur words and sentences: no bare vowel at a word start, no vowel after vowel', () => {
  const vowel = /[\u0627\u06D5\u06D0\u0649\u0648\u06C7\u06C6\u06C8]/;
  const tokens = (s) => s.split(/[\s،؛.؟!:«»()\-]+/).filter(Boolean);
  const all = [...TEXTS.ug.words, ...TEXTS.ug.sentences.flatMap(tokens)];
  for (const w of all) {
    if (/^\d/.test(w)) continue;
    assert.doesNotMatch(w[0], vowel, `bare vowel: ${w}`);
    assert.doesNotMatch(w, /[\u0627\u06D5\u06D0\u0649\u0648\u06C7\u06C6\u06C8]{2}/, `hiatus: ${w}`);
  }
});

test('every corpus entry is typeable on its layout', () => {
  for (const lang of LANGS) {
    for (const kind of ['words', 'sentences']) {
      for (const item of TEXTS[lang][kind]) {
        for (const ch of item) {
          assert.ok(ch === ' ' || keyFor(lang, ch), `${lang} ${kind}: ${JSON.stringify(ch)} in ${item}`);
        }
      }
    }
  }
});

test('sentences: whole, well formed, no duplicates', () => {
  for (const lang of LANGS) {
    const list = TEXTS[lang].sentences;
    assert.ok(list.length > 0, lang);
    assert.equal(new Set(list).size, list.length, `${lang} duplicates`);
    for (const s of list) {
      assert.match(s, /[.»]$/, `${lang} end: ${s}`);
      if (s.endsWith('»')) assert.ok(s.includes('«'), `${lang} quote: ${s}`);
      assert.equal(s, s.trim(), `${lang} spaces: ${s}`);
      assert.doesNotMatch(s, / {2}/, `${lang} double space: ${s}`);
      assert.doesNotMatch(s, / [.,،؛:؟!]/, `${lang} space before punctuation: ${s}`);
    }
  }
  for (const lang of ['tr', 'en']) {
    for (const s of TEXTS[lang].sentences) {
      const first = s[0];
      assert.ok(first !== first.toLocaleLowerCase(lang), `${lang} capital: ${s}`);
    }
  }
});

const SENTENCE_RULES = {
  ug: { count: 40, min: 40, max: 96 },
  ar: { count: 36, min: 21, max: 45 },
  tr: { count: 36, min: 36, max: 61 },
  en: { count: 36, min: 27, max: 56 },
};

test('sentence lists: counts and lengths', () => {
  for (const lang of LANGS) {
    const list = TEXTS[lang].sentences;
    const rule = SENTENCE_RULES[lang];
    assert.equal(list.length, rule.count, lang);
    for (const s of list) {
      assert.ok(len(s) >= rule.min && len(s) <= rule.max, `${lang} length ${len(s)}: ${s}`);
    }
  }
});

test('sentence lists: lam-alef pairs in Arabic and Uyghur', () => {
  const lamAlef = /\u0644[\u0627\u0623\u0625\u0622]/;
  for (const lang of ['ug', 'ar']) {
    const withPair = TEXTS[lang].sentences.filter((s) => lamAlef.test(s));
    assert.ok(withPair.length >= 10, `${lang}: ${withPair.length}`);
  }
  assert.ok(TEXTS.ar.sentences.some((s) => s.includes('\u0644\u0623')), 'ar lam with hamza above');
});

test('Uyghur sentences: history with years and ordinals, titles and sayings in guillemets', () => {
  const ug = TEXTS.ug.sentences;
  const ordinals = ug.filter((s) => /\d+-[\u0626-\u06FF]/.test(s));
  assert.ok(ordinals.length >= 5, `ordinals: ${ordinals.length}`);
  assert.ok(ug.some((s) => /\d{4}-يىلى/.test(s)), 'a year');
  assert.ok(ug.some((s) => /\d+-ئەسىردە/.test(s)), 'a century');
  const quoted = ug.filter((s) => /«[^«»]+»/.test(s));
  assert.ok(quoted.length >= 5, `guillemets: ${quoted.length}`);
  assert.ok(ug.some((s) => s.endsWith('»')), 'a sentence ending on a saying');
  for (const s of ug) {
    // Guillemets pair up in logical order: « opens, » closes.
    assert.doesNotMatch(s.replace(/«[^«»]+»/g, ''), /[«»]/, s);
  }
  assert.ok(ug.some((s) => s.includes('«قۇتادغۇ بىلىك»')));
});

test('the telling sample sentences are in the corpus', () => {
  assert.ok(TEXTS.ug.sentences.includes('كىچىك ئېرىقلار قوشۇلۇپ چوڭ دەريا بولىدۇ.'));
  assert.ok(TEXTS.ar.sentences.includes('العلم نور يضيء طريق الحياة.'));
  assert.ok(TEXTS.tr.sentences.includes('Damlaya damlaya göl olur, sabırla her iş yoluna girer.'));
  assert.ok(TEXTS.en.sentences.includes('The early bird catches the worm.'));
});

test('corpus tables are read-only', () => {
  assert.ok(Object.isFrozen(TEXTS));
  assert.ok(Object.isFrozen(TEXTS.ug.words));
  assert.ok(Object.isFrozen(TEXTS.en.sentences));
});

// --------------------------------------------------------------- shuffle

test('shuffle: Fisher–Yates with the given random source, input unchanged', () => {
  const input = [1, 2, 3, 4];
  assert.deepEqual(shuffle(input, () => 0), [2, 3, 4, 1]);
  assert.deepEqual(shuffle(input, () => 0.9999), [1, 2, 3, 4]);
  assert.deepEqual(input, [1, 2, 3, 4]);
  assert.deepEqual(shuffle([], () => 0), []);
  const big = TEXTS.en.words;
  const out = shuffle(big, seeded(7));
  assert.notEqual(out, big);
  assert.deepEqual([...out].sort(), [...big].sort());
  assert.notDeepEqual(out, [...big]);
});

// ------------------------------------------------------------ randomText

test('randomText: whole sentences, about 160 characters', () => {
  for (const lang of LANGS) {
    for (let seed = 1; seed <= 20; seed++) {
      const text = randomText(lang, 'sentences', 160, seeded(seed));
      const items = decompose(text, TEXTS[lang].sentences);
      assert.ok(items, `${lang} not whole sentences: ${text}`);
      assert.equal(new Set(items).size, items.length, 'no sentence twice');
      assert.ok(text.length >= 160, `${lang} too short: ${text.length}`);
      const before = items.slice(0, -1).join(' ');
      assert.ok(before.length < 160, `${lang} one item too many`);
    }
  }
});

test('randomText: defaults, Math.random and reproducibility', () => {
  const viaStub = withMathRandom(seeded(3), () => randomText('ug'));
  assert.equal(viaStub, randomText('ug', 'sentences', 160, seeded(3)));
  assert.equal(randomText('tr', 'sentences', 160, seeded(9)), randomText('tr', 'sentences', 160, seeded(9)));
  assert.ok(decompose(randomText('ar'), TEXTS.ar.sentences));
});

test('randomText: words, unknown kind and unknown language', () => {
  const words = randomText('tr', 'words', 50, seeded(4));
  assert.ok(decompose(words, TEXTS.tr.words));
  assert.ok(words.length >= 50);
  assert.ok(decompose(randomText('en', 'poems', 100, seeded(5)), TEXTS.en.sentences));
  assert.ok(decompose(randomText('en', 'toString', 100, seeded(5)), TEXTS.en.sentences));
  assert.ok(decompose(randomText('fr', 'sentences', 100, seeded(6)), TEXTS.en.sentences));
  assert.ok(decompose(randomText(undefined, undefined, undefined, seeded(6)), TEXTS.en.sentences));
});

test('randomText: a list that runs out gives every item once', () => {
  const all = randomText('en', 'words', 1e6, seeded(8));
  const items = all.split(' ');
  assert.deepEqual([...items].sort(), [...TEXTS.en.words].sort());
  const sentences = decompose(randomText('ug', 'sentences', 1e6, seeded(8)), TEXTS.ug.sentences);
  assert.equal(sentences.length, TEXTS.ug.sentences.length);
  assert.equal(randomText('en', 'sentences', 0, seeded(1)), '');
});

test('randomText: the first item in shuffled order comes first', () => {
  const order = shuffle(TEXTS.en.words, seeded(11));
  const text = randomText('en', 'words', 1, seeded(11));
  assert.equal(text, order[0]);
});

// ------------------------------------------------------------ wordStream

test('wordStream: 90 words, one bag, no repeats', () => {
  for (const lang of LANGS) {
    const words = wordStream(lang, 90, seeded(2)).split(' ');
    assert.equal(words.length, 90);
    assert.equal(new Set(words).size, 90, lang);
    for (const w of words) assert.ok(TEXTS[lang].words.includes(w), `${lang} ${w}`);
  }
});

test('wordStream: 200 words refill the bag', () => {
  const list = TEXTS.en.words;
  const words = wordStream('en', 200, seeded(12)).split(' ');
  assert.equal(words.length, 200);
  assert.deepEqual(words.slice(0, 130).sort(), [...list].sort(), 'the first bag holds every word once');
  assert.equal(new Set(words.slice(130)).size, 70, 'the second bag repeats nothing');
  const ug = wordStream('ug', 200, seeded(12)).split(' ');
  assert.deepEqual(ug.slice(0, 160).sort(), [...TEXTS.ug.words].sort());
});

test('wordStream: default count, fallback, zero, Math.random', () => {
  assert.equal(wordStream('ar', undefined, seeded(1)).split(' ').length, 60);
  const fr = wordStream('fr', 30, seeded(1)).split(' ');
  for (const w of fr) assert.ok(TEXTS.en.words.includes(w));
  assert.equal(wordStream('en', 0, seeded(1)), '');
  const viaStub = withMathRandom(seeded(5), () => wordStream('tr', 20));
  assert.equal(viaStub, wordStream('tr', 20, seeded(5)));
  // The bag is taken from its end: with random() = 0.9999 the shuffle keeps
  // the list order, so the stream runs backwards through the list.
  assert.deepEqual(wordStream('en', 3, () => 0.9999).split(' '), ['wise', 'calm', 'strong']);
});

// -------------------------------------------------------------- weakText

/** Parts of a weak text built with a large len (only the tail is cut). */
const parts = (lang, chars, random = seeded(1)) => {
  const text = weakText(lang, chars, 3000, random);
  const items = text.split(' ');
  return text.length >= 3000 ? items.slice(0, -1) : items; // drop a cut last item
};

test('weakText: five characters build 15 groups from the first three', () => {
  // Digits occur in no English word: only the groups, each once.
  assert.deepEqual(parts('en', ['1', '2', '3', '4', '5']), [
    '11', '121', '131', '141', '151',
    '212', '22', '232', '242', '252',
    '313', '323', '33', '343', '353',
  ]);
  assert.equal(parts('en', ['1', '2', '3', '4']).length, 15);
  assert.deepEqual(parts('en', ['1', '2', '3', '4']).slice(12), ['414', '424', '434']);
  assert.equal(parts('en', ['1', '2', '3']).length, 9);
});

test('weakText: two characters give aa, aba, bab, bb', () => {
  assert.deepEqual(parts('en', ['7', '8']), ['77', '787', '878', '88']);
  const text = weakText('en', ['7', '8'], 120, seeded(1));
  assert.equal(text, '77 787 878 88', 'stops after the last group even when short');
});

test('weakText: pattern group, group, word with matching words', () => {
  const text = weakText('en', ['k'], 120, seeded(3));
  const p = text.split(' ');
  assert.ok(text.length >= 120 && text.length <= 140, `length ${text.length}`);
  const matching = TEXTS.en.words.filter((w) => w.includes('k'));
  p.forEach((item, i) => {
    if (i % 3 === 2) {
      if (i < p.length - 1) assert.ok(matching.includes(item), `word at ${i}: ${item}`);
      else assert.ok(matching.some((w) => w.startsWith(item)), `cut word at ${i}: ${item}`);
    } else {
      assert.ok('kk'.startsWith(item), `group at ${i}: ${item}`);
    }
  });
  // The words cycle through one shuffled order.
  const words = parts('en', ['k']).filter((_, i) => i % 3 === 2);
  const n = matching.length;
  assert.deepEqual([...words.slice(0, n)].sort(), [...matching].sort());
  assert.deepEqual(words.slice(n, 2 * n), words.slice(0, n));
});

test('weakText: groups cycle in order when words exist', () => {
  const p = weakText('en', ['a', 'e'], 100, seeded(4)).split(' ');
  const groups = p.filter((_, i) => i % 3 !== 2);
  const cycle = ['aa', 'aea', 'eae', 'ee'];
  groups.forEach((g, i) => {
    assert.ok(cycle[i % 4].startsWith(g), `${i}: ${g}`);
  });
});

test('weakText: length between len and len + 20, trimmed', () => {
  for (const lang of LANGS) {
    const chars = [...new Set(TEXTS[lang].words.join(''))].slice(0, 5);
    for (let seed = 1; seed <= 10; seed++) {
      for (const n of [40, 120, 200]) {
        const text = weakText(lang, chars, n, seeded(seed));
        assert.ok(text.length >= n && text.length <= n + 20, `${lang} ${n}: ${text.length}`);
        assert.equal(text, text.trim());
      }
    }
  }
  assert.ok(weakText('en', ['s']).length >= 120, 'default len 120');
});

test('weakText: Uyghur groups never start with a bare vowel', () => {
  assert.deepEqual(parts('ug', ['ا']).filter((_, i) => i % 3 !== 2).slice(0, 2), ['ئاا', 'ئاا']);
  const groups = parts('ug', ['ق', 'ە']).filter((_, i) => i % 3 !== 2).slice(0, 4);
  assert.deepEqual(groups, ['قق', 'قەق', 'ئەقە', 'ئەە']);
  // Arabic letters are not led by the hamza carrier.
  assert.deepEqual(parts('ar', ['ا', 'ظ']).filter((_, i) => i % 3 !== 2).slice(0, 4), ['اا', 'اظا', 'ظاظ', 'ظظ']);
});

test('weakText: case folding for Turkish and English only', () => {
  const tr = parts('tr', ['Ş']);
  assert.equal(tr[0], 'ŞŞ');
  const trWords = tr.filter((_, i) => i % 3 === 2);
  assert.ok(trWords.length > 0);
  for (const w of trWords) assert.ok(w.includes('ş'), w);
  // Standard lower case: 'I' folds to 'i', so Turkish words with 'i' match.
  const trI = parts('tr', ['I']).filter((_, i) => i % 3 === 2);
  for (const w of trI) assert.ok(w.includes('i'), w);
  assert.ok(trI.length > 0);
  const en = parts('en', ['K']).filter((_, i) => i % 3 === 2);
  for (const w of en) assert.ok(w.includes('k'), w);
  assert.ok(en.length > 0);
});

test('weakText: fallback, empty input, Math.random', () => {
  assert.equal(weakText('en', []), '');
  assert.equal(weakText('en', undefined), '');
  const fr = parts('fr', ['z']);
  assert.equal(fr[0], 'zz');
  for (const w of fr.filter((_, i) => i % 3 === 2)) assert.ok(TEXTS.en.words.includes(w));
  const viaStub = withMathRandom(seeded(6), () => weakText('ar', ['ب', 'ت']));
  assert.equal(viaStub, weakText('ar', ['ب', 'ت'], 120, seeded(6)));
});
