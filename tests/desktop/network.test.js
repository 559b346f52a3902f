// The host's network services in the real executable, built with the test
// settings (scripts/host-test-build.sh: endpoint and feedback host on
// loopback, a test key and CA): the wire form of fetch and cancelFetch over
// the bridge, then an update found, downloaded, verified and started, after
// which the program ends with code 0 and the harmless installer has
// recorded the arguments it was given.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { lockTestBuild } from '../support/testbuild.js';
import { desktopFixture, probe, ROOT, startTestServer, TEST_FIXTURES as FIXTURES } from '../support/desktop.js';
import { until } from '../support/wait.js';

const run = promisify(execFile);
const EXE = path.join(ROOT, 'build', 'host-test', 'yazvil');

const desk = desktopFixture({ home: false });
let server;
let work;

let unlock;

before(async () => {
  unlock = await lockTestBuild();
  work = await mkdtemp(path.join(os.tmpdir(), 'yazvil-network-'));
  await mkdir(path.join(work, 'files'));
  server = await startTestServer(path.join(work, 'files'));
});

after(async () => {
  await server?.stop();
  await unlock?.();
  if (work) await rm(work, { recursive: true, force: true });
});

test('fetch and cancelFetch over the bridge, within the scope only', async () => {
  const home = await desk.makeHome();
  const app = await desk.launch(home, {
    exe: EXE,
    script: probe(`
      const base = ${JSON.stringify(server.base)};
      const outcome = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e.message }));
      const sent = await yvHost.invoke('fetch', {
        url: base + '/echo?status=201', method: 'POST', body: JSON.stringify({ app: 'yazvil' }),
        headers: [['Content-Type', 'application/json; charset=utf-8'], ['User-Agent', 'Yazvil/1.1.0 Desktop'],
                  ['Cookie', 'dropped=1']],
      });
      log('sent', { status: sent.status, ok: sent.ok, statusText: sent.statusText, echo: JSON.parse(sent.body) });
      log('notFound', await outcome(yvHost.invoke('fetch', { url: base + '/status/404' })));
      const slow = outcome(yvHost.invoke('fetch', { url: base + '/slow', cancelId: 'feedback-1' }));
      await new Promise((r) => setTimeout(r, 300));
      const cancelled = await yvHost.invoke('cancelFetch', { cancelId: 'feedback-1' });
      log('cancel', { cancelled, slow: await slow });
      log('refused', await outcome(yvHost.invoke('fetch', { url: 'https://example.org/' })));
      log('plain', await outcome(yvHost.invoke('fetch', { url: base.replace('https:', 'http:') + '/echo' })));
    `),
  });
  try {
    const sent = await app.waitForReport('sent');
    assert.equal(sent.status, 201);
    assert.equal(sent.ok, true);
    assert.equal(sent.statusText, 'Created');
    assert.equal(sent.echo.method, 'POST');
    assert.equal(sent.echo.body, '{"app":"yazvil"}');
    assert.equal(sent.echo.headers['user-agent'], 'Yazvil/1.1.0 Desktop');
    assert.equal(sent.echo.headers.cookie, undefined);
    const notFound = await app.waitForReport('notFound');
    assert.equal(notFound.ok.status, 404);
    assert.equal(notFound.ok.ok, false);
    assert.deepEqual(await app.waitForReport('cancel'), { cancelled: true, slow: { error: 'request cancelled' } });
    assert.match((await app.waitForReport('refused')).error, /not permitted/);
    assert.match((await app.waitForReport('plain')).error, /not permitted/);
  } finally {
    await app.stop();
    await home.cleanup();
  }
});

test('an update is found, downloaded, verified and started, and the program ends with 0', async () => {
  const files = path.join(work, 'files');
  const recorded = path.join(work, 'installer-args.txt');
  // The package: a ZIP made by the real zip program, with a harmless installer.
  const src = path.join(work, 'pkg');
  await mkdir(path.join(src, 'payload'), { recursive: true });
  await writeFile(path.join(src, 'install.run'),
    `#!/bin/sh\nprintf '%s\\n' "$@" > ${recorded}.part\npwd >> ${recorded}.part\nmv ${recorded}.part ${recorded}\n`);
  await writeFile(path.join(src, 'payload', 'yazvil'), Buffer.alloc(300_000, 'y'));
  await chmod(path.join(src, 'install.run'), 0o755);
  // Named as the release names it: minisign's own trusted comment names the
  // file, and the program installs only a package signed for the offered version.
  const pkg = path.join(files, 'Yazvil-1.2.0-linux-x86_64.zip');
  await run('zip', ['-q', '-r', pkg, 'install.run', 'payload'], { cwd: src });
  await run('minisign', ['-S', '-s', path.join(FIXTURES, 'update.key'), '-m', pkg, '-x', pkg + '.minisig']);
  const signature = (await readFile(pkg + '.minisig')).toString('base64');
  const manifest = {
    version: '1.2.0', notes: 'Faster keys', pub_date: '2024-05-01T12:30:00Z',
    platforms: { 'linux-x86_64-run': { url: `${server.base}/yazvil/${path.basename(pkg)}`, signature } },
  };
  await writeFile(path.join(files, 'latest.json'), JSON.stringify(manifest));
  const size = (await stat(pkg)).size;

  const home = await desk.makeHome();
  const app = await desk.launch(home, {
    exe: EXE,
    script: probe(`
      const update = await yvHost.invoke('check', { timeout: 20000 });
      log('check', update);
      yvHost.invoke('downloadAndInstall', { rid: update.rid }, (e) => log('event', e))
        .then((v) => log('answered', v), (e) => log('failed', e.message));
    `),
  });
  try {
    const update = await app.waitForReport('check');
    assert.equal(update.currentVersion, '1.1.0');
    assert.equal(update.version, '1.2.0');
    assert.equal(update.body, 'Faster keys');
    assert.deepEqual(update.rawJson, manifest);
    assert.equal(await app.exited, 0);
    assert.deepEqual(app.reports('failed'), []);
    assert.deepEqual(app.reports('answered'), []);
    // The program ends as soon as the installer starts, so the page's last
    // console lines may not reach the output: the events that did arrive come
    // in order. Their whole sequence and the chunk sum are checked by the
    // update service's own tests.
    const events = app.reports('event').map((r) => r.value);
    if (events.length) assert.deepEqual(events[0], { event: 'Started', data: { contentLength: size } });
    assert.ok(events.slice(1).every((e) => e.event === 'Progress' || e.event === 'Finished'));
    assert.ok(events.slice(1).reduce((sum, e) => sum + (e.data?.chunkLength ?? 0), 0) <= size);
    const text = await until(() => readFile(recorded, 'utf8').catch(() => ''), { every: 100 });
    const lines = text.trim().split('\n');
    assert.deepEqual(lines.slice(0, -1), ['/P', '/UPDATE', '/R', '/ARGS']);
    assert.match(path.basename(lines.at(-1)), /^Yazvil-1\.2\.0-updater-[A-Za-z0-9]{6}$/);
    await rm(lines.at(-1), { recursive: true, force: true });
  } finally {
    await app.stop();
    await home.cleanup();
  }
});
