// Appearance: the attributes of the document's root element that the style
// sheets and the text lookup read (theme, display mode, font size, the three
// show switches, language and direction), kept in step with the settings
// and, in mode `system`, with the system's colour scheme. Never imports a
// feature.
import { bus } from './bus.js';
import { store } from './store.js';
import { applyI18n } from './i18n.js';

// The settings whose change shows in a root attribute.
const SHOWN = new Set(['theme', 'mode', 'fontSize', 'showKeyboard', 'showLatinHints', 'showFingers']);

const darkQuery = () => window.matchMedia?.('(prefers-color-scheme: dark)');

/** Sets the root attributes from the settings. */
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

/**
 * Applies the appearance and keeps it applied. Called at boot before any
 * feature's init, so that on a language change the root language and the
 * static texts are in place before any other listener looks a text up.
 */
export function init() {
  applyAppearance();
  darkQuery()?.addEventListener?.('change', () => {
    if (store.data.settings.mode === 'system') applyAppearance();
  });
  bus.on('lang-changed', () => {
    applyAppearance();
    applyI18n();
  });
  bus.on('settings-changed', (name) => {
    if (SHOWN.has(name)) applyAppearance();
  });
}
