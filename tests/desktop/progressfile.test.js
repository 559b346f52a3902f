// The progress file through the desktop's own dialogs, in the real program:
// "Save progress to a file" opens the save dialog, where a path is typed as
// a learner would; the file holds the whole document; "Load progress from a
// file" opens the open dialog, the learner picks that file, the question
// shows what it holds, and replacing brings the saved document back.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { STRINGS } from '../../ui/modules/i18n.js';
import { FORMAT } from '../../ui/modules/progressfile.js';
import { appWindows, BOOT_TIMEOUT, desktopFixture, probe, sleep, x } from '../support/desktop.js';

const UG = STRINGS.ug;
const desk = desktopFixture();

/**
 * The visible window titled `title`, once it shows. GTK builds its file
 * dialog when first asked, which on a loaded machine takes as long as a start.
 */
async function windowTitled(display, title, app, timeout = BOOT_TIMEOUT) {
  const until = Date.now() + timeout;
  for (;;) {
    // Compared here: xdotool's own name match misses names outside Latin-1.
    const names = [];
    for (const win of await appWindows(display)) {
      const name = await x(display, 'xdotool', 'getwindowname', win).catch(() => '');
      if (name.trim() === title) return win;
      names.push(name.trim());
    }
    if (Date.now() > until) {
      // What there was instead, and what the program said, so a miss has its reason.
      throw new Error(`no window "${title}"; windows: ${JSON.stringify(names)}; the program said:\n${app.lines.slice(-30).join('\n')}`);
    }
    await sleep(200);
  }
}

/** Types `file` into the dialog `win` and presses Enter, as a learner would. */
async function chooseIn(display, win, file, { location }) {
  await x(display, 'xdotool', 'windowfocus', '--sync', win);
  await sleep(300); // the dialog settles its focus on its name field
  // The save dialog's name field holds the suggested name; the open dialog
  // takes a typed path in its location field.
  await x(display, 'xdotool', 'key', '--clearmodifiers', location ? 'ctrl+l' : 'ctrl+a');
  await x(display, 'xdotool', 'type', '--delay', '40', '--', file);
  // The first keys can arrive before GTK has moved the focus into the field
  // (seen under load: the path lost its start). By now the field has it, so
  // selecting what it holds and typing again leaves exactly the path.
  await x(display, 'xdotool', 'key', '--clearmodifiers', 'ctrl+a');
  await x(display, 'xdotool', 'type', '--delay', '40', '--', file);
  await sleep(300);
  await x(display, 'xdotool', 'key', '--clearmodifiers', 'Return');
}

test('a file saved and loaded back through the desktop\'s dialogs gives the same document', async () => {
  const saved = path.join(desk.home.dir, 'saved.json');
  const app = await desk.launch(desk.home, {
    // GTK's file chooser keeps its own settings; with no session bus here
    // they stay in memory instead of filling the log with dconf warnings.
    env: { GSETTINGS_BACKEND: 'memory' },
    script: probe(`
      const until = (f) => new Promise((resolve) => {
        const check = () => { const v = f(); if (v) resolve(v); else setTimeout(check, 50); };
        check();
      });
      const phase = sessionStorage.getItem('keep-phase');
      if (phase === 'load') {
        log('loaded', window.__yv.store.data);
        return;
      }
      sessionStorage.setItem('keep-phase', 'save');
      // The host answers in the order it is asked: once this answer is here,
      // the UI's own question at start (which way to save) has its answer too.
      await window.yvHost.invoke('offers', { op: 'openProgressFile' });
      const d = window.__yv.store.data;
      d.history.push({ date: '2026-03-05', lang: 'ug', mode: 'free', wpm: 21.5, acc: 97, errors: 1, chars: 120, seconds: 60 });
      d.history.push({ date: '2026-03-06', lang: 'en', mode: 'test', wpm: 33, acc: 99, errors: 0, chars: 300, seconds: 60 });
      d.dailyMinutes['2026-03-05'] = 1;
      d.dailyMinutes['2026-03-06'] = 1;
      d.settings.theme = 'wadi';
      window.__yv.store.save();
      // Saving without the host's dialog falls back to a download; say so if it ever does.
      const made = URL.createObjectURL;
      URL.createObjectURL = (blob) => (log('downloaded', true), made.call(URL, blob));
      log('before', d);
      document.getElementById('btn-save-progress').click();
      log('asked-save', true);
      log('saved', await until(() => document.querySelector('#toast-zone .t-msg')?.textContent));
      // This computer's document moves on; the file must bring the saved one back.
      d.history = [];
      d.settings.theme = 'anar';
      window.__yv.store.save();
      sessionStorage.setItem('keep-phase', 'load');
      document.getElementById('btn-load-progress').click();
      log('asked-open', true);
      await until(() => document.getElementById('keep-modal').classList.contains('open'));
      log('question', [...document.querySelectorAll('#keep-summary .keep-row')].map((r) => r.lastChild.textContent));
      document.getElementById('btn-keep-replace').click();
    `),
  });
  try {
    const before = await app.waitForReport('before');
    await app.waitForReport('asked-save');
    await chooseIn(desk.display, await windowTitled(desk.display, UG['keep.saveTitle'], app), saved, { location: false });
    assert.equal(await app.waitForReport('saved', 30_000), UG['keep.saved'].replace('{name}', 'saved.json'));
    const file = JSON.parse(await readFile(saved, 'utf8'));
    assert.equal(file.format, FORMAT);
    assert.deepEqual(file.document, before);

    await app.waitForReport('asked-open');
    await chooseIn(desk.display, await windowTitled(desk.display, UG['keep.loadTitle'], app), saved, { location: true });
    const [, runs, days, langs] = await app.waitForReport('question', 30_000);
    assert.deepEqual([runs, days, langs], ['2', '2', 'ئۇيغۇرچە · English']);
    assert.deepEqual(await app.waitForReport('loaded', 60_000), before);
  } finally {
    await app.stop();
  }
});

test('the program ends when asked while GTK shows a message over its file dialog', async () => {
  // The message runs a loop of its own; ending the window alone left the
  // program waiting in it for ever.
  const app = await desk.launch(desk.home, {
    env: { GSETTINGS_BACKEND: 'memory' },
    script: probe(`
      await window.yvHost.invoke('offers', { op: 'openProgressFile' });
      document.getElementById('btn-load-progress').click();
      log('asked-open', true);
    `),
  });
  try {
    await app.waitForReport('asked-open');
    await chooseIn(desk.display, await windowTitled(desk.display, UG['keep.loadTitle'], app), '/nonexistent/progress.json',
      { location: true });
    const until = Date.now() + BOOT_TIMEOUT;
    while ((await appWindows(desk.display)).length < 3) {
      if (Date.now() > until) throw new Error('GTK showed no message over its dialog');
      await sleep(200);
    }
    await app.stop();
  } finally {
    await app.stop().catch(() => {});
  }
});
