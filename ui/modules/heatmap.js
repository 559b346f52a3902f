// The error heat map, the progress screen's second tab: the interface
// language's keys coloured by how often the learner misses them, a legend,
// and the weak-letter practice, a run built from the five letters missed
// most. The rates and the weak letters come from heatrules.js; this module
// draws them and starts the practice. It writes nothing.
import { bus } from './bus.js';
import { store, uiLang } from './store.js';
import { isScreen, showScreen } from './shell.js';
import { t } from './i18n.js';
import { renderBoard } from './keyboard.js';
import { weakText } from './texts.js';
import { startPractice, registerSource } from './typing.js';
import { mapOf, rateFor, hasData, weakChars, isLetter } from './heatrules.js';

const $ = (id) => document.getElementById(id);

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
  // From the key colour at "Low" to the error colour at "High", in reading order.
  const towards = document.documentElement.dir === 'rtl' ? 'left' : 'right';
  bar.style.setProperty('background', `linear-gradient(to ${towards}, var(--key-bg), var(--error))`, 'important');
  legend.replaceChildren(span('heat-low', t('heatmap.low')), bar, span('heat-high', t('heatmap.high')));
}

/** Draws the heat board, its legend and the practice button for the interface language. */
export function render() {
  const lang = uiLang();
  const map = mapOf(store.data.errorMap, lang);
  const board = $('heatmap-board');
  const present = hasData(map);
  if (present) {
    renderBoard(board, lang, { heat: (glyph) => (isLetter(glyph) ? rateFor(map, glyph) : null) });
    for (const key of board.querySelectorAll('.key[data-base]')) {
      const glyph = key.dataset.base;
      const rate = isLetter(glyph) ? rateFor(map, glyph) : null;
      if (rate !== null) key.title = t('heatmap.missRate', { n: Math.round(rate * 100) });
    }
  } else {
    board.classList.remove('kb-board');
    board.replaceChildren(Object.assign(document.createElement('p'), { className: 'empty-msg', textContent: t('heatmap.empty') }));
  }
  drawLegend(present);
  $('btn-weak-practice').disabled = weakChars(map).length === 0;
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
  $('btn-weak-practice').addEventListener('click', startWeakPractice);
  bus.on('screen-changed', (id) => {
    if (id === 'progress') render();
  });
  const ifShowing = () => {
    if (isScreen('progress')) render();
  };
  bus.on('session-recorded', ifShowing);
  bus.on('lang-changed', ifShowing);
}
