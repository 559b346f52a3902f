// The finger guide in both engines: the drawing, its order and tints, the
// lit finger during a practice, and its independence of the window direction.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll } from '../support/driver.js';
import { mix, sameColor } from './colors.js';

after(closeAll);

const lit = (page) => page.$$eval('#fingers .finger.on', (gs) => gs.map((g) => g.querySelector('.f-cap').id));

function highlight(page, id) {
  return page.evaluate(async (f) => (await import('/modules/fingers.js')).highlight(f), id);
}

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('the drawing: size, order, markers, hidden from assistive technology', async () => {
    const { page, errors, close } = await openApp(engine);
    // The free practice of the boot lit a finger: switch it off at once, with
    // no fading tip colour left to read.
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await highlight(page, null);
    const info = await page.evaluate(() => {
      const svg = document.querySelector('#fingers > svg');
      return {
        count: document.querySelectorAll('#fingers svg').length,
        viewBox: svg.getAttribute('viewBox'),
        hidden: svg.getAttribute('aria-hidden'),
        focusable: svg.getAttribute('focusable'),
        tabbable: svg.querySelectorAll('[tabindex]').length,
        order: [...svg.children].map((c) => {
          if (c.tagName === 'path') return c.getAttribute('class');
          const tip = c.querySelector('.f-tip');
          return [c.getAttribute('class'), c.dataset.finger, c.querySelector('.f-cap').id, tip ? tip.getAttribute('class') : null].join(' ');
        }),
        tips: [...svg.querySelectorAll('.f-tip')].map((c) => [c.getAttribute('cx'), c.getAttribute('cy'), c.getAttribute('r')].join(',')),
        thumbL: svg.querySelector('#f-thumb-l').getAttribute('d'),
      };
    });
    assert.deepEqual(info, {
      count: 1,
      viewBox: '0 0 560 130',
      hidden: 'true',
      focusable: 'false',
      tabbable: 0,
      order: [
        'palm', 'palm', 'crease', 'crease',
        'finger thumb f-thumb-l ', 'finger thumb f-thumb-r ',
        'finger l5 f-l5 f-tip z5', 'finger l4 f-l4 f-tip z4', 'finger l3 f-l3 f-tip z3', 'finger l2 f-l2 f-tip z2',
        'finger r2 f-r2 f-tip z2', 'finger r3 f-r3 f-tip z3', 'finger r4 f-r4 f-tip z4', 'finger r5 f-r5 f-tip z5',
      ],
      tips: ['97,45,3.2', '124,27,3.2', '151,21,3.2', '178,31,3.2', '382,31,3.2', '409,21,3.2', '436,27,3.2', '463,45,3.2'],
      thumbL: 'M195.4 102.3L231.4 116.3A10 10 0 0 0 238.6 97.7L202.6 83.7A10 10 0 0 0 195.4 102.3Z',
    });
    // Tip tints threaded from accent to accent-2.
    const tints = await page.evaluate(() => {
      const css = getComputedStyle(document.documentElement);
      return {
        accent: css.getPropertyValue('--accent'),
        accent2: css.getPropertyValue('--accent-2'),
        fills: Object.fromEntries([5, 4, 3, 2].map((z) => [z, getComputedStyle(document.querySelector(`.f-tip.z${z}`)).fill])),
      };
    });
    for (const [zone, pct] of [[5, 85], [4, 62], [3, 38], [2, 15]]) {
      assert.ok(sameColor(tints.fills[zone], mix(tints.accent, pct, tints.accent2)), `zone ${zone}: ${tints.fills[zone]}`);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('highlight lights one finger, both thumbs, or none', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => window.__yv.typing.stopPractice());
    for (const [id, expected] of [
      ['l2', ['f-l2']],
      ['r2', ['f-r2']],
      ['thumb', ['f-thumb-l', 'f-thumb-r']],
      ['r5', ['f-r5']],
      ['r5', ['f-r5']],
      [null, []],
      ['l3', ['f-l3']],
      ['x9', []],
      [undefined, []],
    ]) {
      await highlight(page, id);
      assert.deepEqual(await lit(page), expected, String(id));
    }
    await close();
  });

  test('lit look, not mirrored in a right-to-left window, kept while hidden', async () => {
    const { page, close } = await openApp(engine);
    await page.emulateMedia({ reducedMotion: 'reduce' }); // no transitions to wait for
    await page.evaluate(() => window.__yv.typing.stopPractice());
    await highlight(page, 'l4');
    const look = await page.evaluate(() => {
      const g = document.querySelector('#fingers .finger.on');
      const cap = getComputedStyle(g.querySelector('.f-cap'));
      const box = (id) => document.getElementById(id).getBoundingClientRect().left;
      return {
        dir: document.documentElement.dir,
        transform: getComputedStyle(g).transform,
        capFill: cap.fill,
        capStroke: cap.stroke,
        tipOpacity: getComputedStyle(g.querySelector('.f-tip')).opacity,
        accent: getComputedStyle(document.documentElement).getPropertyValue('--accent'),
        leftFirst: box('f-l5') < box('f-l2') && box('f-l2') < box('f-r2') && box('f-r2') < box('f-r5'),
        filter: getComputedStyle(g).filter,
      };
    });
    assert.equal(look.dir, 'rtl');
    assert.equal(look.leftFirst, true);
    assert.equal(look.transform, 'matrix(1, 0, 0, 1, 0, -4)');
    assert.ok(sameColor(look.capFill, look.accent) && sameColor(look.capStroke, look.accent));
    assert.equal(look.tipOpacity, '0.9');
    assert.match(look.filter, /^drop-shadow\(.* 0px 3px 9px\)$/);
    // Hidden by the setting, the lit state still follows and shows again.
    await page.evaluate(() => { document.documentElement.dataset.fingers = 'off'; });
    assert.equal(await page.$eval('#fingers', (e) => getComputedStyle(e).display), 'none');
    await highlight(page, 'r3');
    await page.evaluate(() => { document.documentElement.dataset.fingers = 'on'; });
    assert.deepEqual(await lit(page), ['f-r3']);
    assert.notEqual(await page.$eval('#fingers', (e) => getComputedStyle(e).display), 'none');
    await close();
  });

  test('during a practice the finger of the next key is lit, and none at the end', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => window.__yv.typing.startPractice({ mode: 'custom', lang: 'en', text: 'a B—c' }));
    const keyLit = () => page.$$eval('#keyboard .next', (els) => els.map((e) => e.dataset.code).sort());
    const steps = [
      // [key to press, lit fingers after it, lit keys after it]
      [null, ['f-l5'], ['KeyA']],
      ['KeyA', ['f-thumb-l', 'f-thumb-r'], ['Space']],
      ['Space', ['f-l2'], ['KeyB', 'ShiftRight']],
      ['Shift+KeyB', [], []], // the dash has no key: nothing lit
    ];
    for (const [press, fingers, keys] of steps) {
      if (press) await page.keyboard.press(press);
      assert.deepEqual(await lit(page), fingers, `after ${press}`);
      assert.deepEqual(await keyLit(), keys, `after ${press}`);
    }
    // A finished run leaves every finger and key dark.
    await page.evaluate(() => window.__yv.typing.startPractice({ mode: 'custom', lang: 'en', text: 'ab' }));
    assert.deepEqual(await lit(page), ['f-l5']);
    await page.keyboard.press('KeyA');
    await page.keyboard.press('KeyB');
    assert.equal(await page.$eval('#result-modal', (e) => e.classList.contains('open')), true);
    assert.deepEqual(await lit(page), []);
    assert.deepEqual(await keyLit(), []);
    await close();
  });
});
