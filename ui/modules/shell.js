// The shell of the window: the three screens, the layers above them (panel,
// dialogs, menus) and toasts. Each layer registers itself with the shell,
// with how to tell whether it is open and how to close it; the shell alone
// owns Escape, the overlay and the UI lock, so a new dialog needs no change
// here. Never imports a feature.
import { bus } from './bus.js';

const $ = (id) => document.getElementById(id);

/**
 * Stacking levels, as in the style sheets. A layer above the overlay is
 * modal: while one is open the overlay catches clicks and the UI is locked.
 */
export const LEVEL = Object.freeze({ menu: 30, overlay: 40, panel: 50, dialog: 60 });

/* ---------- screens ---------- */

/** Shows screen `id` (`home`, `lessons`, `progress`) and announces it, also when it already shows. */
export function showScreen(id) {
  for (const el of document.querySelectorAll('.screen')) {
    el.classList.toggle('active', el.id === 'screen-' + id);
  }
  bus.emit('screen-changed', id);
}

/** Whether screen `id` is the one showing. */
export function isScreen(id) {
  return $('screen-' + id)?.classList.contains('active') ?? false;
}

/* ---------- layers ---------- */

// Registered layers, bottom to top: by level, and within one level in
// registration order (a dialog registered later opens above an earlier one).
const layers = [];

/**
 * Registers a layer: { id, level (a LEVEL), isOpen() → boolean, close() }.
 * `close` may refuse by returning false (the update dialog does while it
 * installs); the layer then stays open. Whoever opens or closes a modal
 * layer calls refreshUiLock() afterwards.
 */
export function registerLayer({ id, level, isOpen, close }) {
  if (typeof isOpen !== 'function' || typeof close !== 'function' || typeof level !== 'number') {
    throw new Error('a layer needs a level, isOpen and close: ' + id);
  }
  let at = layers.length;
  while (at > 0 && layers[at - 1].level > level) at--;
  layers.splice(at, 0, { id, level, isOpen, close });
}

const modal = (l) => l.level > LEVEL.overlay;

/** Recomputes the UI lock: it holds while any modal layer is open. */
export function refreshUiLock() {
  const locked = layers.some((l) => modal(l) && l.isOpen());
  $('overlay').classList.toggle('open', locked);
  document.body.classList.toggle('ui-lock', locked);
}

/** Whether the UI lock holds (no keystroke counts then). */
export function uiLocked() {
  return document.body.classList.contains('ui-lock');
}

// Escape closes the topmost open layer, and only that one, even when it
// refuses; with none open it leads back to the home screen. It never
// touches a practice run.
function onEscape(e) {
  if (e.key !== 'Escape') return;
  for (let k = layers.length - 1; k >= 0; k--) {
    if (layers[k].isOpen()) {
      layers[k].close();
      return;
    }
  }
  if (!isScreen('home')) showScreen('home');
}

// A click on the overlay closes every open modal layer, bottom to top; one
// that refuses stays open, and with it the lock.
function onOverlayClick() {
  for (const l of [...layers]) {
    if (modal(l) && l.isOpen()) l.close();
  }
  refreshUiLock();
}

/**
 * Keeps Tab and Shift+Tab inside the dialog `el` while it is open: the
 * focus cycles through its enabled controls, or stays on the dialog box
 * (focusable with tabindex -1) when every control is disabled.
 */
export function holdFocus(el) {
  el.addEventListener('keydown', (e) => {
    // The key's code too: WebKitGTK names Shift+Tab (GTK's left tab) "Unidentified".
    if ((e.key !== 'Tab' && e.code !== 'Tab') || !el.classList.contains('open')) return;
    e.preventDefault();
    const stops = [...el.querySelectorAll('button, input, textarea, select, a[href]')]
      .filter((c) => !c.disabled && !c.closest('.hidden'));
    if (!stops.length) {
      el.querySelector('[tabindex="-1"]')?.focus();
      return;
    }
    const at = stops.indexOf(document.activeElement);
    const step = e.shiftKey ? -1 : 1;
    const next = at < 0 ? (e.shiftKey ? stops.length - 1 : 0) : (at + step + stops.length) % stops.length;
    stops[next].focus();
  });
}

/* ---------- the learner's hands ---------- */

// The keys down now and when the last key or mouse button went down, seen
// before anything else handles them: a dialog that opens unasked must not
// open under, or act on, keys that were part of the typing.
const held = new Set();
let lastInputAt = -Infinity;

/** A key's name for telling presses apart: its physical code, else its value. */
export const keyName = (e) => e.code || e.key;

/** The keys down now, as the window saw them go down and not yet up. */
export function keysHeld() {
  return [...held];
}

/** When (performance.now()) a key or a mouse button last went down; -Infinity before any. */
export function lastInput() {
  return lastInputAt;
}

function watchHands() {
  const input = () => { lastInputAt = performance.now(); };
  window.addEventListener('keydown', (e) => {
    held.add(keyName(e));
    input();
  }, true);
  window.addEventListener('keyup', (e) => held.delete(keyName(e)), true);
  window.addEventListener('pointerdown', input, true);
  // Releases made while another window has the keyboard never come here.
  window.addEventListener('blur', () => held.clear());
}

/* ---------- toasts ---------- */

/** Shows a toast for 3.2 s (gone at 3.65 s); message and icon are set as text. */
export function toast(msg, icon = '✦') {
  const el = document.createElement('div');
  el.className = 'toast';
  const ic = document.createElement('span');
  ic.className = 't-ic';
  ic.textContent = icon;
  if (!icon) ic.classList.add('hidden');
  const text = document.createElement('span');
  text.className = 't-msg';
  text.textContent = msg;
  el.append(ic, text);
  $('toast-zone').append(el);
  setTimeout(() => el.classList.add('out'), 3200);
  setTimeout(() => el.remove(), 3650);
  return el;
}

/**
 * Wires the screen buttons, the overlay and Escape. Called after every
 * feature's init, so that Escape is the last key listener of the window.
 */
export function init() {
  $('btn-progress').addEventListener('click', () => showScreen('progress'));
  $('btn-lessons').addEventListener('click', () => showScreen('lessons'));
  for (const b of document.querySelectorAll('.btn-back')) b.addEventListener('click', () => showScreen('home'));
  $('overlay').addEventListener('click', onOverlayClick);
  watchHands();
  window.addEventListener('keydown', onEscape);
}
