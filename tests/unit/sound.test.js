// The voice scheduling, checked against a recording stand-in for an audio
// context: which voices each sound is made of, their envelopes and timings.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  masterLevel, rampMaster, scheduleHit, scheduleError, scheduleFinish, schedulePreview,
} from '../../ui/modules/sound.js';

function recordingContext(sampleRate = 48000) {
  const nodes = [];
  const buffers = [];
  const param = (value) => ({
    value,
    events: [],
    setValueAtTime(v, t) { this.events.push(['set', v, t]); },
    linearRampToValueAtTime(v, t) { this.events.push(['linear', v, t]); },
    exponentialRampToValueAtTime(v, t) { this.events.push(['exp', v, t]); },
    setTargetAtTime(v, t, tau) { this.events.push(['target', v, t, tau]); },
  });
  const node = (kind, extra) => {
    const n = {
      kind,
      out: [],
      connect(dest) { this.out.push(dest); return dest; },
      disconnect() { this.out = []; this.disconnected = true; },
      ...extra,
    };
    nodes.push(n);
    return n;
  };
  const source = (kind, extra) => node(kind, {
    start(...args) { this.startArgs = args; },
    stop(t) { this.stopAt = t; },
    ...extra,
  });
  return {
    sampleRate,
    currentTime: 2,
    nodes,
    buffers,
    createGain: () => node('gain', { gain: param(1) }),
    createOscillator: () => source('osc', { type: 'sine', frequency: param(440) }),
    createBufferSource: () => source('noise', { buffer: null }),
    createBiquadFilter: () => node('filter', { type: 'lowpass', frequency: param(350), Q: param(1) }),
    createBuffer(channels, length, rate) {
      const data = new Float32Array(length);
      const b = { numberOfChannels: channels, length, sampleRate: rate, getChannelData: () => data };
      buffers.push(b);
      return b;
    },
  };
}

const round = (x) => Math.round(x * 1e7) / 1e7;

// Reads the scheduled voices back out of the recorded node graph, with their
// times relative to `t0`, and checks the envelope shape every voice shares.
function voicesOf(ac, dest, t0) {
  return ac.nodes.filter((n) => n.kind === 'osc' || n.kind === 'noise').map((src) => {
    let next = src.out[0];
    let filter = null;
    if (next.kind === 'filter') { filter = next; next = next.out[0]; }
    const env = next;
    assert.equal(env.kind, 'gain');
    assert.deepEqual(env.out, [dest]);
    const [set, lin, exp, ...more] = env.gain.events;
    assert.deepEqual(more, []);
    const start = src.startArgs[0];
    assert.deepEqual(set, ['set', 0, start]);
    assert.equal(lin[0], 'linear');
    assert.deepEqual(exp.slice(0, 2), ['exp', 0.0001]);
    const end = exp[2];
    assert.equal(round(src.stopAt), round(end + 0.02), 'stops 20 ms after the envelope');
    const v = {
      at: round(start - t0), peak: lin[1], attack: round(lin[2] - start), decay: round(end - lin[2]),
    };
    if (src.kind === 'noise') {
      assert.deepEqual(src.startArgs, [start], 'noise plays from the buffer start');
      v.noise = filter ? [filter.type, filter.frequency.value, filter.Q.value] : 'raw';
    } else {
      const [first, glide, ...rest] = src.frequency.events;
      assert.deepEqual(first, ['set', first[1], start]);
      assert.deepEqual(rest, []);
      v.tone = [src.type, first[1]];
      if (glide) {
        assert.deepEqual(glide, ['exp', glide[1], end], 'the glide ends with the envelope');
        v.tone.push(glide[1]);
      }
    }
    return v;
  });
}

// [kind, peak, attack, decay, at]; tones as [wave, freq, glideTo?], noise as
// 'raw' or [filterType, frequency, Q].
const N = (filter, peak, attack, decay, at) => ({ noise: filter, peak, attack, decay, at });
const T = (tone, peak, attack, decay, at) => ({ tone, peak, attack, decay, at });
const HIT_VOICES = {
  mech: [N('raw', 0.45, 0.0005, 0.0025, 0), T(['square', 230, 150], 0.32, 0.001, 0.038, 0)],
  soft: [T(['sine', 430, 360], 0.2, 0.004, 0.05, 0)],
  typewriter: [
    N(['bandpass', 3200, 2.4], 0.45, 0.0005, 0.02, 0),
    T(['square', 1500], 0.16, 0.001, 0.04, 0.004),
    T(['sine', 95], 0.32, 0.002, 0.05, 0.004),
  ],
  thock: [N(['lowpass', 480, 0.9], 0.26, 0.002, 0.018, 0), T(['sine', 92, 54], 0.5, 0.003, 0.12, 0)],
  click: [
    N(['highpass', 3400, 1], 0.36, 0.0002, 0.003, 0),
    T(['square', 2700], 0.13, 0.0003, 0.004, 0),
    T(['square', 3700], 0.08, 0.0003, 0.003, 0.003),
  ],
};
const RISING = [
  T(['triangle', 523.25], 0.22, 0.005, 0.22, 0),
  T(['triangle', 659.25], 0.22, 0.005, 0.22, 0.09),
  T(['triangle', 783.99], 0.22, 0.005, 0.28, 0.18),
];
const BELL = [
  T(['sine', 1318.51], 0.3, 0.002, 0.5, 0.05),
  T(['sine', 2637.02], 0.12, 0.002, 0.5, 0.05),
  T(['sine', 3955.53], 0.05, 0.002, 0.5, 0.05),
];
const FALLING = [T(['sine', 220], 0.14, 0.005, 0.18, 0), T(['sine', 175], 0.14, 0.005, 0.22, 0.16)];

