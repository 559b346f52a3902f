// The progress file: the learner's whole document written out as JSON of a
// named, versioned form, and the check a file must pass before it may
// replace anything. A file comes from outside (another computer, an older
// or newer copy, a hand edit), so every member is checked for its kind and
// its bounds, and anything else is refused with its reason: the document in
// use is never half replaced. Pure functions; the saving and the dialogs
// are in progresskeep.js.
import { LANGS } from './layouts.js';
import { DEFAULTS, HISTORY_CAP, DAYS_CAP, isPlainObject } from './userdata.js';
import { ACH } from './achievementrules.js';
import { MAX_TEXTS, MAX_CHARS, MAX_NAME } from './customrules.js';
import { MAX_CHARS as SPEED_CHARS } from './keyspeed.js';
import { deepFreeze } from './freeze.js';

export const FORMAT = 'yazvil-progress';
// Raised whenever the document's form changes in a way an older copy could
// not read: an older copy then refuses the file instead of dropping members.
export const VERSION = 1;
// Far above any real document (500 runs, ten texts of 20000 characters), so
// only a file that is not ours is ever this large.
export const MAX_BYTES = 4 * 1024 * 1024;

const THEMES = ['atlas', 'tengritagh', 'teklimakan', 'anar', 'wadi'];
const MODES = ['dark', 'light', 'system'];
const SOUNDS = ['mech', 'soft', 'typewriter', 'thock', 'click'];
const FONT_SIZES = ['small', 'normal', 'large'];
const RUN_MODES = ['free', 'lesson', 'test', 'weak', 'custom', 'smart'];
const ACH_IDS = ACH.map((a) => a.id);
const DAY = /^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$/;
const LESSON_ID = /^[1-9]-\d{1,2}$/;
// Bounds no real value reaches: they keep absurd numbers out of every view.
const MAX_WPM = 1000;
const MAX_COUNT = 1e9;
const MAX_SECONDS = 24 * 3600;

/* ---------- the rules of every member ---------- */

// A rule answers null when the value is fine, else what is wrong with it.
const bool = (v) => (typeof v === 'boolean' ? null : 'a yes or no');
const oneOf = (list) => (v) => (list.includes(v) ? null : 'one of ' + list.join(', '));
const num = (min, max, whole = false) => (v) =>
  typeof v === 'number' && Number.isFinite(v) && v >= min && v <= max && (!whole || Number.isInteger(v))
    ? null
    : `${whole ? 'a whole number' : 'a number'} from ${min} to ${max}`;
const text = (max, pattern = null) => (v) =>
  typeof v === 'string' && [...v].length <= max && (!pattern || pattern.test(v))
    ? null
    : pattern ? 'text of the form ' + pattern.source : `text of at most ${max} characters`;
const day = text(10, DAY);
const dayOrNone = (v) => (v === '' ? null : day(v));

// An object with these members; a member it lacks keeps its default on
// loading, a member the rules do not know refuses the file.
const shape = (members) => ({ members });
// An object whose keys pass `key` and whose values pass `value`.
const mapOf = (key, value, max = Infinity) => ({ key, value, max });
// A list of at most `max` items, each passing `item`.
const listOf = (item, max) => ({ item, max });
const perLang = (rule) => shape(Object.fromEntries(LANGS.map((l) => [l, rule])));

const RULES = deepFreeze(shape({
  settings: shape({
    lang: oneOf(LANGS),
    theme: oneOf(THEMES),
    mode: oneOf(MODES),
    sound: shape({ on: bool, type: oneOf(SOUNDS), volume: num(0, 100) }),
    fontSize: oneOf(FONT_SIZES),
    showKeyboard: bool,
    showLatinHints: bool,
    showFingers: bool,
    autoHamza: bool,
    dailyGoalMin: num(1, 600),
  }),
  progress: perLang(shape({
    lessons: mapOf(text(5, LESSON_ID), num(0, 3, true), 100),
    bestWpm: num(0, MAX_WPM),
  })),
  history: listOf(shape({
    date: day,
    lang: oneOf(LANGS),
    mode: oneOf(RUN_MODES),
    wpm: num(0, MAX_WPM),
    acc: num(0, 100),
    errors: num(0, MAX_COUNT, true),
    chars: num(0, MAX_COUNT, true),
    seconds: num(0, MAX_SECONDS),
    lessonId: text(5, LESSON_ID),
  }), HISTORY_CAP),
  // Keyed by the character typed (a lam-alef pair or a letter with its
  // mark is more than one code point).
  errorMap: perLang(mapOf(text(4, /^[^]+$/), shape({ hit: num(0, MAX_COUNT, true), miss: num(0, MAX_COUNT, true) }), 2000)),
  // Each letter's typical time from the keystroke before (a gap over 2 s is
  // never timed) and how many presses it has seen.
  keySpeed: perLang(mapOf(text(1, /^[^]+$/), shape({ ms: num(0, 2000), n: num(1, MAX_COUNT, true) }), SPEED_CHARS)),
  dailyMinutes: mapOf(day, num(0, 1440), DAYS_CAP),
  streak: shape({ current: num(0, 100000, true), best: num(0, 100000, true), lastDay: dayOrNone }),
  achievements: listOf(oneOf(ACH_IDS), ACH_IDS.length),
  customTexts: listOf(shape({ name: text(MAX_NAME), lang: oneOf(LANGS), text: text(MAX_CHARS) }), MAX_TEXTS),
  goalToastDay: dayOrNone,
  updateSnooze: shape({ version: text(64), day: dayOrNone }),
}));

