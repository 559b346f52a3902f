// The run model in Node: key sequences fed with time stamps, and the state
// and feedback they leave.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Run, pressTime } from '../../ui/modules/run.js';

const run = (over = {}) => new Run({ mode: 'free', lang: 'en', text: 'ab', lessonId: null, durationSec: 0, stream: null, ...over });
const counts = (r) => ({ i: r.i, hits: r.hits, misses: r.misses, errorMap: r.errorMap });

test('key sequences: what each press completes and what the run keeps', () => {
  const cases = [
    // name, options, presses as [candidates, ms], state after, feedback of the last press
    ['a miss keeps the position and counts against the expected character', {}, [[['x'], 0], [['a'], 10]],
      { i: 1, hits: 1, misses: 1, errorMap: { a: { hit: 1, miss: 1 } } }, { at: 0, n: 1, started: false, appended: 0, ended: false }],
    ['the first press starts the clock, right or wrong', {}, [[['x'], 500]],
      { i: 0, hits: 0, misses: 1, errorMap: { a: { hit: 0, miss: 1 } } }, { at: 0, n: 0, started: true, appended: 0, ended: false }],
    ['candidates are tried in order; the practice layout\'s one may match', { lang: 'ug', text: 'اف' }, [[['f', 'ا'], 0], [['F', 'ف'], 5]],
      { i: 2, hits: 2, misses: 0, errorMap: { 'ا': { hit: 1, miss: 0 }, 'ف': { hit: 1, miss: 0 } } }, { at: 1, n: 1, started: false, appended: 0, ended: true }],
    ['a lam-alef key completes two characters', { lang: 'ar', text: 'لا ' }, [[['b', 'لا'], 0]],
      { i: 2, hits: 2, misses: 0, errorMap: { 'ل': { hit: 1, miss: 0 }, 'ا': { hit: 1, miss: 0 } } }, { at: 0, n: 2, started: true, appended: 0, ended: false }],
    ['hamza option on: the bare vowel completes hamza and vowel', { lang: 'ug', text: 'ئانا', autoHamza: true }, [[['ا'], 0]],
      { i: 2, hits: 2, misses: 0, errorMap: { 'ئ': { hit: 1, miss: 0 }, 'ا': { hit: 1, miss: 0 } } }, { at: 0, n: 2, started: true, appended: 0, ended: false }],
    ['hamza option off: the bare vowel is a miss', { lang: 'ug', text: 'ئانا', autoHamza: false }, [[['ا'], 0]],
      { i: 0, hits: 0, misses: 1, errorMap: { 'ئ': { hit: 0, miss: 1 } } }, { at: 0, n: 0, started: true, appended: 0, ended: false }],
    ['a timed run does not end at the end of its text', { durationSec: 60 }, [[['a'], 0], [['b'], 10]],
      { i: 2, hits: 2, misses: 0, errorMap: { a: { hit: 1, miss: 0 }, b: { hit: 1, miss: 0 } } }, { at: 1, n: 1, started: false, appended: 0, ended: false }],
    ['past the end a press counts for nothing', { durationSec: 60 }, [[['a'], 0], [['b'], 10], [['x'], 20]],
      { i: 2, hits: 2, misses: 0, errorMap: { a: { hit: 1, miss: 0 }, b: { hit: 1, miss: 0 } } }, null],
  ];
  for (const [name, { autoHamza = false, ...opts }, presses, state, last] of cases) {
    const r = run(opts);
    let fed;
    for (const [cands, ms] of presses) fed = r.feed(cands, 1000 + ms, autoHamza);
    assert.deepEqual(counts(r), state, name);
    assert.deepEqual(fed, last, name);
  }
});

