import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  FORMAT, VERSION, MAX_BYTES, checkProgressFile, progressFileText, summarise, membersWithoutRule, utf8Bytes,
} from '../../ui/modules/progressfile.js';
import { freshDefaults, applySession, loadDocument } from '../../ui/modules/userdata.js';

// A document as a learner's copy holds it after some weeks: runs in three
// languages, lesson stars, an error map, a text of their own, awards.
function learnerDocument() {
  const d = freshDefaults();
  d.settings.lang = 'ar';
  d.settings.sound.volume = 35;
  const run = (lang, mode, day, prev, extra = {}) => applySession(d, {
    lang, mode, wpm: 23.4, acc: 96.2, errors: 3, chars: 140, seconds: 61.5,
    errorMap: { 'ب': { hit: 9, miss: 1 }, 'لا': { hit: 2, miss: 0 } }, ...extra,
  }, day, prev);
  run('ug', 'free', '2026-03-01', '2026-02-28');
  run('ug', 'lesson', '2026-03-02', '2026-03-01', { lessonId: '1-2' });
  run('ar', 'test', '2026-03-02', '2026-03-01');
  run('en', 'custom', '2026-03-05', '2026-03-04');
  d.progress.ug.lessons = { '1-1': 3, '1-2': 2 };
  d.achievements = ['first_step', 'linguist'];
  d.customTexts = [{ name: 'شېئىر', lang: 'ug', text: 'ئەسسالامۇ ئەلەيكۇم، دوستلار! '.repeat(3) }];
  d.updateSnooze = { version: '1.2.0', day: '2026-03-04' };
  return d;
}

const wrap = (document, over = {}) => JSON.stringify({ format: FORMAT, version: VERSION, savedAt: '2026-03-05T10:00:00.000Z', document, ...over });

test('a saved document loads back as the same document, with what it holds', () => {
  const doc = learnerDocument();
  const before = structuredClone(doc);
  const checked = checkProgressFile(progressFileText(doc, Date.parse('2026-03-05T10:00:00Z')));
  assert.equal(checked.ok, true, checked.detail);
  assert.deepEqual(checked.document, doc);
  assert.deepEqual(loadDocument(JSON.stringify(checked.document)), doc);
  assert.deepEqual(doc, before, 'saving changes nothing');
  assert.equal(checked.savedAt, '2026-03-05T10:00:00.000Z');
  assert.deepEqual(checked.summary, { runs: 4, days: 3, langs: ['ug', 'ar', 'en'] });
});

test('a fresh document and one from an older copy that lacks members both load', () => {
  assert.equal(checkProgressFile(progressFileText(freshDefaults())).ok, true);
  const older = learnerDocument();
  delete older.updateSnooze;
  delete older.history[0].acc;
  const checked = checkProgressFile(wrap(older));
  assert.equal(checked.ok, true, checked.detail);
  assert.deepEqual(loadDocument(JSON.stringify(checked.document)).updateSnooze, freshDefaults().updateSnooze);
});

