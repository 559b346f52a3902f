// The numbers of the progress screen, worked out from the history of
// recorded runs: the language filter, the four totals, the thirty day slots
// of the chart with the drawing's geometry, and the rows of the history list.
// Pure functions over plain data: no DOM, no storage, no clock of their own
// (the caller passes the Day strings of the window). A history entry that is
// not an object is skipped; a field of the wrong type counts as empty or 0,
// so a damaged document draws what it can.
import { isPlainObject, todayStr } from './userdata.js';

const CHART_DAYS = 30;
const HISTORY_ROWS = 30;

// The drawing's own coordinates: a 720 × 260 view box and the plot inside
// its margins.
export const CHART = Object.freeze({
  width: 720, height: 260,
  left: 46, right: 674, top: 18, base: 230,
  speedLabelX: 38, accLabelX: 682, tickEnd: 234, dateLabelY: 248,
});
const PLOT_W = CHART.right - CHART.left; // 628
const PLOT_H = CHART.base - CHART.top; // 212
const GRID_FRACTIONS = [0, 0.25, 0.5, 0.75, 1];
const TICK_SLOTS = [0, 5, 10, 15, 20, 25, 29];

const count = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);
const text = (v) => (typeof v === 'string' ? v : '');
const round1 = (v) => Math.round(v * 10) / 10;

/**
 * One history entry as the screen reads it, or null for an entry that is not
 * an object. Numbers that are missing, not finite or negative count as 0.
 */
export function readRun(entry) {
  if (!isPlainObject(entry)) return null;
  return {
    date: text(entry.date),
    lang: text(entry.lang),
    mode: text(entry.mode),
    lessonId: text(entry.lessonId),
    wpm: count(entry.wpm),
    acc: count(entry.acc),
    chars: count(entry.chars),
    seconds: count(entry.seconds),
  };
}

/** The runs the filter (`all` or a language code) lets through, in stored order. */
export function filterRuns(history, filter) {
  const runs = [];
  for (const entry of Array.isArray(history) ? history : []) {
    const run = readRun(entry);
    if (run && (filter === 'all' || run.lang === filter)) runs.push(run);
  }
  return runs;
}

/** Best speed (whole), total seconds, total characters (whole) and the number of runs. */
export function totals(runs) {
  let best = 0;
  let seconds = 0;
  let chars = 0;
  for (const r of runs) {
    if (r.wpm > best) best = r.wpm;
    seconds += r.seconds;
    chars += r.chars;
  }
  return { best: Math.round(best), seconds, chars: Math.round(chars), sessions: runs.length };
}

/**
 * Total time as whole hours and minutes: minutes rounded as a whole, then
 * split at 60 (hours null below an hour).
 */
export function timeParts(seconds) {
  const m = Math.round(seconds / 60);
  return m >= 60 ? { hours: Math.floor(m / 60), minutes: m % 60 } : { hours: null, minutes: m };
}

/**
 * The chart's day slots, oldest first, for the Day strings of the window
 * (`days`, oldest first; today last). Runs on other days are ignored.
 */
export function daySlots(runs, days) {
  const slots = days.map((date) => ({ date, n: 0, wpm: 0, accSum: 0, nonTest: false }));
  const byDate = new Map(slots.map((s) => [s.date, s]));
  for (const r of runs) {
    const slot = byDate.get(r.date);
    if (!slot) continue;
    slot.n++;
    if (r.wpm > slot.wpm) slot.wpm = r.wpm;
    slot.accSum += r.acc;
    if (r.mode !== 'test') slot.nonTest = true;
  }
  return slots;
}

/** The speed scale's top: the best daily speed rounded up to tens, at least 40. */
export function speedTop(slots) {
  const highest = Math.max(0, ...slots.filter((s) => s.n > 0).map((s) => s.wpm));
  return Math.max(40, Math.ceil(highest / 10) * 10);
}

const slotX = (i, last) => round1(CHART.left + (PLOT_W * i) / last);

/** A path through points: "M x y L x y …". */
export function pathOf(points) {
  return points.map(([x, y], k) => `${k === 0 ? 'M' : 'L'}${x} ${y}`).join(' ');
}

/**
 * The geometry of the chart for the slots, or null when no slot has a run:
 * gridlines with their scale labels, date ticks, the accuracy and speed
 * segments (days without runs break them), and the speed dots (`ring` when
 * the day had only timed tests). Coordinates carry one decimal.
 */
export function chartModel(slots) {
  if (!slots.some((s) => s.n > 0)) return null;
  const last = slots.length - 1;
  const wTop = speedTop(slots);
  const grid = GRID_FRACTIONS.map((f) => ({
    y: round1(CHART.base - PLOT_H * f),
    speed: Math.round(wTop * f),
    acc: Math.round(100 * f),
  }));
  const ticks = TICK_SLOTS.filter((i) => i <= last).map((i) => ({
    x: slotX(i, last),
    label: slots[i].date.slice(5),
  }));
  const speedSegs = [];
  const accSegs = [];
  const dots = [];
  let speed = null;
  let acc = null;
  slots.forEach((s, i) => {
    if (s.n === 0) {
      speed = acc = null;
      return;
    }
    const x = slotX(i, last);
    const sy = round1(CHART.top + PLOT_H * (1 - Math.min(s.wpm, wTop) / wTop));
    const ay = round1(CHART.top + PLOT_H * (1 - Math.min(s.accSum / s.n, 100) / 100));
    if (!speed) speedSegs.push((speed = []));
    if (!acc) accSegs.push((acc = []));
    speed.push([x, sy]);
    acc.push([x, ay]);
    dots.push({ x, y: sy, ring: !s.nonTest });
  });
  return { wTop, grid, ticks, speedSegs, accSegs, dots };
}

/** The history list's runs: the last thirty, newest first. */
export function historyRows(runs) {
  return runs.slice(-HISTORY_ROWS).reverse();
}

/** The days of the chart with runs, newest first, with their best speed and mean accuracy (whole numbers). */
export function recentDays(slots, n) {
  const out = [];
  for (let i = slots.length - 1; i >= 0 && out.length < n; i--) {
    const s = slots[i];
    if (s.n > 0) out.push({ date: s.date, wpm: Math.round(s.wpm), acc: Math.round(Math.min(s.accSum / s.n, 100)) });
  }
  return out;
}

/**
 * The Day strings of the chart's window at `now`, oldest first: the 30 local
 * calendar days up to today. Counted in calendar days, not in steps of 24
 * hours: in the first hour after a daylight-saving change a 24-hour step
 * lands two dates back and a day would drop out of the chart.
 */
export function chartDays(now) {
  const today = new Date(now);
  return Array.from({ length: CHART_DAYS }, (_, i) => {
    const noon = new Date(today.getFullYear(), today.getMonth(), today.getDate() - (CHART_DAYS - 1 - i), 12);
    return todayStr(0, noon.getTime());
  });
}
