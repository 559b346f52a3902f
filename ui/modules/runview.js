// The engine's view: draws a run (run.js) on the home screen — the text, the
// states of its letters, the live statistics and the practice label — and
// keeps the expected letter in view.
//
// The text is drawn word by word (textpaint.js): one cell (marker `char`)
// per word and per space, each shaped as one run, so Arabic script joins
// as a reader expects. A letter's state is painted onto its word; the
// expected letter gets one box behind it. The display shows whole lines
// only and scrolls by whole lines.
//
// A keystroke touches only the words it changes, the box and the statistics
// whose text changed; a word's geometry is measured once. Work that no
// keystroke has to wait for (words of appended text, moving typed lines
// aside) is left for idle time.
import { LAYOUTS } from './layouts.js';
import { formatTime } from './typingrules.js';
import { wordRuns, wordCells, wordElement, cellSpans, paintStates } from './textpaint.js';

const RETIRE_LINES = 8;
// Typed lines this far above the shown ones are shelved: the view keeps the
// expected letter on its middle line, so no window is tall enough to show
// them again.
const SHELVE_LINES = 12;
// Words past the expected one whose geometry is measured ahead in idle time,
// so a keystroke reaching a new word reads no layout.
const MEASURE_AHEAD = 6;

const $ = (id) => document.getElementById(id);

let run = null;
// The drawn words and spaces in text order: { el, index (in words), start,
// end, space, cells, painted (the states last painted), geo (offsets in the
// display), spans (the cells' measured extents) }.
let words = [];
// Character index → its word, and → the first index of its cell.
let wordOf = [];
let cellOf = [];
// Cell start index → true once a keystroke missed it.
let missed = [];
// Words painted since the last paint() call.
const dirty = new Set();
// Words painted with a gradient: remeasured when the layout changes.
const mixed = new Set();
// The box behind the expected letter.
let box = null;
// Bumped whenever words may have moved (size, font); older measurements are stale.
let layoutGen = 0;
// Last texts written to the live statistics, so a keystroke writes only what changed.
const shown = { wpm: null, acc: null, time: null, err: null };
let lastScrollTop = -1;
// The last scroll stopped short at the end of the drawn text (an endless
// text's next words are still to come): it goes on once they are drawn.
let scrollShort = false;
// The block that holds the words from words[liveStart] on; typed lines
// before it sit in blocks of their own (see retireTypedLines), listed in
// text order in `past` as { el, from, to } (words[from..to)); those before
// past[shelvedTo] are shelved.
let live = null;
let liveStart = 0;
let past = [];
let shelvedTo = 0;
let lineHeight = 0;
// Whole lines the display shows.
let lines = 1;
// Words exist for chars[0..drawnTo); text appended to an endless run gets its
// words when the page is idle (see whenIdle), long before the learner reaches it.
let drawnTo = 0;
// The run whose idle work is queued; a new drawing clears it, so a queued
// job never touches a newer run.
let idleRun = null;
// The word the last measuring ahead started from (its index), -1 for none.
let aheadFrom = -1;
// The box's placement as last written, so a keystroke writes only what moved.
const placed = { x: null, y: null, width: null, height: null };

function appendWords(from) {
  const chars = run.chars;
  // Text appended straight after a word (no space between) continues it.
  const last = words.at(-1);
  if (last && !last.space && chars[from] !== ' ' && last.end === from) {
    words.pop();
    mixed.delete(last);
    last.el.remove();
    from = last.start;
  }
  const frag = document.createDocumentFragment();
  const added = words.length;
  drawnTo = chars.length;
  for (const [start, end, space] of wordRuns(chars, from)) {
    const w = { el: wordElement(chars, start, end, space), index: words.length, start, end, space,
      cells: wordCells(chars, start, end), painted: null, geo: null, spans: null };
    for (const [k, len] of w.cells) {
      for (let j = 0; j < len; j++) {
        wordOf[k + j] = w;
        cellOf[k + j] = k;
      }
    }
    words.push(w);
    frag.append(w.el);
  }
  live.append(frag);
  // In the document first: a word with letters of two states is measured.
  for (let n = added; n < words.length; n++) paintWord(words[n]);
}

