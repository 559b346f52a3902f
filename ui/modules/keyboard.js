// The on-screen keyboard: the practice board of the practice language with
// the next key lit, presses dented, wrong keys stained and the Shift layer
// flipped while Shift is held; and the passive heat board of the progress
// screen. What each cap shows comes from keycaps.js.
import { bus } from './bus.js';
import { keyFor } from './layouts.js';
import { boardModel, otherShift, hasLetter, heatLook } from './keycaps.js';

const PRESS_MS = 130;
const FLASH_MS = 260;

let lang = null;
let board = null;
// Physical key code → key element of the practice board, rebuilt per render,
// so a keystroke touches only the keys it changes.
let keys = new Map();
// Keys that carry `next` or `next-shift` now, and the key entry they show.
let lit = [];
let litEntry = null;
// The keys a lesson introduces, marked `new-key` until its first keystroke.
let introduced = [];
// Key element → { pressed, 'flash-err' } pending timers.
let timers = new Map();

function keyElement(cap, full) {
  const el = document.createElement('div');
  el.dataset.code = cap.code;
  if (cap.width !== 1) el.style.flexGrow = String(cap.width);
  if (cap.special) {
    el.className = `key special ${cap.marker}`;
    const label = document.createElement('span');
    label.className = 'k-cap';
    label.textContent = cap.label;
    el.append(label);
    return el;
  }
  const cls = ['key'];
  if (cap.finger) cls.push('f-' + cap.finger);
  if (cap.marker) cls.push(cap.marker);
  if (cap.bump) cls.push('bump');
  if (cap.showShift) cls.push('has-shift');
  el.className = cls.join(' ');
  el.dataset.base = cap.base;
  if (cap.shift) el.dataset.shift = cap.shift;
  if (cap.code === 'Space') return el;
  const part = (name, text) => {
    const s = document.createElement('span');
    s.className = name;
    // Right-to-left layouts store mirrored pairs swapped; drawn right to left
    // they show the glyph the learner sees in the text.
    if (cap.rtl && name !== 'k-latin') s.dir = 'rtl';
    s.textContent = text;
    el.append(s);
  };
  if (cap.showShift) part('k-shift', cap.shift);
  part('k-main', cap.base);
  if (full && cap.latin) part('k-latin', cap.latin);
  return el;
}

/** Builds the rows into the container; returns code → key element. */
function buildBoard(container, language, full) {
  const map = new Map();
  const frag = document.createDocumentFragment();
  for (const row of boardModel(language, full) || []) {
    const rowEl = document.createElement('div');
    rowEl.className = 'kb-row ' + row.marker;
    for (const cap of row.keys) {
      const el = keyElement(cap, full);
      // The practice board's layers (see the style): the outer edge, which
      // a press fades, and the glow, shown and pulsing while the key is lit.
      // Lighting or pressing a key then changes only its class.
      if (full) {
        for (const name of ['k-edge', 'k-glow']) {
          const layer = document.createElement('span');
          layer.className = name;
          el.append(layer);
        }
      }
      map.set(cap.code, el);
      rowEl.append(el);
    }
    frag.append(rowEl);
  }
  container.dir = 'ltr';
  container.replaceChildren(frag);
  return map;
}

function onKeyMouseDown(e) {
  // Never take focus from the practice or start a selection.
  e.preventDefault();
  const el = e.currentTarget;
  const code = el.dataset.code;
  if (code === 'ShiftLeft' || code === 'ShiftRight') return;
  let char;
  if (code === 'Space') char = ' ';
  else if (el.classList.contains('next-shift') && el.dataset.shift) char = el.dataset.shift;
  else char = el.dataset.base;
  if (!char) return;
  pressVisual(code);
  bus.emit('virtual-key', { char, code });
}

function clearTimers() {
  for (const t of timers.values()) {
    clearTimeout(t.pressed);
    clearTimeout(t['flash-err']);
  }
  timers = new Map();
}

/** Marks a key for a while; a repeated mark restarts the wait. */
function markFor(code, marker, ms) {
  const el = keys.get(code);
  if (!el) return;
  el.classList.add(marker);
  let t = timers.get(el);
  if (!t) timers.set(el, (t = {}));
  clearTimeout(t[marker]);
  t[marker] = setTimeout(() => {
    t[marker] = undefined;
    el.classList.remove(marker);
  }, ms);
}

function onWindowKeyDown(e) {
  if (e.key !== 'Shift' || !board) return;
  board.classList.add('shift-held');
  keys.get(e.code)?.classList.add('pressed');
}

