// Recording a finished run: the one step every recordable run passes through
// before its result shows (runend.js writes what the run changed), then the
// save, the toasts drawn from that change, the streak chip and
// `session-recorded` for the views that redraw; and the streak chip of the
// top bar. Never imports a feature.
import { bus } from './bus.js';
import { store } from './store.js';
import { toast } from './shell.js';
import { t } from './i18n.js';
import { isRecordable, shownStreak, todayStr } from './userdata.js';
import { recordRun } from './runend.js';

/**
 * Records `result` when it counts (10 correct characters or more) and
 * returns what it changed (runend.js: history row, stars, unlocked lesson,
 * awards, goal, record, toasts); null when the run is not recorded.
 */
export function recordSession(result) {
  if (!isRecordable(result)) return null;
  const change = recordRun(store.data, result, todayStr(), todayStr(-1));
  store.save();
  for (const { key, icon } of change.toasts) toast(t(key), icon);
  updateStreakChip();
  bus.emit('session-recorded', change);
  return change;
}

/** Shows the streak while it is alive (last run today or yesterday), else 0. */
export function updateStreakChip() {
  const n = shownStreak(store.data.streak, todayStr(), todayStr(-1));
  document.getElementById('streak-num').textContent = String(n);
  document.getElementById('streak-chip').classList.toggle('zero', n === 0);
}