/** Draws the words of a new run, in its language's direction, scrolled to the top. */
export function draw(r) {
  run = r;
  const display = $('text-display');
  display.dir = LAYOUTS[run.lang]?.dir || 'ltr';
  live = document.createElement('div');
  live.className = 'live';
  box = document.createElement('div');
  box.className = 'wbox';
  display.replaceChildren(box, live);
  words = [];
  wordOf = [];
  cellOf = [];
  missed = [];
  dirty.clear();
  mixed.clear();
  liveStart = 0;
  past = [];
  shelvedTo = 0;
  scrollShort = false;
  idleRun = null;
  aheadFrom = -1;
  for (const k of Object.keys(placed)) placed[k] = null;
  appendWords(0);
  fit();
  display.scrollTop = 0;
  for (const k of Object.keys(shown)) shown[k] = null;
}

/**
 * Sizes the display to whole lines: as many as the room the window leaves
 * it, so no line shows in part at its bottom. The block padding is drawn as
 * border (see the style), so text scrolled out at the top is clipped too.
 * Called for a new run and whenever the window, the text size or the fonts
 * change; words are measured anew after it.
 */
export function fit() {
  if (!run) return;
  const display = $('text-display');
  // Hidden with its screen: fitted when the home screen shows again.
  if (display.getClientRects().length === 0) return;
  const inline = display.style;
  inline.blockSize = inline.minBlockSize = inline.maxBlockSize = inline.lineHeight = '';
  const style = getComputedStyle(display);
  // Lines of whole pixels: scroll offsets are whole pixels in WebKit, so
  // only then does a scroll by whole lines leave no sliver of a line.
  lineHeight = Math.round(parseFloat(style.lineHeight)) || 40;
  inline.lineHeight = `${lineHeight}px`;
  const borders = parseFloat(style.borderTopWidth) + parseFloat(style.borderBottomWidth);
  const height = display.getBoundingClientRect().height;
  const room = height - borders;
  lines = Math.max(1, Math.floor(room / lineHeight + 0.05));
  if (Math.abs(room - lines * lineHeight) > 0.5) {
    // The style's least size counts the padding unrounded while the border
    // that draws it is whole pixels, and the lines are rounded: the size the
    // style gives may differ from whole lines by a pixel either way.
    const size = `${lines * lineHeight + borders}px`;
    inline.blockSize = inline.minBlockSize = size;
    if (lines * lineHeight + borders > height) inline.maxBlockSize = size;
  }
  // Shelved blocks stay whole lines of the new height.
  for (const el of display.querySelectorAll(':scope > .shelved')) sizeShelved(el);
  layoutGen++;
  for (const w of mixed) dirty.add(w);
  paint(true);
  lastScrollTop = -1;
  scrollToCurrent(true);
  aheadFrom = -1;
  measureAhead();
}

/**
 * Keeps the display fitted while the window, the fonts or the home screen's
 * share of the window change (a setting changing calls fit() itself).
 */
export function watchLayout() {
  window.addEventListener('resize', fit);
  // A face that finishes loading reshapes the words drawn in a fallback.
  document.fonts?.addEventListener?.('loadingdone', fit);
}

/** The states of a word's cells now: pending, done, err, current or current-err. */
function statesOf(w) {
  const i = run.i;
  return w.cells.map(([k, len]) => {
    if (i >= k && i < k + len) return missed[k] ? 'current-err' : 'current';
    if (k + len <= i) return missed[k] ? 'err' : 'done';
    return 'pending';
  });
}

function measure(w) {
  if (w.spans?.gen !== layoutGen) {
    w.spans = { gen: layoutGen, spans: cellSpans(w.el, run.chars, w.cells), width: w.el.getBoundingClientRect().width };
  }
  return w.spans;
}

