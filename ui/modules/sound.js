// Key, error and end-of-run sounds, synthesised with Web Audio from
// oscillators, one shared burst of noise, filters and short envelopes; no
// audio files. The scheduling functions take the context and destination as
// arguments, so the same voices can be rendered offline as well as live.
import { bus } from './bus.js';
import { store } from './store.js';
import { deepFreeze } from './freeze.js';

const PEAK_CAP = 0.5; // several voices at once must not clip
const FLOOR = 0.0001; // exponential ramps cannot reach 0
const TAIL = 0.02; // the source outlives its envelope by this much
const MASTER_TAU = 0.01;
const NOISE_SECONDS = 0.25;
const PREVIEW_AT = [0, 0.13, 0.26];
// A running context keeps the platform's audio output busy, a few percent of
// a core, even while it plays nothing; after this long without a sound it is
// suspended, and the next press or sound resumes it in a few milliseconds.
const REST_MS = 10000;

// A voice: a noise burst (`noise: true`, optional biquad `filter`) or a tone
// (`wave`, `freq`, optional glide target `to`), with its envelope (`peak`,
// `attack`, `decay`) and its offset `at` from the start of the sound.
const HITS = deepFreeze({
  mech: [
    { noise: true, peak: 0.45, attack: 0.0005, decay: 0.0025, at: 0 },
    { wave: 'square', freq: 230, to: 150, peak: 0.32, attack: 0.001, decay: 0.038, at: 0 },
  ],
  soft: [
    { wave: 'sine', freq: 430, to: 360, peak: 0.2, attack: 0.004, decay: 0.05, at: 0 },
  ],
  typewriter: [
    { noise: true, filter: { type: 'bandpass', frequency: 3200, Q: 2.4 }, peak: 0.45, attack: 0.0005, decay: 0.02, at: 0 },
    { wave: 'square', freq: 1500, peak: 0.16, attack: 0.001, decay: 0.04, at: 0.004 },
    { wave: 'sine', freq: 95, peak: 0.32, attack: 0.002, decay: 0.05, at: 0.004 },
  ],
  thock: [
    { noise: true, filter: { type: 'lowpass', frequency: 480, Q: 0.9 }, peak: 0.26, attack: 0.002, decay: 0.018, at: 0 },
    { wave: 'sine', freq: 92, to: 54, peak: 0.5, attack: 0.003, decay: 0.12, at: 0 },
  ],
  click: [
    { noise: true, filter: { type: 'highpass', frequency: 3400 }, peak: 0.36, attack: 0.0002, decay: 0.003, at: 0 },
    { wave: 'square', freq: 2700, peak: 0.13, attack: 0.0003, decay: 0.004, at: 0 },
    { wave: 'square', freq: 3700, peak: 0.08, attack: 0.0003, decay: 0.003, at: 0.003 },
  ],
});

const ERROR = deepFreeze([{ wave: 'square', freq: 110, peak: 0.16, attack: 0.004, decay: 0.08, at: 0 }]);

// Rising C major on triangles.
const SUCCESS = deepFreeze([
  { wave: 'triangle', freq: 523.25, peak: 0.22, attack: 0.005, decay: 0.22, at: 0 },
  { wave: 'triangle', freq: 659.25, peak: 0.22, attack: 0.005, decay: 0.22, at: 0.09 },
  { wave: 'triangle', freq: 783.99, peak: 0.22, attack: 0.005, decay: 0.28, at: 0.18 },
]);

// The typewriter's carriage-return bell, rung over the success motif.
const BELL = deepFreeze([
  { wave: 'sine', freq: 1318.51, peak: 0.3, attack: 0.002, decay: 0.5, at: 0.05 },
  { wave: 'sine', freq: 2637.02, peak: 0.12, attack: 0.002, decay: 0.5, at: 0.05 },
  { wave: 'sine', freq: 3955.53, peak: 0.05, attack: 0.002, decay: 0.5, at: 0.05 },
]);

const FAILURE = deepFreeze([
  { wave: 'sine', freq: 220, peak: 0.14, attack: 0.005, decay: 0.18, at: 0 },
  { wave: 'sine', freq: 175, peak: 0.14, attack: 0.005, decay: 0.22, at: 0.16 },
]);

/* ---------- scheduling, independent of the live context ---------- */

let noise = null;

// One buffer for every noise voice; remade only for a context of another rate.
function noiseBuffer(ac) {
  if (!noise || noise.sampleRate !== ac.sampleRate) {
    noise = ac.createBuffer(1, Math.floor(ac.sampleRate * NOISE_SECONDS), ac.sampleRate);
    const data = noise.getChannelData(0);
    for (let i = 0; i < data.length; i++) data[i] = Math.random() * 2 - 1;
  }
  return noise;
}

/** The master gain for a volume setting: (v / 100)² × 0.6, v clamped to 0..100. */
export function masterLevel(volume) {
  const v = Math.min(100, Math.max(0, Number(volume) || 0));
  return (v / 100) ** 2 * 0.6;
}

/** Lets `gain` approach the level of `volume` from now on. */
export function rampMaster(ac, gain, volume) {
  gain.gain.setTargetAtTime(masterLevel(volume), ac.currentTime, MASTER_TAU);
}

