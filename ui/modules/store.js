// The store of the learner's document: the one persistent User-data document
// in memory (`store.data`), its load from and save to the web view's storage,
// and `update`, the one way a setting changes: it sets the value, saves the
// whole document and announces the change on the bus. Every module reads the
// document in place; a module that changes a member of its own calls
// `store.save()`. Never imports a feature.
import { bus as sharedBus } from './bus.js';
import { STORAGE_KEY, loadDocument, isPlainObject } from './userdata.js';

/**
 * The settings `update` accepts, with the name it announces in
 * `settings-changed` (null: saved, not announced, so dragging the volume
 * slider does not redraw every view).
 */
const SETTINGS = Object.freeze({
  lang: 'lang',
  theme: 'theme',
  mode: 'mode',
  'sound.on': 'sound',
  'sound.type': 'sound',
  'sound.volume': null,
  fontSize: 'fontSize',
  showKeyboard: 'showKeyboard',
  showLatinHints: 'showLatinHints',
  showFingers: 'showFingers',
  autoHamza: 'autoHamza',
  dailyGoalMin: 'dailyGoalMin',
});

function browserStorage() {
  try {
    return window.localStorage;
  } catch {
    return null; // no storage (blocked, or not a browser): the UI runs on the defaults
  }
}

/**
 * A store over `storage()` (a Storage or null) that announces on `bus` and
 * starts over with `reload()` after a reset.
 */
export function createStore({ storage = browserStorage, bus = sharedBus, reload = () => location.reload() } = {}) {
  return {
    data: loadDocument(null),
    // True when nothing was stored before this start: the very first one.
    isNew: false,

    /** Reads and merges the stored document; unreadable or broken means the defaults. */
    load() {
      let text = null;
      try {
        text = storage()?.getItem(STORAGE_KEY) ?? null;
      } catch {
        text = null;
      }
      this.data = loadDocument(text);
      this.isNew = text === null;
    },

    /** Writes the whole document; a failure is ignored and the next save tries again. */
    save() {
      try {
        storage()?.setItem(STORAGE_KEY, JSON.stringify(this.data));
      } catch {
        // Full or blocked: the document in memory goes on.
      }
    },

    /**
     * Puts `doc` (a checked document from a progress file) in place of the
     * learner's whole document and starts the UI over on it. False, with
     * nothing changed, when the storage refuses the write: a replacement
     * that would be gone at the next start must not look done.
     */
    replace(doc) {
      const next = loadDocument(JSON.stringify(doc));
      const text = JSON.stringify(next);
      try {
        const s = storage();
        if (!s) return false;
        s.setItem(STORAGE_KEY, text);
        if (s.getItem(STORAGE_KEY) !== text) return false;
      } catch {
        return false;
      }
      this.data = next;
      reload();
      return true;
    },

    /** Removes the stored document and starts the UI over on the defaults. */
    reset() {
      try {
        storage()?.removeItem(STORAGE_KEY);
      } catch {
        // Nothing to remove then.
      }
      reload();
    },

    /**
     * Sets the setting `name` (a key of SETTINGS, such as `theme` or
     * `sound.volume`) to `value`, saves, and announces it: a language change
     * as `lang-changed` and then `settings-changed`, any other setting as
     * `settings-changed` with its SETTINGS name.
     */
    update(name, value) {
      if (!Object.hasOwn(SETTINGS, name)) throw new Error('unknown setting: ' + name);
      const path = name.split('.');
      let into = this.data.settings;
      for (const key of path.slice(0, -1)) {
        if (!isPlainObject(into[key])) into[key] = {};
        into = into[key];
      }
      into[path.at(-1)] = value;
      this.save();
      if (name === 'lang') bus.emit('lang-changed', value);
      if (SETTINGS[name] !== null) bus.emit('settings-changed', SETTINGS[name]);
    },
  };
}

export const store = createStore();

/** The interface language, which is also the practice language. */
export function uiLang() {
  return store.data.settings.lang;
}
