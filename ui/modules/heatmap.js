// The heat map, the progress screen's second tab, in two views switched
// above the board: "Misses" colours the interface language's keys by how
// often the learner misses them, "Speed" by how long each letter takes
// (slowest strongest, its typical speed as the key's tooltip). Under it a
// legend, the weak-letter practice (the five letters missed most) and the
// smart practice. The rates come from heatrules.js, the times from
// keyspeed.js; this module draws them and starts the weak-letter practice.
// It writes nothing.
import { bus } from './bus.js';
import { store, uiLang } from './store.js';
import { isScreen, showScreen } from './shell.js';
import { t } from './i18n.js';
import { renderBoard } from './keyboard.js';
import { weakText } from './texts.js';
import { startPractice, registerSource } from './typing.js';
import { startSmartPractice } from './smartpractice.js';
import { mapOf, rateFor, hasData, weakChars, isLetter } from './heatrules.js';
import { speedMapOf, slownessScale, typicalMs, perMinute } from './keyspeed.js';
import { isolateRuns } from './bidi.js';

const $ = (id) => document.getElementById(id);

// Which view shows: 'misses' or 'speed'. Not a setting: the tab opens on
// whichever the learner looked at last in this session.
let view = 'misses';

function span(className, text) {
  const e = document.createElement('span');
  e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function drawLegend(on) {
  const legend = $('heatmap-legend');
  if (!on) {
    legend.replaceChildren();
    return;
  }
  const bar = span('heat-bar');
  // From the key colour at the low end to the error colour at the high one, in reading order.
  const towards = document.documentElement.dir === 'rtl' ? 'left' : 'right';
  bar.style.setProperty('background', `linear-gradient(to ${towards}, var(--key-bg), var(--error))`, 'important');
  const [low, high] = view === 'speed' ? ['heatmap.fast', 'heatmap.slow'] : ['heatmap.low', 'heatmap.high'];
  legend.replaceChildren(span('heat-low', t(low)), bar, span('heat-high', t(high)));
}

function emptyBoard(board) {
  board.classList.remove('kb-board');
  board.replaceChildren(Object.assign(document.createElement('p'), { className: 'empty-msg', textContent: t('heatmap.empty') }));
}

function drawMisses(board, lang) {
  const map = mapOf(store.data.errorMap, lang);
  if (!hasData(map)) return false;
  renderBoard(board, lang, { heat: (glyph) => (isLetter(glyph) ? rateFor(map, glyph) : null) });
  for (const key of board.querySelectorAll('.key[data-base]')) {
    const glyph = key.dataset.base;
    const rate = isLetter(glyph) ? rateFor(map, glyph) : null;
    if (rate !== null) key.title = t('heatmap.missRate', { n: Math.round(rate * 100) });
  }
  return true;
}

function drawSpeed(board, lang) {
  const map = speedMapOf(store.data.keySpeed, lang);
  const scale = slownessScale(map);
  if (scale.size === 0) return false;
  const cpm = (glyph) => perMinute(typicalMs(map, glyph));
  renderBoard(board, lang, {
    heat: (glyph) => (scale.has(glyph) ? scale.get(glyph) : null),
    label: (glyph) => String(cpm(glyph)),
  });
  const dir = document.documentElement.dir === 'rtl' ? 'rtl' : 'ltr';
  for (const key of board.querySelectorAll('.key[data-base]')) {
    const glyph = key.dataset.base;
    if (scale.has(glyph)) key.title = isolateRuns(t('heatmap.keySpeed', { n: cpm(glyph) }), dir);
  }
  return true;
}

function drawSwitch() {
  const group = $('heatmap-view');
  group.setAttribute('aria-label', t('heatmap.view'));
  for (const b of group.querySelectorAll('[data-view]')) {
    b.setAttribute('aria-pressed', String(b.dataset.view === view));
  }
}

/** Draws the view that shows, its legend and the practice buttons for the interface language. */
export function render() {
  const lang = uiLang();
  const board = $('heatmap-board');
  drawSwitch();
  const present = view === 'speed' ? drawSpeed(board, lang) : drawMisses(board, lang);
  if (!present) emptyBoard(board);
  drawLegend(present);
  $('btn-weak-practice').disabled = weakChars(mapOf(store.data.errorMap, lang)).length === 0;
}

/** Shows the view `name` ('misses' or 'speed'). */
export function showView(name) {
  if (name !== 'misses' && name !== 'speed') return;
  view = name;
  render();
}

/** Starts a practice of the interface language's weak letters; nothing when it has none. */
function startWeakPractice() {
  const lang = uiLang();
  const chars = weakChars(mapOf(store.data.errorMap, lang));
  if (chars.length === 0) return;
  startPractice({ mode: 'weak', lang, text: weakText(lang, chars) });
  showScreen('home');
}

export function init() {
  // A weak-letter run: its label is the mode's name, "Again" and the next
  // button drill the same text.
  registerSource('weak', {
    label: () => t('modes.weak'),
    title: 'result.done',
    next: (opts) => ({ key: 'result.newText', start: () => startPractice(opts) }),
  });
  $('progress-tabs').addEventListener('click', (e) => {
    if (e.target.closest('[data-tab]')?.dataset.tab === 'heatmap') render();
  });
  $('heatmap-view').addEventListener('click', (e) => {
    const b = e.target.closest('[data-view]');
    if (b) showView(b.dataset.view);
  });
  $('btn-weak-practice').addEventListener('click', startWeakPractice);
  $('btn-smart-practice').addEventListener('click', () => startSmartPractice());
  bus.on('screen-changed', (id) => {
    if (id === 'progress') render();
  });
  const ifShowing = () => {
    if (isScreen('progress')) render();
  };
  bus.on('session-recorded', ifShowing);
  bus.on('lang-changed', ifShowing);
}
