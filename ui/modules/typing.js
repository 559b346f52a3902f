// The typing session engine: one practice run at a time on the home screen.
// It turns key presses and on-screen key clicks into candidates for the run
// model (run.js), drives the 250 ms clock, has the view (runview.js) draw
// what changed, lights the next key and finger, plays the key sounds, and
// at the end records the run and shows the result dialog.
//
// What differs between practice modes comes from the mode's practice source,
// registered here by the module that starts such runs, so the engine never
// asks which mode a run is in.
import { bus } from './bus.js';
import { store } from './store.js';
import { uiLocked, isScreen } from './shell.js';
import { recordSession } from './recording.js';
import { t } from './i18n.js';
import { LAYOUTS } from './layouts.js';
import { candidates, formatTime } from './typingrules.js';
import { Run, pressTime } from './run.js';
import * as view from './runview.js';
import * as result from './result.js';
import * as keyboard from './keyboard.js';
import * as fingers from './fingers.js';
import * as sound from './sound.js';

const TICK_MS = 250;
// Keys closer together than this come faster than the fades of the keys,
// the fingers and the letters last: while they do, the fades are off (they
// would only restart before showing), so each keystroke repaints once.
const BRISK_MS = 200;

let run = null;
let timerId = null;
let lastKeyAt = -Infinity;
let brisk = false;
let briskTimer = null;

/* ---------- practice sources ---------- */

const sources = new Map();

/**
 * Registers the practice source of `mode`: what a run of that mode shows
 * and offers, each member optional and given the run's start options:
 * - label(opts): the practice label (default: the mode's name, `modes.<mode>`);
 *   a timed run shows its countdown instead;
 * - title: catalogue key of the result dialog's title (default `result.done`);
 * - stars(opts, result, change): 0 to 3 stars to show in the result dialog, or null;
 * - note(opts, result, change): a line of text under the stars, or null for none;
 * - next(opts, result, change): the next button, { key, start() }, or null to
 *   hide it (default: `result.newText`, the same options again).
 * `change` is what recording the run changed (recording.js), null for a run
 * too short to record; they are asked after the recording.
 */
export function registerSource(mode, source) {
  sources.set(mode, source);
}

const sourceOf = (opts) => sources.get(opts.mode) || {};

function labelOf(opts) {
  if (opts.durationSec > 0) return [formatTime(opts.durationSec), true];
  const source = sourceOf(opts);
  return [source.label ? source.label(opts) : t('modes.' + opts.mode), false];
}

/* ---------- the run ---------- */

const autoHamza = () => store.data.settings.autoHamza;

function markNext() {
  view.markCurrent();
  const entry = keyboard.setNextKey(run.hint(autoHamza()));
  fingers.highlight(entry ? entry.finger : null);
}

function stopClock() {
  if (timerId !== null) {
    clearInterval(timerId);
    timerId = null;
  }
}

/** Starts a new run with `opts`, dropping the current one unrecorded. */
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
  run = new Run(o);
  if (keyboard.currentLang() !== run.lang) keyboard.renderKeyboard(run.lang);
  view.draw(run);
  view.setLabel(...labelOf(o));
  view.showStats(run.stats(performance.now()));
  view.showTime(run.durationSec);
  markNext();
  view.scrollToCurrent();
  bus.emit('practice-started', o);
}

/** Starts the current run's options again (the same text); nothing before the first run. */
export function restart() {
  if (run) startPractice(run.opts);
}

/** Stops the clock; the run is neither finished nor recorded. */
export function stopPractice() {
  if (!run) return;
  stopClock();
  run.stop();
}

export function getState() {
  if (!run) return null;
  const { running, finished, i, hits, misses, mode, lang } = run;
  return { running, finished, i, hits, misses, mode, lang, len: run.chars.length };
}

/**
 * The drawn text's cells with the state each shows: [{ ch, state }], state
 * one of pending, done, err (typed after a miss) and current; empty before
 * the first run. For inspection, like getState.
 */
export function textStates() {
  return run ? view.states() : [];
}

