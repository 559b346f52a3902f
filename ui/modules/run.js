// A practice run as a model: the text, the expected position, the counts and
// the clock's start, changed only by feeding it key candidates and ticks.
// It knows no DOM and keeps no clock of its own: every operation is given
// the time stamp (a monotonic clock in ms) at which it happens, and answers
// with what changed, so that the engine's view draws just that. The engine
// (typing.js) feeds it; the view (runview.js) draws it.
import { matchLength, hintChar, speed, accuracy, buildResult } from './typingrules.js';
import { addPress } from './keyspeed.js';

// An endless run is topped up when fewer characters than this lie ahead.
const ENDLESS_MIN_AHEAD = 40;
const ENDLESS_WORDS = 24;

/**
 * The time a key was pressed, on the run's clock: `now` less the time the
 * press waited before it was handled (`lag`, from the event's own time
 * stamp), so a press that waited behind other work counts when it was made.
 * A lag that is not a number or lies in the future (clocks a little apart)
 * counts as none.
 */
export function pressTime(now, lag) {
  return lag > 0 ? now - lag : now;
}

export class Run {
  /**
   * opts: { mode, lang, text, lessonId, durationSec (0: untimed), stream }
   * with the defaults already filled in; kept whole for a restart.
   */
  constructor(opts) {
    this.opts = opts;
    this.lang = opts.lang;
    this.mode = opts.mode;
    this.lessonId = opts.lessonId ?? null;
    this.durationSec = opts.durationSec || 0;
    this.stream = typeof opts.stream === 'function' ? opts.stream : null;
    this.chars = Array.from(String(opts.text ?? ''));
    this.i = 0;
    this.hits = 0;
    this.misses = 0;
    this.errorMap = {};
    // Per character, the summed time from the keystroke before to its correct press.
    this.keyTimes = {};
    this.started = null;
    // The time of the last press; a later press is never counted earlier.
    this.lastPress = null;
    this.running = true;
    this.finished = false;
  }

  /** Milliseconds from the first keystroke to `now`; 0 before it. */
  elapsed(now) {
    return this.started === null ? 0 : now - this.started;
  }

  counter(ch) {
    return this.errorMap[ch] || (this.errorMap[ch] = { hit: 0, miss: 0 });
  }

  /**
   * Feeds one key press: its candidate characters, tried in order. Returns
   * null when the press does not count (the run is over, or its text is);
   * otherwise { at, n, started, appended, ended }: the position it was
   * made at, how many characters it completed (0: rejected, a miss at
   * `at`), whether it started the clock, how many characters an endless
   * text grew by, and whether an untimed run reached its end.
   */
  feed(cands, now, autoHamza = false) {
    if (!this.running || this.i >= this.chars.length) return null;
    if (this.lastPress !== null && now < this.lastPress) now = this.lastPress;
    const gap = this.lastPress === null ? null : now - this.lastPress;
    this.lastPress = now;
    const started = this.started === null;
    if (started) this.started = now;
    const at = this.i;
    let n = 0;
    for (const c of cands) {
      n = matchLength(c, this.chars, at, this.lang, autoHamza);
      if (n > 0) break;
    }
    let appended = 0;
    if (n > 0) {
      for (let j = 0; j < n; j++) this.counter(this.chars[at + j]).hit++;
      addPress(this.keyTimes, this.chars.slice(at, at + n), gap);
      this.i += n;
      this.hits += n;
      appended = this.extend();
    } else {
      this.misses++;
      this.counter(this.chars[at]).miss++;
    }
    const ended = n > 0 && this.i >= this.chars.length && this.durationSec === 0;
    return { at, n, started, appended, ended };
  }

  // Tops up an endless text; the joining space keeps a lam at the old end
  // from pairing with an alef of the new words.
  extend() {
    if (!this.stream || this.chars.length - this.i >= ENDLESS_MIN_AHEAD) return 0;
    const more = [' ', ...Array.from(String(this.stream(ENDLESS_WORDS)))];
    this.chars.push(...more);
    return more.length;
  }

  /**
   * The 250 ms clock: { seconds since the first keystroke, remaining seconds
   * of a timed run (null when untimed), ended: a timed run's time is up };
   * null when the run no longer runs.
   */
  tick(now) {
    if (!this.running) return null;
    const seconds = this.elapsed(now) / 1000;
    const remaining = this.durationSec > 0 ? this.durationSec - seconds : null;
    return { seconds, remaining, ended: remaining !== null && remaining <= 0 };
  }

  /** Live speed, accuracy and errors, unrounded. */
  stats(now) {
    return { wpm: speed(this.hits, this.elapsed(now)), acc: accuracy(this.hits, this.misses), errors: this.misses };
  }

  /** The character whose key to light next (null past the end). */
  hint(autoHamza = false) {
    return hintChar(this.chars, this.i, this.lang, autoHamza);
  }

  /** Ends the run once: its Session result at `now`, or null when it had ended already. */
  finish(now) {
    if (this.finished) return null;
    this.finished = true;
    this.running = false;
    return buildResult(this, this.elapsed(now));
  }

  /** Stops the run without finishing it: nothing counts any more, nothing is recorded. */
  stop() {
    this.running = false;
  }
}
