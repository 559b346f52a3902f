// What software centres and menus read: the AppStream metadata (as the
// build makes it from its template and the project's release list) and the
// desktop entry, each through its own validator, and the screenshots the
// metadata names, which are the program's own.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { ROOT } from '../support/desktop.js';

const run = promisify(execFile);
const METAINFO = path.join(ROOT, 'build', 'host', 'com.inkvale.yazvil.metainfo.xml');
const ENTRY = path.join(ROOT, 'host', 'data', 'yazvil.desktop');
const version = JSON.parse(await readFile(path.join(ROOT, 'package.json'), 'utf8')).version;
const LANGS = ['ug', 'ar', 'tr'];

test('appstreamcli validates the metadata: no error, no warning', async () => {
  const r = await run('appstreamcli', ['validate', '--no-net', '--pedantic', METAINFO]).catch((e) => e);
  assert.ok(!(r instanceof Error), `${r.stdout}${r.stderr}`);
  assert.doesNotMatch(r.stdout, /^[EW]: /m);
});

test('desktop-file-validate passes the desktop entry without a word', async () => {
  const { stdout, stderr } = await run('desktop-file-validate', [ENTRY]);
  assert.equal(stdout + stderr, '');
});

test('the metadata in four languages, the releases from the project\'s version list', async () => {
  const xml = await readFile(METAINFO, 'utf8');
  assert.match(xml, /<id>com\.inkvale\.yazvil<\/id>/);
  assert.match(xml, /<launchable type="desktop-id">com\.inkvale\.yazvil\.desktop<\/launchable>/);
  for (const tag of ['name', 'summary']) {
    for (const lang of LANGS) assert.match(xml, new RegExp(`<${tag} xml:lang="${lang}">[^<]+</${tag}>`), `${tag} ${lang}`);
  }
  const paragraphs = [...xml.matchAll(/<p( xml:lang="(\w+)")?>/g)].map((m) => m[2] ?? 'en');
  for (const lang of ['en', ...LANGS]) assert.equal(paragraphs.filter((l) => l === lang).length, 2, lang);
  const cmake = await readFile(path.join(ROOT, 'host', 'CMakeLists.txt'), 'utf8');
  const listed = /set\(YAZVIL_RELEASES "([^"]+)"/.exec(cmake)[1].split(';').map((r) => r.split('='));
  const releases = [...xml.matchAll(/<release version="([^"]+)" date="([^"]+)"\/>/g)].map((m) => [m[1], m[2]]);
  assert.deepEqual(releases, listed);
  assert.equal(releases[0][0], version);
});

/** Width and height from a PNG's header. */
async function pngSize(file) {
  const head = (await readFile(file)).subarray(0, 24);
  assert.equal(head.subarray(1, 4).toString(), 'PNG', file);
  return { width: head.readUInt32BE(16), height: head.readUInt32BE(20) };
}

test('each screenshot is in the tree, small, and the size the metadata says', async () => {
  const xml = await readFile(METAINFO, 'utf8');
  const shots = [...xml.matchAll(/<image type="source" width="(\d+)" height="(\d+)">https:\/\/[^<]+\/([\w-]+\.png)<\/image>/g)];
  assert.equal(shots.length, 2, xml);
  for (const [, width, height, name] of shots) {
    const file = path.join(ROOT, 'host', 'data', 'screenshots', name);
    assert.deepEqual(await pngSize(file), { width: Number(width), height: Number(height) }, name);
    assert.ok((await stat(file)).size < 300_000, `${name} is small`);
  }
});
