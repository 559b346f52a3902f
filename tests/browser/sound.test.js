// The synthesizer in both engines: every sound rendered through an
// OfflineAudioContext and measured, and the live module's gesture, skip and
// settings rules observed through an instrumented AudioContext.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll } from '../support/driver.js';
import { until } from '../support/wait.js';

after(closeAll);

const T0 = 0.1; // sounds start here, once the master gain has settled

// What to render and when its last voice stops, measured from its start.
const SOUNDS = [
  ['mech hit', { call: 'hit', type: 'mech' }, 0.059],
  ['soft hit', { call: 'hit', type: 'soft' }, 0.074],
  ['typewriter hit', { call: 'hit', type: 'typewriter' }, 0.076],
  ['thock hit', { call: 'hit', type: 'thock' }, 0.143],
  ['click hit', { call: 'hit', type: 'click' }, 0.0263],
  ['error tone', { call: 'error' }, 0.104],
  ['success motif', { call: 'finish', success: true, type: 'mech' }, 0.485],
  ['success motif with the bell', { call: 'finish', success: true, type: 'typewriter' }, 0.572],
  ['failure motif', { call: 'finish', success: false, type: 'typewriter' }, 0.405],
  ['thock preview', { call: 'preview', type: 'thock' }, 0.403],
];

