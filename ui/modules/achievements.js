// The awards: eight one-time achievements unlocked by recorded runs, each
// announced once with a toast and the success sound, and the progress
// screen's fourth tab with the daily-goal ring, the day streak and the grid
// of all achievements. The conditions and the ring's numbers are
// achievementrules.js; a run's awards are written and announced with the
// rest of what the run changed (runend.js, recording.js); this module plays
// their sound and draws the tab. It writes nothing.
import { bus } from './bus.js';
import { store } from './store.js';
import { isScreen } from './shell.js';
import { t, tCount } from './i18n.js';
import { todayStr, shownStreak, isPlainObject } from './userdata.js';
import * as sound from './sound.js';
import { ACH, unlockedIds, goalModel } from './achievementrules.js';
import { el, svgEl } from './dom.js';

const $ = (id) => document.getElementById(id);


/** The goal's count line, "2.5 / 10 minutes": the unit agrees with the goal beside it. */
export function goalCount(g) {
  return `${g.shown} / ${tCount('settings.goalUnit', g.goal)}`;
}

function ring(g) {
  const svg = svgEl('svg', { viewBox: '0 0 120 120', class: 'goal-ring', 'aria-hidden': 'true' });
  svg.append(svgEl('circle', { class: 'ring-track', cx: 60, cy: 60, r: 52, 'stroke-width': 10 },
    { fill: 'none', stroke: 'var(--border)' }));
  if (g.ratio > 0) {
    svg.append(svgEl('circle', {
      class: 'ring-arc', cx: 60, cy: 60, r: 52, 'stroke-width': 10, 'stroke-linecap': 'round',
      'stroke-dasharray': g.dash, 'stroke-dashoffset': g.offset, transform: 'rotate(-90 60 60)',
    }, { fill: 'none', stroke: 'var(--accent)' }));
  }
  const text = svgEl('text', {
    x: 60, y: 60, 'text-anchor': 'middle', 'dominant-baseline': 'central', 'font-size': 30, 'font-weight': 700,
  }, { fill: 'var(--text)' });
  text.textContent = g.shown;
  svg.append(text);
  return svg;
}

function drawGoal() {
  const d = store.data;
  const settings = isPlainObject(d.settings) ? d.settings : {};
  const minutes = isPlainObject(d.dailyMinutes) ? d.dailyMinutes[todayStr()] : 0;
  const g = goalModel(minutes, settings.dailyGoalMin);

  const info = el('div', 'goal-info');
  info.append(el('div', 'goal-title', t('awards.goalTitle')),
    el('div', 'goal-count', goalCount(g)));
  if (g.reached) info.append(el('div', 'goal-done', t('awards.goalDone')));

  const streak = isPlainObject(d.streak) ? d.streak : {};
  const current = shownStreak(streak, todayStr(), todayStr(-1));
  const best = typeof streak.best === 'number' && Number.isFinite(streak.best) ? streak.best : 0;
  const block = el('div', 'goal-streak');
  const now = el('div', 'streak-now');
  now.append(el('span', 'streak-flame', '🔥'), el('b', 'streak-current', String(current)),
    el('span', 'streak-label', t('awards.streak')));
  const longest = el('div', 'streak-best');
  longest.append(el('b', 'streak-best-num', String(best)), el('span', 'streak-label', t('awards.streakBest')));
  block.append(now, longest);

  $('goal-box').replaceChildren(ring(g), info, block);
  // The ring's number is drawn, not read: say it with its unit.
  $('goal-box').setAttribute('aria-label', `${t('awards.goalTitle')}: ${goalCount(g)}`);
}

function drawGrid() {
  const have = unlockedIds(store.data);
  const cards = ACH.map((a) => {
    const on = have.has(a.id);
    const card = el('div', 'award ' + (on ? 'unlocked' : 'locked'));
    card.dataset.ach = a.id;
    card.append(el('div', 'a-icon', a.icon), el('div', 'a-name', t(`ach.${a.id}.name`)),
      el('div', 'a-desc', t(`ach.${a.id}.desc`)));
    if (!on) {
      const lock = el('span', 'a-lock', '🔒');
      lock.title = t('awards.locked');
      card.append(lock);
    }
    return card;
  });
  $('awards-grid').replaceChildren(...cards);
}

/** Draws the goal block and the achievement grid. */
export function render() {
  drawGoal();
  drawGrid();
}

const ifShowing = () => {
  if (isScreen('progress')) render();
};

export function init() {
  bus.on('session-recorded', (change) => {
    if (change.awards.length) sound.finish(true);
    ifShowing();
  });
  bus.on('screen-changed', (id) => {
    if (id === 'progress') render();
  });
  bus.on('lang-changed', ifShowing);
  bus.on('settings-changed', (name) => {
    if (name === 'dailyGoalMin') ifShowing();
  });
  $('progress-tabs').addEventListener('click', (e) => {
    if (e.target.closest('[data-tab]')?.dataset.tab === 'awards') render();
  });
}
