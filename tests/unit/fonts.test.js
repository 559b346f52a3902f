// The nine faces that the build puts into ui/fonts/: real WOFF2 files of the
// right family, weight and version, with their licence texts beside them.
// Unpacked with Debian's woff2_decompress, the tool the build itself uses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, copyFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const FONTS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui', 'fonts');

/** Tables of an unpacked TrueType file: tag -> { offset, length }. */
function tables(buf) {
  const out = {};
  for (let i = 0, n = buf.readUInt16BE(4); i < n; i++) {
    const rec = 12 + i * 16;
    out[buf.toString('latin1', rec, rec + 4)] = { offset: buf.readUInt32BE(rec + 8), length: buf.readUInt32BE(rec + 12) };
  }
  return out;
}

/** The Windows-platform English name with the given id, or the Macintosh one. */
function nameOf(buf, t, id) {
  const base = t.name.offset;
  const count = buf.readUInt16BE(base + 2);
  const strings = base + buf.readUInt16BE(base + 4);
  let mac = null;
  for (let i = 0; i < count; i++) {
    const r = base + 6 + i * 12;
    const [platform, , language, nameId, length, offset] = [0, 2, 4, 6, 8, 10].map((o) => buf.readUInt16BE(r + o));
    if (nameId !== id) continue;
    const raw = buf.subarray(strings + offset, strings + offset + length);
    if (platform === 3 && language === 0x409) return Buffer.from(raw).swap16().toString('utf16le');
    if (platform === 1 && mac === null) mac = raw.toString('latin1');
  }
  return mac;
}

/** Whether the Windows BMP character map (format 4) has a segment for code. */
function mapsChar(buf, t, code) {
  const base = t.cmap.offset;
  for (let i = 0, n = buf.readUInt16BE(base + 2); i < n; i++) {
    const rec = base + 4 + i * 8;
    if (buf.readUInt16BE(rec) !== 3 || buf.readUInt16BE(rec + 2) !== 1) continue;
    const sub = base + buf.readUInt32BE(rec + 4);
    if (buf.readUInt16BE(sub) !== 4) continue;
    const segs = buf.readUInt16BE(sub + 6) / 2;
    for (let k = 0; k < segs; k++) {
      const end = buf.readUInt16BE(sub + 14 + k * 2);
      const start = buf.readUInt16BE(sub + 16 + segs * 2 + k * 2);
      if (code >= start && code <= end && start !== 0xFFFF) return true;
    }
  }
  return false;
}

function inspect(file, probe) {
  const dir = mkdtempSync(path.join(tmpdir(), 'yv-font-'));
  try {
    copyFileSync(path.join(FONTS, file), path.join(dir, 'f.woff2'));
    execFileSync('woff2_decompress', [path.join(dir, 'f.woff2')], { stdio: 'ignore' });
    const buf = readFileSync(path.join(dir, 'f.ttf'));
    const t = tables(buf);
    return {
      family: nameOf(buf, t, 16) || nameOf(buf, t, 1),
      version: nameOf(buf, t, 5),
      weight: buf.readUInt16BE(t['OS/2'].offset + 4),
      maps: [...probe].every((c) => mapsChar(buf, t, c.codePointAt(0))),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Letters each cut must hold: Uyghur and Arabic letters for the Arabic
// faces, Latin for the Latin cut, Turkish letters for the extended one.
const UG = 'ئەېۆۈۇڭگچژۋھ';
const AR = 'ءآأؤإابةتثجحخ';
const LATIN = 'AZaz09%ıüöç';
const EXT = 'ğşİĞŞ';
// Debian's UKIJ Ekran is the 3.00 build of the face. Noto Naskh stays at
// 2.016: later builds draw dots and hamzas as marks placed by the font, and
// WebKitGTK misplaces marks that one letter expands into (ي loses its dots).
const FACES = [
  ['noto-naskh-arabic-400.woff2', /^Noto Naskh Arabic$/, 400, /^Version 2\.016/, UG + AR],
  ['noto-naskh-arabic-700.woff2', /^Noto Naskh Arabic$/, 700, /^Version 2\.016/, UG + AR],
  ['UKIJEkran.woff2', /^UKIJ Ekran$/, 400, /^Version 3\.00/, UG + AR],
  ['space-grotesk-400.woff2', /^Space Grotesk/, 400, /^Version 2\.000/, LATIN],
  ['space-grotesk-500.woff2', /^Space Grotesk/, 500, /^Version 2\.000/, LATIN],
  ['space-grotesk-700.woff2', /^Space Grotesk/, 700, /^Version 2\.000/, LATIN],
  ['space-grotesk-ext-400.woff2', /^Space Grotesk/, 400, /^Version 2\.000/, EXT],
  ['space-grotesk-ext-500.woff2', /^Space Grotesk/, 500, /^Version 2\.000/, EXT],
  ['space-grotesk-ext-700.woff2', /^Space Grotesk/, 700, /^Version 2\.000/, EXT],
];

for (const [file, family, weight, version, letters] of FACES) {
  test(`${file}: WOFF2 of ${family.source.replace(/[\^$\\]/g, '')} ${weight}`, () => {
    const head = readFileSync(path.join(FONTS, file)).subarray(0, 4).toString('latin1');
    assert.equal(head, 'wOF2');
    const got = inspect(file, letters);
    assert.match(got.family, family);
    assert.equal(got.weight, weight);
    assert.match(got.version, version);
    assert.ok(got.maps, `${file} lacks some of ${letters}`);
  });
}

test('the Latin cut leaves the Turkish letters to the extended cut', () => {
  assert.equal(inspect('space-grotesk-400.woff2', 'ğ').maps, false);
  assert.equal(inspect('space-grotesk-ext-400.woff2', 'A').maps, false);
});

test('each face ships with its licence text', () => {
  for (const [file, phrase] of [
    ['LICENSE-NotoNaskhArabic.txt', 'SIL Open Font License'],
    ['LICENSE-SpaceGrotesk.txt', 'SIL Open Font License'],
    ['LICENSE-UKIJEkran.txt', 'OFL-1.1'],
  ]) {
    assert.ok(existsSync(path.join(FONTS, file)), file);
    assert.ok(readFileSync(path.join(FONTS, file), 'utf8').includes(phrase), file);
  }
});