function scheduled(fn, t0 = 3) {
  const ac = recordingContext();
  const dest = ac.createGain();
  fn(ac, dest, t0);
  return { ac, dest, voices: voicesOf(ac, dest, t0) };
}

describe('voices', () => {
  for (const [type, expected] of Object.entries(HIT_VOICES)) {
    test(`hit of ${type}`, () => {
      assert.deepEqual(scheduled((ac, d, t) => scheduleHit(ac, d, type, t)).voices, expected);
    });
  }

  test('an unknown or inherited set name plays mech', () => {
    for (const type of ['bogus', undefined, 'toString']) {
      assert.deepEqual(scheduled((ac, d, t) => scheduleHit(ac, d, type, t)).voices, HIT_VOICES.mech, String(type));
    }
  });

  test('error tone', () => {
    assert.deepEqual(scheduled((ac, d, t) => scheduleError(ac, d, t)).voices, [T(['square', 110], 0.16, 0.004, 0.08, 0)]);
  });

  const finishes = [
    ['success, mech', true, 'mech', RISING],
    ['success, typewriter rings the bell', true, 'typewriter', [...RISING, ...BELL]],
    ['failure, mech', false, 'mech', FALLING],
    ['failure, typewriter has no bell', false, 'typewriter', FALLING],
  ];
  for (const [name, success, type, expected] of finishes) {
    test(`finish: ${name}`, () => {
      assert.deepEqual(scheduled((ac, d, t) => scheduleFinish(ac, d, success, type, t)).voices, expected);
    });
  }

  test('preview is three hits 130 ms apart', () => {
    const shift = (vs, by) => vs.map((v) => ({ ...v, at: round(v.at + by) }));
    const expected = [0, 0.13, 0.26].flatMap((at) => shift(HIT_VOICES.thock, at));
    assert.deepEqual(scheduled((ac, d, t) => schedulePreview(ac, d, 'thock', t)).voices, expected);
  });

  test('no envelope peak goes above 0.5', () => {
    const all = [
      ...Object.keys(HIT_VOICES).map((type) => (ac, d, t) => scheduleHit(ac, d, type, t)),
      (ac, d, t) => scheduleFinish(ac, d, true, 'typewriter', t),
    ];
    for (const fn of all) for (const v of scheduled(fn).voices) assert.ok(v.peak <= 0.5);
  });

  test('an ended voice frees its source, filter and envelope', () => {
    const { ac } = scheduled((ac2, d, t) => scheduleHit(ac2, d, 'typewriter', t));
    const sources = ac.nodes.filter((n) => n.onended);
    assert.equal(sources.length, 3);
    for (const s of sources) s.onended();
    const voiceNodes = ac.nodes.slice(1); // all but the destination
    assert.ok(voiceNodes.every((n) => n.disconnected));
  });
});

describe('noise buffer', () => {
  test('one channel of 250 ms of samples in [-1, 1), shared by every noise voice', () => {
    const ac = recordingContext(44100);
    const dest = ac.createGain();
    scheduleHit(ac, dest, 'mech', 1);
    scheduleHit(ac, dest, 'click', 1.1);
    schedulePreview(ac, dest, 'typewriter', 1.2);
    const used = new Set(ac.nodes.filter((n) => n.kind === 'noise').map((n) => n.buffer));
    assert.equal(used.size, 1);
    const [buffer] = used;
    assert.equal(buffer.numberOfChannels, 1);
    assert.equal(buffer.length, Math.floor(44100 * 0.25));
    const data = buffer.getChannelData(0);
    assert.ok(data.every((x) => x >= -1 && x < 1));
    assert.ok(new Set(data).size > data.length / 2, 'random, not constant');
    // Still the same buffer for a later context of the same rate.
    const again = recordingContext(44100);
    scheduleHit(again, again.createGain(), 'mech', 0);
    assert.equal(again.nodes.find((n) => n.kind === 'noise').buffer, buffer);
    assert.equal(again.buffers.length, 0);
  });
});

describe('master volume', () => {
  const cases = [[70, 0.294], [100, 0.6], [0, 0], [50, 0.15], [150, 0.6], [-20, 0], ['85', 0.4335]];
  for (const [volume, level] of cases) {
    test(`volume ${JSON.stringify(volume)} gives ${level}`, () => {
      assert.ok(Math.abs(masterLevel(volume) - level) < 1e-12);
    });
  }

  test('approaches its level from the current audio time with a 10 ms time constant', () => {
    const ac = recordingContext();
    const gain = ac.createGain();
    rampMaster(ac, gain, 100);
    assert.deepEqual(gain.gain.events, [['target', 0.6, 2, 0.01]]);
  });
});
