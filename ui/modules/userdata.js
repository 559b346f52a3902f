// The learner's document: its defaults, the merge that loads it, and the
// rules of recording a finished run. Pure functions, no storage and no DOM,
// so the store (store.js) and the recording (recording.js) stay thin layers
// of I/O around them.
import { LANGS } from './layouts.js';
import { deepFreeze } from './freeze.js';

export const STORAGE_KEY = 'yv-data';
export const HISTORY_CAP = 500;
export const DAYS_CAP = 400;

const perLang = (make) => Object.fromEntries(LANGS.map((l) => [l, make()]));

export const DEFAULTS = deepFreeze({
  settings: {
    lang: 'ug',
    theme: 'atlas',
    mode: 'dark',
    sound: { on: true, type: 'mech', volume: 70 },
    fontSize: 'normal',
    showKeyboard: true,
    showLatinHints: true,
    showFingers: true,
    autoHamza: false,
    dailyGoalMin: 10,
  },
  progress: perLang(() => ({ lessons: {}, bestWpm: 0 })),
  history: [],
  errorMap: perLang(() => ({})),
  // Per language and character, { ms, n }: the typical time to a correct press (keyspeed.js).
  keySpeed: perLang(() => ({})),
  dailyMinutes: {},
  streak: { current: 0, best: 0, lastDay: '' },
  achievements: [],
  customTexts: [],
  goalToastDay: '',
  updateSnooze: { version: '', day: '' },
});

export const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

export function freshDefaults() {
  return structuredClone(DEFAULTS);
}

/**
 * Stored values win at every depth; members only the defaults have keep their
 * default; members only the stored document has survive. Lists are taken
 * whole. Where the defaults hold an object or a list and the stored value is
 * not of the same kind, the default stays: a stored null, text or number
 * there would break every reader.
 */
export function deepMerge(base, extra) {
  if (Array.isArray(base)) return Array.isArray(extra) ? extra : base;
  if (!isPlainObject(extra)) {
    return isPlainObject(base) ? base : extra;
  }
  const out = Array.isArray(base) ? [] : isPlainObject(base) ? { ...base } : {};
  for (const key of Object.keys(extra)) {
    out[key] = Object.hasOwn(out, key) ? deepMerge(out[key], extra[key]) : extra[key];
  }
  return out;
}

/** The document from the stored text (null when nothing is stored). */
export function loadDocument(text) {
  let stored = null;
  if (typeof text === 'string') {
    try {
      stored = JSON.parse(text);
    } catch {
      stored = null;
    }
  }
  // Absent, falsy or not an object at all: start from the defaults.
  if (!stored || !isPlainObject(stored)) return freshDefaults();
  return deepMerge(freshDefaults(), stored);
}

const pad2 = (n) => String(n).padStart(2, '0');

/**
 * The local calendar date offsetDays days from now, as YYYY-MM-DD. Counted in
 * calendar days, not 24-hour steps: a day with a clock change has 23 or 25
 * hours, and "yesterday" must still be the day before.
 */
export function todayStr(offsetDays = 0, now = Date.now()) {
  const d = new Date(now);
  d.setDate(d.getDate() + offsetDays);
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

/** Whether a result is long enough to be recorded at all. */
export function isRecordable(result) {
  return !!result && result.chars >= 10;
}

/**
 * Records a result into the document in place (history, error map, daily
 * minutes, streak, speed record, goal day) and sets result.date and
 * result.isRecord. Returns which toasts the run earned, in display order.
 */
export function applySession(data, result, today, yesterday) {
  result.date = today;

  if (!Array.isArray(data.history)) data.history = [];
  const { date, lang, mode, wpm, acc, errors, chars, seconds } = result;
  const entry = { date, lang, mode, wpm, acc, errors, chars, seconds };
  // A lesson run keeps which lesson it was, so the history can name it.
  if (mode === 'lesson' && typeof result.lessonId === 'string') entry.lessonId = result.lessonId;
  data.history.push(entry);
  if (data.history.length > HISTORY_CAP) data.history.splice(0, data.history.length - HISTORY_CAP);

  if (!isPlainObject(data.errorMap[lang])) data.errorMap[lang] = {};
  const map = data.errorMap[lang];
  for (const [ch, pair] of Object.entries(result.errorMap || {})) {
    const into = isPlainObject(map[ch]) ? map[ch] : (map[ch] = { hit: 0, miss: 0 });
    into.hit = (into.hit || 0) + (pair.hit || 0);
    into.miss = (into.miss || 0) + (pair.miss || 0);
  }

  const days = data.dailyMinutes;
  days[today] = (days[today] || 0) + seconds / 60;
  const dayKeys = Object.keys(days);
  if (dayKeys.length > DAYS_CAP) {
    dayKeys.sort();
    for (const d of dayKeys.slice(0, dayKeys.length - DAYS_CAP)) delete days[d];
  }

  const streak = data.streak;
  if (streak.lastDay !== today) {
    streak.current = streak.lastDay === yesterday ? (streak.current || 0) + 1 : 1;
    streak.lastDay = today;
    streak.best = Math.max(streak.best || 0, streak.current);
  }

  result.isRecord = false;
  if (!isPlainObject(data.progress[lang])) data.progress[lang] = { lessons: {}, bestWpm: 0 };
  const progress = data.progress[lang];
  if (wpm > (progress.bestWpm || 0) && wpm >= 15 && chars >= 30) {
    progress.bestWpm = wpm;
    result.isRecord = true;
  }

  const toasts = [];
  if (days[today] >= data.settings.dailyGoalMin && data.goalToastDay !== today) {
    data.goalToastDay = today;
    toasts.push({ key: 'toast.goalDone', icon: '🎯' });
  }
  if (result.isRecord) toasts.push({ key: 'toast.record', icon: '🏆' });
  return toasts;
}

/** The number the streak chip shows: the streak while alive, else 0. */
export function shownStreak(streak, today, yesterday) {
  const alive = streak.lastDay === today || streak.lastDay === yesterday;
  return alive ? streak.current || 0 : 0;
}