const label = (path) => path.join('.') || 'the document';

// The first thing wrong with `value` under `rule`, as { where, want }, or null.
function fault(rule, value, path) {
  if (typeof rule === 'function') {
    const want = rule(value);
    return want ? { where: label(path), want } : null;
  }
  if (rule.item) {
    if (!Array.isArray(value)) return { where: label(path), want: 'a list' };
    if (value.length > rule.max) return { where: label(path), want: `at most ${rule.max} items` };
    for (let i = 0; i < value.length; i++) {
      const f = fault(rule.item, value[i], [...path, i]);
      if (f) return f;
    }
    return null;
  }
  if (!isPlainObject(value)) return { where: label(path), want: 'an object' };
  const keys = Object.keys(value);
  if (rule.members) {
    for (const key of keys) {
      if (!Object.hasOwn(rule.members, key)) return { where: label([...path, key]), want: 'no such member' };
      const f = fault(rule.members[key], value[key], [...path, key]);
      if (f) return f;
    }
    return null;
  }
  if (keys.length > rule.max) return { where: label(path), want: `at most ${rule.max} entries` };
  for (const key of keys) {
    const k = rule.key(key);
    if (k) return { where: label([...path, key]), want: 'a key that is ' + k };
    const f = fault(rule.value, value[key], [...path, key]);
    if (f) return f;
  }
  return null;
}

/** The members of the document that have no rule (none, while the two agree). */
export function membersWithoutRule(doc = DEFAULTS, rule = RULES, path = []) {
  if (!rule || typeof rule === 'function' || rule.item || !rule.members || !isPlainObject(doc)) return [];
  return Object.keys(doc).flatMap((key) =>
    Object.hasOwn(rule.members, key) ? membersWithoutRule(doc[key], rule.members[key], [...path, key]) : [label([...path, key])]);
}

/* ---------- writing and reading ---------- */

/** The file's text for `doc` (the whole document), saved at `now`. */
export function progressFileText(doc, now = Date.now()) {
  return JSON.stringify({ format: FORMAT, version: VERSION, savedAt: new Date(now).toISOString(), document: doc }, null, 1);
}

/** The name the save dialog offers: the program's and the day's. */
export function suggestedName(today) {
  return `yazvil-progress-${today}.json`;
}

/** UTF-8 bytes of a text, counted without building the bytes. */
export function utf8Bytes(s) {
  let n = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length) {
      n += 4;
      i++;
    } else n += 3;
  }
  return n;
}

const refuse = (reason, detail = '') => ({ ok: false, reason, detail });

/**
 * Checks a file's text (or its size first, when `byteSize` is known, so a
 * huge file is refused unread). Answers { ok: true, document, savedAt,
 * summary } or { ok: false, reason, detail } with reason one of tooLarge,
 * notJson, foreign, newer, damaged. Never changes anything.
 */
export function checkProgressFile(textOrNull, byteSize = null) {
  if (byteSize !== null && byteSize > MAX_BYTES) return refuse('tooLarge');
  if (typeof textOrNull !== 'string') return refuse('notJson');
  // A UTF-8 text is at least as many bytes as it has UTF-16 units.
  if (textOrNull.length > MAX_BYTES || utf8Bytes(textOrNull) > MAX_BYTES) return refuse('tooLarge');
  let file;
  try {
    file = JSON.parse(textOrNull);
  } catch {
    return refuse('notJson');
  }
  if (!isPlainObject(file) || file.format !== FORMAT) return refuse('foreign');
  if (!Number.isInteger(file.version) || file.version < 1) return refuse('damaged', 'version');
  if (file.version > VERSION) return refuse('newer', String(file.version));
  for (const key of Object.keys(file)) {
    if (!['format', 'version', 'savedAt', 'document'].includes(key)) return refuse('damaged', key + ': no such member');
  }
  if (file.savedAt !== undefined && (typeof file.savedAt !== 'string' || Number.isNaN(Date.parse(file.savedAt)))) {
    return refuse('damaged', 'savedAt');
  }
  const f = fault(RULES, file.document, []);
  if (f) return refuse('damaged', `${f.where}: ${f.want}`);
  return { ok: true, document: file.document, savedAt: file.savedAt ?? null, summary: summarise(file.document) };
}

/**
 * What a document holds, for the question before it replaces anything: its
 * recorded runs, the days with practice, and the languages practised (in
 * the program's order).
 */
export function summarise(doc) {
  const history = Array.isArray(doc?.history) ? doc.history : [];
  const days = isPlainObject(doc?.dailyMinutes) ? Object.values(doc.dailyMinutes).filter((m) => m > 0).length : 0;
  const used = new Set(history.map((e) => e.lang));
  for (const lang of LANGS) {
    const p = doc?.progress?.[lang];
    if (isPlainObject(p) && ((p.bestWpm || 0) > 0 || Object.keys(p.lessons || {}).length > 0)) used.add(lang);
  }
  return { runs: history.length, days, langs: LANGS.filter((l) => used.has(l)) };
}