function paintWord(w, force = false) {
  const states = statesOf(w);
  if (!force && w.painted && states.every((s, k) => s === w.painted[k])) return;
  w.painted = states;
  // A space draws no ink: its state shows only through the box.
  if (w.space) {
    w.el.dataset.state = states[0];
    return;
  }
  paintStates(w.el, states, () => measure(w));
  if (w.el.dataset.state === 'mixed') mixed.add(w);
  else mixed.delete(w);
}

/** Where a word lies in the display's scrolled content, measured once per layout. */
function geometry(w) {
  if (w.geo?.gen !== layoutGen) {
    const el = w.el;
    w.geo = { gen: layoutGen, left: el.offsetLeft, top: el.offsetTop, width: el.offsetWidth, height: el.offsetHeight };
  }
  return w.geo;
}

/** Puts the box behind the expected cell, or hides it past the end. */
function placeBox() {
  const w = wordOf[run.i];
  if (!w) {
    box.hidden = true;
    return;
  }
  const k = cellOf[run.i];
  const g = geometry(w);
  let left = 0;
  let width = g.width;
  if (w.cells.length > 1) {
    const [from, to] = measure(w).spans[w.cells.findIndex((c) => c[0] === k)];
    left = from;
    width = to - from;
  }
  box.hidden = false;
  box.classList.toggle('err', !!missed[k]);
  // Moved by a transform, which needs no layout; its size changes only when
  // the letter's does.
  const x = g.left + left;
  if (x !== placed.x || g.top !== placed.y) {
    placed.x = x;
    placed.y = g.top;
    box.style.transform = `translate(${x}px, ${g.top}px)`;
  }
  if (width !== placed.width) box.style.width = `${(placed.width = width)}px`;
  if (g.height !== placed.height) box.style.height = `${(placed.height = g.height)}px`;
}

/** Repaints what changed since the last call and moves the box. */
export function paint(force = false) {
  for (const w of dirty) paintWord(w, force);
  dirty.clear();
  if (box) placeBox();
}

/**
 * Moves whole typed lines out of the live block into a block of their own
 * once enough of them gather, so the text that is still changing is laid out
 * on its own and a long run costs no more per keystroke than a short one.
 * The cut is at the start of the current line, so every line wraps as before.
 */
function retireTypedLines() {
  const cur = wordOf[run.i];
  if (!cur) return;
  const top = cur.el.offsetTop;
  const first = words[liveStart];
  // Offsets are whole pixels and the line height is not: half a line of slack.
  if (top - first.el.offsetTop < (RETIRE_LINES - 0.5) * lineHeight) return;
  let cut = cur.index;
  while (cut > liveStart && top - words[cut - 1].el.offsetTop < lineHeight / 2) cut--;
  if (cut <= liveStart) return;
  const range = document.createRange();
  range.setStartBefore(first.el);
  range.setEndBefore(words[cut].el);
  const block = document.createElement('div');
  block.className = 'past';
  block.append(range.extractContents());
  live.before(block);
  past.push({ el: block, from: liveStart, to: cut });
  liveStart = cut;
}

/**
 * Typed blocks far above the shown lines are shelved: a block keeps its
 * height, in whole lines, but its words become one hidden run of text. The
 * engine then keeps no layout, paint or element per word for text the
 * learner has left behind, so a long run's page does not grow with every
 * word, while nothing below moves and the display's text stays whole. The
 * run keeps every cell's state; only the words' elements go.
 */
function shelveTypedBlocks() {
  const top = $('text-display').scrollTop - SHELVE_LINES * lineHeight;
  for (; shelvedTo < past.length; shelvedTo++) {
    const { el, from, to } = past[shelvedTo];
    if (el.offsetTop + el.offsetHeight > top) break;
    el.dataset.lines = String(Math.round(el.offsetHeight / lineHeight));
    sizeShelved(el);
    el.classList.add('shelved');
    for (const w of words.slice(from, to)) {
      mixed.delete(w);
      dirty.delete(w);
      w.el = w.geo = w.spans = null;
    }
    const text = document.createElement('span');
    text.textContent = el.textContent;
    el.replaceChildren(text);
  }
}