test('an endless run grows by a space and 24 words when fewer than 40 characters lie ahead', () => {
  const asked = [];
  const text = 'x'.repeat(41);
  const r = run({ mode: 'test', durationSec: 60, text, stream: (n) => (asked.push(n), 'ab cd') });
  assert.equal(r.feed(['x'], 0).appended, 0, '40 ahead: enough');
  const fed = r.feed(['x'], 1);
  assert.deepEqual([fed.appended, asked], [6, [24]]);
  assert.equal(r.chars.join(''), text + ' ab cd');
  assert.equal(r.feed(['q'], 2).appended, 0, 'a miss never grows the text');
});

test('the clock: elapsed time from the first press, a timed run ends on the tick at its duration', () => {
  const r = run({ mode: 'test', durationSec: 2, text: 'abc' });
  assert.deepEqual(r.tick(5000), { seconds: 0, remaining: 2, ended: false }, 'nothing runs before the first press');
  r.feed(['a'], 10000);
  assert.deepEqual(r.tick(11750), { seconds: 1.75, remaining: 0.25, ended: false });
  assert.deepEqual(r.tick(12000), { seconds: 2, remaining: 0, ended: true });
  assert.equal(run().tick(3000).remaining, null, 'an untimed run counts up only');
});

test('a press counts at its own time stamp, never later than now nor before the press before it', () => {
  const cases = [
    // now, lag (how long the press waited), time counted
    [5000, 0, 5000],
    [5000, 1200, 3800],
    [5000, -3, 5000], // the event's clock a little ahead
    [5000, NaN, 5000],
  ];
  for (const [now, lag, want] of cases) assert.equal(pressTime(now, lag), want, `lag ${lag}`);

  // Presses handled late, in a burst: the run measures the typing, not the handling.
  const r = run({ text: 'abc' });
  const handled = 4000;
  for (const [ch, stamp] of [['a', 1000], ['b', 1500], ['c', 2000]]) r.feed([ch], pressTime(handled, handled - stamp));
  assert.equal(r.finish(pressTime(handled, handled - 2000)).seconds, 1);

  // A stamp older than the press before it (clocks stepping) never runs time backwards.
  const back = run({ text: 'abc' });
  back.feed(['a'], 1000);
  back.feed(['b'], 1400);
  back.feed(['c'], 1200);
  assert.equal(back.lastPress, 1400);
  assert.equal(back.elapsed(back.lastPress), 400);
});

test('live figures and the result: speed 0 within 0.96 s, one decimal, finishing once', () => {
  const r = run({ text: 'ab ab ab ab ab' });
  r.feed(['a'], 0);
  assert.deepEqual(r.stats(960), { wpm: 0, acc: 100, errors: 0 });
  r.feed(['x'], 100);
  for (const c of 'b ab ab ab ab') r.feed([c], 6000);
  const live = r.stats(6000);
  assert.deepEqual([Math.round(live.wpm), Math.round(live.acc), live.errors], [28, 93, 1], 'as the live figures show them');
  const result = r.finish(6000);
  assert.deepEqual({ ...result, errorMap: undefined, keyTimes: undefined }, {
    lang: 'en', mode: 'free', wpm: 28, acc: 93.3, errors: 1, chars: 14, seconds: 6, errorMap: undefined, keyTimes: undefined, lessonId: null,
  });
  assert.equal(result.keyTimes, r.keyTimes);
  assert.deepEqual([r.running, r.finished], [false, true]);
  assert.equal(r.finish(7000), null, 'the end of the text and a tick that meet finish once');
  assert.equal(r.tick(7000), null);
});

test('a stopped run takes no keys and is not finished', () => {
  const r = run();
  r.stop();
  assert.equal(r.feed(['a'], 0), null);
  assert.deepEqual([r.running, r.finished, r.i], [false, false, 0]);
});

test('the hint is the expected character, the vowel under the hamza rule, none past the end', () => {
  const r = run({ lang: 'ug', text: 'ئا' });
  assert.equal(r.hint(true), 'ا');
  assert.equal(r.hint(false), 'ئ');
  r.feed(['ئ'], 0);
  r.feed(['ا'], 1);
  assert.equal(r.hint(false), null);
});
