// The learner's progress in a file, in both engines: a loaded file shows
// what it holds and replaces nothing until the learner says so; a file that
// fails the check is refused with its reason and nothing changes. Outside
// the program (Chromium on the served `ui/`) saving is a download and
// loading goes through the page's own file input; inside it the desktop's
// dialogs do that part (tests/desktop/progressfile.test.js).
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm, truncate, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { ENGINES, suite, openApp, closeAll, storedData, keysFor } from '../support/driver.js';
import { STRINGS } from '../../ui/modules/i18n.js';
import { progressFileText, FORMAT } from '../../ui/modules/progressfile.js';
import { freshDefaults, loadDocument } from '../../ui/modules/userdata.js';

after(closeAll);

const UG = STRINGS.ug;

// What this computer holds: a few runs in Uyghur.
function current() {
  const d = freshDefaults();
  d.history = [{ date: '2026-03-08', lang: 'ug', mode: 'free', wpm: 18, acc: 95, errors: 4, chars: 120, seconds: 80 }];
  d.dailyMinutes = { '2026-03-08': 1.3 };
  return d;
}

// What the file holds: runs in three languages over three days, another theme.
function incoming() {
  const d = freshDefaults();
  d.settings.theme = 'wadi';
  const run = (date, lang) => ({ date, lang, mode: 'free', wpm: 30, acc: 97, errors: 2, chars: 200, seconds: 80 });
  d.history = [run('2026-02-01', 'ug'), run('2026-02-02', 'en'), run('2026-02-02', 'ar'), run('2026-02-05', 'ug')];
  d.dailyMinutes = { '2026-02-01': 1.3, '2026-02-02': 2.6, '2026-02-05': 1.3 };
  d.progress.ug.lessons = { '1-1': 3 };
  return d;
}

const offer = (page, text) => page.evaluate(async (s) => (await import('/modules/keepprogress.js')).offer(s), text);
const modal = (page) => page.evaluate(() => ({
  open: document.getElementById('keep-modal').classList.contains('open'),
  rows: [...document.querySelectorAll('#keep-summary .keep-row')].map((r) => [r.firstChild.textContent, r.lastChild.textContent]),
  focused: document.activeElement?.id ?? null,
  dir: getComputedStyle(document.getElementById('keep-modal')).direction,
}));
// Replace stores the file and starts the UI over. The old document holds the
// new settings before it goes, so the wait is for the new document's boot.
async function replaceAndBoot(page) {
  await page.evaluate(() => { window.__sameDocument = true; });
  await page.click('#btn-keep-replace');
  await page.waitForFunction(() => !window.__sameDocument && !!(window.__yv && window.__yv.typing.getState()));
}
const toasts = (page) => page.$$eval('#toast-zone .toast .t-msg', (els) => els.map((e) => e.textContent));

