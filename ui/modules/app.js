// The entry of the UI, and the only module that imports the features: it
// boots every module once, in a fixed order that is also the order in which
// their bus listeners and key listeners run, wires the frame's buttons and
// starts a free practice. The core the features build on lives in modules of
// its own (bus, store, shell, appearance, recording, host); the operations of
// the core are re-exported here under their usual names for whoever inspects
// the running UI.
import { bus } from './bus.js';
import { store, uiLang } from './store.js';
import * as shell from './shell.js';
import { showScreen } from './shell.js';
import * as appearance from './appearance.js';
import { recordSession, updateStreakChip } from './recording.js';
import { openExternal } from './host.js';
import * as i18n from './i18n.js';
import * as sound from './sound.js';
import * as settings from './settings.js';
import * as keyboard from './keyboard.js';
import * as fingers from './fingers.js';
import * as typing from './typing.js';
import * as result from './result.js';
import * as freepractice from './freepractice.js';
import * as lessons from './lessons.js';
import * as testmode from './testmode.js';
import * as storagenotice from './storagenotice.js';
import * as customtext from './customtext.js';
import * as stats from './stats.js';
import * as heatmap from './heatmap.js';
import * as smartpractice from './smartpractice.js';
import * as achievements from './achievements.js';
import * as updater from './updater.js';
import * as feedback from './feedback.js';
import * as tooltips from './tooltips.js';
import * as keepprogress from './keepprogress.js';
import * as welcome from './welcome.js';
import { startFreePractice } from './freepractice.js';

export { bus, store, uiLang, showScreen, recordSession, updateStreakChip, startFreePractice, openExternal };
export { refreshUiLock, uiLocked, toast } from './shell.js';
export { applyAppearance } from './appearance.js';
export { openModal, closeModal } from './result.js';
export { todayStr } from './userdata.js';
export { t } from './i18n.js';

const $ = (id) => document.getElementById(id);

// The boot order of the features; their listeners run in this order.
const FEATURES = [i18n, sound, settings, keyboard, fingers, typing, result, freepractice, lessons, stats, testmode, heatmap, smartpractice, customtext, storagenotice, achievements, updater, feedback, keepprogress, welcome, tooltips];

function wireFrame() {
  $('btn-new-text').addEventListener('click', () => startFreePractice());
  $('btn-restart').addEventListener('click', () => typing.restart());
  for (const a of document.querySelectorAll('.brand-link')) {
    a.addEventListener('click', (e) => {
      e.preventDefault();
      openExternal(i18n.t('brand.url'));
    });
  }
  // Last: Escape runs after every feature's key listener.
  shell.init();
}

export function boot() {
  // Marks for the start-up profile (bench/startup.js): what the modules cost
  // before this point, and the features' own start after it.
  performance.mark('yv-boot');
  store.load();
  appearance.init();
  for (const m of FEATURES) m.init();
  performance.mark('yv-features');
  i18n.applyI18n();
  keyboard.renderKeyboard(uiLang());
  updateStreakChip();
  wireFrame();
  showScreen('home');
  startFreePractice();
  welcome.showIfFirstStart();
  performance.mark('yv-booted');
  window.__yv = { store, bus, showScreen, typing, recordSession, updater };
}

if (typeof document !== 'undefined') boot();
