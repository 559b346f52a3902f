// The course: 27 lessons per language in six stages (home row, top row,
// bottom row, extra letters or capitals and punctuation, words, sentences)
// with their speed and accuracy targets; the drill generator that writes a
// fresh practice text each time a lesson starts; and the rules of lesson
// progress (stars for a run, strictly sequential unlocking, the next
// lesson). Pure data and pure functions: touches no DOM and no storage, and
// every generator takes its random source as a parameter (a function giving
// a number in [0, 1), Math.random by default). The plans are checked at
// load, so a key that no layout types or a pool word of a letter not yet
// taught is refused instead of reaching a learner.
import { deepFreeze } from './freeze.js';
import { LANGS, keyFor } from './layouts.js';
import { TEXTS, shuffle } from './texts.js';
import { UG_VOWELS } from './letters.js';

const has = (map, key) => typeof key === 'string' && Object.hasOwn(map, key);
const length = (text) => [...text].length;
const isLetter = (text) => /\p{L}/u.test(text);
const pick = (list, random) => list[Math.floor(random() * list.length)];

/** Lessons per stage, stages 1 to 6. */
export const STAGE_SIZES = Object.freeze([5, 5, 4, 3, 5, 5]);

/** Per stage: the speed of its first lesson (each next lesson adds 1) and the accuracy, in percent. */
const TARGETS = deepFreeze([
  { wpm: 12, acc: 90 },
  { wpm: 15, acc: 90 },
  { wpm: 18, acc: 92 },
  { wpm: 19, acc: 92 },
  { wpm: 22, acc: 94 },
  { wpm: 26, acc: 95 },
]);

// The new keys of every lesson of stages 1 to 4, one list per stage, one
// entry per lesson. A key is one character, or two for the lam-alef key.
// Escapes keep every code point exact; the comments give the glyphs and
// their Unicode names (without the prefix ARABIC LETTER).

const UG_STAGES = [
  [
    ['\u0627', '\u0642'], // ا ALEF, ق QAF
    ['\u062F', '\u0643'], // د DAL, ك KAF
    ['\u0633', '\u0644'], // س SEEN, ل LAM
    ['\u06D5', '\u0649'], // ە AE, ى ALEF MAKSURA
    ['\u06BE'], // ھ HEH DOACHASHMEE
  ],
  [
    ['\u0631', '\u06C7'], // ر REH, ۇ U
    ['\u062A', '\u064A'], // ت TEH, ي YEH
    ['\u06D0', '\u06AD'], // ې E, ڭ NG
    ['\u06CB', '\u0648'], // ۋ VE, و WAW
    ['\u0686', '\u067E'], // چ TCHEH, پ PEH
  ],
  [
    ['\u06C8', '\u0628'], // ۈ YU, ب BEH
    ['\u0646', '\u0645'], // ن NOON, م MEEM
    ['\u063A', '\u0634'], // غ GHAIN, ش SHEEN
    ['\u0632'], // ز ZAIN
  ],
  [
    ['\u0626'], // ئ YEH WITH HAMZA ABOVE
    ['\u0641', '\u06AF', '\u062E'], // ف FEH, گ GAF, خ KHAH
    ['\u0698', '\u062C', '\u06C6'], // ژ JEH, ج JEEM, ۆ OE
  ],
];

const AR_STAGES = [
  [
    ['\u0628', '\u062A'], // ب BEH, ت TEH
    ['\u0644', '\u0627'], // ل LAM, ا ALEF
    ['\u064A', '\u0646'], // ي YEH, ن NOON
    ['\u0633', '\u0645'], // س SEEN, م MEEM
    ['\u0634', '\u0643', '\u0637'], // ش SHEEN, ك KAF, ط TAH
  ],
  [
    ['\u0642', '\u0639'], // ق QAF, ع AIN
    ['\u0641', '\u063A'], // ف FEH, غ GHAIN
    ['\u062B', '\u0647'], // ث THEH, ه HEH
    ['\u0635', '\u062E'], // ص SAD, خ KHAH
    ['\u0636', '\u062D', '\u062C', '\u062F'], // ض DAD, ح HAH, ج JEEM, د DAL
  ],
  [
    ['\u0631', '\u0644\u0627'], // ر REH, لا LAM + ALEF (one key)
    ['\u0649', '\u0629'], // ى ALEF MAKSURA, ة TEH MARBUTA
    ['\u0648', '\u0632'], // و WAW, ز ZAIN
    ['\u0626', '\u0621', '\u0624', '\u0638'], // ئ YEH WITH HAMZA ABOVE, ء HAMZA, ؤ WAW WITH HAMZA ABOVE, ظ ZAH
  ],
  [
    ['\u0630'], // ذ THAL
    ['\u0623', '\u0625'], // أ ALEF WITH HAMZA ABOVE, إ ALEF WITH HAMZA BELOW
    ['\u0622'], // آ ALEF WITH MADDA ABOVE
  ],
];

