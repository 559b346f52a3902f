// Recording a finished run: the pipeline every run passes through before
// its result shows (history, error counts, daily minutes, streak, speed
// record, goal and record toasts, save, `session-recorded`), and the streak
// chip of the top bar. The rules themselves are userdata.js; this is their
// I/O. Never imports a feature.
import { bus } from './bus.js';
import { store } from './store.js';
import { toast } from './shell.js';
import { t } from './i18n.js';
import { applySession, isRecordable, shownStreak, todayStr } from './userdata.js';

/**
 * Records `result` when it counts (10 correct characters or more), adding
 * `date` and `isRecord` to it, and announces it; returns the same result.
 */
export function recordSession(result) {
  if (!isRecordable(result)) return result;
  const toasts = applySession(store.data, result, todayStr(), todayStr(-1));
  for (const { key, icon } of toasts) toast(t(key), icon);
  store.save();
  updateStreakChip();
  bus.emit('session-recorded', result);
  return result;
}

/** Shows the streak while it is alive (last run today or yesterday), else 0. */
export function updateStreakChip() {
  const n = shownStreak(store.data.streak, todayStr(), todayStr(-1));
  document.getElementById('streak-num').textContent = String(n);
  document.getElementById('streak-chip').classList.toggle('zero', n === 0);
}
