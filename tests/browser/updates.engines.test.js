// The update dialog and the feedback form in both engines. WebKitGTK runs
// the real program's network test build (build/host-test), whose update
// host and feedback host are the loopback server started here, so the
// requests are the real host's; Chromium has no host, and a stand-in bridge
// answers the same operations. Focus, Escape (refused while an update
// downloads), the texts in the four languages, and what the form sends; an
// automatic offer that waits for the learner's typing to pause; and the
// usual build, which names no host and offers neither.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINES, suite, openApp, closeAll, keysFor } from '../support/driver.js';
import { until } from '../support/wait.js';
import { execFile } from 'node:child_process';
import { chmod, copyFile, mkdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { ROOT, TEST_EXE, startLoopback } from '../support/loopback.js';
import { lockTestBuild } from '../support/testbuild.js';

const run = promisify(execFile);
const INSTALLED_EXE = path.join(ROOT, 'build', 'host-test-installed', 'yazvil');

const NOTES = 'Faster key sounds.\nA new lesson for the hamza.';
// The settings panel and the overlay slide and fade: what is in them is
// pressed once they stand still.
const still = (page) => page.waitForFunction(() => ['settings-panel', 'overlay']
  .every((id) => document.getElementById(id).getAnimations({ subtree: true }).length === 0));
const LANGS = ['ug', 'ar', 'tr', 'en'];

let server;
let unlock;
before(async () => {
  unlock = await lockTestBuild();
  // The test build and its fixtures (incremental: quick when up to date);
  // Chromium alone needs only the fixtures the loopback server reads.
  if (!ENGINES.includes('webkit')) await run('bash', [path.join(ROOT, 'scripts', 'host-test-build.sh'), '--fixtures-only']);
  if (ENGINES.includes('webkit')) {
    await run('bash', [path.join(ROOT, 'scripts', 'host-test-build.sh')]);
    // An installed copy: the uninstaller's name beside the program.
    await mkdir(path.dirname(INSTALLED_EXE), { recursive: true });
    await rm(INSTALLED_EXE, { force: true });
    await copyFile(TEST_EXE, INSTALLED_EXE);
    await chmod(INSTALLED_EXE, 0o755);
    await writeFile(path.join(path.dirname(INSTALLED_EXE), 'uninstall'), '#!/bin/sh\nexit 1\n');
  }
  server = await startLoopback();
  server.state.manifest = {
    version: '1.2.0', notes: NOTES,
    // A download that never starts: the dialog stays busy as long as the test needs.
    platforms: { 'linux-x86_64-run': { url: `${server.base}/stall`, signature: 'c2ln' } },
  };
});
after(async () => {
  await closeAll();
  await server?.close();
  await unlock?.();
});

// Chromium's stand-in for the host: the same answers the test build gives,
// fetch recorded instead of sent, and the download's events in the test's hands.
function fakeHost(feedbackHost, manifest) {
  return `(() => {
    const host = { fetched: [], emit: null, fetchStatus: 201 };
    window.__fakeHost = host;
    const manifest = ${JSON.stringify(manifest)};
    window.yvHost = Object.freeze({ invoke(op, args, onEvent) {
      switch (op) {
        case 'offers': return Promise.resolve(['getVersion', 'is_portable', 'feedbackHost', 'check', 'close',
          'downloadAndInstall', 'fetch', 'cancelFetch', 'offers'].includes(args.op));
        case 'getVersion': return Promise.resolve('1.1.0');
        case 'is_portable': return Promise.resolve(false);
        case 'feedbackHost': return Promise.resolve(${JSON.stringify(feedbackHost)});
        case 'check': return Promise.resolve({ rid: 1, currentVersion: '1.1.0', version: manifest.version,
          body: manifest.notes, rawJson: manifest });
        case 'close': return Promise.resolve(null);
        case 'downloadAndInstall': host.emit = onEvent; return new Promise(() => {});
        case 'fetch': host.fetched.push(args);
          return Promise.resolve({ status: host.fetchStatus, ok: host.fetchStatus < 300, statusText: '', headers: {}, body: '' });
        case 'cancelFetch': return Promise.resolve(false);
        default: return Promise.reject(new Error('unknown operation ' + op));
      }
    } });
  })();`;
}

for (const engine of ENGINES) describe(suite(import.meta, engine), () => {
  const open = (opts = {}) => openApp(engine, engine === 'webkit'
    ? { ...opts, exe: INSTALLED_EXE }
    : { ...opts, initScript: fakeHost(`127.0.0.1:${server.port}`, server.state.manifest) });
  const focused = (page) => page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.className));
  const dialogTexts = (page) => page.evaluate(() => ({
    title: document.getElementById('update-title').textContent,
    versions: document.getElementById('update-versions').textContent,
    notesTitle: document.getElementById('update-notes-title').textContent,
    now: document.getElementById('btn-update-now').textContent,
    later: document.getElementById('btn-update-later').textContent,
  }));
  /** The catalogue's texts for `keys` in `lang`, read in the page. */
  const catalogue = (page, lang, keys, vars = {}) => page.evaluate(async ([l, ks, vs]) => {
    const { STRINGS, format } = await import('/modules/i18n.js');
    return Object.fromEntries(Object.entries(ks).map(([name, key]) => [name, format(STRINGS[l][key], vs[name] || {})]));
  }, [lang, keys, vars]);
  const setLang = (page, lang) => page.evaluate((l) => window.__yv.store.update('lang', l), lang);
  const toasts = (page) => page.$$eval('#toast-zone .toast', (els) => els.map((e) => e.querySelector('.t-msg').textContent));
  const lockState = (page) => page.evaluate(() => ({
    open: document.getElementById('update-modal').classList.contains('open'),
    locked: document.body.classList.contains('ui-lock'),
  }));

  test('update dialog: opens six seconds after start, focus and texts in four languages, Later, Escape refused while it downloads', async () => {
    const { page, errors, close } = await open({ clock: {} });
    try {
      await page.clock.runFor(5900);
      assert.deepEqual(await lockState(page), { open: false, locked: false });
      await page.clock.runFor(100);
      await page.waitForFunction(() => document.getElementById('update-modal').classList.contains('open'));
      // The dialog itself has the focus, not one of its buttons.
      assert.equal(await focused(page), 'modal-box');
      assert.equal(await page.evaluate(() => document.getElementById('update-modal').contains(document.activeElement)), true);
      assert.equal(await page.textContent('#update-notes'), NOTES);
      assert.equal(await page.evaluate(() => document.getElementById('update-notes').classList.contains('hidden')), false);
      // Tab reaches the buttons and stays inside the dialog.
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'btn-update-later');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'btn-update-now');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'btn-update-later');

      const seen = new Set();
      for (const lang of LANGS) {
        await setLang(page, lang);
        const texts = await dialogTexts(page);
        assert.deepEqual(texts, await catalogue(page, lang, {
          title: 'update.available', versions: 'update.fromTo', notesTitle: 'update.notesTitle',
          now: 'update.now', later: 'update.later',
        }, { versions: { from: 'v1.1.0', to: 'v1.2.0' } }), lang);
        seen.add(texts.now);
      }
      assert.equal(seen.size, 4);
      // The row in the settings panel: the running version, and the pending one on its button.
      assert.deepEqual(await page.evaluate(() => ({
        version: document.getElementById('app-version').textContent,
        button: document.getElementById('btn-check-update').textContent,
        primary: document.getElementById('btn-check-update').classList.contains('primary'),
        hidden: document.getElementById('update-row').classList.contains('hidden'),
        buttonHidden: document.getElementById('btn-check-update').classList.contains('hidden'),
      })), { version: 'v1.1.0', button: 'Update to v1.2.0', primary: true, hidden: false, buttonHidden: false });

      // Escape closes an idle dialog and stores no snooze.
      await page.keyboard.press('Escape');
      assert.deepEqual(await lockState(page), { open: false, locked: false });
      assert.equal(await page.evaluate(() => window.__yv.store.data.updateSnooze.version), '');
      // "Later" closes it and silences this version for today.
      await page.evaluate(() => window.__yv.updater.openModal());
      await page.click('#btn-update-later');
      assert.deepEqual(await lockState(page), { open: false, locked: false });
      assert.deepEqual(await page.evaluate(() => window.__yv.store.data.updateSnooze),
        { version: '1.2.0', day: await page.evaluate(async () => (await import('/modules/userdata.js')).todayStr()) });

      // Update now: busy, and neither Escape nor the overlay closes it.
      await page.evaluate(() => window.__yv.updater.openModal());
      await page.click('#btn-update-now');
      const busy = await page.evaluate(() => ({
        now: document.getElementById('btn-update-now').disabled,
        later: document.getElementById('btn-update-later').disabled,
        progress: !document.getElementById('update-progress').classList.contains('hidden'),
        status: document.getElementById('update-status').textContent,
        inside: document.getElementById('update-modal').contains(document.activeElement),
      }));
      assert.deepEqual(busy, { now: true, later: true, progress: true, status: 'Downloading… 0%', inside: true });
      await page.keyboard.press('Escape');
      await page.keyboard.press('Tab');
      assert.deepEqual(await lockState(page), { open: true, locked: true });
      assert.equal(await page.evaluate(() => document.getElementById('update-modal').contains(document.activeElement)), true);
      await page.evaluate(() => document.getElementById('overlay').click());
      assert.deepEqual(await lockState(page), { open: true, locked: true });

      if (engine === 'chromium') {
        // A 10-byte body in one chunk shows 99, and only the end shows 100.
        const status = () => page.evaluate(() => [document.getElementById('update-status').textContent,
          document.getElementById('update-bar').style.inlineSize]);
        await page.evaluate(() => window.__fakeHost.emit({ event: 'Started', data: { contentLength: 10 } }));
        await page.evaluate(() => window.__fakeHost.emit({ event: 'Progress', data: { chunkLength: 10 } }));
        assert.deepEqual(await status(), ['Downloading… 99%', '99%']);
        await page.evaluate(() => window.__fakeHost.emit({ event: 'Finished', data: null }));
        assert.deepEqual(await status(), ['Installing, the app will restart…', '100%']);
      } else {
        // The real host asked the loopback server, with the manifest's address.
        assert.ok(server.requests.some((r) => r.path === '/yazvil/latest.json'));
      }
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test('an offer that arrives mid-run waits for a pause in the typing and opens on the dialog: no key typed installs', async () => {
    const { page, errors, close } = await open({ clock: {}, data: { settings: { lang: 'en' } } });
    const GAP = 110;
    const downloads = () => (engine === 'webkit'
      ? server.requests.filter((r) => r.path === '/stall').length
      : page.evaluate(() => (window.__fakeHost.emit ? 1 : 0)));
    const before = await downloads();
    const typeInRhythm = async (chords) => {
      for (const chord of chords) {
        await page.keyboard.press(chord);
        await page.clock.runFor(GAP);
      }
    };
    const hits = async () => (await page.evaluate(() => window.__yv.typing.getState())).hits;
    try {
      const text = await page.evaluate(() => document.getElementById('text-display').textContent);
      const keys = await keysFor(page, 'en', text.slice(0, 30));
      assert.ok(keys.includes('Space'));
      // The check goes out at six seconds, between two keys; its answer comes mid-run.
      await page.clock.runFor(5900);
      await typeInRhythm(keys.slice(0, 2));
      // The settings row names the found version as soon as the answer is in.
      await page.waitForFunction(() => document.getElementById('btn-check-update').classList.contains('primary'));
      assert.deepEqual(await lockState(page), { open: false, locked: false });
      // The typing goes on, spaces and all: every key counts in the run.
      await typeInRhythm(keys.slice(2));
      assert.equal(await hits(), 30);
      assert.deepEqual(await lockState(page), { open: false, locked: false });
      // A pause to think, shorter than three seconds: still nothing.
      await page.clock.runFor(2800 - GAP);
      assert.deepEqual(await lockState(page), { open: false, locked: false });
      // Three seconds without a key: the offer shows, the dialog itself focused.
      await page.clock.runFor(200);
      assert.deepEqual(await lockState(page), { open: true, locked: true });
      assert.equal(await focused(page), 'modal-box');
      // Keys the hands go on typing act on nothing: no download, no run keystroke.
      await typeInRhythm(['Space', 'Enter', 'KeyA', 'Space']);
      assert.deepEqual(await lockState(page), { open: true, locked: true });
      assert.equal(await page.evaluate(() => document.getElementById('update-progress').classList.contains('hidden')), true);
      assert.equal(await downloads(), before);
      assert.equal(await hits(), 30);
      // The learner reaches "Update now" on purpose, and Enter then starts it.
      await page.keyboard.pressAll(['Tab', 'Tab']);
      assert.equal(await focused(page), 'btn-update-now');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !document.getElementById('update-progress').classList.contains('hidden'));
      if (engine === 'webkit') await until(async () => await downloads() !== before);
      assert.equal(await downloads(), before + 1);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test('feedback form: focus, a short message refused, texts in four languages, the exact request, Escape', async () => {
    const { page, errors, close } = await open({ clock: {} });
    const before = server.requests.length;
    try {
      // The entry in the settings panel shows once the host named its feedback host.
      await page.waitForFunction(() => !document.getElementById('feedback-entry').classList.contains('hidden'));
      await page.click('#btn-settings');
      await still(page);
      await page.click('#btn-open-feedback');
      assert.equal(await focused(page), 'fb-text');
      assert.equal(await page.evaluate(() => document.body.classList.contains('ui-lock')), true);

      for (const lang of LANGS) {
        await setLang(page, lang);
        await page.evaluate(async () => (await import('/modules/i18n.js')).applyI18n());
        const shown = await page.evaluate(() => ({
          title: document.getElementById('feedback-title').textContent,
          hint: document.querySelector('.feedback-hint').textContent,
          ph: document.getElementById('fb-text').placeholder,
          contactPh: document.getElementById('fb-contact').placeholder,
          send: document.getElementById('btn-send-feedback').textContent,
        }));
        assert.deepEqual(shown, await catalogue(page, lang, {
          title: 'feedback.title', hint: 'feedback.hint', ph: 'feedback.ph', contactPh: 'feedback.contactPh', send: 'feedback.send',
        }), lang);
      }

      // Four letters between spaces: refused, marked, nothing sent.
      await page.evaluate(() => { document.getElementById('fb-text').value = '  abcd  '; });
      await page.click('#btn-send-feedback');
      assert.equal(await page.evaluate(() => document.getElementById('fb-text').classList.contains('invalid')), true);
      assert.equal(await focused(page), 'fb-text');
      assert.deepEqual(await toasts(page), ['Feedback is too short — add a little detail']);
      await page.keyboard.press('KeyE');
      assert.equal(await page.evaluate(() => document.getElementById('fb-text').classList.contains('invalid')), false);

      // Sent: the body's members in their order, the headers, both fields emptied.
      await page.evaluate(() => {
        document.getElementById('fb-text').value = '  The hamza lesson is great \n';
        document.getElementById('fb-contact').value = ' me@example.org ';
      });
      await page.click('#btn-send-feedback');
      await page.waitForFunction(() => [...document.querySelectorAll('#toast-zone .t-msg')]
        .some((e) => e.textContent === 'Thank you! Your feedback has been received.'));
      const device = await page.evaluate(async () => (await import('/modules/feedbackrules.js')).describeDevice({
        hintPlatform: navigator.userAgentData?.platform, platform: navigator.platform, userAgent: navigator.userAgent }));
      const body = '{"app":"yazvil","appName":"Yazvil","version":"1.1.0","category":"feedback",' +
        `"message":"The hamza lesson is great","email":"me@example.org","device":${JSON.stringify(device)},"locale":"en"}`;
      if (engine === 'webkit') {
        const sent = server.requests.slice(before).filter((r) => r.path === '/api/app-feedback');
        assert.equal(sent.length, 1);
        assert.equal(sent[0].method, 'POST');
        assert.equal(sent[0].body, body);
        const header = (name) => sent[0].headers.filter(([n]) => n.toLowerCase() === name).map(([, v]) => v);
        assert.deepEqual(header('content-type'), ['application/json; charset=utf-8']);
        assert.deepEqual(header('user-agent'), ['Yazvil/1.1.0 Desktop']);
      } else {
        const fetched = await page.evaluate(() => window.__fakeHost.fetched);
        assert.equal(fetched.length, 1);
        assert.equal(fetched[0].url, `https://127.0.0.1:${server.port}/api/app-feedback`);
        assert.equal(fetched[0].method, 'POST');
        assert.equal(fetched[0].body, body);
        assert.deepEqual(fetched[0].headers,
          [['Content-Type', 'application/json; charset=utf-8'], ['User-Agent', 'Yazvil/1.1.0 Desktop']]);
      }
      assert.deepEqual(await page.evaluate(() => [document.getElementById('fb-text').value,
        document.getElementById('fb-contact').value, document.getElementById('btn-send-feedback').textContent]),
      ['', '', 'Send']);

      // Escape closes the form, back to its entry in the panel; the next one the panel.
      const layers = () => page.evaluate(() => ['feedback-modal', 'settings-panel']
        .map((id) => document.getElementById(id).classList.contains('open')).concat(document.body.classList.contains('ui-lock')));
      await page.keyboard.press('Escape');
      assert.deepEqual(await layers(), [false, true, true]);
      assert.equal(await focused(page), 'btn-open-feedback');
      await page.keyboard.press('Escape');
      assert.deepEqual(await layers(), [false, false, false]);
      assert.equal(await focused(page), 'btn-settings');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});

// The usual build names no update host and no feedback host: it offers
// neither, and its host can reach nothing, while the row still shows the
// version.
describe(suite(import.meta, 'webkit: the usual build offers no updates and no feedback'), { skip: !ENGINES.includes('webkit') }, () => {
  test('no check button, no feedback entry, the version shown; the host refuses both services', async () => {
    const { page, errors, close } = await openApp('webkit', { clock: {} });
    try {
      await page.waitForFunction(() => document.getElementById('app-version').textContent !== '');
      await page.clock.runFor(10_000);
      const shown = await page.evaluate(() => ({
        row: !document.getElementById('update-row').classList.contains('hidden'),
        version: document.getElementById('app-version').textContent,
        check: !document.getElementById('btn-check-update').classList.contains('hidden'),
        feedback: !document.getElementById('feedback-entry').classList.contains('hidden'),
        dialog: document.getElementById('update-modal').classList.contains('open'),
      }));
      assert.deepEqual(shown, { row: true, version: 'v1.1.0', check: false, feedback: false, dialog: false });
      const asked = await page.evaluate(async (port) => {
        const ask = (op, args) => window.yvHost.invoke(op, args).then((v) => ({ value: v }), (e) => ({ error: e.message }));
        return {
          offersCheck: await ask('offers', { op: 'check' }),
          check: await ask('check', { timeout: 1000 }),
          feedbackHost: await ask('feedbackHost', {}),
          fetch: await ask('fetch', { url: `https://127.0.0.1:${port}/api/app-feedback`, method: 'POST', body: '{}' }),
        };
      }, server.port);
      assert.deepEqual(asked.offersCheck, { value: false });
      assert.deepEqual(asked.check, { error: 'unknown operation check' });
      assert.deepEqual(asked.feedbackHost, { value: null });
      assert.match(asked.fetch.error, /not permitted/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});

// The real host's HTTP service under the form: answers outside 2xx, the
// 20-second timeout, and addresses outside its scope that send nothing.
describe(suite(import.meta, 'webkit: feedback through the real host'), { skip: !ENGINES.includes('webkit') }, () => {
  test('500 and 404 keep the texts, a silent server times out after 20 s, other addresses send nothing', async () => {
    const { page, close } = await openApp('webkit', { exe: TEST_EXE, clock: {} });
    try {
      await page.waitForFunction(() => !document.getElementById('feedback-entry').classList.contains('hidden'));
      await page.evaluate((l) => window.__yv.store.update('lang', l), 'en');
      await page.evaluate(async () => (await import('/modules/feedback.js')).open());
      const fill = () => page.evaluate(() => {
        document.getElementById('fb-text').value = 'Please add Kazakh';
        document.getElementById('fb-contact').value = 'ask me';
      });
      const outcome = async () => {
        await page.waitForFunction(() => !document.getElementById('btn-send-feedback').disabled
          && document.querySelector('#toast-zone .toast'));
        const shown = await page.evaluate(() => ({
          toast: document.querySelector('#toast-zone .toast .t-msg').textContent,
          text: document.getElementById('fb-text').value,
          contact: document.getElementById('fb-contact').value,
          send: document.getElementById('btn-send-feedback').textContent,
        }));
        await page.evaluate(() => { for (const t of document.querySelectorAll('#toast-zone .toast')) t.remove(); });
        return shown;
      };
      const failed = { toast: "Couldn't send — check your internet connection and try again", text: 'Please add Kazakh',
        contact: 'ask me', send: 'Send' };
      for (const status of [500, 404]) {
        server.state.feedbackStatus = status;
        await fill();
        await page.click('#btn-send-feedback');
        assert.deepEqual(await outcome(), failed, String(status));
      }
      // No answer: the button says "Sending…" until the 20 s run out.
      server.state.feedbackStatus = 0;
      // Feedback requests only: the update check also calls at six seconds.
      const posts = () => server.requests.filter((r) => r.path === '/api/app-feedback').length;
      const count = posts();
      await page.click('#btn-send-feedback');
      await until(() => posts() !== count);
      assert.equal(posts(), count + 1);
      assert.equal(await page.textContent('#btn-send-feedback'), 'Sending…');
      // A second send while it runs sends nothing more.
      await page.evaluate(async () => { (await import('/modules/feedback.js')).send(); });
      await page.clock.runFor(19_900);
      assert.equal(await page.textContent('#btn-send-feedback'), 'Sending…');
      await page.clock.runFor(100);
      assert.deepEqual(await outcome(), failed);
      assert.equal(posts(), count + 1);

      // Outside the scope (plain HTTP, another host): refused before anything is sent.
      const refused = await page.evaluate(async (port) => {
        const tries = [`http://127.0.0.1:${port}/api/app-feedback`, `https://localhost:${port}/api/app-feedback`];
        const out = [];
        for (const url of tries) {
          out.push(await window.yvHost.invoke('fetch', { url, method: 'POST', body: '{}' }).then(() => 'sent', (e) => e.message));
        }
        return out;
      }, server.port);
      assert.equal(refused.length, 2);
      for (const message of refused) assert.match(message, /not permitted/);
      assert.equal(posts(), count + 1);
    } finally {
      server.state.feedbackStatus = 201;
      await close();
    }
  });
});

describe(suite(import.meta, 'chromium: outside the host'), { skip: !ENGINES.includes('chromium') }, () => {
  test('no bridge: the form posts with the page\'s own request and the version "web"; a 500 keeps the texts', async () => {
    const { page, close } = await openApp('chromium');
    // A page served elsewhere names its feedback host in the document and
    // lets its content policy reach that host (the bundle's own reaches none).
    const pw = page.playwright;
    await pw.route(pw.url(), async (route) => {
      const response = await route.fetch();
      const html = await response.text();
      assert.match(html, /connect-src 'none'/);
      await route.fulfill({ response, body: html
        .replace("connect-src 'none'", 'connect-src https://feedback.inkvale.example')
        .replace('</head>', '<meta name="yazvil-feedback-host" content="feedback.inkvale.example">\n</head>') });
    });
    await page.reload();
    const seen = [];
    let status = 201;
    await pw.route('https://feedback.inkvale.example/**', async (route) => {
      const r = route.request();
      seen.push({ url: r.url(), method: r.method(), body: r.postData(), type: (await r.allHeaders())['content-type'] });
      const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'POST',
        'Access-Control-Allow-Headers': 'content-type, user-agent' };
      await route.fulfill({ status: r.method() === 'OPTIONS' ? 204 : status, headers: cors, body: '' });
    });
    try {
      // Without the host there is no update row.
      assert.equal(await page.evaluate(() => document.getElementById('update-row').classList.contains('hidden')), true);
      await page.evaluate((l) => window.__yv.store.update('lang', l), 'tr');
      await page.evaluate(async () => (await import('/modules/feedback.js')).open());
      const send = async () => {
        await page.evaluate(() => {
          document.getElementById('fb-text').value = 'Merhaba dünya';
          document.getElementById('fb-contact').value = '';
        });
        await page.click('#btn-send-feedback');
        await page.waitForFunction(() => !document.getElementById('btn-send-feedback').disabled
          && document.querySelector('#toast-zone .toast'));
        const shown = await page.evaluate(() => [document.querySelector('#toast-zone .toast .t-msg').textContent,
          document.getElementById('fb-text').value]);
        await page.evaluate(() => { for (const t of document.querySelectorAll('#toast-zone .toast')) t.remove(); });
        return shown;
      };
      status = 500;
      const [failedToast, kept] = await send();
      assert.equal(kept, 'Merhaba dünya');
      assert.equal(failedToast, await page.evaluate(async () => (await import('/modules/i18n.js')).t('feedback.failed')));
      status = 200;
      const [sentToast, emptied] = await send();
      assert.equal(emptied, '');
      assert.equal(sentToast, await page.evaluate(async () => (await import('/modules/i18n.js')).t('feedback.sent')));
      const posts = seen.filter((s) => s.method === 'POST');
      assert.equal(posts.length, 2);
      assert.equal(posts[1].url, 'https://feedback.inkvale.example/api/app-feedback');
      assert.match(posts[1].type, /^application\/json; charset=utf-8$/);
      const body = JSON.parse(posts[1].body);
      assert.deepEqual(Object.keys(body), ['app', 'appName', 'version', 'category', 'message', 'email', 'device', 'locale']);
      assert.deepEqual({ ...body, device: undefined }, {
        app: 'yazvil', appName: 'Yazvil', version: 'web', category: 'feedback', message: 'Merhaba dünya', email: '',
        device: undefined, locale: 'tr',
      });
    } finally {
      await close();
    }
  });
});

// A copy the package manager installed: the program in <prefix>/bin with the
// system's note in <prefix>/share/yazvil, as the Debian package lays it out.
// Its build names the loopback update host, yet it never asks it: the row
// says where updates come from instead of offering a check.
describe(suite(import.meta, 'webkit: a copy the system updates'), { skip: !ENGINES.includes('webkit') }, () => {
  test('no check button, no request for the manifest; the row names the system in four languages', async () => {
    const prefix = path.join(ROOT, 'build', 'host-test-system');
    const exe = path.join(prefix, 'bin', 'yazvil');
    await rm(prefix, { recursive: true, force: true });
    await mkdir(path.dirname(exe), { recursive: true });
    await mkdir(path.join(prefix, 'share', 'yazvil'), { recursive: true });
    await copyFile(TEST_EXE, exe);
    await chmod(exe, 0o755);
    await writeFile(path.join(prefix, 'share', 'yazvil', 'system-install'), 'installed by the system\n');
    const asked = server.requests.length;
    const { page, errors, close } = await openApp('webkit', { exe, clock: {} });
    try {
      await page.waitForFunction(() => !document.getElementById('update-system').classList.contains('hidden'));
      await page.clock.runFor(10_000);
      for (const lang of LANGS) {
        await page.evaluate((l) => window.__yv.store.update('lang', l), lang);
        const shown = await page.evaluate(() => ({
          text: document.getElementById('update-system').textContent,
          check: !document.getElementById('btn-check-update').classList.contains('hidden'),
          dialog: document.getElementById('update-modal').classList.contains('open'),
        }));
        const expected = await page.evaluate(async (l) => (await import('/modules/i18n.js')).STRINGS[l]['update.fromSystem'], lang);
        assert.deepEqual(shown, { text: expected, check: false, dialog: false }, lang);
      }
      const answers = await page.evaluate(async () => ({
        kind: await window.yvHost.invoke('installKind', {}),
        portable: await window.yvHost.invoke('is_portable', {}),
        offersCheck: await window.yvHost.invoke('offers', { op: 'check' }),
      }));
      assert.deepEqual(answers, { kind: 'system', portable: false, offersCheck: false });
      assert.deepEqual(server.requests.slice(asked).filter((r) => r.path.includes('latest.json')), []);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
