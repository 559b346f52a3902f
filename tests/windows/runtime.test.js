// yazvil.exe where the web view's runtime is missing, as under Wine: a
// clear message in the system's language (also on standard error), and a
// clean end once the learner dismisses it. Screenshots of the message go to
// build/windows/screenshots/.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { desktopFixture, sleep, x } from '../support/desktop.js';
import { until } from '../support/wait.js';
import { BUILD, startWine, winePrefix } from './wine.js';

const desk = desktopFixture({ home: false });
const prefix = winePrefix();
const SHOTS = path.join(BUILD, 'screenshots');

/** The visible windows titled `title` (read back as UTF-8, whatever the script). */
async function visibleWindows(title) {
  const found = await x(desk.display, 'xdotool', 'search', '--onlyvisible', '--name', '.').catch(() => '');
  const titled = [];
  for (const id of found.split('\n').filter(Boolean)) {
    const name = await x(desk.display, 'xprop', '-id', id, '_NET_WM_NAME').catch(() => '');
    if (name.includes(`= "${title}"`)) titled.push(id);
  }
  return titled;
}

const cases = [
  { language: 'en', locale: 'C.UTF-8', title: 'Yazvil', begins: 'Yazvil cannot start: this computer does not have the Microsoft Edge WebView2 Runtime' },
  { language: 'tr', locale: 'tr_TR.UTF-8', title: 'Yazvil', begins: 'Yazvil başlatılamıyor:' },
  { language: 'ug', locale: 'ug_CN.UTF-8', title: 'يازۋىل', begins: 'يازۋىل قوزغىلالمىدى:' },
];

for (const { language, locale, title, begins } of cases) {
  test(`without the runtime, the message in the system's language (${language}) and a clean end`, async () => {
    await desk.ready();
    const run = startWine(prefix, path.join(BUILD, 'yazvil.exe'), [],
      { env: { DISPLAY: desk.display, LANG: locale, LC_ALL: locale } });
    const said = await run.waitForLine((l) => l.startsWith('yazvil: '));
    assert.ok(said.startsWith(`yazvil: ${begins}`), said);
    assert.ok(said.includes('WebView2 Runtime'), said);
    const box = await until(async () => {
      const shown = await visibleWindows(title);
      return shown.length ? shown : null;
    }, { every: 100 }) ?? [];
    assert.equal(box.length, 1, 'one message box shows');
    await sleep(500); // let it paint before the picture
    await mkdir(SHOTS, { recursive: true });
    await promisify(execFile)('import', ['-display', desk.display, '-window', box[0], path.join(SHOTS, `missing-runtime-${language}.png`)]);
    assert.equal(run.child.exitCode, null, 'the program waits for the learner');
    // Dismissed with the keyboard, as a person would (Enter presses OK).
    await x(desk.display, 'xdotool', 'windowfocus', '--sync', box[0], 'key', 'Return');
    assert.equal(await run.exitCode(30_000), 1);
    assert.deepEqual(await visibleWindows(title), [], 'no window is left');
    await prefix.endAll();
  });
}
