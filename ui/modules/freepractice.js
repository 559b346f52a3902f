// Free practice: random sentences of the interface language, the run the
// home screen starts with and returns to. Its practice source makes the
// result dialog's next button a new free practice. A language change drops
// the run in progress, unrecorded, for a free practice in the new language.
import { bus } from './bus.js';
import { uiLang } from './store.js';
import { randomText } from './texts.js';
import { startPractice, registerSource } from './typing.js';

/** Starts a free practice in the interface language. */
export function startFreePractice() {
  const lang = uiLang();
  startPractice({ mode: 'free', lang, text: randomText(lang) });
}

export function init() {
  registerSource('free', {
    next: () => ({ key: 'result.newText', start: startFreePractice }),
  });
  bus.on('lang-changed', () => startFreePractice());
}
