import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  isLamAlef, candidates, matchLength, hintChar, round1, speed, accuracy, formatTime, buildResult,
} from '../../ui/modules/typingrules.js';
import { LAYOUTS } from '../../ui/modules/layouts.js';

const chars = (s) => Array.from(s);

test('candidates: system character first, then the practice layout by key position', () => {
  const ug = LAYOUTS.ug;
  const cases = [
    // code, system key, shift, expected
    ['KeyF', 'f', false, ['f', 'ا']],
    ['KeyF', 'F', true, ['F', 'ف']],
    ['KeyF', 'ا', false, ['ا']], // system layout already Uyghur: no duplicate
    ['KeyL', 'L', true, ['L', 'لا']], // the lam-alef key only as the second candidate
    ['Space', 'x', false, [' ']],
    ['Space', ' ', true, [' ']],
    ['ShiftLeft', 'Shift', true, []],
    ['Backspace', 'Backspace', false, []],
    ['Tab', 'Tab', false, []],
    ['F5', 'F5', false, []],
    ['KeyQ', 'Dead', false, [ug.map.KeyQ]],
    ['IntlBackslash', '<', false, ['<']],
  ];
  for (const [code, key, shift, want] of cases) {
    assert.deepEqual(candidates(code, key, shift, ug), want, `${code} ${key} ${shift}`);
  }
});

test('match length: single characters, two-character entries and the hamza rule', () => {
  const cases = [
    // candidate, text, position, lang, autoHamza, expected
    ['ا', 'ابا', 0, 'ug', false, 1],
    ['ب', 'ابا', 0, 'ug', false, 0],
    ['لا', 'سلام', 1, 'ar', false, 2],
    ['لا', 'سلم', 1, 'ar', false, 0],
    ['ل', 'سلام', 1, 'ar', false, 1],
    ['', 'abc', 0, 'en', false, 0],
    // hamza shortcut on: the bare vowel completes both, hamza alone still works
    ['ا', 'ئانا', 0, 'ug', true, 2],
    ['ئ', 'ئانا', 0, 'ug', true, 1],
    ['ن', 'ئانا', 0, 'ug', true, 0],
    ['ۈ', 'ئۈزۈم', 0, 'ug', true, 2],
    // hamza shortcut off, other language, or no vowel after the hamza
    ['ا', 'ئانا', 0, 'ug', false, 0],
    ['ا', 'ئانا', 0, 'ar', true, 0],
    ['ئ', 'ئن', 0, 'ug', true, 1],
    ['ن', 'ئن', 0, 'ug', true, 0],
  ];
  for (const [cand, text, i, lang, hamza, want] of cases) {
    assert.equal(matchLength(cand, chars(text), i, lang, hamza), want, `${cand} in ${text}@${i} ${lang} ${hamza}`);
  }
});

test('the hint teaches the one-key way under the hamza rule', () => {
  assert.equal(hintChar(chars('ئانا'), 0, 'ug', true), 'ا');
  assert.equal(hintChar(chars('ئانا'), 0, 'ug', false), 'ئ');
  assert.equal(hintChar(chars('ab'), 2, 'en', false), null);
});

test('lam followed by any of the four alefs shares one cell, in every language', () => {
  const cases = [
    ['لا', 0, true], ['سلام علي', 1, true], ['سلام علي', 0, false], ['سلام علي', 2, false],
    ['لل', 0, false], ['aلا', 1, true], ['ل', 0, false], ['لب', 0, false],
  ];
  for (const [text, k, want] of cases) assert.equal(isLamAlef(chars(text), k), want, `${text} @${k}`);
  for (const alef of ['\u0627', '\u0623', '\u0625', '\u0622']) assert.equal(isLamAlef(chars('ل' + alef), 0), true, alef);
});

test('rounding to one decimal rounds halves upward', () => {
  const cases = [[89.79591836734694, 89.8], [90, 90], [0.05, 0.1], [12.25, 12.3], [12.24, 12.2], [0, 0]];
  for (const [x, want] of cases) assert.equal(round1(x), want, String(x));
});

test('speed is zero within the first 0.96 s, then correct characters ÷ 5 per minute', () => {
  assert.equal(speed(50, 960), 0);
  assert.equal(speed(50, 0), 0);
  assert.equal(speed(100, 60000), 20);
  assert.equal(speed(25, 30000), 10);
});

test('accuracy is 100 before any keystroke', () => {
  assert.equal(accuracy(0, 0), 100);
  assert.equal(round1(accuracy(45, 5)), 90);
  assert.equal(round1(accuracy(44, 5)), 89.8);
});

test('time format', () => {
  const cases = [[0, '0:00'], [65.4, '1:05'], [600, '10:00'], [59.5, '1:00'], [-3, '0:00'], [180, '3:00'], [0.49, '0:00']];
  for (const [s, want] of cases) assert.equal(formatTime(s), want, String(s));
});

test('the Session result carries one-decimal figures', () => {
  const run = { lang: 'en', mode: 'free', hits: 44, misses: 5, errorMap: { a: { hit: 44, miss: 5 } }, keyTimes: { a: { ms: 8600, n: 43 } }, lessonId: null };
  assert.deepEqual(buildResult(run, 33333), {
    lang: 'en', mode: 'free', wpm: 15.8, acc: 89.8, errors: 5, chars: 44, seconds: 33.3,
    errorMap: { a: { hit: 44, miss: 5 } }, keyTimes: { a: { ms: 8600, n: 43 } }, lessonId: null,
  });
  assert.equal(buildResult(run, 900).wpm, 0);
});
