// The end of a recorded run as one step: everything the run changes in the
// learner's document (history row, error counts, minutes, streak, speed
// record, goal day, key speeds, lesson stars and the lesson they open, awards) is
// written here, in this order, and answered as one change. The result
// dialog and the toasts are drawn from that answer, so what they show never
// depends on which module happened to hear of the run first. Pure: no
// storage, no DOM, no clock of its own.
import { applySession, isPlainObject } from './userdata.js';
import { getLesson, nextLessonId, starsFor, storedStars, isUnlockedIn, awardStars } from './curriculum.js';
import { newlyUnlocked } from './achievementrules.js';
import { courseIds } from './course.js';
import { mergeSpeeds } from './keyspeed.js';

function lessonMapOf(data, lang) {
  if (!isPlainObject(data.progress)) data.progress = {};
  if (!isPlainObject(data.progress[lang])) data.progress[lang] = { lessons: {}, bestWpm: 0 };
  if (!isPlainObject(data.progress[lang].lessons)) data.progress[lang].lessons = {};
  return data.progress[lang].lessons;
}

// The stars of a lesson run: those it earned, the best now stored, and the
// next lesson when this run is what opened it.
function lessonChange(data, result) {
  const lesson = result.mode === 'lesson' ? getLesson(result.lang, result.lessonId) : null;
  if (!lesson) return { stars: null, unlocked: null };
  const map = lessonMapOf(data, result.lang);
  const nextId = nextLessonId(result.lang, lesson.id);
  const wasOpen = !!nextId && isUnlockedIn(map, result.lang, nextId);
  const improved = awardStars(map, result);
  const opened = !!nextId && !wasOpen && isUnlockedIn(map, result.lang, nextId);
  return {
    stars: { lessonId: lesson.id, earned: starsFor(lesson, result), best: storedStars(map, lesson.id), improved },
    unlocked: opened ? nextId : null,
  };
}

/**
 * Records the recordable run `result` into `data` in place and returns what
 * it changed: { result (with date and isRecord), entry (the history row),
 * stars ({ lessonId, earned, best, improved } for a lesson run, else null),
 * unlocked (the lesson id this run opened, or null), awards (ids newly
 * unlocked, in table order), goal (the daily goal was reached just now),
 * record, toasts ([{ key, icon }] in display order) }.
 */
export function recordRun(data, result, today, yesterday, courses = courseIds()) {
  const toasts = applySession(data, result, today, yesterday);
  const entry = data.history[data.history.length - 1];
  if (!isPlainObject(data.keySpeed)) data.keySpeed = {};
  if (!isPlainObject(data.keySpeed[result.lang])) data.keySpeed[result.lang] = {};
  mergeSpeeds(data.keySpeed[result.lang], result.keyTimes);
  const { stars, unlocked } = lessonChange(data, result);
  // After the stars: an award may judge the lessons this very run finished.
  const fresh = newlyUnlocked(data, result, courses);
  if (fresh.length) {
    if (!Array.isArray(data.achievements)) data.achievements = [];
    for (const a of fresh) data.achievements.push(a.id);
  }
  for (const a of fresh) toasts.push({ key: `ach.${a.id}.name`, icon: a.icon });
  return {
    result,
    entry,
    stars,
    unlocked,
    awards: fresh.map((a) => a.id),
    goal: toasts.some((x) => x.key === 'toast.goalDone'),
    record: result.isRecord === true,
    toasts,
  };
}
