// The welcome of the very first start: a card over the practice that says,
// in the interface language, what the program does with the learner's
// keyboard, and offers the first lesson or free practice. It shows only
// when no document was stored before this start, so a returning learner
// never meets it. It is no dialog and locks nothing: keys typed while it
// shows reach the practice as ever, and the first one that starts the run
// puts the card away. A choice saves the document, so it never comes back.
import { bus } from './bus.js';
import { store, uiLang } from './store.js';
import { getState } from './typing.js';
import { startLesson } from './lessons.js';
import { LESSONS } from './curriculum.js';

const $ = (id) => document.getElementById(id);

let card = null;

/** Whether the welcome shows. */
export function isOpen() {
  return !!card && !card.classList.contains('hidden');
}

function hide() {
  card?.classList.add('hidden');
}

function choose(start) {
  hide();
  // Saving is what marks the start as no longer the first.
  store.save();
  start?.();
}

function markLanguage() {
  for (const b of card.querySelectorAll('[data-wlang]')) {
    b.setAttribute('aria-pressed', String(b.dataset.wlang === uiLang()));
  }
}

/** Shows the welcome when nothing was stored before this start. */
export function showIfFirstStart() {
  if (!card || !store.isNew) return;
  markLanguage();
  card.classList.remove('hidden');
}

export function init() {
  card = $('welcome');
  if (!card) return;
  $('btn-welcome-lesson').addEventListener('click', () => choose(() => {
    const lang = uiLang();
    startLesson(lang, LESSONS[lang][0].id);
  }));
  $('btn-welcome-free').addEventListener('click', () => choose(null));
  card.querySelector('.welcome-langs').addEventListener('click', (e) => {
    const b = e.target.closest('[data-wlang]');
    if (b && b.dataset.wlang !== uiLang()) store.update('lang', b.dataset.wlang);
  });
  bus.on('lang-changed', () => {
    if (isOpen()) markLanguage();
  });
  // After the engine's own listener: a key that started the run ends the welcome.
  window.addEventListener('keydown', () => {
    if (isOpen() && getState()?.running) hide();
  });
}
