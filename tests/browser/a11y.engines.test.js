// Accessibility, measured by axe-core over every screen and layer of the
// window (home, lessons, the four tabs of the progress screen, the settings
// panel, the result dialog, the update dialog, the feedback form) in the four
// languages, dark and light, in both engines. One start of the program per
// engine: languages and modes change through the store, as the settings
// panel changes them. WebKitGTK runs the network test build, so the update
// dialog and the feedback form are the real host's; Chromium has a stand-in
// bridge. axe goes in as a page script.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { ENGINES, suite, openApp, closeAll, keysFor } from '../support/driver.js';
import { colorsSettled } from './colors.js';
import { monthOfPractice, dayOf } from './fixtures/progress.js';
import { QUIET_MS } from '../../ui/modules/keyguard.js';
import { ROOT, TEST_EXE, startLoopback } from '../support/loopback.js';
import { lockTestBuild } from '../support/testbuild.js';

const run = promisify(execFile);
const require = createRequire(import.meta.url);

// WCAG 2.0, 2.1 and 2.2 at levels A and AA, and axe's best practices.
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa', 'best-practice'];
const LANGS = ['ug', 'ar', 'tr', 'en'];
const MODES = ['dark', 'light'];
const VERSION = '1.2.0';

let server;
let unlock;
let axeSource;
before(async () => {
  axeSource = await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
  if (!ENGINES.includes('webkit')) return;
  unlock = await lockTestBuild();
  await run('bash', [path.join(ROOT, 'scripts', 'host-test-build.sh')]);
  server = await startLoopback();
  server.state.manifest = {
    version: VERSION, notes: 'Faster key sounds.',
    platforms: { 'linux-x86_64-run': { url: `${server.base}/stall`, signature: 'c2ln' } },
  };
});
after(async () => {
  await closeAll();
  await server?.close();
  await unlock?.();
});

// Chromium has no host: a stand-in answers what the update row and the
// feedback form ask for.
const STAND_IN_HOST = `(() => {
  window.yvHost = Object.freeze({ invoke(op) {
    switch (op) {
      case 'getVersion': return Promise.resolve('1.1.0');
      case 'is_portable': return Promise.resolve(false);
      case 'feedbackHost': return Promise.resolve('127.0.0.1:9');
      case 'check': return Promise.resolve({ rid: 1, currentVersion: '1.1.0', version: '${VERSION}',
        body: 'Faster key sounds.', rawJson: {} });
      case 'close': return Promise.resolve(null);
      default: return Promise.reject(new Error('unknown operation ' + op));
    }
  } });
})();`;

function learner() {
  const now = new Date();
  const data = monthOfPractice(now);
  // Every language has a heat board with rates, and a few lessons done.
  data.errorMap.ar = { 'س': { hit: 30, miss: 9 }, 'ي': { hit: 40, miss: 2 }, 'ب': { hit: 3, miss: 1 } };
  data.errorMap.tr = { 'ı': { hit: 30, miss: 12 }, 'ş': { hit: 20, miss: 3 }, 'a': { hit: 2, miss: 0 } };
  for (const lang of LANGS) data.progress[lang].lessons = { '1-1': 3, '1-2': 2, '1-3': 1 };
  // The automatic offer stays away (the test opens the dialog itself).
  data.updateSnooze = { version: VERSION, day: dayOf(now) };
  return { ...data, settings: { lang: 'ug', mode: 'dark' }, customTexts: [{ name: 'Poem', lang: 'en', text: 'a '.repeat(30) }] };
}

const scan = (page) => page.evaluate(async (tags) => {
  const found = await window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
  return found.violations.map((v) => ({
    rule: v.id,
    nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${(n.failureSummary || '').split('\n').slice(1).join(' ').trim()}`),
  }));
}, TAGS);

// A lesson run that misses its accuracy target: the first characters of the
// lesson's drill with a wrong key after every third.
async function missedLesson(page, lang) {
  const text = await page.evaluate(async (l) => {
    const { makeDrill } = await import('/modules/curriculum.js');
    const drill = makeDrill(l, '1-1').replace(/\s+/g, ' ').slice(0, 12).trim();
    window.__yv.typing.startPractice({ mode: 'lesson', lang: l, lessonId: '1-1', text: drill });
    return drill;
  }, lang);
  const keys = await keysFor(page, lang, text);
  const presses = keys.flatMap((k, i) => (i % 3 === 2 ? ['KeyP', k] : [k]));
  await page.keyboard.pressAll(presses);
  await page.waitForFunction(() => document.getElementById('result-modal').classList.contains('open'));
  await page.evaluate(() => { window.__resultSeenAt = performance.now(); });
}

// The result dialog takes no key in its first moment (keyguard.js): the
// Escape that closes it waits until that moment is over.
async function closeResult(page) {
  await page.waitForFunction((quiet) => performance.now() - window.__resultSeenAt >= quiet, QUIET_MS);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('result-modal').classList.contains('open'));
}

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  test('axe finds nothing on any screen or layer, in four languages, dark and light', { timeout: 30 * 60_000 }, async () => {
    const { page, errors, close } = await openApp(engine, {
      data: learner(),
      // Nothing fades or slides: every layer is scanned as it stands.
      reducedMotion: true,
      ...(engine === 'webkit' ? { exe: TEST_EXE } : { initScript: STAND_IN_HOST }),
    });
    await page.addScript(axeSource);
    await page.waitForFunction(() => !document.getElementById('feedback-entry').classList.contains('hidden'));
    assert.ok(await page.evaluate(async () => !!(await window.__yv.updater.check())), 'an update is on offer');

    const found = [];
    const check = async (where) => {
      await colorsSettled(page);
      for (const v of await scan(page)) for (const node of v.nodes) found.push(`${where} ${v.rule} ${node}`);
    };
    for (const mode of MODES) {
      for (const lang of LANGS) {
        const at = `[${lang} ${mode}]`;
        await page.evaluate(([l, m]) => { window.__yv.store.update('mode', m); window.__yv.store.update('lang', l); }, [lang, mode]);
        await page.evaluate(() => window.__yv.showScreen('home'));
        await check(`${at} home`);
        await page.evaluate(() => window.__yv.showScreen('lessons'));
        await check(`${at} lessons`);
        await page.evaluate(() => window.__yv.showScreen('progress'));
        for (const tab of ['chart', 'heatmap', 'history', 'awards']) {
          await page.click(`#progress-tabs [data-tab="${tab}"]`);
          await check(`${at} progress/${tab}`);
        }
        await page.evaluate(() => window.__yv.showScreen('home'));
        await page.click('#btn-settings');
        await check(`${at} settings`);
        await page.keyboard.press('Escape');
        await missedLesson(page, lang);
        await check(`${at} result`);
        await closeResult(page);
        await page.evaluate(() => window.__yv.updater.openModal());
        await check(`${at} update`);
        await page.keyboard.press('Escape');
        await page.evaluate(async () => (await import('/modules/feedback.js')).open());
        await check(`${at} feedback`);
        await page.keyboard.press('Escape');
      }
    }
    if (found.length) {
      const byRule = {};
      for (const f of found) {
        const rule = f.split(' ')[3];
        byRule[rule] = (byRule[rule] || 0) + 1;
      }
      console.log(`${engine}: axe found ${found.length}:`, byRule, '\n' + found.join('\n'));
    }
    assert.deepEqual(found, []);
    assert.deepEqual(errors, []);
    await close();
  });
});
