// Practice text drawn word by word, so Arabic script joins in every engine.
// WebKitGTK shapes the text of each element on its own: with one element per
// letter every letter takes its isolated form, and joiners around them still
// lose kerning and ligatures. Here each word is one element with one text
// node, shaped as a reader expects; the letters' states are painted onto it
// instead: a colour gradient clipped to the glyphs, with hard stops at the
// letters' edges, and one box behind the expected letter. Words never join
// across a space, so a word is the largest unit that needs one element.

/** Splits chars into words and the spaces between them: [start, end, isSpace]. */
export function wordRuns(chars) {
  const runs = [];
  for (let k = 0; k < chars.length; ) {
    const space = chars[k] === ' ';
    let end = k + 1;
    if (!space) while (end < chars.length && chars[end] !== ' ') end++;
    runs.push([k, end, space]);
    k = end;
  }
  return runs;
}

/**
 * Hard colour stops for a word: `edges` are the n + 1 letter boundaries in
 * px from the word's start edge, `colours` the n letters' colours. Letters of
 * one colour in a row share one stop pair.
 */
export function colourStops(edges, colours) {
  const parts = [];
  for (let k = 0; k < colours.length; ) {
    let end = k + 1;
    while (end < colours.length && colours[end] === colours[k]) end++;
    parts.push(`${colours[k]} ${round(edges[k])}px ${round(edges[end])}px`);
    k = end;
  }
  return parts.join(', ');
}

const round = (x) => Math.round(x * 100) / 100;

// Colours of the states; `current` is drawn in the text colour over its box.
export const STATE_COLOURS = Object.freeze({
  pending: 'var(--text-faint)',
  done: 'var(--text)',
  err: 'var(--error)',
  current: 'var(--text)',
  'current-err': 'var(--text)',
});

/** One element per word and per space; `dir` is the text's direction. */
export function drawWords(container, chars) {
  const frag = document.createDocumentFragment();
  const words = [];
  for (const [start, end, space] of wordRuns(chars)) {
    const el = document.createElement('span');
    el.className = space ? 'wcell sp' : 'wcell';
    el.textContent = chars.slice(start, end).join('');
    words.push({ el, start, end, edges: null });
    frag.append(el);
  }
  container.append(frag);
  return words;
}

/**
 * The letter boundaries of a word in px from its start edge, measured once:
 * a word's glyphs do not move while it is typed.
 */
export function letterEdges(word, chars, rtl) {
  if (word.edges) return word.edges;
  const text = word.el.firstChild;
  const box = word.el.getBoundingClientRect();
  const edges = [0];
  let offset = 0;
  const range = document.createRange();
  for (let i = word.start; i < word.end; i++) {
    offset += chars[i].length;
    range.setStart(text, 0);
    range.setEnd(text, offset);
    const r = range.getBoundingClientRect();
    edges.push(rtl ? box.right - r.left : r.right - box.left);
  }
  word.edges = edges;
  return edges;
}

/** Paints a word's letters in their states (one of STATE_COLOURS' keys each). */
export function paintWord(word, chars, states, rtl) {
  const style = word.el.style;
  const first = states[0];
  if (states.every((s) => s === first) && !first.startsWith('current')) {
    // One colour: plain text colour, no gradient to keep.
    style.backgroundImage = '';
    word.el.dataset.state = first;
    return;
  }
  const edges = letterEdges(word, chars, rtl);
  const stops = colourStops(edges, states.map((s) => STATE_COLOURS[s]));
  style.backgroundImage = `linear-gradient(to ${rtl ? 'left' : 'right'}, ${stops})`;
  word.el.dataset.state = 'mixed';
}

/** The rectangle of letter i of a word, relative to `origin`'s padding box. */
export function letterBox(word, chars, i, origin) {
  const text = word.el.firstChild;
  let start = 0;
  for (let k = word.start; k < i; k++) start += chars[k].length;
  const range = document.createRange();
  range.setStart(text, start);
  range.setEnd(text, start + chars[i].length);
  const r = range.getBoundingClientRect();
  const w = word.el.getBoundingClientRect();
  const o = origin.getBoundingClientRect();
  // The box spans the word's line height, as a letter's own cell did.
  return {
    left: r.left - o.left - origin.clientLeft + origin.scrollLeft,
    top: w.top - o.top - origin.clientTop + origin.scrollTop,
    width: r.width,
    height: w.height,
  };
}