const TR_STAGES = [
  [
    ['f', 'j'],
    ['d', 'k'],
    ['s', 'l'],
    ['g', 'h'],
    ['a', '\u015F', 'i'], // ş LATIN SMALL LETTER S WITH CEDILLA
  ],
  [
    ['r', 'u'],
    ['t', 'y'],
    ['e', '\u0131'], // ı LATIN SMALL LETTER DOTLESS I
    ['w', 'o'],
    ['q', 'p', '\u011F', '\u00FC'], // ğ SMALL G WITH BREVE, ü SMALL U WITH DIAERESIS
  ],
  [
    ['v', 'b'],
    ['n', 'm'],
    ['c', '\u00F6'], // ö SMALL O WITH DIAERESIS
    ['z', 'x', '\u00E7'], // ç SMALL C WITH CEDILLA
  ],
  [
    ['A', 'S', 'D'],
    ['\u0130', 'I'], // İ CAPITAL I WITH DOT ABOVE, I
    [',', '.'],
  ],
];

const EN_STAGES = [
  [['f', 'j'], ['d', 'k'], ['s', 'l'], ['g', 'h'], ['a']],
  [['r', 'u'], ['t', 'y'], ['e', 'i'], ['w', 'o'], ['q', 'p']],
  [['b', 'n'], ['v', 'm'], ['c', 'x'], ['z']],
  [['A', 'S', 'D'], ['T', 'W', 'H'], [',', '.']],
];

/**
 * Per language: `vowels`, the letters a rhythm group may not begin with bare;
 * `stages`, the new keys of stages 1 to 4; `caps`, the lessons that teach
 * capitals; `w4`, the curated word pool of each stage 4 lesson.
 */
export const PLANS = deepFreeze({
  ug: {
    vowels: [...UG_VOWELS],
    stages: UG_STAGES,
    caps: [],
    w4: {
      '4-1': ['ئانا', 'ئاتا', 'ئاكا', 'ئۇكا', 'ئاش', 'ئوت', 'ئاي', 'ئىش', 'ئىز', 'ئەل', 'ئېرىق', 'ئالما',
        'ئۈزۈم', 'ئورمان', 'ئاسمان', 'ئوغۇل', 'ئېتىز', 'ئانار'],
      '4-2': ['گۈل', 'گەپ', 'گىلەم', 'خەت', 'خەۋەر', 'خالتا', 'خوراز', 'فىل', 'گۈزەل', 'خېلى', 'ئاخشام', 'فاكتور'],
      '4-3': ['جاي', 'جان', 'جەڭ', 'جۈملە', 'ئۆي', 'كۆل', 'چۆل', 'كۆز', 'ئۆرۈك', 'ژۇرنال', 'ئاژدىھا', 'ھۆل'],
    },
  },
  ar: {
    vowels: [],
    stages: AR_STAGES,
    caps: [],
    w4: {
      '4-1': ['ذهب', 'ذكر', 'ذيل', 'ذرة', 'منذ', 'لذيذ', 'هذا', 'ذاكرة'],
      '4-2': ['أب', 'أم', 'أخ', 'أرض', 'أكل', 'أمل', 'إلى', 'إبرة', 'أخذ', 'أنف', 'أسد', 'إناء'],
      '4-3': ['آمال', 'آية', 'آلة', 'مرآة', 'آبار', 'آثار', 'آفاق', 'مآذن'],
    },
  },
  tr: {
    vowels: [],
    stages: TR_STAGES,
    caps: ['4-1', '4-2'],
    w4: {
      '4-1': ['Anne', 'Baba', 'Su', 'Okul', 'Kitap', 'Deniz', 'Bahar', 'Sabah', 'Dost', 'Kalem'],
      '4-2': ['İyi', 'İlk', 'İnsan', 'Işık', 'Irmak', 'İz', 'Isı', 'İp', 'İl', 'Ilık'],
    },
  },
  en: {
    vowels: [],
    stages: EN_STAGES,
    caps: ['4-1', '4-2'],
    w4: {
      '4-1': ['Sun', 'Day', 'Home', 'Red', 'Fast', 'Salt', 'Hand', 'Dog'],
      '4-2': ['Time', 'Work', 'Wind', 'Tree', 'Home', 'Water', 'Heart', 'Town'],
    },
  },
});

