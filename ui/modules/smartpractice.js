// Smart practice: a run whose text is written for this learner from what
// their recorded runs say (smartrules.js), started from the home screen and
// from the heat map. Its label names the letters the text trains; its next
// button writes a new text from the confidences this run has just moved.
import { store, uiLang } from './store.js';
import { showScreen } from './shell.js';
import { t } from './i18n.js';
import { startPractice, registerSource } from './typing.js';
import { smartText, seededRandom } from './smartrules.js';
import { speedMapOf } from './keyspeed.js';
import { mapOf } from './heatrules.js';

const $ = (id) => document.getElementById(id);

/** The options of a smart practice run in `lang` written with `seed`, from the document as it is now. */
export function smartOptions(lang, seed) {
  const d = store.data;
  const { text, trained } = smartText(lang, {
    lessons: d.progress?.[lang]?.lessons,
    errorMap: mapOf(d.errorMap, lang),
    speedMap: speedMapOf(d.keySpeed, lang),
  }, seededRandom(seed));
  return { mode: 'smart', lang, text, trained, seed };
}

/** Starts a smart practice in the interface language on the home screen. */
export function startSmartPractice(seed = Date.now()) {
  showScreen('home');
  startPractice(smartOptions(uiLang(), seed));
}

export function init() {
  registerSource('smart', {
    label: (opts) => (opts.trained?.length ? t('smart.label', { chars: opts.trained.join(' ') }) : t('modes.smart')),
    next: () => ({ key: 'result.newText', start: () => startSmartPractice() }),
  });
  $('btn-smart').addEventListener('click', () => startSmartPractice());
}
