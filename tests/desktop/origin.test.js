// The private origin loads nothing from anywhere else, pages of other
// origins get no host service, frames of other origins are refused, and
// links meant for a new window go to the system browser.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { appWindows, desktopFixture, probe, sleep, x } from '../support/desktop.js';

const desk = desktopFixture();
let server;
let base;
const requests = [];
const reports = [];

// The other origin's page tries every service, through the bridge and
// through the raw message channel, and reports what happened.
const EVIL_PAGE = `<!DOCTYPE html><meta charset="utf-8"><title>elsewhere</title><body>elsewhere<script>
const report = (k, v) => fetch('/report?' + new URLSearchParams({ k, v }));
const settle = (k, p) => p.then((v) => report(k, 'resolved ' + JSON.stringify(v)),
  (e) => report(k, 'rejected ' + (e && e.message)));
report('bridge', typeof window.yvHost);
if (window.yvHost) {
  settle('getVersion', yvHost.invoke('getVersion'));
  settle('is_portable', yvHost.invoke('is_portable'));
  settle('openUrl', yvHost.invoke('openUrl', { url: location.origin + '/opened-by-host' }));
  settle('exit', yvHost.invoke('exit', { code: 7 }));
}
try {
  settle('raw', webkit.messageHandlers.yvHost.postMessage(JSON.stringify({ id: 1, op: 'exit', args: { code: 9 } })));
} catch (e) { report('raw', 'threw ' + e.message); }
</script>`;

