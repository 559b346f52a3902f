// The Windows window layer under Wine on Xvfb, through yazvil-shell.exe
// (yazvil.exe with an empty window in place of the web view): the window,
// one copy per profile, relaunch, the portable test, the setup started as
// an update starts it.
import assert from 'node:assert/strict';
import { copyFile, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, afterEach, test } from 'node:test';
import { desktopFixture, sleep, TITLE, x } from '../support/desktop.js';
import { until } from '../support/wait.js';
import { BUILD, startWine, windowsPath, winePrefix } from './wine.js';

const desk = desktopFixture({ home: false });
const prefix = winePrefix();
const SHELL = path.join(BUILD, 'yazvil-shell.exe');
const started = [];
after(async () => {
  for (const run of started) await run.stop();
});
// A test that failed may leave a copy running, which every later start
// would hand over to: each test begins with none.
afterEach(() => prefix.endAll());

function shell(env = {}, exe = SHELL) {
  const run = startWine(prefix, exe, [], { env: { DISPLAY: desk.display, ...env } });
  started.push(run);
  return run;
}

/** The X window of the program's own title, on the test's display. */
async function ownWindow() {
  for (let i = 0; i < 100; i++) {
    const found = await x(desk.display, 'xdotool', 'search', '--onlyvisible', '--name', 'Inkvale').catch(() => '');
    const ids = found.split('\n').filter(Boolean);
    if (ids.length) return ids;
    await sleep(100);
  }
  return [];
}

/** Closes the window as a person does (Alt+F4: Windows' close command). */
async function closeWindow(win) {
  await x(desk.display, 'xdotool', 'windowfocus', '--sync', win, 'key', '--clearmodifiers', 'alt+F4');
}

async function closeAndWait(run) {
  const [win] = await ownWindow();
  assert.ok(win, 'no window to close');
  await closeWindow(win);
  assert.equal(await run.exitCode(), 0);
}

test('the window: its title, its size and its minimum, centred on the screen', async () => {
  await desk.ready();
  const run = shell();
  assert.equal(await run.waitForLine((l) => l.startsWith('shell: window ')), `shell: window 1100x760 ${TITLE}`);
  assert.equal(await run.waitForLine((l) => l.startsWith('shell: minimum ')), 'shell: minimum 720x560');
  const ids = await ownWindow();
  assert.equal(ids.length, 1, 'one window shows');
  const names = await x(desk.display, 'xprop', '-id', ids[0], '_NET_WM_NAME');
  assert.ok(names.includes(`"${TITLE}"`), names);
  const info = await x(desk.display, 'xwininfo', '-id', ids[0]);
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)[1]);
  const [width, height] = [field('Width'), field('Height')];
  // The X window is Wine's whole window, frame included: at least the client
  // area, and centred on the 1920x1080 screen within a frame's width.
  assert.ok(width >= 1100 && width < 1140 && height >= 760 && height < 820, `${width}x${height}`);
  const [left, top] = [field('Absolute upper-left X'), field('Absolute upper-left Y')];
  assert.ok(Math.abs(left + width / 2 - 960) <= 20 && Math.abs(top + height / 2 - 540) <= 40, `${left},${top}`);
  await closeAndWait(run);
});

test('a second start hands its arguments over to the running copy and exits', async () => {
  const first = shell();
  await first.waitForLine((l) => l === 'shell: ready');
  const second = shell();
  assert.equal(await second.exitCode(), 0);
  assert.ok(!second.lines.some((l) => l.startsWith('shell: window')), 'the second start made no window');
  const handed = await first.waitForLine((l) => l.startsWith('shell: handed over '));
  assert.match(handed, /^shell: handed over \[".*yazvil-shell\.exe"\]$/);
  assert.equal((await ownWindow()).length, 1);
  await closeAndWait(first);
});

test('relaunch starts a new copy that takes over the profile, and the old one ends', async () => {
  const run = shell({ YAZVIL_TEST_ACTION: 'relaunch' });
  // The new copy writes to the same output: its start, then its window.
  const fresh = await run.waitForLine((l) => /^shell: started pid=\d+ relaunched=1$/.test(l));
  const at = run.lines.indexOf(fresh);
  const first = run.lines.find((l) => l.includes('relaunched=0'));
  assert.notEqual(fresh.split(' ')[2], first.split(' ')[2], 'a new process');
  assert.ok(run.lines.includes('shell: relaunch started'));
  await run.waitForLine((l) => l === 'shell: exit 0');
  await run.waitForLine((l, i) => i > at && l.startsWith('shell: window'));
  // Two windows only while the old copy ends; then one, the new copy's.
  await until(async () => (await ownWindow()).length === 1, { every: 100 });
  const windows = await ownWindow();
  assert.equal(windows.length, 1);
  await closeWindow(windows[0]);
  const exits = () => run.lines.filter((l) => l === 'shell: exit 0').length;
  await run.waitForLine(() => exits() === 2);
});

test('the portable test: a copy is installed when uninstall.exe stands beside it', async () => {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'yazvil-portable-'));
  try {
    const copy = path.join(dir, 'yazvil.exe');
    await copyFile(SHELL, copy);
    const kind = async () => {
      const run = shell({ YAZVIL_TEST_ACTION: 'kind' }, copy);
      const line = await run.waitForLine((l) => l.startsWith('shell: kind '));
      await closeAndWait(run);
      return line;
    };
    assert.equal(await kind(), 'shell: kind portable');
    await writeFile(path.join(dir, 'uninstall.exe'), 'MZ');
    assert.equal(await kind(), 'shell: kind installer');
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

test('an update starts the setup with /P /UPDATE /R /ARGS and the running arguments, and the copy ends', async () => {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'yazvil setup '));
  try {
    const setup = path.join(dir, 'Yazvil-1.2.0-installer.exe');
    await copyFile(path.join(BUILD, 'fake-setup.exe'), setup);
    const log = path.join(dir, 'args.json');
    const running = ['C:\\Yazvil\\yazvil.exe', '--automation', 'two words', 'say "hi"', 'C:\\dir\\', '', '\u064a\u0627\u0632'];
    const run = shell({
      YAZVIL_TEST_ACTION: `setup:${windowsPath(setup)}`,
      YAZVIL_TEST_RUNNING_ARGS: JSON.stringify(running),
      YAZVIL_FAKE_SETUP_LOG: windowsPath(log),
    });
    assert.ok((await run.waitForLine((l) => l.startsWith('shell: setup '))).endsWith('started'));
    assert.equal(await run.exitCode(), 0);
    const recorded = await until(() => readFile(log, 'utf8').catch(() => null), { every: 100 });
    assert.ok(recorded, 'the setup never ran');
    const { args, folder } = JSON.parse(recorded);
    assert.deepEqual(args, ['/P', '/UPDATE', '/R', '/ARGS', ...running.slice(1)]);
    assert.equal(folder.toLowerCase(), windowsPath(dir).toLowerCase());
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

test('only web addresses go to the default handler', async () => {
  for (const address of ['file:///C:/windows/system32/calc.exe', 'C:\\windows\\notepad.exe', 'mailto:a@b.example']) {
    const run = shell({ YAZVIL_TEST_ACTION: `open:${address}` });
    assert.equal(await run.waitForLine((l) => l.startsWith('shell: open ')), 'shell: open only web addresses are opened');
    await closeAndWait(run);
  }
});
