// The result dialog: what a finished run achieved (title, stars, speed,
// accuracy, errors, time, a record badge) and the two ways on, "Again" and
// the next button. What the title, the stars and the next button are comes
// from the run's practice source, through the engine; this module only
// draws them. It is a dialog layer of the shell.
import { LEVEL, registerLayer, refreshUiLock, isScreen, showScreen, keyName, keysHeld } from './shell.js';
import { t } from './i18n.js';
import { formatTime } from './typingrules.js';
import { pressTime } from './run.js';
import { KeyGuard } from './keyguard.js';
import { runMissed, runSlowest } from './keyspeed.js';
import { LAYOUTS } from './layouts.js';

const $ = (id) => document.getElementById(id);

// The actions of the dialog's buttons for the result it shows.
let again = null;
let next = null;
// What had the focus before the dialog opened; it gets it back on closing.
let returnFocus = null;
// While the dialog is open: the keys it refuses since it opened (keyguard.js).
let guard = null;

/** Whether the dialog is open. */
export function isOpen() {
  return $('result-modal')?.classList.contains('open') ?? false;
}

/** The dialog's buttons that show, in focus order. */
function buttons() {
  return [...$('result-modal').querySelectorAll('button')].filter((b) => !b.classList.contains('hidden') && !b.disabled);
}

/**
 * Opens the dialog, recomputes the UI lock, and moves the focus to its
 * primary action, so that Enter and Space act in the dialog and never on a
 * button hidden behind it; the keys still being typed when it opens are
 * kept from it (keyguard.js).
 */
export function openModal() {
  const modal = $('result-modal');
  if (!modal.classList.contains('open')) {
    returnFocus = document.activeElement;
    guard = new KeyGuard(performance.now(), keysHeld());
  }
  modal.classList.add('open');
  refreshUiLock();
  const shown = buttons();
  (shown.find((b) => b.classList.contains('primary')) || shown[0])?.focus();
}

/** Closes the dialog, recomputes the UI lock and gives the focus back. */
export function closeModal() {
  const modal = $('result-modal');
  const wasOpen = modal.classList.contains('open');
  modal.classList.remove('open');
  guard = null;
  refreshUiLock();
  if (!wasOpen) return;
  const back = returnFocus;
  returnFocus = null;
  if (back?.isConnected && back !== document.body) back.focus();
  else document.activeElement?.blur();
}

// When a key was pressed, on the events' own clock: a key that waited
// behind the dialog's first frame still counts as pressed in its quiet moment.
const pressedAt = (e) => pressTime(performance.now(), new Event('').timeStamp - e.timeStamp);

// Ahead of every other key listener. A refused press reaches nothing (no
// button, no Tab, no Escape); a refused release only loses its default
// action, so the on-screen keyboard still sees its key come up.
function guardKeyDown(e) {
  if (!guard || guard.down(keyName(e), pressedAt(e))) return;
  e.preventDefault();
  e.stopPropagation();
}

function guardKeyUp(e) {
  if (!guard || guard.up(keyName(e))) return;
  e.preventDefault();
}

// Tab and Shift+Tab go round the dialog's buttons while it is open. The
// key's code too: WebKitGTK names Shift+Tab (GTK's left tab) "Unidentified".
function keepFocusInside(e) {
  if ((e.key !== 'Tab' && e.code !== 'Tab') || !isOpen()) return;
  const shown = buttons();
  if (shown.length === 0) return;
  e.preventDefault();
  const at = shown.indexOf(document.activeElement);
  const step = e.shiftKey ? -1 : 1;
  shown[at < 0 ? 0 : (at + step + shown.length) % shown.length].focus();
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

function starCells(lit) {
  return [0, 1, 2].map((k) => {
    const s = document.createElement('span');
    s.className = k < lit ? 'star on' : 'star';
    s.textContent = '★';
    return s;
  });
}

// A space has no glyph: it shows as the open box that stands for it.
const keyGlyph = (ch) => (ch === ' ' ? '\u2423' : ch);

// One line of keys: its name, then each key on a chip of its own, in the
// run's script and direction.
function keyLine(className, labelKey, chars, dir) {
  const line = document.createElement('div');
  line.className = 'r-keys ' + className;
  const label = document.createElement('span');
  label.className = 'r-keys-label';
  label.textContent = t(labelKey);
  const list = document.createElement('span');
  list.className = 'r-keys-list';
  list.dir = dir;
  list.append(...chars.map((ch) => {
    const chip = document.createElement('span');
    chip.className = 'r-key';
    chip.textContent = keyGlyph(ch);
    return chip;
  }));
  line.append(label, list);
  return line;
}

// This run's keys missed most and typed slowest, five at most each; a
// line with nothing to name is left out.
function drawKeys(result) {
  const dir = LAYOUTS[result.lang]?.dir ?? 'ltr';
  const missed = runMissed(result.errorMap).map((k) => k.ch);
  const slow = runSlowest(result.keyTimes).map((k) => k.ch);
  const lines = [];
  if (missed.length) lines.push(keyLine('r-missed', 'result.missedKeys', missed, dir));
  if (slow.length) lines.push(keyLine('r-slow', 'result.slowKeys', slow, dir));
  $('result-keys').replaceChildren(...lines);
}

/**
 * Fills the dialog for a (recorded) Session result and opens it.
 * how: { title: catalogue key; stars: 0 to 3, or null for none; note: a
 * line under the stars (what a lesson run missed), or null; record: whether
 * the run set a speed record; again():
 * the action of "Again"; next: { key: its catalogue key, start() }, or
 * null to hide the next button }.
 */
export function showResult(result, how) {
  $('result-title').textContent = t(how.title);
  $('result-stars').replaceChildren(...(typeof how.stars === 'number' ? starCells(how.stars) : []));
  $('result-note').textContent = how.note || '';
  $('result-grid').replaceChildren(
    resultCell(String(Math.round(result.wpm)), 'stats.wpm'),
    resultCell(Math.round(result.acc) + '%', 'stats.acc'),
    resultCell(String(result.errors), 'stats.errors'),
    resultCell(formatTime(result.seconds), 'stats.time'),
  );
  drawKeys(result);
  const record = $('result-record');
  record.replaceChildren();
  if (how.record) {
    const badge = document.createElement('span');
    badge.className = 'record-badge';
    badge.textContent = '🏆 ' + t('result.record');
    record.append(badge);
  }
  record.classList.toggle('hidden', !how.record);
  $('btn-result-again').textContent = t('result.again');
  again = how.again;
  next = how.next;
  const nextButton = $('btn-result-next');
  nextButton.classList.toggle('hidden', !next);
  nextButton.textContent = next ? t(next.key) : '';
  openModal();
}

export function init() {
  registerLayer({ id: 'result-modal', level: LEVEL.dialog, isOpen, close: closeModal });
  window.addEventListener('keydown', guardKeyDown, true);
  window.addEventListener('keyup', guardKeyUp, true);
  window.addEventListener('blur', () => guard?.letGo());
  window.addEventListener('keydown', keepFocusInside);
  // Each button closes the dialog first and brings the learner home (a
  // timed test may have ended behind another screen), so that the run it
  // starts counts keys.
  const onward = (action) => () => {
    closeModal();
    if (!isScreen('home')) showScreen('home');
    action();
  };
  $('btn-result-again').addEventListener('click', onward(() => again?.()));
  $('btn-result-next').addEventListener('click', onward(() => next?.start()));
}
