// The on-screen keyboard: the practice board of the practice language with
// the next key lit, presses dented, wrong keys stained and the Shift layer
// flipped while Shift is held; and the passive heat board of the progress
// screen. What each cap shows comes from keycaps.js.
import { bus } from './app.js';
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
// Key element → { pressed, 'flash-err' } pending timers.
let timers = new Map();
// The pulsing glow of the lit keys: two layers under the rows (the key and the
// other hand's Shift) that move to the lit keys. Their animation runs for the
// board's whole life, so lighting a key starts no animation of its own.
let glows = [];
// Physical key code → [x, y, width, height] within the board; measured when
// first needed after a drawing or a change of the board's size.
let geometry = null;
let resizeWatch = null;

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

function measure() {
  geometry = new Map();
  for (const [code, el] of keys) {
    geometry.set(code, [el.offsetLeft, el.offsetTop, el.offsetWidth, el.offsetHeight]);
  }
}

/** Puts the glows under the lit keys; a dented or stained lit key shows none. */
function placeGlows() {
  glows.forEach((glow, n) => {
    const el = lit[n];
    if (!el || el.classList.contains('pressed') || el.classList.contains('flash-err')) {
      glow.classList.remove('on');
      return;
    }
    if (!geometry) measure();
    const [x, y, w, h] = geometry.get(el.dataset.code);
    glow.style.transform = `translate(${x}px, ${y}px)`;
    glow.style.width = w + 'px';
    glow.style.height = h + 'px';
    glow.classList.add('on');
  });
}

/** Marks a key for a while; a repeated mark restarts the wait. */
function markFor(code, marker, ms) {
  const el = keys.get(code);
  if (!el) return;
  el.classList.add(marker);
  if (lit.includes(el)) placeGlows();
  let t = timers.get(el);
  if (!t) timers.set(el, (t = {}));
  clearTimeout(t[marker]);
  t[marker] = setTimeout(() => {
    t[marker] = undefined;
    el.classList.remove(marker);
    if (lit.includes(el)) placeGlows();
  }, ms);
}

/** Raises a dented key before its timer; a lit key gets its glow back. */
function raise(el) {
  if (!el || !el.classList.contains('pressed')) return;
  el.classList.remove('pressed');
  if (lit.includes(el)) placeGlows();
}

function onWindowKeyDown(e) {
  if (e.key !== 'Shift' || !board) return;
  board.classList.add('shift-held');
  const el = keys.get(e.code);
  if (!el) return;
  el.classList.add('pressed');
  if (lit.includes(el)) placeGlows();
}

function onWindowKeyUp(e) {
  if (!board) return;
  raise(keys.get(e.code));
  if (e.key === 'Shift' || !e.shiftKey) board.classList.remove('shift-held');
}

function onWindowBlur() {
  board?.classList.remove('shift-held');
  // The Shift keys' dent has no timer; their key-up goes to the other window.
  raise(keys.get('ShiftLeft'));
  raise(keys.get('ShiftRight'));
}

export function init() {
  window.addEventListener('keydown', onWindowKeyDown);
  window.addEventListener('keyup', onWindowKeyUp);
  window.addEventListener('blur', onWindowBlur);
}

/** Draws the full practice board of `language` into element `keyboard`. */
export function renderKeyboard(language) {
  lang = language;
  clearTimers();
  lit = [];
  litEntry = null;
  geometry = null;
  glows = [];
  board = document.getElementById('keyboard');
  if (!board) {
    keys = new Map();
    return;
  }
  keys = buildBoard(board, language, true);
  for (const el of keys.values()) el.addEventListener('mousedown', onKeyMouseDown);
  glows = [0, 1].map(() => {
    const glow = document.createElement('div');
    glow.className = 'kb-glow';
    glow.setAttribute('aria-hidden', 'true');
    return glow;
  });
  board.prepend(...glows);
  if (!resizeWatch && typeof ResizeObserver === 'function') {
    // Key positions change only with the board's size (window size, shown again).
    resizeWatch = new ResizeObserver(() => {
      geometry = null;
      if (lit.length) placeGlows();
    });
  }
  resizeWatch?.observe(board);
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
  const entry = char === null || char === undefined || char === '' ? null : keyFor(lang, char);
  // The index hands out one entry object per character: the same one means
  // the same lighting (a doubled letter), so nothing needs touching.
  if (entry === litEntry) return entry;
  for (const el of lit) el.classList.remove('next', 'next-shift');
  lit = [];
  litEntry = entry;
  if (!entry) {
    placeGlows();
    return null;
  }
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
  placeGlows();
  return entry;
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
 * opts.heat: base glyph → miss rate in [0, 1], or null/undefined for too little data.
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
    label.textContent = look.label;
    el.append(label);
  }
}
