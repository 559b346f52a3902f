// The feedback request's rules: what is sent, in which order, with which
// headers, and what is refused before anything is sent.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  contactOf, describeDevice, endpointFor, messageOf, requestBody, requestHeaders,
} from '../../ui/modules/feedbackrules.js';

test('the endpoint needs a feedback host', () => {
  assert.equal(endpointFor('feedback.inkvale.example'), 'https://feedback.inkvale.example/api/app-feedback');
  assert.equal(endpointFor('127.0.0.1:8443'), 'https://127.0.0.1:8443/api/app-feedback');
  for (const none of ['', null, undefined]) assert.equal(endpointFor(none), null);
});

test('a message is trimmed, needs five characters and is cut at 4000; the contact is trimmed and cut at 200', () => {
  for (const [typed, sent] of [
    ['  abcd  ', null], ['     ', null], ['', null], ['abcde', 'abcde'], ['  ھەرپلەر \n', 'ھەرپلەر'],
    ['ab😀cd', 'ab😀cd'], ['a😀😀b', null],
  ]) assert.equal(messageOf(typed), sent, JSON.stringify(typed));
  assert.equal(messageOf('m'.repeat(4100)), 'm'.repeat(4000));
  assert.equal(contactOf('  me@example.org '), 'me@example.org');
  assert.equal(contactOf(''), '');
  assert.equal(contactOf('c'.repeat(250)), 'c'.repeat(200));
});

test('the body has exactly the eight members, in order, all text', () => {
  const body = requestBody({ version: '1.1.0', message: 'Hello there', contact: '', device: 'Linux x86_64', locale: 'tr' });
  assert.equal(body, '{"app":"yazvil","appName":"Yazvil","version":"1.1.0","category":"feedback",' +
    '"message":"Hello there","email":"","device":"Linux x86_64","locale":"tr"}');
  assert.deepEqual(requestHeaders('web'), [
    ['Content-Type', 'application/json; charset=utf-8'], ['User-Agent', 'Yazvil/web Desktop'],
  ]);
});

test('the device names the system and, for 64-bit Windows, x64', () => {
  for (const [facts, shown] of [
    [{ hintPlatform: 'Windows', platform: 'Win32', userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)' }, 'Windows, x64'],
    [{ platform: 'Win32', userAgent: 'Mozilla/5.0 (Windows NT 6.1; WOW64)' }, 'Win32, x64'],
    [{ platform: 'Linux x86_64', userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' }, 'Linux x86_64'],
    [{ hintPlatform: '', platform: '', userAgent: '' }, 'Desktop'],
    [{}, 'Desktop'],
  ]) assert.equal(describeDevice(facts), shown);
});
