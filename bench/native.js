// The benchmarks' own small native programs, compiled on first use (and
// again when their source changes) into build/bench with the system's
// compiler and the engine's development files, which setup installs. Not part
// of the product's build: only the benchmarks run them.
import { execFile, spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm, stat, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { promisify } from 'node:util';
import { ROOT } from '../tests/support/desktop.js';

const run = promisify(execFile);

const PROGRAMS = {
  // The engine's floor of the start-up benchmark (floor/floor.cpp).
  floor: { source: 'bench/floor/floor.cpp', output: 'build/bench/floor', packages: ['webkit2gtk-4.1'] },
  // The web process extension that collects the page's garbage for the memory benchmark.
  gc: {
    source: 'bench/gc/gc_extension.cpp', output: 'build/bench/gc/libyazvil-test-gc.so',
    packages: ['webkit2gtk-web-extension-4.1'], flags: ['-shared', '-fPIC'],
  },
};

const mtime = (file) => stat(file).then((s) => s.mtimeMs, () => -1);

/** The path of the built program `name`, compiling it first when it is missing or older than its source. */
export async function nativeProgram(name) {
  const p = PROGRAMS[name];
  const source = path.join(ROOT, p.source);
  const output = path.join(ROOT, p.output);
  if (await mtime(output) >= await mtime(source)) return output;
  await mkdir(path.dirname(output), { recursive: true });
  const { stdout } = await run('pkg-config', ['--cflags', '--libs', ...p.packages]);
  await run('g++', ['-std=c++20', '-O2', '-Wall', '-Wextra', ...(p.flags ?? []), source, ...stdout.trim().split(/\s+/), '-o', output]);
  return output;
}

/** The floor's one-line local page, in a folder of its own: { uri, remove() }. */
export async function floorPage() {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'yv-floor-'));
  const file = path.join(dir, 'floor.html');
  await writeFile(file, '<!doctype html><meta charset="utf-8"><p>floor</p>\n');
  return { uri: `file://${file}`, remove: () => rm(dir, { recursive: true, force: true }) };
}

/**
 * Starts the floor program on `page` under `display`, with `home`'s
 * folders: { pid, drawn, stop() }. `drawn` resolves with the milliseconds
 * from the start to its page drawn (its own line), or null when it ended or
 * gave no such line within a minute; stop() ends it.
 */
export function startFloor(exe, page, display, home) {
  const t0 = performance.now();
  const child = spawn(exe, [page], {
    env: { PATH: process.env.PATH, DISPLAY: display, NO_AT_BRIDGE: '1', ...home.env },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const drawn = new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), 60_000);
    const done = (ms) => { clearTimeout(timer); resolve(ms); };
    readline.createInterface({ input: child.stdout }).on('line', (l) => {
      if (l.startsWith('floor: page drawn ')) done(performance.now() - t0);
    });
    exited.then(() => done(null));
  });
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    const late = setTimeout(() => child.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(late);
  };
  return { pid: child.pid, drawn, stop };
}
