// The learner's own texts: the "My Text" section of the settings panel, where
// up to ten texts are saved under a name, listed, practised and deleted. A
// saved text keeps the language it was detected in, and is practised in that
// language on its keyboard whatever the interface language is. Everything
// the learner wrote is set as text, never as markup. The rules live in
// customrules.js; this module is their DOM and the practice source of mode
// `custom`.
import { bus } from './bus.js';
import { store } from './store.js';
import { toast, showScreen } from './shell.js';
import { t } from './i18n.js';
import { LANGS, detectLang } from './layouts.js';
import { startPractice, registerSource } from './typing.js';
import { closePanel } from './settings.js';
import { checkText, textName, charList, pairList, length, typeableForm, untypeable } from './customrules.js';

const $ = (id) => document.getElementById(id);

const texts = () => store.data.customTexts;

// A stored entry as the list shows it; an entry from an older or damaged
// document still gets a row, so that it can be deleted.
function entryView(entry, k) {
  const ok = entry !== null && typeof entry === 'object';
  const text = ok && typeof entry.text === 'string' ? entry.text : '';
  const name = ok && typeof entry.name === 'string' && entry.name.trim() ? entry.name : t('settings.custom') + ' ' + (k + 1);
  const lang = ok && LANGS.includes(entry.lang) ? entry.lang : detectLang(text);
  return { name, lang, text };
}

// The keyboard is named in the interface language ("the Turkish keyboard"),
// not by the language's own name, which would not fit the sentence.
const keyboardName = (lang) => t('langName.' + lang);

/** Why a text cannot be practised: the characters its keyboard cannot give. */
export function untypeableMessage(lang, chars) {
  return t('settings.customUntypeable', { lang: keyboardName(lang), chars: charList(chars) });
}

/**
 * The toast of a saved text: "Saved", and what the practice will differ in
 * from what was pasted, so that no change comes as a surprise mid-run.
 */
export function savedMessage({ lang, letters = [], marks = [] }) {
  const parts = [t('toast.saved')];
  if (letters.length) parts.push(t('settings.customAs', { lang: keyboardName(lang), pairs: pairList(lang, letters) }));
  if (marks.length) parts.push(t('settings.customMarks', { lang: keyboardName(lang), chars: charList(marks) }));
  return parts.join(' · ');
}

/** Saves the text in the fields under their name, or tells why it cannot. */
export function save() {
  const nameField = $('custom-name');
  const textField = $('custom-text');
  const count = texts().length;
  const checked = checkText(textField.value, count);
  if (!checked.ok) {
    const message = {
      short: () => t('settings.customEmpty'),
      long: () => t('settings.customLong'),
      full: () => t('settings.customFull'),
      untypeable: () => untypeableMessage(checked.lang, checked.chars),
    }[checked.reason]();
    toast(message, '⚠');
    return false;
  }
  const name = textName(nameField.value, t('settings.custom'), count);
  texts().push({ name, lang: checked.lang, text: checked.text });
  store.save();
  toast(savedMessage(checked), '📥');
  nameField.value = '';
  textField.value = '';
  renderList();
  return true;
}

/** Practises saved text `k`: the panel closes and the run starts on the home screen. */
export function practise(k) {
  const entry = texts()[k];
  if (entry === undefined) return;
  const view = entryView(entry, k);
  if (!view.text) return;
  // A text kept before characters were checked on saving may hold some that
  // no key types: such a run could never be finished.
  const text = typeableForm(view.lang, view.text);
  const bad = untypeable(view.lang, text);
  if (bad.length) {
    toast(untypeableMessage(view.lang, bad), '⚠');
    return;
  }
  const { lang } = view;
  closePanel();
  showScreen('home');
  startPractice({ mode: 'custom', lang, text });
}

/** Deletes saved text `k` at once. */
export function remove(k) {
  if (k < 0 || k >= texts().length) return;
  texts().splice(k, 1);
  store.save();
  renderList();
  // The row under the focus is gone: keep the focus in the section.
  const rows = $('custom-list')?.querySelectorAll('.c-del');
  (rows?.[Math.min(k, rows.length - 1)] ?? $('custom-text'))?.focus();
}

// A row's button: the glyph shows, the tooltip names the action, and the
// accessible name adds the text's name, so that a screen reader tells the
// rows' buttons apart.
function iconButton(markers, glyph, labelKey, name, onClick) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'icon-btn ' + markers;
  b.textContent = glyph;
  b.title = t(labelKey);
  b.setAttribute('aria-label', t(labelKey) + ': ' + name);
  b.addEventListener('click', onClick);
  return b;
}

function row(entry, k) {
  const { name, lang, text } = entryView(entry, k);
  const el = document.createElement('div');
  el.className = 'custom-row';
  const n = document.createElement('span');
  n.className = 'c-name';
  n.dir = 'auto';
  n.textContent = name;
  n.title = name;
  const chip = document.createElement('span');
  chip.className = 'chip';
  chip.lang = lang;
  chip.textContent = t('lang.' + lang);
  const count = document.createElement('span');
  count.className = 'c-count';
  count.textContent = String(length(text));
  const play = iconButton('c-play', '▶', 'settings.practice', name, () => practise(k));
  play.disabled = !text;
  const del = iconButton('c-del', '✕', 'settings.delete', name, () => remove(k));
  el.append(n, chip, count, play, del);
  return el;
}

/** Redraws the list from the document. */
function renderList() {
  const list = $('custom-list');
  if (!list) return;
  const all = texts();
  if (all.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'custom-empty';
    empty.textContent = t('settings.customNone');
    list.replaceChildren(empty);
    return;
  }
  list.replaceChildren(...all.map(row));
}

export function init() {
  registerSource('custom', {
    // "New Text" after a saved text is that text again.
    next: (opts) => ({ key: 'result.newText', start: () => startPractice(opts) }),
  });
  $('btn-save-custom')?.addEventListener('click', save);
  bus.on('lang-changed', renderList);
  bus.on('settings-changed', (name) => {
    if (name === 'lang') renderList();
  });
  renderList();
}
