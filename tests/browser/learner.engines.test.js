// What a learner notices on the way, in both engines: a lesson that misses
// its targets says which and by how much; right-to-left labels that mix
// numbers and Latin read in order (measured where the engine draws each
// run, and in the pixels); empty text fields sit on the interface's side;
// the heat map's rates and the locked lessons can be read; the history
// says what its figures are and which lesson a row was; the chart names
// its lines; and a tooltip does not come back over what its button opened
// (in WebKitGTK with the display's own pointer, which its tooltips follow).
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll, keysFor } from '../support/driver.js';
import { colorsSettled } from './colors.js';
import { until } from '../support/wait.js';

after(closeAll);

// ⟨…⟩ stands for a left-to-right isolate in the expected texts.
const iso = (s) => s.replace(/⟨/g, '\u2066').replace(/⟩/g, '\u2069');

/** Starts lesson 1-1 of `lang` on the first 20 characters of its drill; answers that text. */
function startShortLesson(page, lang) {
  return page.evaluate(async (l) => {
    const { makeDrill } = await import('/modules/curriculum.js');
    const text = makeDrill(l, '1-1').slice(0, 20);
    window.__yv.typing.startPractice({ mode: 'lesson', lang: l, lessonId: '1-1', text });
    return text;
  }, lang);
}

/** Types `text` over `ms` of fake time, `misses` wrong keys first, to the result dialog. */
async function typeOver(page, lang, text, ms, misses) {
  const keys = await keysFor(page, lang, text);
  await page.keyboard.pressAll([...Array(misses).fill('KeyP'), keys[0]]);
  await page.clock.runFor(ms);
  await page.keyboard.pressAll(keys.slice(1));
  await page.waitForFunction(() => document.getElementById('result-modal').classList.contains('open'));
}

/** Where the engine drew each part inside the element (its first occurrence): left edges. */
function drawnAt(page, sel, parts) {
  return page.$eval(sel, (el, wanted) => {
    const out = {};
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      for (const p of wanted) {
        const i = n.data.indexOf(p);
        if (i < 0 || p in out) continue;
        const r = document.createRange();
        r.setStart(n, i);
        r.setEnd(n, i + p.length);
        out[p] = r.getBoundingClientRect().left;
      }
    }
    return wanted.map((p) => out[p] ?? null);
  }, parts);
}

/** Asserts the parts stand on the screen from left to right in this order. */
async function assertLeftToRight(page, sel, parts) {
  const xs = await drawnAt(page, sel, parts);
  assert.ok(xs.every((x) => x !== null), `${sel}: every part of ${parts.join(' | ')} drawn: ${xs}`);
  for (let k = 1; k < xs.length; k++) {
    assert.ok(xs[k - 1] < xs[k], `${sel}: "${parts[k - 1]}" (x ${xs[k - 1]}) left of "${parts[k]}" (x ${xs[k]})`);
  }
}

// Decodes a PNG screenshot in the page: its RGBA pixels.
const decodeInPage = `async (b64) => {
  const img = new Image();
  img.src = 'data:image/png;base64,' + b64;
  await img.decode();
  const c = document.createElement('canvas');
  c.width = img.width;
  c.height = img.height;
  const ctx = c.getContext('2d');
  ctx.drawImage(img, 0, 0);
  return ctx.getImageData(0, 0, c.width, c.height).data;
}`;

/** Whether two screenshots hold the same pixels. */
function samePixels(page, a, b) {
  return page.evaluate(`(async () => {
    const decode = ${decodeInPage};
    const [p, q] = await Promise.all([${JSON.stringify(a.toString('base64'))}, ${JSON.stringify(b.toString('base64'))}].map(decode));
    return p.length === q.length && p.every((v, i) => v === q[i]);
  })()`);
}

/**
 * The contrast of what a screenshot shows: its most common colour (the
 * ground) against the colour that stands out most from it (the ink).
 */
