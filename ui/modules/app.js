// The application core: the learner's document and its store, the event
// bus, screens, the UI lock, toasts, appearance, the recording of finished
// runs, and the boot that brings every module up in its fixed order.
import * as i18n from './i18n.js';
import * as sound from './sound.js';
import * as keyboard from './keyboard.js';
import * as fingers from './fingers.js';
import * as typing from './typing.js';
import * as testmode from './testmode.js';
import { randomText } from './texts.js';
import { STORAGE_KEY, loadDocument, applySession, isRecordable, shownStreak, todayStr as dayString } from './userdata.js';

const $ = (id) => document.getElementById(id);

/* ---------- store ---------- */

function storage() {
  try {
    return window.localStorage;
  } catch {
    return null; // storage blocked: the UI runs on the defaults
  }
}

export const store = {
  data: loadDocument(null),
  load() {
    let text = null;
    try {
      text = storage()?.getItem(STORAGE_KEY) ?? null;
    } catch {
      text = null;
    }
    this.data = loadDocument(text);
  },
  save() {
    try {
      storage()?.setItem(STORAGE_KEY, JSON.stringify(this.data));
    } catch {
      // Full or blocked: the next save tries again.
    }
  },
  reset() {
    try {
      storage()?.removeItem(STORAGE_KEY);
    } catch {
      // Nothing to remove then.
    }
    location.reload();
  },
};

/* ---------- bus ---------- */

const listeners = new Map();

export const bus = {
  on(evt, fn) {
    if (!listeners.has(evt)) listeners.set(evt, []);
    listeners.get(evt).push(fn);
  },
  emit(evt, payload) {
    for (const fn of listeners.get(evt) || []) {
      try {
        fn(payload);
      } catch (err) {
        console.error('bus:' + evt, err);
      }
    }
  },
};

/* ---------- small shared operations ---------- */

export function todayStr(offsetDays = 0) {
  return dayString(offsetDays);
}

export function uiLang() {
  return store.data.settings.lang;
}

export function t(key, vars) {
  return i18n.t(key, vars);
}

const darkQuery = () => window.matchMedia?.('(prefers-color-scheme: dark)');

export function applyAppearance() {
  const s = store.data.settings;
  const root = document.documentElement;
  const mode = s.mode === 'system' ? (darkQuery()?.matches ? 'dark' : 'light') : s.mode;
  root.dataset.theme = s.theme;
  root.dataset.mode = mode;
  root.dataset.fontsize = s.fontSize;
  root.dataset.latin = s.showLatinHints ? 'on' : 'off';
  root.dataset.kb = s.showKeyboard ? 'on' : 'off';
  root.dataset.fingers = s.showFingers ? 'on' : 'off';
  root.lang = s.lang;
  root.dir = s.lang === 'ug' || s.lang === 'ar' ? 'rtl' : 'ltr';
}

export function showScreen(id) {
  for (const el of document.querySelectorAll('.screen')) {
    el.classList.toggle('active', el.id === 'screen-' + id);
  }
  bus.emit('screen-changed', id);
}

/* ---------- UI lock and the layers above the screens ---------- */

const isOpen = (id) => $(id)?.classList.contains('open') ?? false;

export function refreshUiLock() {
  const locked = isOpen('settings-panel') || isOpen('result-modal') || isOpen('update-modal');
  $('overlay').classList.toggle('open', locked);
  document.body.classList.toggle('ui-lock', locked);
}

export function uiLocked() {
  return document.body.classList.contains('ui-lock');
}

export function openModal() {
  $('result-modal').classList.add('open');
  refreshUiLock();
}

export function closeModal() {
  $('result-modal').classList.remove('open');
  refreshUiLock();
}

// The settings panel and the update dialog bring their own close operations;
// until a module registers one, the core closes the element itself.
const layerClosers = { panel: null, update: null };

/** Lets the settings panel ('panel') or the update dialog ('update') own its closing. */
export function registerCloser(layer, fn) {
  layerClosers[layer] = fn;
}

function closePanel() {
  if (layerClosers.panel) return layerClosers.panel();
  $('settings-panel').classList.remove('open');
  refreshUiLock();
}