test('bad files are refused with their reason and the place of the fault, and nothing is changed', () => {
  const doc = learnerDocument();
  const edited = (edit) => {
    const d = structuredClone(doc);
    edit(d);
    return wrap(d);
  };
  const cases = [
    ['not JSON', '{"format": "yazvil-progress", "vers', 'notJson', ''],
    ['an empty file', '', 'notJson', ''],
    ['JSON that is a list', '[1, 2]', 'foreign', ''],
    ['another program\'s JSON', JSON.stringify({ name: 'x', scores: [1, 2] }), 'foreign', ''],
    ['the bare document without the form around it', JSON.stringify(doc), 'foreign', ''],
    ['a newer version', wrap(doc, { version: VERSION + 1 }), 'newer', String(VERSION + 1)],
    ['a version that is no number', wrap(doc, { version: '1' }), 'damaged', 'version'],
    ['no document', wrap(undefined), 'damaged', 'the document: an object'],
    ['a member of the wrong kind', edited((d) => { d.history = { 0: d.history[0] }; }), 'damaged', 'history: a list'],
    ['a setting of the wrong kind', edited((d) => { d.settings.showKeyboard = 'yes'; }), 'damaged', 'settings.showKeyboard: a yes or no'],
    ['an unknown language', edited((d) => { d.settings.lang = 'fr'; }), 'damaged', 'settings.lang: one of ug, ar, tr, en'],
    ['a speed out of bounds', edited((d) => { d.history[2].wpm = 1e7; }), 'damaged', 'history.2.wpm: a number from 0 to 1000'],
    ['a count that is not whole', edited((d) => { d.errorMap.ug['ب'].miss = 1.5; }), 'damaged', 'errorMap.ug.ب.miss: a whole number'],
    ['four stars', edited((d) => { d.progress.ug.lessons['1-1'] = 4; }), 'damaged', 'progress.ug.lessons.1-1: a whole number from 0 to 3'],
    ['a day that is no day', edited((d) => { d.dailyMinutes['2026-13-40'] = 5; }), 'damaged', 'dailyMinutes.2026-13-40: a key that is text of the form'],
    ['an award that does not exist', edited((d) => { d.achievements.push('cheater'); }), 'damaged', 'achievements.2: one of first_step'],
    ['a member the program does not know', edited((d) => { d.settings.colour = 'red'; }), 'damaged', 'settings.colour: no such member'],
    ['a member beside the document', wrap(doc, { extra: 1 }), 'damaged', 'extra: no such member'],
    ['more runs than a document keeps', edited((d) => { d.history = Array(501).fill(d.history[0]); }), 'damaged', 'history: at most 500 items'],
    ['eleven texts of one\'s own', edited((d) => { d.customTexts = Array(11).fill(d.customTexts[0]); }), 'damaged', 'customTexts: at most 10 items'],
    ['a date that is no date', wrap(doc, { savedAt: 'yesterday' }), 'damaged', 'savedAt'],
  ];
  for (const [name, text, reason, detail] of cases) {
    const before = structuredClone(doc);
    const checked = checkProgressFile(text);
    assert.equal(checked.ok, false, name);
    assert.equal(checked.reason, reason, name);
    assert.ok(checked.detail.startsWith(detail), `${name}: ${checked.detail}`);
    assert.equal(checked.document, undefined, name);
    assert.deepEqual(doc, before, name);
  }
});

test('a file of 50 MB is refused by its size, read or unread', () => {
  const big = wrap({ customTexts: [] }).replace('[]', '[' + ' '.repeat(50 * 1024 * 1024) + ']');
  assert.deepEqual(checkProgressFile(big), { ok: false, reason: 'tooLarge', detail: '' });
  assert.equal(checkProgressFile(null, 50 * 1024 * 1024).reason, 'tooLarge');
  // The bound is in bytes: Arabic letters take two each.
  const arabic = wrap({ customTexts: [] }).replace('[]', '[]' + ' '.repeat(10) + '"' + 'ب'.repeat(MAX_BYTES / 2) + '"');
  assert.ok(arabic.length < MAX_BYTES);
  assert.equal(checkProgressFile(arabic).reason, 'tooLarge');
});

test('UTF-8 byte count', () => {
  for (const [s, n] of [['', 0], ['a', 1], ['ب', 2], ['€', 3], ['😀', 4], ['a😀ب', 7], ['\ud800', 3]]) {
    assert.equal(utf8Bytes(s), n, s);
    if (s !== '\ud800') assert.equal(utf8Bytes(s), Buffer.byteLength(s), s);
  }
});

test('every member of the document has a rule, so a saved file can always be loaded', () => {
  assert.deepEqual(membersWithoutRule(), []);
  assert.deepEqual(membersWithoutRule({ settings: { lang: 'ug', brandNew: 1 }, other: [] }), ['settings.brandNew', 'other']);
});

test('the summary counts runs, days with practice and languages, in the program\'s order', () => {
  const cases = [
    [freshDefaults(), { runs: 0, days: 0, langs: [] }],
    [{ history: [{ lang: 'tr' }], dailyMinutes: { '2026-01-01': 0, '2026-01-02': 3 }, progress: { ar: { bestWpm: 20, lessons: {} } } },
      { runs: 1, days: 1, langs: ['ar', 'tr'] }],
    [{ progress: { en: { bestWpm: 0, lessons: { '1-1': 1 } } } }, { runs: 0, days: 0, langs: ['en'] }],
  ];
  for (const [doc, want] of cases) assert.deepEqual(summarise(doc), want);
});
