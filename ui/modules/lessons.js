// The learner's side of the course: the lessons screen (one card per lesson,
// grouped by stage, in the interface language, with the best stars that
// recording keeps per lesson), and the start of a lesson run on the home
// screen. It is the practice source of lesson runs: their label with the
// targets, "Lesson complete!", the stars a run earned and "Next" once the
// next lesson is open. The course itself and its rules are curriculum.js,
// pure and tested apart from the page.
import { bus } from './bus.js';
import { store, uiLang } from './store.js';
import { showScreen, isScreen } from './shell.js';
import { t } from './i18n.js';
import { el } from './dom.js';
import { LAYOUTS } from './layouts.js';
import { startPractice, registerSource } from './typing.js';
import { markNewKeys } from './keyboard.js';
import {
  LESSONS, STAGE_SIZES, getLesson, nextLessonId, starsFor, makeDrill, storedStars, isUnlockedIn, missedTargets,
} from './curriculum.js';
import { isolateRuns } from './bidi.js';

// What a card shows for the lessons that teach no key.
const STAGE_SIGNS = { 5: '⌨', 6: '❝ ❞' };

/** The stored map from lesson id to best stars of `lang` (read only; empty when there is none). */
function storedMap(lang) {
  return store.data.progress?.[lang]?.lessons ?? {};
}

/** Whether lesson `id` of `lang` may start now. */
function isUnlocked(lang, id) {
  return isUnlockedIn(storedMap(lang), lang, id);
}

/** Starts a run of lesson `id` on a fresh drill; an unknown or locked lesson is ignored. */
export function startLesson(lang, id) {
  if (!getLesson(lang, id) || !isUnlocked(lang, id)) return;
  showScreen('home');
  startPractice({ mode: 'lesson', lang, lessonId: id, text: makeDrill(lang, id) });
}

const lessonName = (lesson) => t('lessons.lesson', { n: lesson.n });
const targetText = (lesson) => t('lessons.target', { wpm: lesson.targetWpm, acc: lesson.targetAcc });
// Lessons are in the interface language: its direction is the text's.
const inOrder = (text, lang) => isolateRuns(text, LAYOUTS[lang].dir);

/**
 * The line under a lesson's stars that says which target the run missed,
 * with the figures; null when it met both.
 */
function missedText(lesson, result) {
  const missed = missedTargets(lesson, result);
  if (missed.length === 0) return null;
  const speed = missed.find((m) => m.target === 'wpm');
  const acc = missed.find((m) => m.target === 'acc');
  const key = speed && acc ? 'result.missBoth' : speed ? 'result.missSpeed' : 'result.missAcc';
  // A template names only the figures it shows.
  return t(key, { wpm: speed?.got, twpm: speed?.goal, acc: acc?.got, tacc: acc?.goal });
}

/* ---------- the screen ---------- */

function card(lang, lesson, stars, open) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = open ? 'lesson-card' : 'lesson-card locked';
  button.dataset.lesson = lesson.id;
  const keys = el('span', 'l-keys', lesson.newKeys.length ? lesson.newKeys.join(' ') : STAGE_SIGNS[lesson.stage]);
  keys.dir = LAYOUTS[lang].dir;
  const starText = el('span', 'l-stars', open ? '★'.repeat(stars) + '☆'.repeat(3 - stars) : '🔒');
  if (open) {
    // Read as "n/3" rather than as a row of star signs.
    starText.setAttribute('role', 'img');
    starText.setAttribute('aria-label', `★ ${stars}/3`);
  } else {
    starText.setAttribute('aria-hidden', 'true'); // the card says "Locked" in words
  }
  button.append(
    el('span', 'l-num', lessonName(lesson)),
    keys,
    starText,
    el('span', 'l-target', open ? inOrder(targetText(lesson), lang) : t('lessons.locked')),
  );
  if (open) {
    button.addEventListener('click', () => startLesson(lang, lesson.id));
  } else {
    // Still reachable with the keyboard, and announced as unavailable.
    button.setAttribute('aria-disabled', 'true');
  }
  return button;
}

function section(lang, stage, map) {
  const lessons = LESSONS[lang].filter((l) => l.stage === stage);
  const sec = el('section', 'stage-sec');
  const head = el('div', 'stage-head');
  const title = el('h2', 'stage-title', t('lessons.stage' + stage));
  const sum = lessons.reduce((n, l) => n + storedStars(map, l.id), 0);
  const count = el('span', 'stage-count', `★ ${sum}/${3 * lessons.length}`);
  count.dir = 'ltr';
  head.append(title, count);
  const grid = el('div', 'lesson-grid');
  grid.append(...lessons.map((l) => card(lang, l, storedStars(map, l.id), isUnlockedIn(map, lang, l.id))));
  sec.append(head, grid);
  return sec;
}

/** Draws the lessons screen whole, for the interface language. */
export function render() {
  const list = document.getElementById('lessons-list');
  if (!list) return;
  const lang = uiLang();
  const map = storedMap(lang);
  list.replaceChildren(...STAGE_SIZES.map((_, s) => section(lang, s + 1, map)));
}

function renderIfShown() {
  if (isScreen('lessons')) render();
}

/* ---------- lesson runs ---------- */

export function init() {
  registerSource('lesson', {
    label: (opts) => {
      const lesson = getLesson(opts.lang, opts.lessonId);
      if (!lesson) return t('modes.lesson');
      const parts = [lessonName(lesson)];
      if (lesson.newKeys.length) parts.push(t('lessons.newKeys', { keys: lesson.newKeys.join(' ') }));
      parts.push(targetText(lesson));
      return inOrder(parts.join(' · '), opts.lang);
    },
    title: 'result.lessonDone',
    // A recorded run's stars come from what recording it changed; a run too
    // short to record still shows what it earned.
    stars: (opts, result, change) => change?.stars?.earned ?? starsFor(getLesson(opts.lang, opts.lessonId), result),
    note: (opts, result) => {
      const text = missedText(getLesson(opts.lang, opts.lessonId), result);
      return text && inOrder(text, opts.lang);
    },
    next: (opts) => {
      const id = nextLessonId(opts.lang, opts.lessonId);
      if (!id || !isUnlocked(opts.lang, id)) return null;
      return { key: 'result.next', start: () => startLesson(opts.lang, id) };
    },
  });
  bus.on('screen-changed', (id) => {
    if (id === 'lessons') render();
  });
  bus.on('lang-changed', renderIfShown);
  // A lesson that brings new keys lights them before its first keystroke.
  bus.on('practice-started', (opts) => {
    if (opts.mode !== 'lesson') return;
    const lesson = getLesson(opts.lang, opts.lessonId);
    if (lesson?.newKeys.length) markNewKeys(lesson.newKeys);
  });
  // A run's stars are stored with the rest of its change (runend.js).
  bus.on('session-recorded', renderIfShown);
}
