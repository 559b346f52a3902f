// The release command's inputs: a release names its update endpoint and
// public key, and its feedback host, or says plainly that it has no updates
// or no feedback; anything else is refused before anything is built or made.
// (A whole release with these inputs is tests/desktop/release.test.js.)
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { access, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { ROOT } from '../support/desktop.js';

const run = promisify(execFile);
const RELEASE = path.join(ROOT, 'scripts', 'release.sh');
let work;

before(async () => {
  work = await mkdtemp(path.join(os.tmpdir(), 'yazvil-release-inputs-'));
  for (const name of ['maker', 'other']) {
    await run('minisign', ['-G', '-W', '-f', '-p', path.join(work, `${name}.pub`), '-s', path.join(work, `${name}.key`)]);
  }
});

after(async () => {
  if (work) await rm(work, { recursive: true, force: true });
});

const ENDPOINT = 'https://updates.example.org/yazvil/latest.json';
const updates = () => ['--update-endpoint', ENDPOINT, '--update-public-key', path.join(work, 'maker.pub')];
const feedback = ['--feedback-host', 'feedback.example.org'];

const cases = [
  { name: 'neither updates nor feedback named', args: () => [], refused: /names no update endpoint.*--no-updates/ },
  { name: 'updates named, feedback neither named nor declined', args: () => updates(), refused: /names no feedback host.*--no-feedback/ },
  { name: 'feedback named, updates neither named nor declined', args: () => feedback, refused: /--no-updates/ },
  { name: 'only declined for updates', args: () => ['--no-updates'], refused: /--no-feedback/ },
  { name: 'an endpoint without its public key', args: () => ['--update-endpoint', ENDPOINT, ...feedback], refused: /without a public key/ },
  { name: 'a public key without an endpoint', args: () => ['--update-public-key', path.join(work, 'maker.pub'), ...feedback], refused: /without an endpoint/ },
  { name: 'a plain http endpoint', args: () => ['--update-endpoint', 'http://updates.example.org/yazvil/latest.json',
    '--update-public-key', path.join(work, 'maker.pub'), ...feedback], refused: /must be an https:\/\/ address/ },
  { name: 'a plain http base address', args: () => [...updates(), '--base-url', 'http://files.example.org/', ...feedback],
    refused: /--base-url must be an https:\/\/ address/ },
  { name: 'a feedback address in place of a host', args: () => [...updates(), '--feedback-host', 'https://feedback.example.org/api'],
    refused: /bare host name/ },
  { name: 'updates both named and declined', args: () => [...updates(), '--no-updates', ...feedback], refused: /choose one/ },
  { name: 'feedback both named and declined', args: () => [...updates(), ...feedback, '--no-feedback'], refused: /choose one/ },
  { name: 'a public key that is not the secret key\'s other half', args: () => ['--update-endpoint', ENDPOINT,
    '--update-public-key', path.join(work, 'other.pub'), ...feedback], refused: /not the secret half/ },
  { name: 'the endpoint as a build setting', args: () => ['-D', `YAZVIL_UPDATE_ENDPOINT=${ENDPOINT}`, '--no-updates', '--no-feedback'],
    refused: /--update-endpoint/ },
];

for (const c of cases) {
  test(`refused before anything is made: ${c.name}`, async () => {
    const out = path.join(work, 'out');
    const build = path.join(work, 'build');
    const e = await run(RELEASE, ['--out', out, '--build-dir', build, ...c.args(), path.join(work, 'maker.key')])
      .then(() => null, (err) => err);
    assert.ok(e, 'the release must be refused');
    assert.match(e.stderr, c.refused);
    await assert.rejects(access(out));
    await assert.rejects(access(build));
  });
}