/* ---------- the lesson lists ---------- */

function buildLessons(plan) {
  const lessons = [];
  STAGE_SIZES.forEach((size, s) => {
    for (let n = 1; n <= size; n++) {
      lessons.push({
        id: `${s + 1}-${n}`,
        stage: s + 1,
        n,
        newKeys: s < 4 ? plan.stages[s][n - 1] : [],
        targetWpm: TARGETS[s].wpm + n - 1,
        targetAcc: TARGETS[s].acc,
      });
    }
  });
  return lessons;
}

/**
 * Per language, its 27 lesson records in course order: { id ('1-1' …
 * '6-5'), stage (1 to 6), n (its number within the stage), newKeys,
 * targetWpm, targetAcc }.
 */
export const LESSONS = deepFreeze(Object.fromEntries(LANGS.map((lang) => {
  checkPlan(lang);
  return [lang, buildLessons(PLANS[lang])];
})));

/** The lesson record of `lang` with that id, or null. */
export function getLesson(lang, id) {
  if (!has(LESSONS, lang)) return null;
  return LESSONS[lang].find((l) => l.id === id) ?? null;
}

/** The id of the lesson after `id` in course order; null after the last or for an unknown id. */
export function nextLessonId(lang, id) {
  if (!getLesson(lang, id)) return null;
  const list = LESSONS[lang];
  const at = list.findIndex((l) => l.id === id);
  return at + 1 < list.length ? list[at + 1].id : null;
}

/* ---------- what a lesson may use ---------- */

// Turkish pairs the dotted and the dotless i each with its own capital.
function upperCase(lang, ch) {
  if (lang === 'tr' && ch === 'i') return '\u0130'; // İ
  if (lang === 'tr' && ch === '\u0131') return 'I'; // ı
  const up = ch.toUpperCase();
  return length(up) === 1 ? up : null;
}

/**
 * The characters met up to and including lesson `id` (a Set in the order
 * they were first met): the space, every character of every new key so
 * far, and after a capitals lesson the capital of each of them.
 */
export function allowedSet(lang, id) {
  return allowedIn(lang, PLANS[lang], LESSONS[lang], id);
}

function allowedIn(lang, plan, lessons, id) {
  const set = new Set([' ']);
  for (const lesson of lessons) {
    for (const key of lesson.newKeys) for (const ch of key) set.add(ch);
    if (plan.caps.includes(lesson.id)) {
      for (const ch of [...set]) {
        const up = upperCase(lang, ch);
        if (up) set.add(up);
      }
    }
    if (lesson.id === id) break;
  }
  return set;
}

/**
 * The words a lesson drills: `extra` first (taken as they stand), then
 * every corpus word made only of allowed characters, in corpus order, each
 * word once.
 */
export function typeableWords(lang, allowed, extra = []) {
  const words = new Set(extra);
  for (const w of TEXTS[lang].words) {
    if ([...w].every((ch) => allowed.has(ch))) words.add(w);
  }
  return [...words];
}

const GROUPS = 28;

/**
 * The 28 rhythm groups of a lesson: three units each, drawn from its new
 * letters (a two-letter key stays one unit) in the shapes aba, aab, bac,
 * acb, bba, where c is an old letter in every third group that has one; a
 * group that would begin with a vowel of the plan is led by a consonant.
 * None when the lesson teaches no letter.
 */
export function rhythmGroups(lang, lesson, allowed, random = Math.random) {
  const fresh = lesson.newKeys.filter(isLetter);
  if (!fresh.length) return [];
  const old = [...allowed].filter((ch) => ch !== ' ' && isLetter(ch) && !lesson.newKeys.includes(ch));
  const vowels = PLANS[lang].vowels;
  const consonants = [...fresh, ...old].filter((ch) => !vowels.includes(ch));
  const groups = [];
  for (let i = 0; i < GROUPS; i++) {
    const a = pick(fresh, random);
    const b = pick(fresh, random);
    const c = old.length && i % 3 === 2 ? pick(old, random) : pick(fresh, random);
    let group = [a + b + a, a + a + b, b + a + c, a + c + b, b + b + a][i % 5];
    if (vowels.includes([...group][0]) && consonants.length) group = pick(consonants, random) + group;
    groups.push(group);
  }
  return groups;
}

