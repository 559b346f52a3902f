// Timed tests: the small menu by the Test button and the start of a one-,
// three- or five-minute run on an endless stream of words. The engine runs
// the countdown, the finish and the result; this module starts the run and
// is its practice source: "Time's up!", and a fresh text of the same length
// next.
import { bus } from './bus.js';
import { uiLang } from './store.js';
import { LEVEL, registerLayer } from './shell.js';
import { startPractice, registerSource } from './typing.js';
import { wordStream } from './texts.js';

const TEST_WORDS = 90;

let anchor = null;
let menu = null;

function menuShown() {
  return !!menu && !menu.classList.contains('hidden');
}

/** Hides the test menu (its shown state is the absence of the `hidden` marker). */
function hideMenu() {
  menu?.classList.add('hidden');
}

/** Starts a timed test of `minutes` in the interface language. */
function startTest(minutes) {
  const lang = uiLang();
  startPractice({
    mode: 'test',
    lang,
    durationSec: minutes * 60,
    text: wordStream(lang, TEST_WORDS),
    stream: (count) => wordStream(lang, count),
  });
}

export function init() {
  registerSource('test', {
    title: 'result.testDone',
    next: (opts) => ({
      key: 'result.newText',
      start: () => startPractice({ ...opts, text: wordStream(opts.lang, TEST_WORDS) }),
    }),
  });
  anchor = document.getElementById('test-anchor');
  menu = document.getElementById('test-menu');
  const button = document.getElementById('btn-test');
  if (!anchor || !menu || !button) return;
  // Below the overlay: Escape hides it when nothing above is open, and it
  // never locks the UI.
  registerLayer({ id: 'test-menu', level: LEVEL.menu, isOpen: menuShown, close: hideMenu });
  button.addEventListener('click', () => menu.classList.toggle('hidden'));
  for (const item of menu.querySelectorAll('[data-min]')) {
    item.addEventListener('click', () => {
      hideMenu();
      startTest(Number(item.dataset.min));
    });
  }
  // Capture, so a press outside closes the menu even where a handler stops
  // the event; the press then goes on to whatever it hit.
  window.addEventListener('mousedown', (e) => {
    if (menuShown() && !anchor.contains(e.target)) hideMenu();
  }, true);
  bus.on('practice-started', hideMenu);
}
