// Windows programs of build/windows under Debian's Wine: a prefix of the
// test file's own in a temporary folder (its registry, its C: drive, its
// %LOCALAPPDATA%), made before the file's first test and removed after its
// last, with its Wine server ended. Nothing goes through a shell.
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before } from 'node:test';
import { promisify } from 'node:util';
import { ROOT } from '../support/desktop.js';

const run = promisify(execFile);

export const WINE = '/usr/lib/wine/wine64';
const WINESERVER = '/usr/lib/wine/wineserver64';
export const BUILD = path.join(ROOT, 'build', 'windows');
export const STARTUP_TIMEOUT = 60_000; // Wine starts slowly on a small shared machine
// Making a prefix is Wine's slowest start: on a fresh machine its files are
// read from disk for the first time, while the gate's other suites load both
// cores. A quiet machine takes 5 s, a loaded one 11 s; a fresh CI machine
// once took over a minute.
export const PREFIX_TIMEOUT = 300_000;

/** The folder Wine shows as `path` (its Z: drive is the root of this system). */
export const windowsPath = (unixPath) => 'Z:' + unixPath.replaceAll('/', '\\');

/**
 * A prefix for the test file; `env` is the environment Wine needs (add
 * DISPLAY for programs with windows). `user` is the prefix's own user
 * folder, so a test can look at %LOCALAPPDATA% from this side.
 */
export function winePrefix() {
  const prefix = {
    dir: null,
    env: null,
    localAppData: null,
    async ready() {
      prefix.dir ??= await mkdtemp(path.join(os.tmpdir(), 'yazvil-wine-'));
      prefix.env = {
        PATH: process.env.PATH,
        HOME: prefix.dir,
        WINEPREFIX: prefix.dir,
        WINEDEBUG: '-all',
        // No offer to install Wine's .NET and HTML engines into the prefix.
        WINEDLLOVERRIDES: 'mscoree=;mshtml=',
        LANG: 'C.UTF-8',
      };
      const started = Date.now();
      await run(WINE, ['wineboot', '-i'], { env: prefix.env, timeout: PREFIX_TIMEOUT }).catch((e) => {
        const why = e.killed ? `did not finish within ${PREFIX_TIMEOUT / 1000} s` : `failed (${e.code ?? e.signal})`;
        throw new Error(`wineboot -i, making the test prefix, ${why} after ${Date.now() - started} ms:\n${e.stderr ?? ''}`);
      });
      const user = os.userInfo().username;
      prefix.localAppData = path.join(prefix.dir, 'drive_c', 'users', user, 'AppData', 'Local');
    },
    /** Ends every program of the prefix (and its Wine server). */
    async endAll() {
      await run(WINESERVER, ['-k'], { env: prefix.env }).catch(() => {});
      await run(WINESERVER, ['-w'], { env: prefix.env, timeout: 20_000 }).catch(() => {});
    },
  };
  // The hook's own bound lies past wineboot's, so a prefix that is late says so.
  before(() => prefix.ready(), { timeout: PREFIX_TIMEOUT + 10_000 });
  after(async () => {
    if (!prefix.env) return;
    await prefix.endAll();
    await rm(prefix.dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  });
  return prefix;
}

/**
 * Starts a Windows program; its output is gathered line by line.
 * `exited` resolves to its exit code.
 */
export function startWine(prefix, exe, args = [], { env = {}, cwd = ROOT } = {}) {
  const child = spawn(WINE, [exe, ...args], { env: { ...prefix.env, ...env }, cwd, stdio: ['ignore', 'pipe', 'pipe'] });
  const lines = [];
  const waiters = new Set();
  const onLine = (line) => {
    lines.push(line.replace(/\r$/, ''));
    for (const w of waiters) w();
  };
  readline.createInterface({ input: child.stdout }).on('line', onLine);
  readline.createInterface({ input: child.stderr }).on('line', onLine);
  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve(code ?? signal));
    child.once('error', (e) => resolve(e.code));
  });
  return {
    child,
    lines,
    exited,
    /** Resolves with the first line that `test(line, index)` accepts, or fails after `ms`. */
    waitForLine(test, ms = STARTUP_TIMEOUT) {
      return new Promise((resolve, reject) => {
        const check = () => {
          const line = lines.find(test);
          if (line === undefined) return false;
          waiters.delete(check);
          clearTimeout(timer);
          resolve(line);
          return true;
        };
        const timer = setTimeout(() => {
          waiters.delete(check);
          reject(new Error(`no such line within ${ms} ms; output:\n${lines.join('\n')}`));
        }, ms);
        if (!check()) waiters.add(check);
      });
    },
    /** The exit code, or a failure after `ms`. */
    async exitCode(ms = STARTUP_TIMEOUT) {
      let timer;
      const late = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`still running after ${ms} ms; output:\n${lines.join('\n')}`)), ms);
      });
      try {
        return await Promise.race([exited, late]);
      } finally {
        clearTimeout(timer);
      }
    },
    stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      return exited;
    },
  };
}
