// Practice text drawn word by word, so Arabic script joins in every engine.
// WebKitGTK shapes the text of each element on its own: with one element per
// letter every letter takes its isolated form, and joiners around them still
// lose kerning and ligatures. Here each word is one element with one text
// node, shaped as a reader expects; the states of its letters are painted
// onto it instead: a colour gradient clipped to the glyphs, with hard stops
// at the letters' edges (the view puts one box behind the expected letter).
// Words never join across a space, so a word is the largest unit that needs
// one element. The pure parts (splitting, cells, stops) are tested in Node.
import { isLamAlef } from './typingrules.js';

/**
 * Splits chars[from..to) into words and single spaces: [start, end, isSpace].
 * Every space is a run of its own, so each one can be the expected cell.
 */
export function wordRuns(chars, from = 0, to = chars.length) {
  const runs = [];
  for (let k = from; k < to; ) {
    const space = chars[k] === ' ';
    let end = k + 1;
    if (!space) while (end < to && chars[end] !== ' ') end++;
    runs.push([k, end, space]);
    k = end;
  }
  return runs;
}

/**
 * The cells of chars[start..end): [index, length], a lam-alef pair as one
 * cell, since the two letters are one glyph and cannot be painted apart.
 */
export function wordCells(chars, start, end) {
  const cells = [];
  for (let k = start; k < end; ) {
    const len = k + 1 < end && isLamAlef(chars, k) ? 2 : 1;
    cells.push([k, len]);
    k += len;
  }
  return cells;
}

const round = (x) => Math.round(x * 100) / 100;

/**
 * Hard colour stops across a word `width` px wide: `spans` are its cells'
 * [left, right] in px from the word's left edge, in text order (right to
 * left in Arabic script, and either way inside a word that mixes digits
 * with letters), `colours` the cells' colours. Each cell's colour reaches
 * from its own left edge to the next cell's; a cell that draws nothing of
 * its own (no width) keeps no stop. Neighbours of one colour share a pair.
 */
export function colourStops(spans, colours, width) {
  const order = spans.map((s, k) => [s[0], s[1], colours[k]])
    .filter(([left, right]) => right - left >= 0.5)
    .sort((a, b) => a[0] - b[0]);
  if (order.length === 0) return `${colours[0]} 0px ${round(width)}px`;
  const parts = [];
  let from = 0;
  for (let k = 0; k < order.length; ) {
    let next = k + 1;
    while (next < order.length && order[next][2] === order[k][2]) next++;
    const to = next < order.length ? Math.max(from, order[next][0]) : width;
    parts.push(`${order[k][2]} ${round(from)}px ${round(to)}px`);
    from = to;
    k = next;
  }
  return parts.join(', ');
}

// Colours of the states; the expected letter is drawn in the text colour
// over its box.
const STATE_COLOURS = Object.freeze({
  pending: 'var(--text-faint)',
  done: 'var(--text)',
  err: 'var(--error)',
  current: 'var(--text)',
  'current-err': 'var(--text)',
});

/** The element of a word (or of a space): one text node, marker `char` (and `sp`). */
export function wordElement(chars, start, end, space) {
  const el = document.createElement('span');
  el.className = space ? 'char sp' : 'char';
  el.textContent = chars.slice(start, end).join('');
  return el;
}

/** Measures the cells of a word element: [left, right] in px from its left edge. */
export function cellSpans(el, chars, cells) {
  const text = el.firstChild;
  const box = el.getBoundingClientRect();
  const range = document.createRange();
  let offset = 0;
  return cells.map(([k, len]) => {
    let units = 0;
    for (let j = 0; j < len; j++) units += chars[k + j].length;
    range.setStart(text, offset);
    range.setEnd(text, offset + units);
    offset += units;
    const r = range.getBoundingClientRect();
    return [r.left - box.left, r.right - box.left];
  });
}

/**
 * Paints a word's cells in their states (STATE_COLOURS' keys). A word of
 * one colour is drawn plainly; `measure()` gives the cells' spans and the
 * word's width, asked only when the word needs a gradient.
 */
export function paintStates(el, states, measure) {
  const colours = states.map((s) => STATE_COLOURS[s]);
  if (colours.every((c) => c === colours[0])) {
    el.style.backgroundImage = '';
    el.dataset.state = states.every((s) => s === states[0]) ? states[0] : 'done';
    return;
  }
  const { spans, width } = measure();
  el.style.backgroundImage = `linear-gradient(to right, ${colourStops(spans, colours, width)})`;
  el.dataset.state = 'mixed';
}
