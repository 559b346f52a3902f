// The endless timed test that the keystroke and memory benchmarks type into,
// and correct typing of it as real key events through the browser driver.
import { keysFor } from '../tests/support/driver.js';

/** Starts a day-long timed test of `lang` on the endless word stream. */
export function startEndlessTest(page, lang) {
  return page.evaluate(async (l) => {
    const { wordStream } = await import('/modules/texts.js');
    window.__yv.typing.startPractice({
      mode: 'test', lang: l, durationSec: 24 * 3600,
      text: wordStream(l, 90), stream: (n) => wordStream(l, n),
    });
  }, lang);
}

/**
 * Types `count` correct keystrokes of the text ahead, `batch` per driver
 * round trip (the key events still come one by one), and checks that every
 * one counted. Returns the run's state.
 */
export async function typeCorrectly(page, lang, count, batch) {
  let sent = 0;
  while (sent < count) {
    const ahead = await page.evaluate((n) => {
      const s = window.__yv.typing.getState();
      return Array.from(document.getElementById('text-display').textContent).slice(s.i, s.i + n).join('');
    }, batch);
    const keys = (await keysFor(page, lang, ahead)).slice(0, Math.min(batch, count - sent));
    await page.keyboard.pressAll(keys);
    sent += keys.length;
  }
  const state = await page.evaluate(() => window.__yv.typing.getState());
  if (state.hits < count || state.misses > 0) {
    throw new Error(`expected ${count} correct keystrokes, got ${state.hits} hits and ${state.misses} misses`);
  }
  return state;
}
