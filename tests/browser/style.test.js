// The look driven by the root attributes: palettes, faces, text scale,
// window-size rules, reduced motion and the keyboard toggles, read back
// from each engine's computed styles and the fonts it actually drew with.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll } from '../support/driver.js';

after(closeAll);

/** '#0C1222' or '225 90 90 / .14' -> the form getComputedStyle reports. */
function rgb(v) {
  if (v.startsWith('#')) {
    const n = parseInt(v.slice(1), 16);
    return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
  }
  const [c, a] = v.split(' / ');
  return `rgba(${c.split(' ').join(', ')}, ${Number(a)})`;
}

/** Sets root attributes the way the core's applyAppearance does. */
function setRoot(page, attrs) {
  return page.evaluate((a) => {
    const r = document.documentElement;
    for (const [k, v] of Object.entries(a)) {
      if (k === 'lang') { r.lang = v; r.dir = v === 'ug' || v === 'ar' ? 'rtl' : 'ltr'; } else r.dataset[k] = v;
    }
  }, attrs);
}

/** The computed colour of a palette token, through a probe element. */
function token(page, name) {
  return page.evaluate((n) => {
    const d = document.createElement('div');
    d.style.color = `var(--${n})`;
    document.body.append(d);
    const c = getComputedStyle(d).color;
    d.remove();
    return c;
  }, name);
}

const style = (page, sel, prop) =>
  page.$eval(sel, (e, p) => getComputedStyle(e)[p], prop);