function keystrokesCount() {
  return !!run && run.running && !uiLocked() && isScreen('home');
}

function tick() {
  const now = performance.now();
  const clock = run.tick(now);
  if (!clock) return;
  if (clock.remaining !== null) {
    view.showTime(clock.remaining);
    view.setLabel(formatTime(clock.remaining), true);
    if (clock.ended) {
      finish();
      return;
    }
  } else {
    view.showTime(clock.seconds);
  }
  view.showSpeed(run.stats(now).wpm);
}

function setBrisk(on) {
  brisk = on;
  document.getElementById('screen-home')?.classList.toggle('brisk', on);
}

/**
 * Ends `brisk` once no key has come for BRISK_MS, so a learner who stops
 * sees the fades and the lit key's pulse again. One timer per pause, not per
 * keystroke: it waits out whatever is left of the pause when it fires early.
 */
function briskEnds() {
  const left = lastKeyAt + BRISK_MS - performance.now();
  if (left > 0) briskTimer = setTimeout(briskEnds, left);
  else {
    briskTimer = null;
    setBrisk(false);
  }
}

/** Marks the home screen `brisk` while keys come faster than BRISK_MS apart. */
function keepPace() {
  const at = performance.now();
  const fast = at - lastKeyAt < BRISK_MS;
  lastKeyAt = at;
  if (!fast || brisk) return;
  setBrisk(true);
  if (briskTimer === null) briskTimer = setTimeout(briskEnds, BRISK_MS);
}

function feed(cands, code, now = performance.now()) {
  const fed = run.feed(cands, now, autoHamza());
  if (!fed) return;
  if (fed.started) timerId = setInterval(tick, TICK_MS);
  if (fed.n > 0) {
    view.markDone(fed.at, fed.n);
    sound.key(true);
    if (fed.appended) view.textGrew();
  } else {
    view.markMissed(fed.at);
    sound.key(false);
    keyboard.flashWrong(code);
  }
  // Before a finish, so the numbers behind the result dialog include the
  // keystroke that ended the run.
  view.showStats(run.stats(now));
  if (fed.ended) {
    view.paint();
    finish(now);
    return;
  }
  if (fed.n > 0) markNext();
  else view.paint();
  // Last, so the keystroke's style and layout are worked out in one pass.
  if (fed.n > 0) view.scrollToCurrent();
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
  keepPace();
  keyboard.pressVisual(e.code);
  // A held key's automatic repeats are not keystrokes of the learner's.
  if (e.repeat) return;
  // How long the press waited, on the events' own clock (a fresh event is
  // stamped now): the run counts it when it was made, so a keystroke that
  // waited behind a busy frame does not stretch the run's time.
  feed(cands, e.code, pressTime(performance.now(), new Event('').timeStamp - e.timeStamp));
}

function onVirtualKey(payload) {
  if (!keystrokesCount() || !payload || !payload.char) return;
  feed([payload.char], payload.code);
}

/* ---------- the end of a run ---------- */

function finish(now = performance.now()) {
  const done = run.finish(now);
  if (!done) return;
  stopClock();
  // One step writes all the run changes; the dialog is drawn from its answer.
  const change = recordSession(done);
  const opts = run.opts;
  const source = sourceOf(opts);
  result.showResult(done, {
    title: source.title || 'result.done',
    stars: source.stars ? source.stars(opts, done, change) : null,
    note: source.note ? source.note(opts, done, change) : null,
    record: !!change?.record,
    again: restart,
    next: source.next ? source.next(opts, done, change) : { key: 'result.newText', start: () => startPractice(opts) },
  });
  sound.finish(done.acc >= 90);
  keyboard.setNextKey(null);
  fingers.highlight(null);
}

export function init() {
  window.addEventListener('keydown', onKeyDown);
  bus.on('virtual-key', onVirtualKey);
  view.watchLayout();
  // The text size, the keyboard and the finger guide change the room the
  // text has; a hidden home screen is fitted when it shows again.
  bus.on('settings-changed', () => view.fit());
  bus.on('screen-changed', (id) => {
    if (id === 'home') view.fit();
  });
}
