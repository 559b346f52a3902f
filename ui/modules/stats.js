// The progress screen: its language filter, the switching of its four tabs,
// and on them the totals with the thirty-day speed and accuracy chart, and
// the list of recent runs. The heat map and the awards draw their own tabs.
// It reads only the history of recorded runs and writes nothing; every
// render rebuilds its views from that history (the numbers: statsrules.js).
import { bus } from './bus.js';
import { store, uiLang } from './store.js';
import { isScreen } from './shell.js';
import { t, tCount } from './i18n.js';
import { el, svgEl } from './dom.js';
import {
  CHART, filterRuns, totals, timeParts, daySlots, chartDays, chartModel, pathOf, historyRows, recentDays,
} from './statsrules.js';
import { getLesson } from './curriculum.js';
import { isolateRuns } from './bidi.js';
import { speedMapOf, slowestLetters } from './keyspeed.js';
import { LAYOUTS } from './layouts.js';

// Days of the chart that its text alternative reads out, newest first.
const SPOKEN_DAYS = 7;

const $ = (id) => document.getElementById(id);

let filter = 'all';
let visible = false;

const token = (name) => `var(--${name})`;
const uiDir = () => (document.documentElement.dir === 'rtl' ? 'rtl' : 'ltr');

function emptyMessage() {
  return el('p', 'empty-msg', t('progress.empty'));
}

/** "1 hr 5 min" from seconds, each unit in the form its number takes. */
export function formatTotalTime(seconds) {
  const { hours, minutes } = timeParts(seconds);
  const min = tCount('time.min', minutes);
  return hours === null ? min : t('time.hoursMin', { h: tCount('time.hours', hours), m: min });
}

function drawTotals(runs) {
  const sum = totals(runs);
  const cards = [
    [String(sum.best), 'progress.best'],
    [formatTotalTime(sum.seconds), 'progress.totalTime'],
    [String(sum.chars), 'progress.totalChars'],
    [String(sum.sessions), 'progress.sessions'],
  ].map(([value, label]) => {
    const card = el('div', 'total');
    card.append(el('div', 'total-val', value), el('div', 'total-label', t(label)));
    return card;
  });
  $('progress-totals').replaceChildren(...cards, ...slowRow());
}

// The five slowest letters of the filtered language (the interface
// language's under "All"), when it has timed letters.
function slowRow() {
  const lang = filter === 'all' ? uiLang() : filter;
  const slow = slowestLetters(speedMapOf(store.data.keySpeed, lang));
  if (!slow.length) return [];
  const row = el('div', 'total-slow');
  const keys = el('div', 'total-slow-keys');
  keys.dir = LAYOUTS[lang].dir;
  keys.append(...slow.map(({ ch }) => el('span', 'total-slow-key', ch)));
  row.append(keys, el('div', 'total-label', t('progress.slowest')));
  return [row];
}

// What assistive technology reads for the drawing: its title and the
// latest practice days with their speed and accuracy.
function chartLabel(slots) {
  const days = recentDays(slots, SPOKEN_DAYS).map((d) =>
    `${d.date.slice(5)} · ${t('stats.wpm')} ${d.wpm} · ${t('stats.acc')} ${d.acc}%`);
  return [t('progress.tab.chart'), ...days].join('; ');
}

function chartSvg(model, slots) {
  const svg = svgEl('svg', {
    viewBox: `0 0 ${CHART.width} ${CHART.height}`,
    preserveAspectRatio: 'xMidYMid meet',
    role: 'img',
    'aria-label': chartLabel(slots),
  });
  const line = { fill: 'none', 'stroke-linejoin': 'round', 'stroke-linecap': 'round' };
  for (const g of model.grid) {
    svg.append(svgEl('line', { class: 'c-grid', x1: CHART.left, y1: g.y, x2: CHART.right, y2: g.y, 'stroke-width': 1 },
      { stroke: token('chart-grid') }));
  }
  for (const tick of model.ticks) {
    svg.append(svgEl('line', { class: 'c-tick', x1: tick.x, y1: CHART.base, x2: tick.x, y2: CHART.tickEnd, 'stroke-width': 1 },
      { stroke: token('chart-grid') }));
  }
  for (const seg of model.accSegs) {
    if (seg.length > 1) {
      svg.append(svgEl('path', { class: 'c-acc', d: pathOf(seg), 'stroke-width': 1.8, 'stroke-dasharray': '5 5' },
        { ...line, stroke: token('chart-line2') }));
    } else {
      svg.append(svgEl('circle', { class: 'c-acc', cx: seg[0][0], cy: seg[0][1], r: 2.2 }, { fill: token('chart-line2') }));
    }
  }
  for (const seg of model.speedSegs) {
    if (seg.length < 2) continue;
    svg.append(svgEl('path', { class: 'c-speed', d: pathOf(seg), 'stroke-width': 2.5 }, { ...line, stroke: token('chart-line') }));
  }
  for (const dot of model.dots) {
    svg.append(dot.ring
      ? svgEl('circle', { class: 'c-dot ring', cx: dot.x, cy: dot.y, r: 3.4, 'stroke-width': 2 },
        { fill: token('bg'), stroke: token('chart-line') })
      : svgEl('circle', { class: 'c-dot', cx: dot.x, cy: dot.y, r: 2.8 }, { fill: token('chart-line') }));
  }
  const labels = svgEl('g', { class: 'c-labels', 'font-size': 11, 'aria-hidden': 'true' });
  for (const g of model.grid) {
    const y = Math.round((g.y + 3.5) * 10) / 10;
    const speed = svgEl('text', { x: CHART.speedLabelX, y, 'text-anchor': 'end' }, { fill: token('chart-line') });
    speed.textContent = String(g.speed);
    const acc = svgEl('text', { x: CHART.accLabelX, y, 'text-anchor': 'start' }, { fill: token('chart-line2') });
    acc.textContent = String(g.acc);
    labels.append(speed, acc);
  }
  for (const tick of model.ticks) {
    const label = svgEl('text', { x: tick.x, y: CHART.dateLabelY, 'text-anchor': 'middle' }, { fill: token('text-faint') });
    label.textContent = tick.label;
    labels.append(label);
  }
  svg.append(labels);
  return svg;
}