function closeUpdateDialog() {
  if (layerClosers.update) return layerClosers.update();
  $('update-modal').classList.remove('open');
  refreshUiLock();
  return true;
}

/* ---------- toasts ---------- */

export function toast(msg, icon = '✦') {
  const el = document.createElement('div');
  el.className = 'toast';
  const ic = document.createElement('span');
  ic.className = 't-ic';
  ic.textContent = icon;
  if (!icon) ic.classList.add('hidden');
  const text = document.createElement('span');
  text.className = 't-msg';
  text.textContent = msg;
  el.append(ic, text);
  $('toast-zone').append(el);
  setTimeout(() => el.classList.add('out'), 3200);
  setTimeout(() => el.remove(), 3650);
  return el;
}

/* ---------- recording a finished run ---------- */

export function recordSession(result) {
  if (!isRecordable(result)) return result;
  const toasts = applySession(store.data, result, todayStr(), todayStr(-1));
  for (const { key, icon } of toasts) toast(t(key), icon);
  store.save();
  updateStreakChip();
  bus.emit('session-recorded', result);
  return result;
}

export function updateStreakChip() {
  const n = shownStreak(store.data.streak, todayStr(), todayStr(-1));
  $('streak-num').textContent = String(n);
  $('streak-chip').classList.toggle('zero', n === 0);
}

/* ---------- practice and links ---------- */

export function startFreePractice() {
  const lang = uiLang();
  typing.startPractice({ mode: 'free', lang, text: randomText(lang) });
}

function hostBridge() {
  const host = window.yvHost;
  return host && typeof host.invoke === 'function' ? host : null;
}

export function openExternal(url) {
  const host = hostBridge();
  if (host) {
    Promise.resolve()
      .then(() => host.invoke('openUrl', { url }))
      .catch(() => {});
  } else {
    window.open(url, '_blank', 'noopener,noreferrer');
  }
}

/* ---------- boot ---------- */

function onEscape(e) {
  if (e.key !== 'Escape') return;
  if (isOpen('update-modal')) {
    closeUpdateDialog();
  } else if (isOpen('result-modal')) {
    closeModal();
  } else if (isOpen('settings-panel')) {
    closePanel();
  } else if ($('test-menu') && !$('test-menu').classList.contains('hidden')) {
    testmode.hideMenu();
  } else if (!$('screen-home').classList.contains('active')) {
    showScreen('home');
  }
}

function wireFrame() {
  $('btn-progress').addEventListener('click', () => showScreen('progress'));
  $('btn-lessons').addEventListener('click', () => showScreen('lessons'));
  for (const b of document.querySelectorAll('.btn-back')) b.addEventListener('click', () => showScreen('home'));
  $('btn-new-text').addEventListener('click', () => startFreePractice());
  $('btn-restart').addEventListener('click', () => typing.restart());
  $('overlay').addEventListener('click', () => {
    if (isOpen('settings-panel')) closePanel();
    if (isOpen('result-modal')) closeModal();
    if (isOpen('update-modal')) closeUpdateDialog();
  });
  $('btn-result-again').addEventListener('click', () => {
    closeModal();
    typing.restart();
  });
  for (const a of document.querySelectorAll('.brand-link')) {
    a.addEventListener('click', (e) => {
      e.preventDefault();
      openExternal(t('brand.url'));
    });
  }
  window.addEventListener('keydown', onEscape);
}

// The boot order is also the order in which listeners run.
const MODULES = [i18n, sound, keyboard, fingers, typing, testmode];

export function boot() {
  store.load();
  applyAppearance();
  darkQuery()?.addEventListener?.('change', () => {
    if (store.data.settings.mode === 'system') applyAppearance();
  });
  for (const m of MODULES) m.init();
  i18n.applyI18n();
  keyboard.renderKeyboard(uiLang());
  updateStreakChip();
  wireFrame();
  showScreen('home');
  startFreePractice();
  window.__yv = { store, bus, showScreen, typing, recordSession, updater: null };
}

if (typeof document !== 'undefined') boot();
