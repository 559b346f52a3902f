// The update dialog's rules: when the automatic offer shows, progress,
// "Later", the portable address, the failure text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  MESSAGE_LIMIT, OFFER_QUIET_MS, OFFER_RETRY_MS, failureMessage, httpsAddress, isSnoozed, offerDelay, platformKeyOf,
  portableAddress, progressPercent,
} from '../../ui/modules/updaterules.js';

test('the automatic offer waits for a pause of the hands, never over a dialog or a held key', () => {
  const now = 60_000;
  for (const [name, state, wait] of [
    ['no key since the start', { lastInputAt: -Infinity }, 0],
    ['typing: a key just now', { lastInputAt: now }, OFFER_QUIET_MS],
    ['a pause between two keys', { lastInputAt: now - 1200 }, OFFER_QUIET_MS - 1200],
    ['just short of the pause', { lastInputAt: now - OFFER_QUIET_MS + 1 }, 1],
    ['a pause long enough', { lastInputAt: now - OFFER_QUIET_MS }, 0],
    ['a key held down, long after it went down', { lastInputAt: now - 10_000, keysHeld: 1 }, OFFER_RETRY_MS],
    ['the result dialog or the settings panel open', { lastInputAt: now - 10_000, layerOpen: true }, OFFER_RETRY_MS],
  ]) {
    assert.equal(offerDelay({ now, keysHeld: 0, layerOpen: false, ...state }), wait, name);
  }
});

test('progress: unknown size shows nothing new, a whole body at once shows 99, never 100', () => {
  for (const [received, total, shown] of [
    [5000, 0, null], [0, 0, null], [0, 1000, 0], [10, 10, 99], [994, 1000, 99], [500, 1000, 50],
    [4, 1000, 0], [5, 1000, 1], [3, 7, 43],
  ]) assert.equal(progressPercent(received, total), shown, `${received}/${total}`);
});

test('"Later" silences only the same version on the same day', () => {
  const snooze = { version: '1.2.0', day: '2025-03-10' };
  assert.equal(isSnoozed(snooze, '1.2.0', '2025-03-10'), true);
  assert.equal(isSnoozed(snooze, '1.2.0', '2025-03-11'), false);
  assert.equal(isSnoozed(snooze, '1.2.1', '2025-03-10'), false);
  assert.equal(isSnoozed({ version: '', day: '' }, '1.2.0', '2025-03-10'), false);
  assert.equal(isSnoozed(undefined, '1.2.0', '2025-03-10'), false);
});

test('portable address: the portable entry first, then the platform entry, never the installer-kind entry', () => {
  const both = {
    portable: { 'linux-x86_64': { url: 'https://u.example/yazvil-1.2.0' } },
    platforms: { 'linux-x86_64': { url: 'https://u.example/pkg.zip' }, 'linux-x86_64-run': { url: 'https://u.example/run.zip' } },
  };
  assert.equal(portableAddress(both, 'linux-x86_64'), 'https://u.example/yazvil-1.2.0');
  assert.equal(portableAddress({ platforms: both.platforms }, 'linux-x86_64'), 'https://u.example/pkg.zip');
  assert.equal(portableAddress({ platforms: { 'linux-x86_64-run': { url: 'https://u.example/run.zip' } } }, 'linux-x86_64'), null);
  assert.equal(portableAddress({ portable: { 'linux-x86_64': {} } }, 'linux-x86_64'), null);
  for (const raw of [undefined, null, 'text', [], { portable: 5, platforms: null }]) {
    assert.equal(portableAddress(raw, 'windows-x86_64'), null);
  }
  assert.equal(platformKeyOf('Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15'), 'linux-x86_64');
  assert.equal(platformKeyOf('Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/120'), 'windows-x86_64');
});

test('the browser opens only an absolute https:// address; any other counts as none and is told', () => {
  for (const bad of ['http://u.example/yazvil', 'file:///tmp/yazvil', 'javascript:alert(1)', '//u.example/yazvil',
    '/yazvil-1.2.0', 'yazvil-1.2.0', 'https:u.example/yazvil', 'https://', ' https://u.example/x',
    'https://maker.example@u.example/x', 'https://user:pw@u.example/x', 'HTTPS://u.example:99999/x', 42, null]) {
    assert.equal(httpsAddress(bad), null, String(bad));
  }
  assert.equal(httpsAddress('HTTPS://U.example/yazvil-1.2.0?x=1'), 'https://u.example/yazvil-1.2.0?x=1');

  const refused = [];
  const platforms = { 'linux-x86_64': { url: 'https://u.example/pkg.zip' } };
  // A portable address that is not https counts as none: the installer's address serves.
  assert.equal(portableAddress({ portable: { 'linux-x86_64': { url: 'http://u.example/yazvil' } }, platforms },
    'linux-x86_64', (url) => refused.push(url)), 'https://u.example/pkg.zip');
  assert.equal(portableAddress({ portable: { 'linux-x86_64': { url: 'file:///etc/passwd' } },
    platforms: { 'linux-x86_64': { url: 'ftp://u.example/pkg.zip' } } }, 'linux-x86_64', (url) => refused.push(url)), null);
  assert.deepEqual(refused, ['http://u.example/yazvil', 'file:///etc/passwd', 'ftp://u.example/pkg.zip']);
  // Without a handler for the refused, a refusal is still none.
  assert.equal(portableAddress({ portable: { 'linux-x86_64': { url: 'http://u.example/yazvil' } } }, 'linux-x86_64'), null);
});

test('a failure is told by its message, cut at 120 characters without an ellipsis', () => {
  assert.equal(failureMessage(new Error('The signature verification failed')), 'The signature verification failed');
  assert.equal(failureMessage('plain text'), 'plain text');
  const long = 'x'.repeat(200);
  assert.equal(failureMessage(new Error(long)), 'x'.repeat(MESSAGE_LIMIT));
  // Characters, not code units: an emoji at the edge is kept whole or not at all.
  assert.equal(failureMessage(new Error('y'.repeat(119) + '😀😀')), 'y'.repeat(119) + '😀');
});