/** Plays one voice into `dest`, starting at audio time `t`. */
function playVoice(ac, dest, voice, t) {
  const attack = voice.attack ?? (voice.noise ? 0.0005 : 0.001);
  const end = t + attack + voice.decay;
  const env = ac.createGain();
  env.gain.setValueAtTime(0, t);
  env.gain.linearRampToValueAtTime(Math.min(voice.peak, PEAK_CAP), t + attack);
  env.gain.exponentialRampToValueAtTime(FLOOR, end);

  let src;
  let filter = null;
  if (voice.noise) {
    src = ac.createBufferSource();
    src.buffer = noiseBuffer(ac);
    if (voice.filter) {
      filter = ac.createBiquadFilter();
      filter.type = voice.filter.type;
      filter.frequency.value = voice.filter.frequency;
      if (voice.filter.Q !== undefined) filter.Q.value = voice.filter.Q;
      src.connect(filter);
      filter.connect(env);
    } else {
      src.connect(env);
    }
  } else {
    src = ac.createOscillator();
    src.type = voice.wave || 'sine';
    src.frequency.setValueAtTime(voice.freq, t);
    if (voice.to) src.frequency.exponentialRampToValueAtTime(voice.to, end);
    src.connect(env);
  }
  env.connect(dest);
  src.onended = () => {
    src.disconnect();
    if (filter) filter.disconnect();
    env.disconnect();
  };
  src.start(t);
  src.stop(end + TAIL);
}

function playAll(ac, dest, voices, t) {
  for (const v of voices) playVoice(ac, dest, v, t + v.at);
}

const hitOf = (type) => (Object.prototype.hasOwnProperty.call(HITS, type) ? HITS[type] : HITS.mech);

/** The key sound of a set (an unknown set sounds like `mech`). */
export function scheduleHit(ac, dest, type, t) {
  playAll(ac, dest, hitOf(type), t);
}

/** The low buzz of a rejected key, the same in every set. */
export function scheduleError(ac, dest, t) {
  playAll(ac, dest, ERROR, t);
}

/** The end-of-run motif: rising (with the bell for `typewriter`) or falling. */
export function scheduleFinish(ac, dest, success, type, t) {
  if (!success) {
    playAll(ac, dest, FAILURE, t);
    return;
  }
  playAll(ac, dest, SUCCESS, t);
  if (type === 'typewriter') playAll(ac, dest, BELL, t);
}

/** Three hits of a set in quick succession. */
export function schedulePreview(ac, dest, type, t) {
  for (const at of PREVIEW_AT) scheduleHit(ac, dest, type, t + at);
}

/* ---------- the live context ---------- */

let ctx = null;
let master = null;

// Browsers only let audio start from a user gesture, so the context is made
// on the first press and resumed on later ones if it was suspended; with
// sound off it is made all the same, but held suspended.
function ensureContext() {
  if (!ctx) {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return; // no audio in this web view: every sound is skipped
    try {
      ctx = new AC();
    } catch {
      return; // no output device; the next press tries again
    }
    master = ctx.createGain();
    master.gain.value = 0;
    master.connect(ctx.destination);
  }
  if (store.data.settings.sound.on) resume();
  else rest();
}

// One resume at a time: a context the platform keeps suspended would
// otherwise be asked again on every key press. A resume asked for while a
// suspension is under way follows it, so the press's sound is not lost.
let resuming = null;
let suspending = null;
let restTimer = null;
let lastAwake = -Infinity;
function resume() {
  lastAwake = performance.now();
  if (restTimer === null) restTimer = setTimeout(restWhenQuiet, REST_MS);
  if (resuming || (ctx.state !== 'suspended' && !suspending)) return;
  resuming = (suspending || Promise.resolve())
    .then(() => ctx.resume())
    .catch(() => {})
    .finally(() => { resuming = null; });
}

// One timer per quiet spell, not per keystroke: fired early, it waits out
// what is left.
function restWhenQuiet() {
  const left = lastAwake + REST_MS - performance.now();
  if (left > 0) restTimer = setTimeout(restWhenQuiet, left);
  else rest();
}

function rest() {
  clearTimeout(restTimer);
  restTimer = null;
  if (!ctx || ctx.state !== 'running' || suspending || resuming) return;
  suspending = ctx.suspend().catch(() => {}).finally(() => { suspending = null; });
}

// The sound settings when a sound may play now (master volume already set), else null.
function ready() {
  const s = store.data.settings.sound;
  if (!s.on || !ctx || ctx.state === 'closed') return null;
  resume();
  rampMaster(ctx, master, s.volume);
  return s;
}

export function init() {
  window.addEventListener('pointerdown', ensureContext);
  window.addEventListener('keydown', ensureContext);
  bus.on('settings-changed', (name) => {
    if (name === 'sound' && !store.data.settings.sound.on) rest();
  });
}

/** The sound of one accepted (true) or rejected (false) keystroke. */
export function key(correct) {
  const s = ready();
  if (!s) return;
  if (correct) scheduleHit(ctx, master, s.type, ctx.currentTime);
  else scheduleError(ctx, master, ctx.currentTime);
}

/** The motif at the end of a run. */
export function finish(success) {
  const s = ready();
  if (!s) return;
  scheduleFinish(ctx, master, success, s.type, ctx.currentTime + 0.02);
}

/** Three hits of the current set; follows a settings change, so it may make the context. */
export function preview() {
  ensureContext();
  const s = ready();
  if (!s) return;
  schedulePreview(ctx, master, s.type, ctx.currentTime + 0.02);
}