function onWindowKeyUp(e) {
  if (!board) return;
  keys.get(e.code)?.classList.remove('pressed');
  if (e.key === 'Shift' || !e.shiftKey) board.classList.remove('shift-held');
}

/**
 * Holds the lit key's pulse while the window is in the background (without
 * focus, minimised or covered), so a program left open costs nothing.
 */
function holdPulse() {
  board?.classList.toggle('still', document.hidden || !document.hasFocus());
}

function onWindowBlur() {
  holdPulse();
  board?.classList.remove('shift-held');
  // The Shift keys' dent has no timer; their key-up goes to the other window.
  keys.get('ShiftLeft')?.classList.remove('pressed');
  keys.get('ShiftRight')?.classList.remove('pressed');
}

export function init() {
  window.addEventListener('keydown', onWindowKeyDown);
  window.addEventListener('keyup', onWindowKeyUp);
  window.addEventListener('blur', onWindowBlur);
  window.addEventListener('focus', holdPulse);
  document.addEventListener('visibilitychange', holdPulse);
}

/** Draws the full practice board of `language` into element `keyboard`. */
export function renderKeyboard(language) {
  lang = language;
  clearTimers();
  lit = [];
  litEntry = null;
  board = document.getElementById('keyboard');
  if (!board) {
    keys = new Map();
    return;
  }
  introduced = [];
  keys = buildBoard(board, language, true);
  for (const el of keys.values()) el.addEventListener('mousedown', onKeyMouseDown);
  holdPulse();
}

/** The language of the drawn practice board, or null before the first drawing. */
export function currentLang() {
  return lang;
}

/**
 * Lights the key of `char` (and the Shift key of the other hand when it needs
 * Shift); null clears the lighting. Returns the key entry, or null when the
 * character is absent or has no key on the layout.
 */
export function setNextKey(char) {
  if (introduced.length) markNewKeys([]);
  const entry = char === null || char === undefined || char === '' ? null : keyFor(lang, char);
  // The index hands out one entry object per character: the same one means
  // the same lighting (a doubled letter), so nothing needs touching.
  if (entry === litEntry) return entry;
  for (const el of lit) el.classList.remove('next', 'next-shift');
  lit = [];
  litEntry = entry;
  if (!entry) return null;
  const el = keys.get(entry.code);
  if (el) {
    el.classList.add('next');
    if (entry.shift) el.classList.add('next-shift');
    lit.push(el);
  }
  if (entry.shift) {
    const shiftEl = keys.get(otherShift(entry.finger));
    if (shiftEl) {
      shiftEl.classList.add('next');
      lit.push(shiftEl);
    }
  }
  return entry;
}

/**
 * Marks the keys that type `chars` as new (the marker `new-key`) until the
 * next key changes, that is until the run's first keystroke; [] clears.
 */
export function markNewKeys(chars) {
  for (const el of introduced) el.classList.remove('new-key');
  introduced = [];
  for (const ch of chars) {
    const el = keys.get(keyFor(lang, ch)?.code);
    if (el && !introduced.includes(el)) {
      el.classList.add('new-key');
      introduced.push(el);
    }
  }
}

/** Dents the practice board's key of physical code `code` for a moment. */
export function pressVisual(code) {
  markFor(code, 'pressed', PRESS_MS);
}

/** Stains the practice board's key of physical code `code` for a moment. */
export function flashWrong(code) {
  markFor(code, 'flash-err', FLASH_MS);
}

/**
 * Draws the passive board of `language` (character rows only) into `container`.
 * opts.heat: base glyph → its heat in [0, 1], or null/undefined for too little data;
 * opts.label: base glyph → the small figure a heated key shows (default: the heat in percent).
 */
export function renderBoard(container, language, opts = {}) {
  container.classList.add('kb-board');
  const map = buildBoard(container, language, false);
  const heat = opts.heat;
  if (typeof heat !== 'function') return;
  for (const el of map.values()) {
    const base = el.dataset.base;
    if (!base || !hasLetter(base)) continue;
    const v = heat(base);
    if (v === null || v === undefined) {
      el.classList.add('heat-na');
      continue;
    }
    const look = heatLook(v);
    // Named tokens, so a theme change recolours the board without a redraw.
    el.style.backgroundColor = `color-mix(in srgb, var(--error) ${look.errorPct}%, var(--key-bg))`;
    const label = document.createElement('span');
    label.className = 'k-heat';
    label.textContent = opts.label ? opts.label(base) : look.label;
    el.append(label);
  }
}
