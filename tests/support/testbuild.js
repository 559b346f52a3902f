// The network test build (build/host-test) and the loopback port it names
// are one per checkout, but test files run side by side, across suites too:
// the release test builds other versions into that tree for a while, and
// every server of the update and feedback tests listens on that port. A file
// that uses either holds this lock from its first hook to its last.
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const LOCK = path.join(ROOT, 'build', 'host-test.lock');

// flock(1) holds the lock for as long as its child runs; the child says so,
// and ends when its input closes: when release() is called, or when the test
// process ends in any way, so a crashed file never leaves the lock held.
const HOLDER = "process.stdout.write('held\\n'); process.stdin.resume(); process.stdin.on('end', () => process.exit(0));";

/** Waits for the lock and resolves with release(), which resolves once it is let go. */
export async function lockTestBuild() {
  mkdirSync(path.dirname(LOCK), { recursive: true });
  const child = spawn('flock', [LOCK, process.execPath, '-e', HOLDER], { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  await new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).once('line', resolve);
    exited.then((code) => reject(new Error(`flock ${LOCK} ended with ${code}`)));
  });
  return async () => {
    child.stdin.end();
    await exited;
  };
}