// Which line is which: a sample of each line's stroke beside its name.
function chartLegend() {
  const legend = el('div', 'c-legend');
  for (const [series, key] of [['speed', 'progress.chart.speed'], ['acc', 'progress.chart.acc']]) {
    const item = el('span', 'c-legend-item');
    item.append(el('span', `c-swatch c-swatch-${series}`), el('span', null, isolateRuns(t(key), uiDir())));
    legend.append(item);
  }
  return legend;
}

function drawChart(runs) {
  const slots = daySlots(runs, chartDays(Date.now()));
  const model = chartModel(slots);
  $('progress-chart').replaceChildren(...(model ? [chartSvg(model, slots), chartLegend()] : [emptyMessage()]));
}

// The practice a row was: a lesson run names its lesson and stage where
// the entry says which lesson it was (entries from before it did not).
function modeName(run) {
  const lesson = run.mode === 'lesson' && run.lessonId ? getLesson(run.lang, run.lessonId) : null;
  if (lesson) return `${t('lessons.lesson', { n: lesson.n })} · ${t('lessons.stage' + lesson.stage)}`;
  return run.mode ? t('modes.' + run.mode) : '';
}

function cell(tag, className, content) {
  const c = el(tag, className);
  if (content instanceof Node) c.append(content);
  else c.textContent = content;
  return c;
}

function historyRow(run) {
  const row = el('tr', 'h-row');
  row.append(
    cell('td', 'h-date', run.date),
    cell('td', 'h-lang', el('span', 'chip', run.lang ? t('lang.' + run.lang) : '')),
    cell('td', 'h-mode', modeName(run)),
    cell('td', 'h-wpm', isolateRuns(t('history.wpm', { n: Math.round(run.wpm) }), uiDir())),
    cell('td', 'h-acc', Math.round(run.acc) + '%'),
  );
  return row;
}

// The list is a table: its column heads name what each figure is.
function historyTable(runs) {
  const head = el('tr', 'h-head');
  for (const [className, key] of [['h-date', 'history.date'], ['h-lang', 'settings.lang'], ['h-mode', 'history.mode'],
    ['h-wpm', 'stats.wpm'], ['h-acc', 'stats.acc']]) {
    const th = cell('th', className, t(key));
    th.scope = 'col';
    head.append(th);
  }
  const table = el('table', 'h-table');
  const thead = el('thead');
  thead.append(head);
  const tbody = el('tbody');
  tbody.append(...runs.map(historyRow));
  table.append(thead, tbody);
  return table;
}

function drawHistory(runs) {
  const rows = historyRows(runs);
  $('history-list').replaceChildren(rows.length ? historyTable(rows) : emptyMessage());
}

/** Draws the totals, the chart and the history from the filtered runs. */
export function render() {
  const runs = filterRuns(store.data.history, filter);
  drawTotals(runs);
  drawChart(runs);
  drawHistory(runs);
}

function setFilter(value) {
  filter = value;
  for (const chip of $('progress-filter').querySelectorAll('[data-flang]')) {
    chip.classList.toggle('active', chip.dataset.flang === value);
  }
  render();
}

/** Shows tab `name` (`chart`, `heatmap`, `history` or `awards`). */
function showTab(name) {
  for (const b of $('progress-tabs').querySelectorAll('[data-tab]')) b.classList.toggle('active', b.dataset.tab === name);
  for (const pane of document.querySelectorAll('#screen-progress .tab-pane')) pane.classList.toggle('active', pane.id === 'tab-' + name);
}

export function init() {
  $('progress-filter').addEventListener('click', (e) => {
    const chip = e.target.closest('[data-flang]');
    if (chip) setFilter(chip.dataset.flang);
  });
  $('progress-tabs').addEventListener('click', (e) => {
    const tab = e.target.closest('[data-tab]');
    if (tab) showTab(tab.dataset.tab);
  });
  bus.on('screen-changed', (id) => {
    visible = id === 'progress';
    if (visible) render();
  });
  bus.on('session-recorded', () => {
    if (visible) render();
  });
  bus.on('settings-changed', (name) => {
    if (name === 'lang' && visible) render();
  });
  visible = isScreen('progress');
}
