// The storage notice's words for each status the host reports, and the
// probe that stands in for the host outside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { noticeText, probeStorage } from '../../ui/modules/storagenotice.js';

test('no notice while the storage is writable or its status unknown', () => {
  for (const status of [{ writable: true }, null, undefined, {}]) assert.equal(noticeText(status, 'en'), null);
});

test('each problem has its own reason, in every language, with the folder', () => {
  const folder = '/home/a/.local/share/com.inkvale.yazvil/webkit/localstorage';
  for (const lang of ['ug', 'ar', 'tr', 'en']) {
    const reasons = new Set();
    for (const problem of ['readOnly', 'full', 'unusable']) {
      const text = noticeText({ writable: false, problem, folder }, lang);
      assert.ok(text.title.length > 0, lang);
      assert.equal(text.folder, folder);
      reasons.add(text.reason);
    }
    assert.equal(reasons.size, 3, lang);
  }
  const en = (problem) => noticeText({ writable: false, problem, folder }, 'en').reason;
  assert.match(en('readOnly'), /read-only.*lost when the program closes/);
  assert.match(en('full'), /free space/);
  // A problem this UI does not know yet still warns.
  assert.equal(en('somethingNew'), en('unusable'));
  assert.equal(noticeText({ writable: false }, 'xx').title, noticeText({ writable: false }, 'ug').title);
});

test('the reasons read right: the Uyghur verb takes its object, the English is American', () => {
  const reason = (lang) => noticeText({ writable: false, problem: 'readOnly' }, lang).reason;
  // ئوقۇ- takes the accusative: the folder "can only be read", not "read to".
  assert.ok(reason('ug').startsWith('پروگراممىنىڭ سانلىق مەلۇمات قىسقۇچىنى پەقەت ئوقۇغىلىلا بولىدۇ.'), reason('ug'));
  assert.match(reason('en'), /keep practicing/);
});

function memoryStorage({ fail = null, drop = false } = {}) {
  const map = new Map();
  return {
    map,
    setItem(k, v) {
      if (fail) throw Object.assign(new Error(fail), { name: fail });
      if (!drop) map.set(k, v);
    },
    getItem: (k) => map.get(k) ?? null,
    removeItem: (k) => map.delete(k),
  };
}

test('the probe outside the host: writable, full, refused, or a write that does not stay', () => {
  const cases = [
    [memoryStorage(), { writable: true }],
    [memoryStorage({ fail: 'QuotaExceededError' }), { writable: false, problem: 'full' }],
    [memoryStorage({ fail: 'SecurityError' }), { writable: false, problem: 'unusable' }],
    [memoryStorage({ drop: true }), { writable: false, problem: 'unusable' }],
  ];
  for (const [storage, expected] of cases) {
    assert.deepEqual(probeStorage(storage), expected);
    assert.equal(storage.map.size, 0, 'the probe leaves nothing behind');
  }
});
