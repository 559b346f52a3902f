// The typing session engine: one practice run at a time on the home screen.
// It draws the text as cells, checks key presses against the practice
// layout, keeps the live statistics, and hands the finished run to the core.
import { store, bus, t, uiLocked, recordSession, openModal, closeModal, startFreePractice } from './app.js';
import { LAYOUTS } from './layouts.js';
import { wordStream } from './texts.js';
import * as keyboard from './keyboard.js';
import * as fingers from './fingers.js';
import * as sound from './sound.js';
import {
  cellGroups, candidates, matchLength, hintChar, speed, accuracy, formatTime, buildResult,
} from './typingrules.js';

const TICK_MS = 250;
const ENDLESS_MIN_AHEAD = 40;
const ENDLESS_WORDS = 24;
const NEXT_TEST_WORDS = 90;
const RETIRE_LINES = 8;

const $ = (id) => document.getElementById(id);

let run = null;
let nextAction = null;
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

/* ---------- drawing ---------- */

function appendCells(from) {
  const frag = document.createDocumentFragment();
  drawnTo = run.chars.length;
  for (const [k, len] of cellGroups(run.chars, from)) {
    const cell = document.createElement('span');
    cell.className = run.chars[k] === ' ' ? 'char sp' : 'char';
    cell.textContent = len === 1 ? run.chars[k] : run.chars[k] + run.chars[k + 1];
    for (let j = 0; j < len; j++) run.spans[k + j] = cell;
    frag.append(cell);
  }
  live.append(frag);
}

function drawCells() {
  const display = $('text-display');
  display.dir = LAYOUTS[run.lang]?.dir || 'ltr';
  live = document.createElement('div');
  live.className = 'live';
  display.replaceChildren(live);
  liveStart = 0;
  lineHeight = 0;
  idleRun = null;
  run.spans = new Array(run.chars.length);
  appendCells(0);
  lastScrollTop = -1;
  display.scrollTop = 0;
}

/**
 * Moves whole typed lines out of the live block into a block of their own
 * once enough of them gather, so the text that is still changing is laid out
 * on its own and a long run costs no more per keystroke than a short one.
 * The cut is at the start of the current line, so every line wraps as before.
 */