const WEAVE_MIN = 125;
const WEAVE_MAX = 165;
const WEAVE_FLOOR = 100; // 80 % of the minimum: below it, an item is taken even past the maximum

/**
 * Groups and words woven into one line: every third item a word (the words
 * in one random order, cycling), the others the groups in their order
 * (cycling), until the line holds about 125 characters.
 */
export function weave(groups, words, random = Math.random) {
  const order = shuffle(words, random);
  const items = [];
  let running = 0; // the items' lengths, each plus one space
  let g = 0;
  let w = 0;
  while (running < WEAVE_MIN) {
    let item;
    if (order.length && items.length % 3 === 2) item = order[w++ % order.length];
    else if (groups.length) item = groups[g++ % groups.length];
    else if (order.length) item = order[w++ % order.length];
    else break;
    if (running + length(item) + 1 > WEAVE_MAX && running >= WEAVE_FLOOR) break;
    items.push(item);
    running += length(item) + 1;
  }
  return items.join(' ');
}

const BAG_MIN = 130;

/**
 * Words from a bag refilled in a new random order whenever it runs empty,
 * so no word repeats before the whole bag has been used; at least 129
 * characters.
 */
export function wordBag(words, random = Math.random) {
  if (!words.length) return '';
  const out = [];
  let bag = [];
  let running = 0;
  while (running < BAG_MIN) {
    if (!bag.length) bag = shuffle(words, random);
    const word = bag.shift();
    out.push(word);
    running += length(word) + 1;
  }
  return out.join(' ');
}

const SENTENCES_MIN = 130;

/** Sentences in a random order, appended while the text is shorter than 130 characters or until they run out. */
export function sentenceDrill(sentences, random = Math.random) {
  let text = '';
  for (const s of shuffle(sentences, random)) {
    if (length(text) >= SENTENCES_MIN) break;
    text = text ? `${text} ${s}` : s;
  }
  return text;
}

// The length band of each word lesson (stage 5, lessons 1 to 5).
const BANDS = [
  (n) => n <= 4,
  (n) => n >= 4 && n <= 6,
  () => true,
  (n) => n >= 6,
  () => true,
];
const BAND_MIN = 12; // a thinner band drills the whole word list instead

/** The words of a word lesson: its length band when the corpus has 12 of them, else every word. */
export function bandWords(lang, n) {
  const all = TEXTS[lang].words;
  const band = all.filter((w) => BANDS[n - 1](length(w)));
  return band.length >= BAND_MIN ? band : [...all];
}

/**
 * A fresh practice text (one line) for lesson `id` of `lang`: letter groups
 * woven with typeable words for the key lessons, the curated pool in place
 * of the groups in stage 4, a bag of corpus words for the word lessons and
 * corpus sentences for the sentence and punctuation lessons.
 */
export function makeDrill(lang, id, random = Math.random) {
  const lesson = getLesson(lang, id);
  if (!lesson) throw new Error(`no lesson ${id} in ${lang}`);
  if (lesson.stage === 5) return wordBag(bandWords(lang, lesson.n), random);
  if (lesson.stage === 6 || lesson.newKeys.includes(',')) return sentenceDrill(TEXTS[lang].sentences, random);
  const allowed = allowedSet(lang, id);
  const pool = PLANS[lang].w4[id] ?? [];
  const words = typeableWords(lang, allowed, pool);
  const groups = lesson.stage === 4 && pool.length ? pool : rhythmGroups(lang, lesson, allowed, random);
  return weave(groups, words, random);
}

/* ---------- stars and unlocking ---------- */

/**
 * Stars (0 to 3) that a Session result earns in `lesson`: accuracy below 80
 * earns none, below the target accuracy at most one; at the target accuracy
 * the full speed target earns three and 70 % of it two.
 */