// A few tokens of every theme and variant, as the palette tables give them.
const PALETTE = [
  ['atlas', 'dark', { bg: '#0C1222', accent: '#E8B44C', text: '#EEF1F8', 'error-bg': '225 90 90 / .14', 'key-next-bg': '#E8B44C' }],
  ['atlas', 'light', { bg: '#FAF6EC', accent: '#94670F', 'text-faint': '#7C745B', 'current-bg': '232 180 76 / .26', 'key-next-bg': '#E8B44C' }],
  ['tengritagh', 'dark', { bg: '#0A1628', accent: '#5FA8E8', 'accent-2': '#B9C6D6', focus: '#5FA8E8', 'chip-bg': '95 168 232 / .10' }],
  ['tengritagh', 'light', { surface: '#FDFEFF', accent: '#2D6FB5', 'key-shadow': '#AEC0D2', 'key-next-text': '#0B2238' }],
  ['teklimakan', 'dark', { bg: '#1A140C', 'surface-2': '#2E2517', error: '#D55248', 'chart-grid': '179 164 136 / .14' }],
  ['teklimakan', 'light', { bg: '#F7F0E2', 'border-strong': '#C8B894', 'chart-line': '#A0700F', 'on-accent': '#FFF7E6' }],
  ['anar', 'dark', { bg: '#1C0E12', accent: '#D94F5C', 'accent-2': '#E8B44C', 'current-bg': '217 79 92 / .20' }],
  ['anar', 'light', { text: '#321A1F', error: '#B95423', 'key-bg': '#F7ECEC', 'chip-bg': '181 54 70 / .10' }],
  ['wadi', 'dark', { bg: '#0B1A14', accent: '#3DB87A', 'key-border': '#254437', focus: '#CDE05A' }],
  ['wadi', 'light', { bg: '#F2F8F2', 'text-dim': '#52685A', 'chart-line2': '#7C8A18', 'error-bg': '188 74 68 / .12' }],
];

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('palette tokens per theme and variant', async () => {
    const { page, close } = await openApp(engine);
    for (const [theme, mode, tokens] of PALETTE) {
      await setRoot(page, { theme, mode });
      for (const [name, value] of Object.entries(tokens)) {
        assert.equal(await token(page, name), rgb(value), `${theme} ${mode} --${name}`);
      }
    }
    await close();
  });

  test('the frame and controls draw with the palette in force; a theme switch recolours them at once', async () => {
    const { page, close } = await openApp(engine);
    await page.emulateMedia({ reducedMotion: 'reduce' }); // read end colours, not a cross-fade
    const cases = [
      ['atlas', 'dark', '#0C1222', '#EEF1F8', '#E8B44C', '#101830'],
      ['atlas', 'light', '#FAF6EC', '#2A2418', '#94670F', '#F0E7CF'],
      ['tengritagh', 'light', '#F4F8FC', '#182740', '#2D6FB5', '#DEE9F4'],
      ['anar', 'dark', '#1C0E12', '#F7EDEE', '#D94F5C', '#241016'],
      ['wadi', 'light', '#F2F8F2', '#1B2C21', '#1F7A4D', '#E0EDE1'],
    ];
    for (const [theme, mode, bg, text, accent, band] of cases) {
      await setRoot(page, { theme, mode });
      const got = await page.evaluate(() => ({
        bg: getComputedStyle(document.body).backgroundColor,
        text: getComputedStyle(document.body).color,
        primary: getComputedStyle(document.getElementById('btn-new-text')).backgroundColor,
        onPrimary: getComputedStyle(document.getElementById('btn-new-text')).color,
        band: getComputedStyle(document.getElementById('deco-strip')).backgroundColor,
        speed: getComputedStyle(document.getElementById('stat-wpm')).color,
      }));
      const onAccent = await token(page, 'on-accent');
      assert.deepEqual(got, {
        bg: rgb(bg), text: rgb(text), primary: rgb(accent), onPrimary: onAccent, band: rgb(band), speed: rgb(accent),
      }, `${theme} ${mode}`);
    }
    await close();
  });

  test('the stored document picks the palette from the first frame; data-mode switches the variant', async () => {
    const { page, close } = await openApp(engine, { data: { settings: { theme: 'wadi', mode: 'light' } } });
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const root = await page.evaluate(() => ({ ...document.documentElement.dataset }));
    assert.equal(root.theme, 'wadi');
    assert.equal(root.mode, 'light');
    assert.equal(await style(page, 'body', 'backgroundColor'), rgb('#F2F8F2'));
    await setRoot(page, { mode: 'dark' });
    assert.equal(await style(page, 'body', 'backgroundColor'), rgb('#0B1A14'));
    assert.equal(await style(page, 'html', 'colorScheme'), 'dark');
    await setRoot(page, { mode: 'light' });
    assert.equal(await style(page, 'html', 'colorScheme'), 'light');
    await close();
  });

  test('without theme attributes, or with an unknown theme, the window is atlas dark', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => { delete document.documentElement.dataset.theme; delete document.documentElement.dataset.mode; });
    assert.equal(await token(page, 'bg'), rgb('#0C1222'));
    await setRoot(page, { theme: 'nope', mode: 'light' });
    assert.equal(await token(page, 'accent'), rgb('#E8B44C'));
    await close();
  });

  test('theme buttons carry their own two swatch colours in both variants and no palette of their own', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => {
      const box = document.createElement('div');
      box.id = 'probe-themes';
      box.innerHTML = ['atlas', 'tengritagh', 'teklimakan', 'anar', 'wadi']
        .map((t) => `<button class="swatch" data-theme="${t}"></button>`).join('');
      document.body.append(box);
    });
    const SWATCHES = {
      atlas: ['#E8B44C', '#3FC9B0'], tengritagh: ['#5FA8E8', '#B9C6D6'], teklimakan: ['#D9A441', '#D88A6E'],
      anar: ['#D94F5C', '#E8B44C'], wadi: ['#3DB87A', '#CDE05A'],
    };
    for (const mode of ['dark', 'light']) {
      await setRoot(page, { theme: 'atlas', mode });
      for (const [t, [a, b]] of Object.entries(SWATCHES)) {
        const img = await style(page, `#probe-themes [data-theme="${t}"]`, 'backgroundImage');
        assert.ok(img.includes(rgb(a)) && img.includes(rgb(b)), `${t} ${mode}: ${img}`);
      }
      // The anar button sits in an atlas window: its accent stays atlas's.
      const accent = await page.$eval('#probe-themes [data-theme="anar"]', (e) => {
        e.style.color = 'var(--accent)';
        return getComputedStyle(e).color;
      });
      assert.equal(accent, rgb(mode === 'dark' ? '#E8B44C' : '#94670F'));
    }
    await close();
  });

  test('woven band: atlas crossed stripes, the tengritagh light line stack under a near-white top line', async () => {
    const { page, close } = await openApp(engine);
    await setRoot(page, { theme: 'atlas', mode: 'dark' });
    const atlas = await style(page, '#deco-strip', 'backgroundImage');
    assert.match(atlas, /^repeating-linear-gradient\(135deg, rgba\(232, 180, 76, 0\.55\) 0px, rgba\(232, 180, 76, 0\.55\) 5px, rgba\(0, 0, 0, 0\) 5px, rgba\(0, 0, 0, 0\) 10px\), repeating-linear-gradient\(45deg/);
    await setRoot(page, { theme: 'tengritagh', mode: 'light' });
    const teng = await style(page, '#deco-strip', 'backgroundImage');
    assert.match(teng, /linear-gradient\(rgba\(255, 255, 255, 0\.85\) 0px, rgba\(255, 255, 255, 0\.85\) 1px/);
    await setRoot(page, { theme: 'anar', mode: 'dark' });
    assert.equal(await style(page, '#deco-strip', 'backgroundSize'), '12px 7px, 12px 7px');
    await close();
  });

  /**
   * The faces the engine really drew a node's text with, of the program's
   * own (loaded) faces. Chromium names them through its DevTools protocol.
   * WebKit has no such call, so there a face counts as drawn when taking it
   * out of the node's face list changes how wide the text is drawn.
   */
  async function drawnFaces(page, selector) {
    if (page.engine !== 'chromium') return facesByWidth(page, selector);
    const pw = page.playwright;
    const cdp = await pw.context().newCDPSession(pw);
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    await cdp.detach();
    // The static cuts name themselves "Space Grotesk Light …" inside; the
    // face is the same family.
    return fonts.filter((f) => f.isCustomFont).map((f) => f.familyName.replace(/^Space Grotesk.*/, 'Space Grotesk')).sort();
  }

  function facesByWidth(page, selector) {
    return page.evaluate(async (sel) => {
      const el = document.querySelector(sel);
      const range = document.createRange();
      range.selectNodeContents(el);
      const width = async () => {
        range.getClientRects();
        // A face the shortened list falls back to may still have to load.
        await document.fonts.ready;
        return [...range.getClientRects()].reduce((sum, r) => sum + r.width, 0);
      };
      const own = el.style.fontFamily;
      const list = getComputedStyle(el).fontFamily.split(',').map((f) => f.trim());
      const ours = new Set([...document.fonts].map((f) => f.family.replace(/"/g, '')));
      const full = await width();
      const drawn = [];
      for (const face of list) {
        const name = face.replace(/"/g, '');
        if (!ours.has(name)) continue;
        el.style.fontFamily = list.filter((f) => f !== face).join(', ');
        if (Math.abs((await width()) - full) > 0.01) drawn.push(name);
      }
      el.style.fontFamily = own;
      return drawn.sort();
    }, selector);
  }

  // Single words: a space falls through to the Latin face by design.
  const UG_TEXT = 'ئوقۇغۇچىلار';
  const AR_TEXT = 'المعرفة';
  // Per interface language: a label in its script, a number, and practice
  // texts in both Arabic-script languages; the face each is drawn in.
  const FACE_CASES = [
    { lang: 'ug', label: 'سۈرئەت', labelFace: 'UKIJ Ekran', ugText: 'UKIJ Ekran', arText: 'UKIJ Ekran' },
    { lang: 'ar', label: 'السرعة', labelFace: 'Noto Naskh Arabic', ugText: 'Noto Naskh Arabic', arText: 'Noto Naskh Arabic' },
    { lang: 'tr', label: 'Hız ğüşıö', labelFace: 'Space Grotesk', ugText: 'Noto Naskh Arabic', arText: 'Noto Naskh Arabic' },
    { lang: 'en', label: 'Speed', labelFace: 'Space Grotesk', ugText: 'Noto Naskh Arabic', arText: 'Noto Naskh Arabic' },
  ];

  test('faces per interface language: labels, numbers and practice text', async () => {
    const { page, close } = await openApp(engine);
    // Back to Uyghur at the end: the text redraws in its face after the others.
    for (const c of [...FACE_CASES, FACE_CASES[0]]) {
      await setRoot(page, { lang: c.lang });
      await page.evaluate(([label, ug, ar]) => {
        document.getElementById('probe-faces')?.remove();
        const box = document.createElement('div');
        box.id = 'probe-faces';
        box.innerHTML = '<span id="pf-label"></span><span id="pf-mixed"></span>';
        document.getElementById('topbar').append(box);
        document.getElementById('pf-label').textContent = label;
        document.getElementById('pf-mixed').textContent = label + ' 42 ' + ug;
        document.getElementById('stat-wpm').textContent = '57';
        document.getElementById('text-display').textContent = ug;
        document.getElementById('practice-label').textContent = ar;
        document.getElementById('practice-label').style.fontFamily = getComputedStyle(document.getElementById('text-display')).fontFamily;
      }, [c.label, UG_TEXT, AR_TEXT]);
      await page.evaluate(() => document.fonts.ready);
      assert.deepEqual(await drawnFaces(page, '#pf-label'), [c.labelFace], `${c.lang} label`);
      assert.deepEqual(await drawnFaces(page, '#stat-wpm'), ['Space Grotesk'], `${c.lang} live number`);
      assert.deepEqual(await drawnFaces(page, '#text-display'), [c.ugText], `${c.lang} Uyghur practice text`);
      assert.deepEqual(await drawnFaces(page, '#practice-label'), [c.arText], `${c.lang} Arabic practice text`);
      // Latin inside Arabic-script text falls through to the Latin face and
      // Arabic script inside Latin text to an Arabic face.
      const mixed = await drawnFaces(page, '#pf-mixed');
      assert.ok(mixed.includes('Space Grotesk') && mixed.includes(c.ugText), `${c.lang} mixed: ${mixed}`);
      // The faces drawn are the bundled files, loaded, not faces of the same
      // name the system may have. Checked while they are in use: WebKitGTK
      // lets a face no text uses any more fall back to unloaded.
      const faces = await page.evaluate(() => [...document.fonts].map((f) => [f.family.replace(/"/g, ''), f.status]));
      for (const f of new Set([c.labelFace, c.ugText, c.arText, 'Space Grotesk'])) {
        assert.ok(faces.some(([family, status]) => family === f && status === 'loaded'), `${c.lang}: ${f} ${JSON.stringify(faces)}`);
      }
    }
    await close();
  });

  test('the UI face list leads with the Arabic face for ug and ar, with the Latin face for tr and en', async () => {
    const { page, close } = await openApp(engine);
    const lists = {};
    for (const lang of ['ug', 'ar', 'tr', 'en']) {
      await setRoot(page, { lang });
      lists[lang] = await style(page, 'body', 'fontFamily');
    }
    assert.equal(lists.ug, '"UKIJ Ekran", "Noto Naskh Arabic", "Space Grotesk", system-ui, sans-serif');
    assert.equal(lists.ar, '"Noto Naskh Arabic", "Space Grotesk", system-ui, sans-serif');
    assert.equal(lists.tr, '"Space Grotesk", "Noto Naskh Arabic", system-ui, sans-serif');
    assert.equal(lists.en, lists.tr);
    assert.equal(await style(page, 'body', 'fontSize'), '15px');
    await close();
  });

  test('font size scales only the practice text and the live numbers', async () => {
    const { page, close } = await openApp(engine);
    const SCALED = ['#text-display', '#stat-wpm', '#stat-err'];
    const FIXED = ['.stat-label', '.brand-title', '#btn-new-text', '#practice-label', 'body'];
    const sizes = {};
    for (const fs of ['small', 'normal', 'large']) {
      await setRoot(page, { fontsize: fs });
      sizes[fs] = await page.evaluate((sels) => Object.fromEntries(sels.map((s) =>
        [s, parseFloat(getComputedStyle(document.querySelector(s)).fontSize)])), [...SCALED, ...FIXED]);
    }
    // 760 px high: the text is 3.4 % of it (25.84 px), the numbers 3 % (22.8 px).
    assert.ok(Math.abs(sizes.normal['#text-display'] - 25.84 * 0.8) < 0.05, String(sizes.normal['#text-display']));
    assert.ok(Math.abs(sizes.normal['#stat-wpm'] - 22.8 * 0.8) < 0.05, String(sizes.normal['#stat-wpm']));
    for (const s of SCALED) {
      assert.ok(Math.abs(sizes.large[s] / sizes.normal[s] - 1.1) < 0.005, `${s} large`);
      assert.ok(Math.abs(sizes.small[s] / sizes.normal[s] - 0.9) < 0.005, `${s} small`);
    }
    for (const s of FIXED) assert.ok(sizes.large[s] === sizes.normal[s] && sizes.small[s] === sizes.normal[s], s);
    await close();
  });

  // Window-size rules: the band, the practice text box, the screen-head title,
  // the footer tagline, the live numbers.
  const SIZE_CASES = [
    { w: 1100, h: 760, band: 7, lineHeight: 2.05, maxH: 0.30, title: 22, tagline: true, statGap: 10, statLabel: 12 },
    { w: 1100, h: 650, band: 5, lineHeight: 1.85, maxH: 0.26, title: 17, tagline: true, statGap: 10, statLabel: 12 },
    { w: 1100, h: 620, band: 5, lineHeight: 1.85, maxH: 0.26, title: 17, tagline: false, statGap: 10, statLabel: 12 },
    { w: 800, h: 760, band: 7, lineHeight: 2.05, maxH: 0.30, title: 22, tagline: true, statGap: 7, statLabel: 11 },
    { w: 720, h: 560, band: 5, lineHeight: 1.85, maxH: 0.26, title: 17, tagline: false, statGap: 7, statLabel: 11 },
  ];

  // Long enough to want more than the text box's share of any window.
  const LONG_TEXT = 'ئۇيغۇر تىلى گۈزەل ۋە باي تىل. بالىلار مەكتەپكە بارىدۇ، ئۇلار كىتاب ئوقۇيدۇ ۋە خەت يازىدۇ. '.repeat(5).trim();

  test('window-size rules: compact height and narrow width', async () => {
    for (const c of SIZE_CASES) {
      const { page, close } = await openApp(engine, { viewport: { width: c.w, height: c.h } });
      await page.evaluate((text) => window.__yv.typing.startPractice({ mode: 'custom', lang: 'ug', text }), LONG_TEXT);
      await page.evaluate(() => document.fonts.ready);
      const got = await page.evaluate(() => {
        const td = getComputedStyle(document.getElementById('text-display'));
        const tag = document.getElementById('footer-tagline');
        tag.textContent ||= 'tagline';
        return {
          band: document.getElementById('deco-strip').getBoundingClientRect().height,
          lineHeight: parseFloat(td.lineHeight) / parseFloat(td.fontSize),
          fontSize: parseFloat(td.fontSize),
          maxH: parseFloat(td.maxHeight) / innerHeight,
          title: parseFloat(getComputedStyle(document.querySelector('#screen-lessons .screen-head h1')).fontSize),
          tagline: getComputedStyle(tag).display !== 'none',
          statGap: parseFloat(getComputedStyle(document.getElementById('live-stats')).columnGap),
          statLabel: parseFloat(getComputedStyle(document.querySelector('.stat-label')).fontSize),
          // The home screen never scrolls, so all of it must fit the window,
          // with at least two lines of the text in view.
          fits: document.getElementById('footer-link').getBoundingClientRect().bottom <= innerHeight,
          twoLines: document.getElementById('text-display').clientHeight - 2 * parseFloat(td.paddingTop) >= 1.98 * parseFloat(td.lineHeight),
        };
      });
      // The run view sets whole-pixel lines (scrolling moves by whole lines),
      // so the line keeps its proportion to within a pixel.
      assert.ok(Math.abs(got.lineHeight - c.lineHeight) * got.fontSize <= 1, `${c.w}x${c.h} line height ${got.lineHeight}`);
      assert.ok(Math.abs(got.maxH - c.maxH) < 0.002, `${c.w}x${c.h} max height ${got.maxH}`);
      delete got.lineHeight; delete got.maxH; delete got.fontSize;
      assert.deepEqual(got, {
        band: c.band, title: c.title, tagline: c.tagline, statGap: c.statGap, statLabel: c.statLabel, fits: true, twoLines: true,
      }, `${c.w}x${c.h}`);
      await close();
    }
  });

  test('reduced motion turns every transition and animation off', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => {
      const t = document.createElement('div');
      t.className = 'toast';
      t.innerHTML = '<span class="t-ic">✦</span><span class="t-msg">x</span>';
      document.getElementById('toast-zone').append(t);
      document.getElementById('result-modal').classList.add('open');
      document.getElementById('result-stars').innerHTML = '<span class="star on">★</span>';
      document.getElementById('tab-chart').classList.add('active');
    });
    const SELS = ['body', '#deco-strip', '#overlay', '#settings-panel', '#btn-new-text', '.icon-btn',
      '#text-display .char', '.toast', '#result-modal', '#result-modal .modal-box', '#result-stars .star', '.tab-pane.active'];
    const motion = () => page.evaluate((sels) => Object.fromEntries(sels.map((s) => {
      const cs = getComputedStyle(document.querySelector(s));
      const moving = cs.transitionDuration.split(', ').some((d) => parseFloat(d) > 0)
        || (cs.animationName !== 'none' && parseFloat(cs.animationDuration) > 0);
      return [s, moving];
    })), SELS);
    const normal = await motion();
    for (const s of SELS) assert.equal(normal[s], true, `${s} moves normally`);
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const reduced = await motion();
    for (const s of SELS) assert.equal(reduced[s], false, `${s} still moves`);
    assert.equal(await style(page, '#text-display', 'scrollBehavior'), 'auto');
    await close();
  });

  test('the keyboard and the finger guide hide on their own toggles', async () => {
    const { page, close } = await openApp(engine);
    for (const [kb, fingers] of [['on', 'on'], ['off', 'on'], ['on', 'off'], ['off', 'off']]) {
      await setRoot(page, { kb, fingers });
      const shown = await page.evaluate(() => ({
        kb: getComputedStyle(document.getElementById('keyboard')).display !== 'none',
        fingers: getComputedStyle(document.getElementById('fingers')).display !== 'none',
      }));
      assert.deepEqual(shown, { kb: kb === 'on', fingers: fingers === 'on' }, `kb ${kb}, fingers ${fingers}`);
    }
    await close();
  });

  test('direction: back arrows flip in right-to-left, the settings panel keeps to the right edge', async () => {
    const { page, close } = await openApp(engine);
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.evaluate(() => window.__yv.showScreen('lessons')); // a transform needs a drawn box
    for (const lang of ['ug', 'en']) {
      await setRoot(page, { lang });
      const got = await page.evaluate(() => {
        document.getElementById('settings-panel').classList.add('open');
        const r = document.getElementById('settings-panel').getBoundingClientRect();
        return {
          flip: getComputedStyle(document.querySelector('#screen-lessons .dir-flip')).transform,
          panelRight: Math.round(r.right),
          brandStart: document.getElementById('brand').getBoundingClientRect().left < innerWidth / 2,
        };
      });
      assert.equal(got.flip, lang === 'ug' ? 'matrix(-1, 0, 0, 1, 0, 0)' : 'none', lang);
      assert.equal(got.panelRight, 1100, lang);
      assert.equal(got.brandStart, lang === 'en', `${lang}: the brand stands at the start side`);
    }
    await close();
  });

  test('a toast slides in, then fades out and rises 12 px once marked out', async () => {
    const { page, close } = await openApp(engine);
    await page.evaluate(() => {
      const t = document.createElement('div');
      t.className = 'toast';
      t.id = 'probe-toast';
      t.innerHTML = '<span class="t-ic">✦</span><span class="t-msg">x</span>';
      document.getElementById('toast-zone').append(t);
    });
    // Wait for the entrance, then for the exit, whatever the machine's pace.
    const settled = () => page.$eval('#probe-toast', async (e) => {
      await new Promise(requestAnimationFrame);
      await Promise.all(e.getAnimations().map((a) => a.finished));
      return [getComputedStyle(e).opacity, getComputedStyle(e).transform];
    });
    assert.deepEqual(await settled(), ['1', 'none']);
    await page.$eval('#probe-toast', (e) => e.classList.add('out'));
    const gone = await settled();
    assert.deepEqual(gone, ['0', 'matrix(1, 0, 0, 1, 0, -12)']);
    await close();
  });

  test('keyboard focus shows the focus ring, mouse focus none', async () => {
    const { page, close } = await openApp(engine);
    const ring = () => page.evaluate(() => {
      const cs = getComputedStyle(document.activeElement);
      return { id: document.activeElement.id, style: cs.outlineStyle, width: cs.outlineWidth, offset: cs.outlineOffset, color: cs.outlineColor };
    });
    await page.click('#btn-restart');
    const byMouse = await ring();
    assert.equal(byMouse.id, 'btn-restart');
    assert.equal(byMouse.style, 'none');
    await page.keyboard.press('Tab');
    const byKey = await ring();
    assert.notEqual(byKey.id, 'btn-restart');
    assert.deepEqual({ ...byKey, id: undefined }, { id: undefined, style: 'solid', width: '2px', offset: '2px', color: await token(page, 'focus') });
    await close();
  });
});