function retireTypedLines() {
  const cur = run.spans[run.i];
  if (!cur) return;
  if (!lineHeight) lineHeight = parseFloat(getComputedStyle(live).lineHeight) || 40;
  const top = cur.offsetTop;
  // Offsets are whole pixels and the line height is not: half a line of slack.
  if (top - run.spans[liveStart].offsetTop < (RETIRE_LINES - 0.5) * lineHeight) return;
  let cut = run.i;
  while (cut > liveStart && top - run.spans[cut - 1].offsetTop < lineHeight / 2) cut--;
  if (cut <= liveStart) return;
  const range = document.createRange();
  range.setStartBefore(run.spans[liveStart]);
  range.setEndBefore(run.spans[cut]);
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

function reducedMotion() {
  return window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
}

/** Keeps the bottom of the expected cell at the middle of the display. */
function scrollToCurrent() {
  const cell = run.spans[run.i];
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

function elapsedMs() {
  return run.started === null ? 0 : performance.now() - run.started;
}

function showSpeed() {
  setStat('stat-wpm', 'wpm', String(Math.round(speed(run.hits, elapsedMs()))));
}

function showLiveStats() {
  showSpeed();
  setStat('stat-acc', 'acc', Math.round(accuracy(run.hits, run.misses)) + '%');
  setStat('stat-err', 'err', String(run.misses));
}

function setBoldLabel(text) {
  const b = document.createElement('b');
  b.textContent = text;
  $('practice-label').replaceChildren(b);
}

function setPracticeLabel() {
  const label = $('practice-label');
  if (run.mode === 'test') setBoldLabel(formatTime(run.durationSec));
  else label.textContent = t('modes.' + run.mode);
}

/* ---------- the run ---------- */

function markNext() {
  // The idle drawing runs long before the learner gets 40 characters further;
  // should it not have, the cell is drawn now.
  if (!run.spans[run.i]) drawPending();
  const cell = run.spans[run.i];
  if (cell) cell.classList.add('current');
  const hint = hintChar(run.chars, run.i, run.lang, store.data.settings.autoHamza);
  const entry = keyboard.setNextKey(hint);
  fingers.highlight(entry ? entry.finger : null);
}

function stopClock() {
  if (run && run.timerId !== null) {
    clearInterval(run.timerId);
    run.timerId = null;
  }
}

export function startPractice(opts) {
  stopClock();
  const o = {
    mode: 'free',
    lang: store.data.settings.lang,
    lessonId: null,
    durationSec: 0,
    stream: null,
    ...opts,
  };
  run = {
    opts: o,
    lang: o.lang,
    mode: o.mode,
    lessonId: o.lessonId ?? null,
    durationSec: o.durationSec || 0,
    stream: typeof o.stream === 'function' ? o.stream : null,
    chars: Array.from(String(o.text ?? '')),
    spans: [],
    i: 0,
    hits: 0,
    misses: 0,
    errorMap: {},
    started: null,
    timerId: null,
    running: true,
    finished: false,
  };
  if (keyboard.currentLang() !== run.lang) keyboard.renderKeyboard(run.lang);
  drawCells();
  setPracticeLabel();
  for (const k of Object.keys(shown)) shown[k] = null;
  showLiveStats();
  setStat('stat-time', 'time', formatTime(run.durationSec > 0 ? run.durationSec : 0));
  markNext();
  scrollToCurrent();
  bus.emit('practice-started', o);
}

export function restart() {
  if (run) startPractice(run.opts);
}

export function stopPractice() {
  if (!run) return;
  stopClock();
  run.running = false;
}

export function getState() {
  if (!run) return null;
  const { running, finished, i, hits, misses, mode, lang } = run;
  return { running, finished, i, hits, misses, mode, lang, len: run.chars.length };
}

function keystrokesCount() {
  return !!run && run.running && !uiLocked() && $('screen-home').classList.contains('active');
}

function counter(ch) {
  return run.errorMap[ch] || (run.errorMap[ch] = { hit: 0, miss: 0 });
}

function extendEndless() {
  if (!run.stream || run.chars.length - run.i >= ENDLESS_MIN_AHEAD) return;
  // The joining space keeps a lam at the old end from pairing across chunks.
  run.chars.push(' ', ...Array.from(String(run.stream(ENDLESS_WORDS))));
  whenIdle();
}

function accept(n) {
  for (let j = 0; j < n; j++) {
    const ch = run.chars[run.i + j];
    const cell = run.spans[run.i + j];
    cell.classList.remove('current');
    cell.classList.add('done');
    counter(ch).hit++;
  }
  run.i += n;
  run.hits += n;
  sound.key(true);
  extendEndless();
  if (run.i >= run.chars.length && run.durationSec === 0) finish();
  else markNext();
}

function reject(code) {
  run.misses++;
  counter(run.chars[run.i]).miss++;
  run.spans[run.i].classList.add('err');
  sound.key(false);
  keyboard.flashWrong(code);
}

function tick() {
  if (!run.running) return;
  const seconds = elapsedMs() / 1000;
  if (run.durationSec > 0) {
    const remaining = run.durationSec - seconds;
    setStat('stat-time', 'time', formatTime(remaining));
    setBoldLabel(formatTime(remaining));
    if (remaining <= 0) {
      finish();
      return;
    }
  } else {
    setStat('stat-time', 'time', formatTime(seconds));
  }
  showSpeed();
}

function feed(cands, code) {
  if (run.i >= run.chars.length) return;
  if (run.started === null) {
    run.started = performance.now();
    run.timerId = setInterval(tick, TICK_MS);
  }
  const autoHamza = store.data.settings.autoHamza;
  let n = 0;
  for (const c of cands) {
    n = matchLength(c, run.chars, run.i, run.lang, autoHamza);
    if (n > 0) break;
  }
  if (n > 0) accept(n);
  else reject(code);
  if (run.finished) return;
  showLiveStats();
  // Last, so the keystroke's style and layout are worked out in one pass.
  if (n > 0) scrollToCurrent();
}

function onKeyDown(e) {
  if (!keystrokesCount()) return;
  if (e.ctrlKey || e.altKey || e.metaKey || e.getModifierState?.('AltGraph')) return;
  if (e.key === 'Enter') {
    e.preventDefault();
    return;
  }
  const cands = candidates(e.code, e.key, e.shiftKey, LAYOUTS[run.lang]);
  if (cands.length === 0) return;
  e.preventDefault();
  keyboard.pressVisual(e.code);
  feed(cands, e.code);
}

function onVirtualKey(payload) {
  if (!keystrokesCount() || !payload || !payload.char) return;
  feed([payload.char], payload.code);
}

/* ---------- the end of a run ---------- */

function finish() {
  if (run.finished) return;
  run.finished = true;
  run.running = false;
  stopClock();
  const result = recordSession(buildResult(run, elapsedMs()));
  showResult(result);
  sound.finish(result.acc >= 90);
  keyboard.setNextKey(null);
  fingers.highlight(null);
}

function resultCell(value, labelKey) {
  const cell = document.createElement('div');
  cell.className = 'r-cell';
  const v = document.createElement('b');
  v.className = 'r-val';
  v.textContent = value;
  const l = document.createElement('span');
  l.className = 'r-label';
  l.textContent = t(labelKey);
  cell.append(v, l);
  return cell;
}

function showResult(result) {
  const titles = { lesson: 'result.lessonDone', test: 'result.testDone' };
  $('result-title').textContent = t(titles[run.mode] || 'result.done');
  $('result-stars').replaceChildren();
  $('result-grid').replaceChildren(
    resultCell(String(Math.round(result.wpm)), 'stats.wpm'),
    resultCell(Math.round(result.acc) + '%', 'stats.acc'),
    resultCell(String(result.errors), 'stats.errors'),
    resultCell(formatTime(result.seconds), 'stats.time'),
  );
  const record = $('result-record');
  record.replaceChildren();
  if (result.isRecord) {
    const badge = document.createElement('span');
    badge.className = 'record-badge';
    badge.textContent = '🏆 ' + t('result.record');
    record.append(badge);
  }
  record.classList.toggle('hidden', !result.isRecord);
  $('btn-result-again').textContent = t('result.again');

  const next = $('btn-result-next');
  const opts = run.opts;
  next.classList.remove('hidden');
  next.textContent = t('result.newText');
  if (run.mode === 'test') {
    nextAction = () => startPractice({ ...opts, text: wordStream(opts.lang, NEXT_TEST_WORDS) });
  } else if (run.mode === 'free') {
    nextAction = () => startFreePractice();
  } else {
    nextAction = () => startPractice(opts);
  }
  openModal();
}

export function init() {
  window.addEventListener('keydown', onKeyDown);
  bus.on('virtual-key', onVirtualKey);
  $('btn-result-next').addEventListener('click', () => {
    closeModal();
    const action = nextAction;
    if (action) action();
  });
}