export function starsFor(lesson, result) {
  const acc = Number(result?.acc);
  const wpm = Number(result?.wpm);
  if (!lesson || !(acc >= 80)) return 0;
  if (acc < lesson.targetAcc) return 1;
  if (wpm >= lesson.targetWpm) return 3;
  // Speeds carry one decimal: compared in tenths, so 8.4 meets 0.7 × 12 exactly.
  if (Math.round(wpm * 10) >= 7 * lesson.targetWpm) return 2;
  return 1;
}

/**
 * The targets of `lesson` that `result` fell short of, speed first: each
 * { target: 'wpm' or 'acc', got, goal }. `got` is the figure as the learner
 * reads it: a whole number, or one decimal (cut, not rounded) where the
 * whole number would already show the goal, so 89.9 % against 90 % reads
 * 89.9 and never "90 of 90".
 */
export function missedTargets(lesson, result) {
  if (!lesson) return [];
  const shown = (v, goal) => (Math.round(v) < goal ? String(Math.round(v)) : (Math.floor(v * 10 + 1e-9) / 10).toFixed(1));
  const missed = [];
  for (const [target, goal] of [['wpm', lesson.targetWpm], ['acc', lesson.targetAcc]]) {
    const v = Number(result?.[target]) || 0;
    if (v < goal) missed.push({ target, got: shown(v, goal), goal });
  }
  return missed;
}

/** The stars stored for lesson `id` in a language's lesson map; anything but 1 to 3 counts as none. */
export function storedStars(lessonMap, id) {
  const v = lessonMap && has(lessonMap, id) ? lessonMap[id] : 0;
  return Number.isInteger(v) && v >= 1 && v <= 3 ? v : 0;
}

/** Whether lesson `id` may start: the first always, every other once the one before has a star. */
export function isUnlockedIn(lessonMap, lang, id) {
  if (!getLesson(lang, id)) return false;
  const list = LESSONS[lang];
  const at = list.findIndex((l) => l.id === id);
  return at === 0 || storedStars(lessonMap, list[at - 1].id) >= 1;
}

/**
 * Stores in `lessonMap` the stars a recorded lesson run earned, when they
 * beat those stored (0 is never stored); returns whether it changed.
 */
export function awardStars(lessonMap, result) {
  if (!result || result.mode !== 'lesson' || !result.lessonId) return false;
  const lesson = getLesson(result.lang, result.lessonId);
  if (!lesson) return false;
  const stars = starsFor(lesson, result);
  if (stars <= storedStars(lessonMap, lesson.id)) return false;
  lessonMap[lesson.id] = stars;
  return true;
}

/* ---------- checked at load ---------- */

/**
 * Throws unless `plan` fits the course of `lang`: a list of new keys for
 * every lesson of stages 1 to 4, every key and every character a lesson
 * allows typeable on the language's layout, capitals and pools only for
 * lessons of the course, and every pool word made of what its lesson
 * allows.
 */
export function checkPlan(lang, plan = PLANS[lang]) {
  const problems = [];
  STAGE_SIZES.slice(0, 4).forEach((size, s) => {
    const stage = plan.stages[s];
    if (!Array.isArray(stage) || stage.length !== size || !stage.every(Array.isArray)) {
      problems.push(`stage ${s + 1} needs ${size} lists of keys`);
    }
  });
  if (problems.length) throw new Error(`course ${lang}: ${problems.join(', ')}`);
  const lessons = buildLessons(plan);
  const ids = new Set(lessons.map((l) => l.id));
  for (const id of plan.caps) if (!ids.has(id)) problems.push(`capitals in unknown lesson ${id}`);
  const untypeable = (text) => text !== ' ' && !keyFor(lang, text);
  for (const lesson of lessons) {
    for (const key of lesson.newKeys) if (untypeable(key)) problems.push(`key ${key} in ${lesson.id}`);
  }
  for (const ch of allowedIn(lang, plan, lessons, lessons.at(-1).id)) {
    if (untypeable(ch)) problems.push(`character ${ch}`);
  }
  for (const [id, pool] of Object.entries(plan.w4)) {
    if (!id.startsWith('4-') || !ids.has(id)) {
      problems.push(`pool of ${id}`);
      continue;
    }
    const allowed = allowedIn(lang, plan, lessons, id);
    for (const w of pool) if (![...w].every((ch) => allowed.has(ch))) problems.push(`word ${w} in ${id}`);
  }
  if (problems.length) throw new Error(`course ${lang}: ${problems.join(', ')}`);
}