before(async () => {
  server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    if (url.pathname === '/csp-script.js' || url.pathname === '/csp-module.js') {
      res.writeHead(200, { 'Content-Type': 'text/javascript', 'Access-Control-Allow-Origin': '*' })
        .end('window.__remoteRan = true; console.log("remote code ran with", typeof window.yvHost);');
    } else if (url.pathname === '/report') {
      reports.push([url.searchParams.get('k'), url.searchParams.get('v')]);
      res.writeHead(204).end();
    } else {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(EVIL_PAGE);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  await new Promise((resolve) => server.close(resolve));
});

// A link over the whole window, for a real click from the X server.
const coverLink = (href, attrs = '') => `
  const a = document.createElement('a');
  a.id = 'probe-link';
  a.href = ${JSON.stringify(href)};
  ${attrs}
  a.textContent = 'link';
  a.style.cssText = 'position:fixed;inset:0;z-index:2147483647;display:block;background:#c33';
  document.body.append(a);
  requestAnimationFrame(() => requestAnimationFrame(() => log('link-ready')));`;

async function clickMiddle(app, modifiers = []) {
  await app.waitForReport('link-ready');
  const [win] = await appWindows(desk.display);
  await x(desk.display, 'xdotool', 'mousemove', '--window', win, '550', '380');
  for (const m of modifiers) await x(desk.display, 'xdotool', 'keydown', m);
  await x(desk.display, 'xdotool', 'click', '1');
  for (const m of modifiers) await x(desk.display, 'xdotool', 'keyup', m);
}

test('a page script reaches no other host: remote script, style, image, fetch and import are refused', async () => {
  const app = await desk.launch(desk.home, {
    script: probe(`
      const remote = (name) => ${JSON.stringify(base)} + '/csp-' + name;
      const settle = (p) => p.then(() => 'loaded', (e) => 'refused');
      // An element's load or error event says its request has been decided.
      const settled = (el) => new Promise((resolve) => {
        el.addEventListener('load', () => resolve('loaded'), { once: true });
        el.addEventListener('error', () => resolve('refused'), { once: true });
      });
      const blocked = [];
      document.addEventListener('securitypolicyviolation', (e) => blocked.push(e.blockedURI));
      const script = document.createElement('script');
      script.src = remote('script.js');
      const scriptDone = settled(script);
      document.head.append(script);
      const sheet = document.createElement('link');
      sheet.rel = 'stylesheet';
      sheet.href = remote('style.css');
      const sheetDone = settled(sheet);
      document.head.append(sheet);
      const image = new Image();
      const imageDone = settled(image);
      image.src = remote('image.png');
      document.body.append(image);
      const results = {
        script: await scriptDone, style: await sheetDone, image: await imageDone,
        fetch: await settle(fetch(remote('fetch'))),
        import: await settle(import(remote('module.js'))),
      };
      // A queued beacon goes in the background: the policy's report (it names
      // only the origin) is what says it was stopped.
      const reportsBefore = blocked.length;
      results.beacon = navigator.sendBeacon ? String(navigator.sendBeacon(remote('beacon'), 'x')) : 'none';
      while (results.beacon === 'true' && blocked.length === reportsBefore) {
        await new Promise((resolve) => setTimeout(resolve, 25));
      }
      results.ranRemote = typeof window.__remoteRan;
      log('tried', results);
    `),
  });
  try {
    // The harness's deadline: it covers the program's start as well.
    const tried = await app.waitForReport('tried');
    assert.deepEqual(requests.filter((p) => p.startsWith('/csp-')), [], JSON.stringify(tried));
    const { beacon, ...rest } = tried; // queued or refused at once: either way no request, as checked above
    assert.ok(['true', 'false', 'none'].includes(beacon), beacon);
    assert.deepEqual(rest,
      { script: 'refused', style: 'refused', image: 'refused', fetch: 'refused', import: 'refused', ranRemote: 'undefined' });
  } finally {
    await app.stop();
  }
});

test('a frame of another origin is never requested', async () => {
  const app = await desk.launch(desk.home, {
    script: probe(`
      document.addEventListener('securitypolicyviolation', (e) => log('blocked', e.blockedURI));
      const frame = document.createElement('iframe');
      frame.src = ${JSON.stringify(`${base}/frame.html`)};
      document.body.append(frame);
    `),
  });
  try {
    // Either wall decides it: the page's policy (which reports the block) or
    // the host's navigation rule (which says what it refused).
    // The page's report names only the origin, and the frame is all this page asks of it.
    await app.waitForLine((l) => l.includes(`probe:blocked ${JSON.stringify(base)}`) ||
      /yazvil: refused to load \S*frame\.html/.test(l), 30_000);
    assert.ok(!requests.includes('/frame.html'), requests.join(' '));
  } finally {
    await app.stop();
  }
});

// Before, such a click took the window to the other page, with no way back;
// the other page's attempts on the host services (EVIL_PAGE) must never run.
test('a plain click on a link to another origin opens it outside; the window stays and that page never runs', async () => {
  const own = await desk.makeHome();
  const target = `${base}/evil.html`;
  const app = await desk.launch(own, {
    script: probe(`${coverLink(target)}
      document.addEventListener('click', () => setTimeout(() => log('stayed', location.href), 2000));`),
  });
  try {
    await clickMiddle(app);
    assert.equal(await app.waitForReport('stayed', 20_000), 'yazvil://app/');
    const deadline = Date.now() + 20_000;
    while ((await own.opened()).length === 0 && Date.now() < deadline) await sleep(200);
    assert.deepEqual(await own.opened(), [target]);
    assert.ok(!requests.includes('/evil.html'), requests.join(' '));
    assert.deepEqual(reports, [], 'the other page ran');
    assert.equal(app.child.exitCode, null);
  } finally {
    await app.stop();
    await own.cleanup();
  }
});

test('links to addresses nothing may open (smb:, ftp:) leave the window where it is', async () => {
  const own = await desk.makeHome();
  const app = await desk.launch(own, {
    script: probe(`${coverLink('smb://127.0.0.1/share/file')}
      const next = ['ftp://127.0.0.1/pub/file'];
      document.addEventListener('click', () => setTimeout(() => {
        log('stayed', { at: location.href, link: a.href });
        if (next.length) a.href = next.shift();
      }, 1500));`),
  });
  try {
    await clickMiddle(app);
    assert.deepEqual(await app.waitForReport('stayed', 15_000),
      { at: 'yazvil://app/', link: 'smb://127.0.0.1/share/file' });
    await x(desk.display, 'xdotool', 'click', '1');
    await app.waitForLine((l) => l.includes('probe:stayed') && l.includes('ftp:'), 15_000);
    assert.deepEqual(app.reports('stayed').at(-1).value, { at: 'yazvil://app/', link: 'ftp://127.0.0.1/pub/file' });
    assert.deepEqual(await own.opened(), []);
  } finally {
    await app.stop();
    await own.cleanup();
  }
});

test('a link that targets a new window opens in the system browser, once', async () => {
  const app = await desk.launch(desk.home, {
    script: probe(coverLink('https://example.org/from-yazvil?x=1', "a.target = '_blank';")),
  });
  try {
    await clickMiddle(app);
    const deadline = Date.now() + 30_000;
    while ((await desk.home.opened()).length === 0 && Date.now() < deadline) await sleep(200);
    await sleep(1000);
    assert.deepEqual(await desk.home.opened(), ['https://example.org/from-yazvil?x=1']);
    // The program's own engine setting stays with it; one the learner set is theirs.
    const learners = process.env.WEBKIT_DISABLE_COMPOSITING_MODE;
    assert.deepEqual(await desk.home.openedEnv(), [learners === undefined ? {} : { WEBKIT_DISABLE_COMPOSITING_MODE: learners }]);
  } finally {
    await app.stop();
  }
});
