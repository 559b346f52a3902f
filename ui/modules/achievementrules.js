// The rules of the awards: the eight one-time achievements with their
// conditions, which of them a recorded run unlocks, and the numbers of the
// daily-goal ring. Pure functions over the learner's document and the run's
// result: no DOM, no storage, no clock of their own. A history entry or a
// star count of the wrong shape counts as empty or 0.
import { deepFreeze } from './freeze.js';
import { isPlainObject } from './userdata.js';

const LANGS4 = ['ug', 'ar', 'tr', 'en'];
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const entries = (d) => (Array.isArray(d.history) ? d.history.filter(isPlainObject) : []);

function storedStars(d, lang, id) {
  const progress = isPlainObject(d.progress) ? d.progress[lang] : null;
  const lessons = isPlainObject(progress) ? progress.lessons : null;
  return isPlainObject(lessons) ? num(lessons[id]) : 0;
}

/**
 * The achievements in table order (the order of checking, of the toasts and
 * of the grid). `test(d, r, courses)` sees the document after the run was
 * recorded, the run's result (or null) and the lesson ids per language.
 */
export const ACH = deepFreeze([
  { id: 'first_step', icon: '🐣', test: (d) => entries(d).length >= 1 },
  { id: 'lightning', icon: '⚡', test: (d, r) => !!r && num(r.wpm) >= 40 },
  { id: 'sniper', icon: '🎯', test: (d, r) => !!r && num(r.acc) >= 100 && num(r.chars) >= 60 },
  { id: 'week_fire', icon: '🔥', test: (d) => isPlainObject(d.streak) && num(d.streak.current) >= 7 },
  {
    id: 'linguist', icon: '🌍',
    test: (d) => {
      const seen = new Set(entries(d).map((e) => e.lang));
      return LANGS4.every((l) => seen.has(l));
    },
  },
  {
    id: 'graduate', icon: '🎓',
    test: (d, r, courses) => Object.entries(courses).some(([lang, ids]) =>
      ids.length > 0 && ids.every((id) => storedStars(d, lang, id) >= 3)),
  },
  {
    id: 'hardworker', icon: '✍️',
    test: (d) => entries(d).reduce((sum, e) => sum + Math.max(0, num(e.chars)), 0) >= 10000,
  },
  { id: 'wind60', icon: '🚀', test: (d, r) => !!r && num(r.wpm) >= 60 },
]);

/** The ids that are unlocked now: in the table and in `d.achievements`. */
export function unlockedIds(d) {
  const stored = Array.isArray(d.achievements) ? d.achievements : [];
  return new Set(ACH.map((a) => a.id).filter((id) => stored.includes(id)));
}

/**
 * The achievements the run `r` unlocks, in table order: those not unlocked
 * yet whose condition holds. `courses`: language → list of lesson ids.
 */
export function newlyUnlocked(d, r, courses) {
  const have = unlockedIds(d);
  return ACH.filter((a) => !have.has(a.id) && a.test(d, r ?? null, courses));
}

/** Circumference of the goal ring's circle (radius 52). */
const RING_C = 2 * Math.PI * 52;

/**
 * The daily-goal ring for `minutes` practised today and the goal setting:
 * the goal (at least 1), the filled share (0 to 1), whether it is reached,
 * the number shown (whole from 10 on, else one decimal without a trailing
 * zero) and the arc's dash offset with two decimals.
 */
export function goalModel(minutes, goalMin) {
  const goal = Math.max(1, num(goalMin));
  const mins = Math.max(0, num(minutes));
  const ratio = Math.min(1, mins / goal);
  const shown = mins >= 10 ? String(Math.round(mins)) : String(Math.round(mins * 10) / 10);
  return {
    goal,
    ratio,
    reached: mins >= goal,
    shown,
    dash: RING_C.toFixed(2),
    offset: (RING_C * (1 - ratio)).toFixed(2),
  };
}