// Installed in the page: renders one sound and measures it there.
function installRenderer() {
  window.__render = async ({ call, type, success, volume = 100, rate = 48000 }, t0) => {
    const s = await import('/modules/sound.js');
    const ac = new OfflineAudioContext(1, Math.ceil(rate * (t0 + 0.8)), rate);
    const master = ac.createGain();
    master.gain.value = 0;
    master.connect(ac.destination);
    s.rampMaster(ac, master, volume);
    if (call === 'hit') s.scheduleHit(ac, master, type, t0);
    else if (call === 'error') s.scheduleError(ac, master, t0);
    else if (call === 'finish') s.scheduleFinish(ac, master, success, type, t0);
    else s.schedulePreview(ac, master, type, t0);
    const x = (await ac.startRendering()).getChannelData(0);
    const at = (sec) => Math.round(sec * rate);

    let peak = 0; let first = -1; let last = -1; let sum = 0; let nonzero = 0;
    for (let i = 0; i < x.length; i++) {
      const a = Math.abs(x[i]);
      if (a > peak) peak = a;
      if (a > 1e-3 && first < 0) first = i;
      if (a > 1e-5) last = i;
      if (x[i] !== 0) nonzero++;
      sum += x[i] * x[i];
    }
    const rms = last > first ? Math.sqrt(sum / (last - first)) : 0;

    // Pitch by autocorrelation over the loud first 60 ms.
    const seg = x.subarray(at(t0), at(t0 + 0.06));
    let bestLag = 0; let best = -Infinity;
    for (let lag = Math.floor(rate / 400); lag <= Math.ceil(rate / 50); lag++) {
      let r = 0;
      for (let i = 0; i + lag < seg.length; i++) r += seg[i] * seg[i + lag];
      r /= seg.length - lag;
      if (r > best) { best = r; bestLag = lag; }
    }

    // Energy at one frequency in a window (Goertzel).
    const energy = (freq, from, to) => {
      const w = x.subarray(at(t0 + from), at(t0 + to));
      const k = 2 * Math.cos((2 * Math.PI * freq) / rate);
      let s1 = 0; let s2 = 0;
      for (const v of w) { const s0 = v + k * s1 - s2; s2 = s1; s1 = s0; }
      return (s1 * s1 + s2 * s2 - k * s1 * s2) / w.length;
    };

    return {
      peak, rms, nonzero,
      start: first < 0 ? null : first / rate - t0,
      end: last < 0 ? null : last / rate - t0,
      pitch: bestLag ? rate / bestLag : 0,
      bell: energy(1318.51, 0.06, 0.26),
      bellEarly: energy(1318.51, 0, 0.045),
    };
  };
}

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  describe('every sound rendered offline', () => {
    let page;
    let close;
    const render = (recipe) => page.evaluate(([s, t0]) => window.__render(s, t0), [recipe, T0]);

    before(async () => {
      ({ page, close } = await openApp(engine));
      await page.evaluate(installRenderer);
    });
    after(() => close());

    for (const [name, recipe, stopsAt] of SOUNDS) {
      test(`${name}: audible, below clipping at volume 100, and as long as its voices`, async () => {
        const r = await render(recipe);
        assert.ok(r.peak > 0.05 && r.rms > 0.005, `too quiet: peak ${r.peak}, rms ${r.rms}`);
        assert.ok(r.peak < 1, `clips: peak ${r.peak}`);
        assert.ok(r.start >= 0 && r.start < 0.003, `starts at ${r.start}`);
        assert.ok(Math.abs(r.end - stopsAt) < 0.003, `ends at ${r.end}, expected ${stopsAt}`);
      });
    }

    test('volume 0 is silent for every sound', async () => {
      for (const [name, recipe] of SOUNDS) {
        const r = await render({ ...recipe, volume: 0 });
        assert.equal(r.nonzero, 0, name);
      }
    });

    test('volume 70 plays at (0.7)² of volume 100', async () => {
      const loud = await render({ call: 'error', volume: 100 });
      const usual = await render({ call: 'error', volume: 70 });
      assert.ok(Math.abs(usual.peak / loud.peak - 0.49) < 0.01, `ratio ${usual.peak / loud.peak}`);
    });

    test('the error tone sits near 110 Hz', async () => {
      for (const rate of [44100, 48000]) {
        const r = await render({ call: 'error', rate });
        assert.ok(Math.abs(r.pitch - 110) < 3, `pitch ${r.pitch} at ${rate}`);
      }
    });

    test('the bell rings 50 ms into the typewriter success motif, and only there', async () => {
      const withBell = await render({ call: 'finish', success: true, type: 'typewriter' });
      const plain = await render({ call: 'finish', success: true, type: 'mech' });
      const failure = await render({ call: 'finish', success: false, type: 'typewriter' });
      assert.ok(withBell.bell > 100 * plain.bell, `bell ${withBell.bell} vs ${plain.bell}`);
      assert.ok(withBell.bell > 100 * failure.bell, `bell ${withBell.bell} vs ${failure.bell}`);
      assert.ok(withBell.bellEarly < withBell.bell / 100, 'no bell before 50 ms');
    });
  });

  // Counts the contexts and the sound sources the live module makes, and the
  // master levels it asks for; offline rendering is left out of the count.
  function instrumentAudio() {
    const rec = { contexts: [], sources: [], levels: [] };
    window.__audio = rec;
    const Base = window.AudioContext;
    if (!Base) return;
    window.AudioContext = class extends Base {
      constructor(...args) {
        super(...args);
        rec.contexts.push(this);
      }
    };
    for (const name of ['createOscillator', 'createBufferSource']) {
      const make = BaseAudioContext.prototype[name];
      BaseAudioContext.prototype[name] = function (...args) {
        const node = make.apply(this, args);
        if (!(this instanceof OfflineAudioContext)) rec.sources.push(node);
        return node;
      };
    }
    const target = AudioParam.prototype.setTargetAtTime;
    AudioParam.prototype.setTargetAtTime = function (value, ...rest) {
      rec.levels.push(value);
      return target.call(this, value, ...rest);
    };
  }

  function withoutAudio() {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  }

  // Runs one sound operation in the page and reports what it made.
  function play(page, op, ...args) {
    return page.evaluate(async ([o, a]) => {
      const sound = await import('/modules/sound.js');
      const rec = window.__audio;
      const before = rec.sources.length;
      sound[o](...a);
      return {
        contexts: rec.contexts.length,
        sources: rec.sources.slice(before).map((n) => (n instanceof OscillatorNode ? n.type : 'noise')),
        // null, not undefined: the answer comes back as JSON.
        level: rec.levels.at(-1) ?? null,
      };
    }, [op, args]);
  }

  const setSound = (page, s) => page.evaluate((v) => Object.assign(window.__yv.store.data.settings.sound, v), s);
  const liveContext = (page) => page.evaluate(() => window.__audio.contexts[0]?.state ?? null);
  // The live context's state once it is `state`, or its last state when it never comes to be.
  const contextBecomes = async (page, state) => {
    let last = null;
    await until(async () => (last = await liveContext(page)) === state);
    return last;
  };

  describe('the live synthesizer', () => {
    test('nothing plays before the first press; the first key press is heard', async () => {
      const { page, errors, close } = await openApp(engine, { initScript: instrumentAudio });
      assert.deepEqual(await play(page, 'key', true), { contexts: 0, sources: [], level: null });
      assert.deepEqual((await play(page, 'finish', true)).sources, []);

      await page.keyboard.press('KeyJ');
      const after = await page.evaluate(() => ({
        contexts: window.__audio.contexts.length,
        sources: window.__audio.sources.length,
      }));
      assert.equal(after.contexts, 1);
      assert.ok(after.sources >= 1, 'the keystroke that made the context sounds');

      await page.mouse.click(5, 300);
      await page.keyboard.press('KeyK');
      assert.equal(await page.evaluate(() => window.__audio.contexts.length), 1, 'one context for the program');
      assert.deepEqual(errors, []);
      await close();
    });

    test('settings are read afresh for every sound', async () => {
      const { page, close } = await openApp(engine, { initScript: instrumentAudio });
      await page.mouse.click(5, 300);
      const cases = [
        // [settings, operation, args, sources made, master level]
        [{ type: 'mech', volume: 70 }, 'key', [true], ['noise', 'square'], 0.294],
        [{ type: 'soft', volume: 100 }, 'key', [true], ['sine'], 0.6],
        [{ type: 'click', volume: 50 }, 'key', [true], ['noise', 'square', 'square'], 0.15],
        [{ type: 'no-such-set', volume: 70 }, 'key', [true], ['noise', 'square'], 0.294],
        [{ type: 'thock', volume: 0 }, 'key', [false], ['square'], 0],
        [{ type: 'typewriter', volume: 70 }, 'finish', [true], ['triangle', 'triangle', 'triangle', 'sine', 'sine', 'sine'], 0.294],
        [{ type: 'typewriter', volume: 70 }, 'finish', [false], ['sine', 'sine'], 0.294],
        [{ type: 'soft', volume: 100 }, 'preview', [], ['sine', 'sine', 'sine'], 0.6],
      ];
      for (const [settings, op, args, sources, level] of cases) {
        await setSound(page, settings);
        const r = await play(page, op, ...args);
        const label = `${op}(${args}) with ${JSON.stringify(settings)}`;
        assert.deepEqual(r.sources, sources, label);
        assert.ok(Math.abs(r.level - level) < 1e-9, `${label}: level ${r.level}`);
      }
      await close();
    });

    test('sound off: the press still makes the context, held suspended, and nothing plays until sound is on', async () => {
      const { page, close } = await openApp(engine, {
        initScript: instrumentAudio,
        data: { settings: { sound: { on: false, type: 'mech', volume: 70 } } },
      });
      await page.keyboard.press('KeyJ');
      for (const [op, ...args] of [['key', true], ['key', false], ['finish', true], ['finish', false], ['preview']]) {
        const r = await play(page, op, ...args);
        assert.equal(r.contexts, 1);
        assert.deepEqual(r.sources, [], op);
      }
      await page.keyboard.press('KeyK');
      assert.equal(await contextBecomes(page, 'suspended'), 'suspended',
        'a context that can only play silence does not keep the audio output busy');

      // Switching sound on, as the settings panel does: the preview is heard.
      await page.evaluate(() => window.__yv.store.update('sound.on', true));
      assert.deepEqual((await play(page, 'preview')).sources, ['noise', 'square', 'noise', 'square', 'noise', 'square']);
      assert.equal(await contextBecomes(page, 'running'), 'running');
      await page.evaluate(() => window.__yv.store.update('sound.on', false));
      assert.equal(await contextBecomes(page, 'suspended'), 'suspended',
        'switching sound off suspends the context');
      await close();
    });

    test('after 10 s without a sound the context rests; the next key press wakes it and is heard', async () => {
      const { page, errors, close } = await openApp(engine, { initScript: instrumentAudio, clock: {} });
      await page.keyboard.press('KeyJ');
      assert.equal(await contextBecomes(page, 'running'), 'running');
      // Quiet presses (a click) keep it awake too.
      await page.clock.runFor(6000);
      await page.mouse.click(5, 300);
      await page.clock.runFor(6000);
      assert.equal(await liveContext(page), 'running', '10 s after the click have not gone by');
      await page.clock.runFor(4500);
      assert.equal(await contextBecomes(page, 'suspended'), 'suspended');

      const before = await page.evaluate(() => window.__audio.sources.length);
      await page.keyboard.press('KeyK');
      assert.equal(await contextBecomes(page, 'running'), 'running');
      assert.ok(await page.evaluate((n) => window.__audio.sources.length > n, before), 'the waking keystroke sounds');
      assert.equal(await page.evaluate(() => window.__audio.contexts.length), 1);
      assert.deepEqual(errors, []);
      await close();
    });

    test('preview makes the context itself', async () => {
      const { page, close } = await openApp(engine, { initScript: instrumentAudio });
      const r = await play(page, 'preview');
      assert.equal(r.contexts, 1);
      assert.deepEqual(r.sources, ['noise', 'square', 'noise', 'square', 'noise', 'square']);
      await close();
    });

    test('a suspended context is resumed and the sound still scheduled; a closed one stays silent', async () => {
      const { page, errors, close } = await openApp(engine, { initScript: instrumentAudio });
      await page.mouse.click(5, 300);
      await page.evaluate(() => window.__audio.contexts[0].suspend());
      assert.equal(await liveContext(page), 'suspended');
      assert.deepEqual((await play(page, 'key', true)).sources, ['noise', 'square']);
      await page.waitForFunction(() => window.__audio.contexts[0].state === 'running');

      await page.evaluate(() => window.__audio.contexts[0].close());
      for (const [op, ...args] of [['key', true], ['key', false], ['finish', true], ['preview']]) {
        assert.deepEqual((await play(page, op, ...args)).sources, [], op);
      }
      await page.keyboard.press('KeyJ');
      await page.mouse.click(5, 300);
      assert.equal(await liveContext(page), 'closed');
      assert.equal(await page.evaluate(() => window.__audio.contexts.length), 1);
      assert.deepEqual(errors, []);
      await close();
    });

    test('without Web Audio every sound is skipped silently', async () => {
      const { page, errors, close } = await openApp(engine, { initScript: withoutAudio });
      await page.mouse.click(5, 300);
      await page.keyboard.press('KeyJ');
      await page.keyboard.press('KeyK');
      const calls = await page.evaluate(async () => {
        const sound = await import('/modules/sound.js');
        sound.key(true);
        sound.key(false);
        sound.finish(true);
        sound.finish(false);
        sound.preview();
        return typeof window.AudioContext;
      });
      assert.equal(calls, 'undefined');
      assert.deepEqual(errors, []);
      await close();
    });
  });
});