/** A shelved block's height: its lines, as many as it had when shelved, in today's line height. */
function sizeShelved(el) {
  el.style.blockSize = `${Number(el.dataset.lines) * lineHeight}px`;
}

/** Words for text appended since the last drawing; a no-op when there is none. */
function drawPending() {
  if (drawnTo >= run.chars.length) return;
  appendWords(drawnTo);
  if (scrollShort) {
    lastScrollTop = -1;
    scrollToCurrent();
  }
}

function requestIdle(fn) {
  if (typeof globalThis.requestIdleCallback === 'function') globalThis.requestIdleCallback(fn, { timeout: 250 });
  // Without idle callbacks: after the next frame has been drawn.
  else requestAnimationFrame(() => setTimeout(fn, 0));
}

/**
 * Queues the work no keystroke has to wait for: the words of appended text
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
    shelveTypedBlocks();
    void live.offsetHeight;
    const cur = wordOf[run.i];
    if (!cur) return;
    for (const w of words.slice(cur.index, cur.index + MEASURE_AHEAD + 1)) {
      geometry(w);
      if (w.cells.length > 1) measure(w);
    }
  });
}

/** Has the words the learner reaches next measured in idle time, once per word reached. */
function measureAhead() {
  const cur = wordOf[run.i];
  if (!cur || cur.index === aheadFrom) return;
  aheadFrom = cur.index;
  whenIdle();
}

/** The run's text grew at its end: its words come in idle time. */
export function textGrew() {
  whenIdle();
}

/** Marks n characters from index `at` typed. */
export function markDone(at, n) {
  dirty.add(wordOf[at]);
  dirty.add(wordOf[at + n - 1]);
}

/** Marks the cell at index `at` missed. */
export function markMissed(at) {
  missed[cellOf[at]] = true;
  dirty.add(wordOf[at]);
}

/** Marks the expected cell and repaints what the keystroke changed. */
export function markCurrent() {
  // The idle drawing runs long before the learner gets 40 characters further;
  // should it not have, the words are drawn now.
  if (run.i < run.chars.length && !wordOf[run.i]) drawPending();
  if (wordOf[run.i]) dirty.add(wordOf[run.i]);
  paint();
  measureAhead();
}

function reducedMotion() {
  return window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
}

/**
 * Scrolls by whole lines so that the expected letter's line is the middle
 * one of the lines shown (of an even number, the upper of the two middle
 * ones): its bottom edge at or just below the display's middle.
 */
export function scrollToCurrent(instant = false) {
  const w = wordOf[run.i];
  if (!w) return;
  const g = geometry(w);
  const line = Math.floor((g.top + g.height / 2) / lineHeight);
  const target = Math.max(0, line - (Math.ceil(lines / 2) - 1)) * lineHeight;
  if (target === lastScrollTop) return;
  lastScrollTop = target;
  // A new line: typed lines may have gathered enough to move out.
  whenIdle();
  const display = $('text-display');
  scrollShort = target > display.scrollHeight - display.clientHeight;
  display.scrollTo({ top: target, behavior: instant || reducedMotion() ? 'instant' : 'smooth' });
}

/**
 * The drawn cells in text order with the state each was last painted in:
 * [{ ch, state }], state one of pending, done, err (typed after a miss) and
 * current. For inspection and tests.
 */
export function states() {
  const out = [];
  for (const w of words) {
    w.cells.forEach(([k, len], c) => {
      const state = w.painted[c];
      out.push({ ch: run.chars.slice(k, k + len).join(''), state: state.startsWith('current') ? 'current' : state });
    });
  }
  return out;
}

function setStat(id, name, text) {
  if (shown[name] === text) return;
  shown[name] = text;
  // The figure's own text node changed in place: replacing the node (as
  // textContent does) makes WebKit rebuild its boxes on every keystroke.
  const el = $(id);
  const node = el.firstChild;
  if (node && node.nodeType === Node.TEXT_NODE && !node.nextSibling) node.data = text;
  else el.textContent = text;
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