function drawnContrast(page, png) {
  return page.evaluate(`(async () => {
    const d = await (${decodeInPage})(${JSON.stringify(png.toString('base64'))});
    const counts = new Map();
    for (let i = 0; i < d.length; i += 4) {
      const k = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    const lin = (v) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
    const lum = (k) => 0.2126 * lin(k >> 16) + 0.7152 * lin((k >> 8) & 255) + 0.0722 * lin(k & 255);
    const ground = lum([...counts].sort((a, b) => b[1] - a[1])[0][0]);
    let best = 1;
    for (const k of counts.keys()) {
      const l = lum(k);
      best = Math.max(best, (Math.max(l, ground) + 0.05) / (Math.min(l, ground) + 0.05));
    }
    return Math.round(best * 100) / 100;
  })()`);
}

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('a lesson missed by its targets keeps its title and says which target, with the figures, in each language', async () => {
    const { page, errors, close } = await openApp(engine, { clock: {} });
    // Lesson 1-1 asks for 12 WPM at 90 %. 20 characters: 30 s make 8 WPM,
    // 20.17 s 11.9 WPM, 6 s 40 WPM; 3 wrong keys first make 87 %.
    const cases = [
      // [language, time, wrong keys, title, stars lit, the line]
      ['en', 30000, 0, 'Lesson complete!', 1, 'Speed target not reached: 8 of 12 WPM'],
      ['tr', 6000, 3, 'Ders tamamlandı!', 1, 'Doğruluk hedefine ulaşılamadı: %87 / %90'],
      ['ug', 30000, 3, 'دەرس تاماملاندى!', 1, iso('نىشانلارغا يېتەلمىدىڭىز: سۈرئەت ⟨8 / 12 WPM⟩، توغرىلىق ⟨87٪ / 90٪⟩')],
      ['ar', 20170, 0, 'اكتمل الدرس!', 2, iso('لم تبلغ هدف السرعة: ⟨11.9⟩ من ⟨12 WPM⟩')],
      // Both targets met: three stars and no line.
      ['en', 6000, 0, 'Lesson complete!', 3, ''],
    ];
    for (const [lang, ms, misses, title, lit, note] of cases) {
      await page.evaluate(async (l) => {
        (await import('/modules/result.js')).closeModal();
        window.__yv.store.update('lang', l);
      }, lang);
      await typeOver(page, lang, await startShortLesson(page, lang), ms, misses);
      const shown = await page.evaluate(() => ({
        title: document.getElementById('result-title').textContent,
        stars: document.querySelectorAll('#result-stars .star').length,
        lit: document.querySelectorAll('#result-stars .star.on').length,
        note: document.getElementById('result-note').textContent,
        noteShown: getComputedStyle(document.getElementById('result-note')).display !== 'none',
        // The line stands right under the stars.
        under: document.getElementById('result-stars').nextElementSibling.id,
      }));
      assert.deepEqual(shown, { title, stars: 3, lit, note, noteShown: !!note, under: 'result-note' },
        `${lang}: ${ms} ms, ${misses} misses`);
      if (lang === 'ug') {
        // Each figure reads beside its goal and unit.
        await assertLeftToRight(page, '#result-note', ['8 /', '12 WPM']);
        await assertLeftToRight(page, '#result-note', ['87٪', '90٪']);
      }
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('right-to-left labels that mix numbers and Latin read in order: practice label, lesson cards, history', async () => {
    const history = [{ date: '2026-03-09', lang: 'ug', mode: 'test', wpm: 50, acc: 96, errors: 1, chars: 250, seconds: 60 }];
    const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'ug' }, history } });
    for (const [lang, word, label] of [
      ['ug', 'نىشان', iso('⟨1⟩-دەرس · يېڭى كۇنۇپكىلار: ا ق · نىشان: ⟨12 WPM⟩ · ⟨90٪⟩')],
      ['ar', 'الهدف', iso('الدرس ⟨1⟩ · مفاتيح جديدة: ب ت · الهدف: ⟨12 WPM⟩ · ⟨90٪⟩')],
    ]) {
      await page.evaluate(async (l) => {
        window.__yv.store.update('lang', l);
        (await import('/modules/lessons.js')).startLesson(l, '1-1');
      }, lang);
      assert.equal(await page.textContent('#practice-label'), label);
      // "نىشان: 12 WPM · 90٪" stands on the screen as "90٪ · 12 WPM :نىشان".
      await assertLeftToRight(page, '#practice-label', ['90٪', '12', 'WPM', word]);
      await page.click('#btn-lessons');
      await assertLeftToRight(page, '.lesson-card[data-lesson="1-1"] .l-target', ['90٪', '12', 'WPM', word]);
    }
    await page.evaluate(() => window.__yv.store.update('lang', 'ug'));
    await page.evaluate(() => window.__yv.showScreen('progress'));
    await page.click('#progress-tabs [data-tab="history"]');
    await assertLeftToRight(page, '#history-list .h-row .h-wpm', ['50', 'WPM']);

    // The pixels: the label as composed is drawn exactly as the same runs
    // set apart by <bdi> elements, and unlike the text without isolates.
    await page.evaluate(async () => (await import('/modules/lessons.js')).startLesson('ug', '1-1'));
    const asComposed = await page.screenshotOf('#practice-label');
    const redraw = (how) => page.evaluate((h) => {
      const label = document.getElementById('practice-label');
      const parts = label.textContent.split(/\u2066([^\u2069]*)\u2069/);
      label.replaceChildren(...parts.map((p, k) => {
        if (k % 2 === 0 || h === 'plain') return document.createTextNode(p);
        const bdi = document.createElement('bdi');
        bdi.dir = 'ltr';
        bdi.textContent = p;
        return bdi;
      }));
    }, how);
    await redraw('bdi');
    const withBdi = await page.screenshotOf('#practice-label');
    await redraw('plain');
    const plain = await page.screenshotOf('#practice-label');
    assert.equal(await samePixels(page, asComposed, withBdi), true, 'isolates draw as <bdi> does');
    assert.equal(await samePixels(page, plain, withBdi), false, 'without them the label is drawn otherwise');
    assert.deepEqual(errors, []);
    await close();
  });

  test('an empty text field sits on the interface\'s side until the learner types, then follows the text', async () => {
    const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'ug' } }, reducedMotion: true });
    const FIELDS = ['#custom-name', '#custom-text', '#fb-text', '#fb-contact'];
    const dirs = () => page.evaluate((sels) => sels.map((s) => getComputedStyle(document.querySelector(s)).direction), FIELDS);
    await page.click('#btn-settings');
    assert.deepEqual(await dirs(), ['rtl', 'rtl', 'rtl', 'rtl'], 'Uyghur, empty');
    await page.click('#custom-name');
    await page.keyboard.type('Hello');
    assert.equal(await page.$eval('#custom-name', (e) => e.value), 'Hello');
    assert.deepEqual(await dirs(), ['ltr', 'rtl', 'rtl', 'rtl'], 'Latin typed in the name');
    // Emptied by the program (as after saving), it returns to the interface's side.
    await page.evaluate(() => { document.getElementById('custom-name').value = ''; });
    assert.deepEqual(await dirs(), ['rtl', 'rtl', 'rtl', 'rtl']);
    await page.keyboard.press('Escape');
    await page.evaluate(() => window.__yv.store.update('lang', 'en'));
    assert.deepEqual(await dirs(), ['ltr', 'ltr', 'ltr', 'ltr'], 'English, empty');
    await page.evaluate(() => {
      const f = document.getElementById('custom-text');
      f.value = 'ئالما دەرەخ';
      f.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.deepEqual(await dirs(), ['ltr', 'rtl', 'ltr', 'ltr'], 'a Uyghur text under English');
    assert.deepEqual(errors, []);
    await close();
  });

  test('the heat map\'s rates read on keys of every heat, in both modes', async () => {
    const errorMap = { en: { q: { hit: 0, miss: 5 }, w: { hit: 2, miss: 3 }, e: { hit: 8, miss: 2 } } };
    const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'en' }, errorMap } });
    for (const mode of ['dark', 'light']) {
      await page.evaluate((m) => window.__yv.store.update('mode', m), mode);
      await page.evaluate(() => window.__yv.showScreen('progress'));
      await page.click('#progress-tabs [data-tab="heatmap"]');
      await colorsSettled(page);
      // 100 %, 60 % and 20 %.
      for (const key of ['q', 'w', 'e']) {
        const c = await drawnContrast(page, await page.screenshotOf(`#heatmap-board .key[data-base="${key}"] .k-heat`));
        assert.ok(c >= 4.5, `${mode}: the rate on ${key} at ${c}:1`);
      }
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('locked lesson cards read in both modes', async () => {
    const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'en' }, progress: { en: { lessons: { '1-1': 2 } } } } });
    for (const mode of ['dark', 'light']) {
      await page.evaluate((m) => { window.__yv.store.update('mode', m); window.__yv.showScreen('lessons'); }, mode);
      await colorsSettled(page);
      for (const part of ['l-num', 'l-keys', 'l-target']) {
        const sel = `.lesson-card[data-lesson="2-1"] .${part}`;
        // Measured in large print, where the strokes reach their full colour
        // (small text's smoothed edges never do).
        await page.$eval(sel, (e) => { e.style.fontSize = '48px'; });
        const c = await drawnContrast(page, await page.screenshotOf(sel));
        await page.$eval(sel, (e) => { e.style.fontSize = ''; });
        assert.ok(c >= 4.5, `${mode}: a locked card's ${part} at ${c}:1`);
      }
    }
    assert.equal(await page.$eval('.lesson-card[data-lesson="2-1"]', (c) => c.classList.contains('locked')), true);
    assert.deepEqual(errors, []);
    await close();
  });

  test('the history says what its figures are and which lesson a row was', async () => {
    const history = [
      { date: '2026-03-08', lang: 'en', mode: 'lesson', wpm: 18.4, acc: 93.2, errors: 3, chars: 120, seconds: 80 },
      { date: '2026-03-09', lang: 'en', mode: 'lesson', lessonId: '2-3', wpm: 21.6, acc: 95.5, errors: 2, chars: 140, seconds: 78 },
      { date: '2026-03-09', lang: 'en', mode: 'free', wpm: 30, acc: 99.6, errors: 1, chars: 300, seconds: 120 },
    ];
    const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'en' }, history } });
    await page.evaluate(() => window.__yv.showScreen('progress'));
    await page.click('#progress-tabs [data-tab="history"]');
    const table = await page.evaluate(() => ({
      heads: [...document.querySelectorAll('#history-list th')].map((th) => [th.textContent, th.scope]),
      rows: [...document.querySelectorAll('#history-list .h-row')].map((r) => [...r.children].map((c) => c.textContent).join('|')),
    }));
    assert.deepEqual(table, {
      heads: [['Date', 'col'], ['Language', 'col'], ['Practice', 'col'], ['Speed', 'col'], ['Accuracy', 'col']],
      rows: [
        '2026-03-09|English|Free Practice|30 WPM|100%',
        '2026-03-09|English|Lesson 3 · Top Row|22 WPM|96%',
        // Recorded before runs said which lesson they were.
        '2026-03-08|English|Lesson|18 WPM|93%',
      ],
    });
    // A lesson run recorded now names its lesson.
    await page.evaluate(() => window.__yv.recordSession({
      lang: 'en', mode: 'lesson', lessonId: '1-4', wpm: 14, acc: 97, errors: 1, chars: 60, seconds: 50, errorMap: {},
    }));
    assert.equal(await page.$eval('#history-list .h-row .h-mode', (c) => c.textContent), 'Lesson 4 · Home Row');
    assert.deepEqual(errors, []);
    await close();
  });

  test('the chart names its two lines, each with a sample of its stroke', async () => {
    const history = [{ date: '2026-03-09', lang: 'tr', mode: 'free', wpm: 30, acc: 97, errors: 1, chars: 300, seconds: 120 }];
    const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'tr' }, history }, clock: { time: '2026-03-10T10:00:00' } });
    await page.evaluate(() => window.__yv.showScreen('progress'));
    const legend = await page.evaluate(() => {
      const token = (name) => {
        const probe = document.createElement('span');
        probe.style.color = `var(--${name})`;
        document.body.append(probe);
        const c = getComputedStyle(probe).color;
        probe.remove();
        return c;
      };
      return {
        items: [...document.querySelectorAll('#progress-chart .c-legend-item')].map((i) => i.textContent),
        strokes: [...document.querySelectorAll('#progress-chart .c-swatch')].map((s) => {
          const cs = getComputedStyle(s);
          return [cs.borderTopStyle, cs.borderTopColor];
        }),
        tokens: [token('chart-line'), token('chart-line2')],
      };
    });
    assert.deepEqual(legend.items, ['Hız (WPM)', 'Doğruluk (%)']);
    assert.deepEqual(legend.strokes, [['solid', legend.tokens[0]], ['dashed', legend.tokens[1]]]);
    assert.deepEqual(errors, []);
    await close();
  });

  test('a tooltip does not come back after its button is pressed, until the pointer leaves the button', async () => {
    const { page, errors, close } = await openApp(engine, { data: { settings: { lang: 'en' } } });
    const box = await page.box('#btn-restart');
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    const attrs = () => page.$eval('#btn-restart', (b) => [b.getAttribute('title'), b.getAttribute('aria-label')]);
    if (engine === 'webkit') {
      const tooltipWithin = (ms) => until(async () => (await page.tooltips()) > 0, { timeout: ms, every: 100 });
      await page.evaluate(() => {
        window.__moved = null;
        addEventListener('pointermove', (e) => { window.__moved = [e.clientX, e.clientY]; }, true);
      });
      await page.pointer.move(x - 60, y + 80);
      await page.pointer.move(x, y);
      assert.equal(await tooltipWithin(5000), true, 'resting on the button shows its tooltip');
      await page.pointer.click(x, y);
      // A hand on the mouse is never quite still.
      await page.pointer.move(x + 2, y + 1);
      await page.pointer.move(x + 3, y + 2);
      // The desktop asks the web view for a tooltip on a move and answers
      // with the text the page last gave it; on a loaded machine that is
      // the old title once more, until the page has had the move and says
      // there is none. What counts is what the page says once it has it.
      const had = await until(async () => {
        const at = await page.evaluate(() => window.__moved);
        return !!at && Math.abs(at[0] - (x + 3)) <= 2 && Math.abs(at[1] - (y + 2)) <= 2;
      });
      assert.ok(had, 'the page had the moves');
      await until(async () => (await page.tooltips()) === 0);
      assert.equal(await tooltipWithin(2500), false, 'no tooltip after the press');
      assert.deepEqual(await attrs(), [null, 'Restart'], 'the button keeps its name meanwhile');
      await page.pointer.move(x, y + 200);
      await page.pointer.move(x, y);
      assert.equal(await tooltipWithin(5000), true, 'back after the pointer left');
      assert.deepEqual(await attrs(), ['Restart', null]);
    } else {
      await page.mouse.move(x, y);
      await page.mouse.click(x, y);
      await page.mouse.move(x + 3, y + 2);
      assert.deepEqual(await attrs(), [null, 'Restart']);
      await page.mouse.move(x, y + 200);
      assert.deepEqual(await attrs(), ['Restart', null]);
    }
    assert.deepEqual(errors, []);
    await close();
  });
});
