// Miss rates from the error map, whether a language has enough data, and the
// five weakest letters with ties broken by collation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rateFor, hasData, weakChars, mapOf, MIN_PRESSES } from '../../ui/modules/heatrules.js';

const pair = (hit, miss) => ({ hit, miss });

test('a rate needs five presses and is the share of misses', () => {
  const map = {
    a: pair(4, 0), // 4 presses: no rate
    b: pair(4, 1), // the fifth press gives one
    c: pair(3, 2),
    d: pair(0, 5),
    e: pair(5, 0),
    f: { hit: 9 }, // a missing count is 0
    g: { hit: '9', miss: 1 }, // not a number: 0
    h: null,
    i: pair(-20, 30), // a negative count is no count
  };
  const cases = [['a', null], ['b', 0.2], ['c', 0.4], ['d', 1], ['e', 0], ['f', 0], ['g', null], ['h', null], ['i', 1], ['z', null]];
  for (const [ch, want] of cases) assert.equal(rateFor(map, ch), want, ch);
  assert.equal(MIN_PRESSES, 5);
});

test('data is present once one letter has a rate; digits and signs never count', () => {
  assert.equal(hasData({}), false);
  assert.equal(hasData({ a: pair(2, 2) }), false);
  assert.equal(hasData({ 1: pair(50, 50), '.': pair(9, 9), ' ': pair(9, 9) }), false);
  assert.equal(hasData({ a: pair(5, 0) }), true, 'a rate of 0 is data');
  assert.equal(hasData({ 'ق': pair(3, 3) }), true);
});

test('weak letters: rate above 0, highest first, at most five, ties to the later in collation', () => {
  const map = {
    a: pair(9, 1), // 0.1
    b: pair(5, 5), // 0.5
    c: pair(5, 5), // 0.5: collates after b, so first
    d: pair(0, 5), // 1
    e: pair(8, 2), // 0.2
    f: pair(7, 3), // 0.3
    g: pair(10, 0), // 0: never weak
    h: pair(1, 2), // 3 presses: no rate
    5: pair(0, 9), // a digit: not a letter
    'لا': pair(0, 9), // two letters: not one letter
  };
  assert.deepEqual(weakChars(map), ['d', 'c', 'b', 'f', 'e']);
  assert.deepEqual(weakChars({ g: pair(10, 0), a: pair(1, 1) }), [], 'nothing above 0');
});

test('capital letters are weak letters of their own', () => {
  assert.deepEqual(weakChars({ I: pair(1, 4), i: pair(4, 1), 'İ': pair(3, 2) }), ['I', 'İ', 'i']);
});

test('the map of a language, or an empty one when it is missing or broken', () => {
  const errorMap = { ug: { 'ق': pair(1, 4) }, ar: 'broken', tr: null };
  assert.deepEqual(mapOf(errorMap, 'ug'), { 'ق': pair(1, 4) });
  for (const lang of ['ar', 'tr', 'en']) assert.deepEqual(mapOf(errorMap, lang), {}, lang);
  assert.deepEqual(mapOf(undefined, 'ug'), {});
});