for (const engine of ENGINES) {
  describe(suite(import.meta, engine), () => {
    test('a loaded file shows what it holds, replaces nothing on Cancel and everything on Replace', async () => {
      const { page, errors, close } = await openApp(engine, { data: current() });
      const fileText = progressFileText(incoming(), Date.parse('2026-02-05T12:00:00'));
      assert.equal(await offer(page, fileText), true);
      const asked = await modal(page);
      assert.equal(asked.open, true);
      assert.deepEqual(asked.rows, [
        [UG['keep.savedOn'], '2026-02-05'],
        [UG['keep.runs'], '4'],
        [UG['keep.days'], '3'],
        [UG['keep.langs'], 'ئۇيغۇرچە · العربية · English'],
      ]);
      assert.equal(asked.focused, 'btn-keep-cancel', 'the safe answer has the focus');
      assert.equal(asked.dir, 'rtl');

      // The question takes the keys: typing does not reach the practice behind it.
      const keys = await keysFor(page, 'ug', 'ا');
      await page.keyboard.pressAll(keys);
      assert.equal((await page.evaluate(() => window.__yv.typing.getState())).i, 0);

      await page.click('#btn-keep-cancel');
      assert.equal((await modal(page)).open, false);
      assert.deepEqual(await storedData(page), loadDocument(JSON.stringify(current())), 'Cancel changed nothing');

      await offer(page, fileText);
      await replaceAndBoot(page);
      assert.deepEqual(await storedData(page), loadDocument(JSON.stringify(incoming())));
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'wadi');
      assert.deepEqual(errors, []);
      await close();
    });

    test('a damaged, foreign or newer file is refused with its reason and nothing changes', async () => {
      const { page, close } = await openApp(engine, { data: current() });
      const broken = JSON.parse(progressFileText(incoming()));
      broken.document.history[1].wpm = 'fast';
      const cases = [
        ['{"format": "yazvil-progress", "vers', 'keep.bad.notJson'],
        [JSON.stringify({ format: 'another-program', version: 1, document: {} }), 'keep.bad.foreign'],
        [JSON.stringify({ format: FORMAT, version: 2, document: incoming() }), 'keep.bad.newer'],
        [JSON.stringify(broken), 'keep.bad.damaged'],
      ];
      const before = await storedData(page);
      for (const [text, key] of cases) {
        assert.equal(await offer(page, text), false, key);
        assert.equal((await modal(page)).open, false, key);
        assert.equal((await toasts(page)).at(-1), UG[key], key);
        assert.deepEqual(await storedData(page), before, key);
      }
      await close();
    });
  });
}

// The served `ui/` has no host: a download and the page's own file input.
if (ENGINES.includes('chromium')) describe(suite(import.meta, 'outside the program'), () => {
  test('saving downloads the file, loading reads it back through the file input, a 50 MB file is refused unread', async () => {
    const { page, errors, close } = await openApp('chromium', { data: incoming(), clock: {} });
    const pw = page.playwright;
    const [download] = await Promise.all([pw.waitForEvent('download'), pw.click('#btn-settings').then(() => pw.click('#btn-save-progress'))]);
    assert.equal(download.suggestedFilename(), 'yazvil-progress-2026-03-10.json');
    const saved = await new Promise((resolve, reject) => {
      download.createReadStream().then((stream) => {
        const parts = [];
        stream.on('data', (c) => parts.push(c));
        stream.on('end', () => resolve(Buffer.concat(parts).toString('utf8')));
        stream.on('error', reject);
      }, reject);
    });
    const file = JSON.parse(saved);
    assert.equal(file.format, FORMAT);
    assert.deepEqual(file.document, await storedData(page));

    // Another learner's document in place, then the saved file loaded back.
    await page.evaluate((d) => { localStorage.setItem('yv-data', JSON.stringify(d)); }, current());
    await page.reload();
    await pw.setInputFiles('#keep-file', { name: 'mine.json', mimeType: 'application/json', buffer: Buffer.from(saved) });
    await page.waitForFunction(() => document.getElementById('keep-modal').classList.contains('open'));
    assert.equal((await modal(page)).rows[1][1], '4');
    await replaceAndBoot(page);
    assert.deepEqual(await storedData(page), file.document, 'saved and loaded back: the same document');

    const dir = await mkdtemp(path.join(os.tmpdir(), 'yazvil-keep-'));
    const big = path.join(dir, 'big.json');
    await writeFile(big, '');
    await truncate(big, 50 * 1024 * 1024);
    await pw.setInputFiles('#keep-file', big);
    await page.waitForFunction((msg) => [...document.querySelectorAll('#toast-zone .t-msg')].some((e) => e.textContent === msg), UG['keep.bad.tooLarge']);
    assert.equal((await modal(page)).open, false);
    assert.deepEqual(await storedData(page), file.document);
    assert.deepEqual(errors, []);
    await close();
    await rm(dir, { recursive: true, force: true });
  });
});
