// The private origin loads nothing from anywhere else, pages of other
// origins get no host service, frames of other origins are refused, and
// links meant for a new window go to the system browser.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { appWindows, launch, makeHome, probe, sleep, startXvfb, x } from './harness.js';

let xvfb;
let home;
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
  xvfb = await startXvfb();
  home = await makeHome();
});

after(async () => {
  await xvfb?.stop();
  await new Promise((resolve) => server.close(resolve));
  await home?.cleanup();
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
  const [win] = await appWindows(xvfb.display);
  await x(xvfb.display, 'xdotool', 'mousemove', '--window', win, '550', '380');
  for (const m of modifiers) await x(xvfb.display, 'xdotool', 'keydown', m);
  await x(xvfb.display, 'xdotool', 'click', '1');
  for (const m of modifiers) await x(xvfb.display, 'xdotool', 'keyup', m);
}

test('a page script reaches no other host: remote script, style, image, fetch and import are refused', async () => {
  const app = await launch(home, xvfb.display, {
    script: probe(`
      const remote = (name) => ${JSON.stringify(base)} + '/csp-' + name;
      const settle = (p) => p.then(() => 'loaded', (e) => 'refused');
      const script = document.createElement('script');
      script.src = remote('script.js');
      document.head.append(script);
      const sheet = document.createElement('link');
      sheet.rel = 'stylesheet';
      sheet.href = remote('style.css');
      document.head.append(sheet);
      const image = new Image();
      image.src = remote('image.png');
      document.body.append(image);
      const results = {
        fetch: await settle(fetch(remote('fetch'))),
        import: await settle(import(remote('module.js'))),
        beacon: navigator.sendBeacon ? String(navigator.sendBeacon(remote('beacon'), 'x')) : 'none',
      };
      await new Promise((resolve) => setTimeout(resolve, 1500));
      results.ranRemote = typeof window.__remoteRan;
      log('tried', results);
    `),
  });
  try {
    const tried = await app.waitForReport('tried');
    await sleep(500);
    assert.deepEqual(requests.filter((p) => p.startsWith('/csp-')), [], JSON.stringify(tried));
    assert.equal(tried.fetch, 'refused');
    assert.equal(tried.import, 'refused');
    assert.equal(tried.ranRemote, 'undefined');
  } finally {
    await app.stop();
  }
});

test('a frame of another origin is never requested', async () => {
  const app = await launch(home, xvfb.display, {
    script: probe(`
      const frame = document.createElement('iframe');
      frame.src = ${JSON.stringify(`${base}/frame.html`)};
      document.body.append(frame);
      log('framed');
    `),
  });
  try {
    await app.waitForReport('framed');
    await sleep(2000);
    assert.ok(!requests.includes('/frame.html'), requests.join(' '));
  } finally {
    await app.stop();
  }
});

test('a page of another origin reached by a link click gets no host service', async () => {
  const app = await launch(home, xvfb.display, { script: probe(coverLink(`${base}/evil.html`)) });
  try {
    await clickMiddle(app);
    const deadline = Date.now() + 60_000;
    while (reports.length < 6 && Date.now() < deadline) await sleep(100);
    const got = Object.fromEntries(reports);
    assert.equal(got.bridge, 'object', 'the bridge is injected everywhere, but answers nothing');
    for (const op of ['getVersion', 'is_portable', 'openUrl', 'exit']) {
      assert.match(got[op] ?? '', /^rejected host services are not offered to http:\/\/127\.0\.0\.1/, op);
    }
    assert.match(got.raw, /^resolved .*ok\\+":false/, got.raw);
    assert.match(got.raw, /host services are not offered/);
    assert.equal(app.child.exitCode, null, 'exit was not run');
    assert.deepEqual(await home.opened(), [], 'nothing was opened');
  } finally {
    await app.stop();
  }
});

test('a link that targets a new window opens in the system browser, once', async () => {
  const app = await launch(home, xvfb.display, {
    script: probe(coverLink('https://example.org/from-yazvil?x=1', "a.target = '_blank';")),
  });
  try {
    await clickMiddle(app);
    const deadline = Date.now() + 30_000;
    while ((await home.opened()).length === 0 && Date.now() < deadline) await sleep(200);
    await sleep(1000);
    assert.deepEqual(await home.opened(), ['https://example.org/from-yazvil?x=1']);
  } finally {
    await app.stop();
  }
});
