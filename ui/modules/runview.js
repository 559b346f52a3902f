// The engine's view: draws a run (run.js) on the home screen — the text as
// one cell per character (a lam-alef pair shares one), the cell markers, the
// live statistics and the practice label — and keeps the expected cell in
// view. A keystroke touches only the cells it changes and the statistics
// whose text changed; work that no keystroke has to wait for (cells of
// appended text, moving typed lines aside) is left for idle time.
import { LAYOUTS } from './layouts.js';
import { cellGroups, formatTime } from './typingrules.js';

const RETIRE_LINES = 8;

const $ = (id) => document.getElementById(id);

let run = null;
// One cell per character index; the two indices of a lam-alef share one.
let spans = [];
// Last texts written to the live statistics, so a keystroke writes only what changed.
const shown = { wpm: null, acc: null, time: null, err: null };
let lastScrollTop = -1;
// The block that holds the cells from liveStart on; typed lines before it
// sit in blocks of their own (see retireTypedLines).
let live = null;
let liveStart = 0;
let lineHeight = 0;
// Cells exist for chars[0..drawnTo); text appended to an endless run gets its
// cells when the page is idle (see whenIdle), long before the learner reaches it.
let drawnTo = 0;
// The run whose idle work is queued; a new drawing clears it, so a queued
// job never touches a newer run.
let idleRun = null;

function appendCells(from) {
  const frag = document.createDocumentFragment();
  drawnTo = run.chars.length;
  for (const [k, len] of cellGroups(run.chars, from)) {
    const cell = document.createElement('span');
    cell.className = run.chars[k] === ' ' ? 'char sp' : 'char';
    cell.textContent = len === 1 ? run.chars[k] : run.chars[k] + run.chars[k + 1];
    for (let j = 0; j < len; j++) spans[k + j] = cell;
    frag.append(cell);
  }
  live.append(frag);
}

/** Draws the cells of a new run, in its language's direction, scrolled to the top. */
export function draw(r) {
  run = r;
  const display = $('text-display');
  display.dir = LAYOUTS[run.lang]?.dir || 'ltr';
  live = document.createElement('div');
  live.className = 'live';
  display.replaceChildren(live);
  liveStart = 0;
  lineHeight = 0;
  idleRun = null;
  spans = new Array(run.chars.length);
  appendCells(0);
  lastScrollTop = -1;
  display.scrollTop = 0;
  for (const k of Object.keys(shown)) shown[k] = null;
}

/**
 * Moves whole typed lines out of the live block into a block of their own
 * once enough of them gather, so the text that is still changing is laid out
 * on its own and a long run costs no more per keystroke than a short one.
 * The cut is at the start of the current line, so every line wraps as before.
 */
function retireTypedLines() {
  const cur = spans[run.i];
  if (!cur) return;
  if (!lineHeight) lineHeight = parseFloat(getComputedStyle(live).lineHeight) || 40;
  const top = cur.offsetTop;
  // Offsets are whole pixels and the line height is not: half a line of slack.
  if (top - spans[liveStart].offsetTop < (RETIRE_LINES - 0.5) * lineHeight) return;
  let cut = run.i;
  while (cut > liveStart && top - spans[cut - 1].offsetTop < lineHeight / 2) cut--;
  if (cut <= liveStart) return;
  const range = document.createRange();
  range.setStartBefore(spans[liveStart]);
  range.setEndBefore(spans[cut]);
  const past = document.createElement('div');
  past.className = 'past';
  past.append(range.extractContents());
  live.before(past);
  liveStart = cut;
}

/** Cells for text appended since the last drawing; a no-op when there is none. */
function drawPending() {
  if (drawnTo < run.chars.length) appendCells(drawnTo);
}

function requestIdle(fn) {
  if (typeof globalThis.requestIdleCallback === 'function') globalThis.requestIdleCallback(fn, { timeout: 250 });
  // Without idle callbacks: after the next frame has been drawn.
  else requestAnimationFrame(() => setTimeout(fn, 0));
}

/**
 * Queues the work no keystroke has to wait for: the cells of appended text
 * and moving typed lines out of the live block. Its style and layout are
 * settled in the idle callback too, so the next keystroke does not pay for it.
 */
function whenIdle() {
  if (idleRun === run) return;
  const queued = idleRun = run;
  requestIdle(() => {
    if (idleRun !== queued) return;
    idleRun = null;
    drawPending();
    retireTypedLines();
    void live.offsetHeight;
  });
}

/** The run's text grew at its end: its cells come in idle time. */
export function textGrew() {
  whenIdle();
}

/** Marks n characters from index `at` typed: `done`, no longer `current`. */
export function markDone(at, n) {
  for (let j = 0; j < n; j++) {
    const cell = spans[at + j];
    cell.classList.remove('current');
    cell.classList.add('done');
  }
}

/** Marks the cell at index `at` missed. */
export function markMissed(at) {
  spans[at].classList.add('err');
}

/** Marks the expected cell. */
export function markCurrent() {
  // The idle drawing runs long before the learner gets 40 characters further;
  // should it not have, the cell is drawn now.
  if (!spans[run.i]) drawPending();
  spans[run.i]?.classList.add('current');
}

function reducedMotion() {
  return window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
}

/** Keeps the bottom of the expected cell at the middle of the display. */
export function scrollToCurrent() {
  const cell = spans[run.i];
  if (!cell) return;
  const display = $('text-display');
  const target = Math.max(0, cell.offsetTop - display.clientHeight / 2 + cell.offsetHeight);
  if (target === lastScrollTop) return;
  lastScrollTop = target;
  // A new line: typed lines may have gathered enough to move out.
  whenIdle();
  display.scrollTo({ top: target, behavior: reducedMotion() ? 'instant' : 'smooth' });
}

function setStat(id, name, text) {
  if (shown[name] === text) return;
  shown[name] = text;
  $(id).textContent = text;
}

/** The live speed, rounded to a whole number. */
export function showSpeed(wpm) {
  setStat('stat-wpm', 'wpm', String(Math.round(wpm)));
}

/** Speed, accuracy and errors: { wpm, acc, errors }, unrounded. */
export function showStats({ wpm, acc, errors }) {
  showSpeed(wpm);
  setStat('stat-acc', 'acc', Math.round(acc) + '%');
  setStat('stat-err', 'err', String(errors));
}

/** The time cell, from seconds. */
export function showTime(seconds) {
  setStat('stat-time', 'time', formatTime(seconds));
}

/** The practice label: plain text, or bold (a countdown). */
export function setLabel(text, bold = false) {
  const label = $('practice-label');
  if (!bold) {
    label.textContent = text;
    return;
  }
  const b = document.createElement('b');
  b.textContent = text;
  label.replaceChildren(b);
}
