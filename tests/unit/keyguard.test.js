// The keys a freshly opened result dialog refuses: those of the typing that
// ended the run, and whatever follows in its rhythm.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KeyGuard, QUIET_MS } from '../../ui/modules/keyguard.js';

// Each case: the keys down at the opening (at 1000), then events
// [kind, key, at] with kind 'down' or 'up', and what the dialog may act on.
const CASES = [
  ['a Space in the typing rhythm is refused, one after the quiet moment is taken',
    [], [['down', 'Space', 1120, false], ['up', 'Space', 1180, false], ['down', 'Space', 1000 + QUIET_MS, true], ['up', 'Space', 1560, true]]],
  ['Enter pressed just before the moment ends is refused, release included, even when released after it',
    [], [['down', 'Enter', 1499, false], ['up', 'Enter', 1700, false], ['down', 'Enter', 1800, true]]],
  ['the key that ended the run, held: its repeats and release are refused, and every key until it comes up',
    ['KeyK'], [['down', 'KeyK', 1600, false], ['down', 'Enter', 1900, false], ['up', 'Enter', 1950, false],
      ['up', 'KeyK', 2000, false], ['down', 'Enter', 2100, true]]],
  ['a Shift held through the end blocks until let go, even long after',
    ['ShiftLeft', 'KeyA'], [['up', 'KeyA', 1100, false], ['down', 'Space', 5000, false], ['up', 'ShiftLeft', 5100, false],
      ['up', 'Space', 5150, false], ['down', 'Space', 5200, true]]],
  ['a key pressed in the moment and held past it keeps refusing others until released',
    [], [['down', 'KeyA', 1300, false], ['down', 'Enter', 1700, false], ['up', 'KeyA', 1800, false],
      ['up', 'Enter', 1810, false], ['down', 'Tab', 1820, true]]],
  ['a release of a key the dialog never saw go down is its own',
    [], [['up', 'Escape', 1100, true]]],
];

for (const [name, held, events] of CASES) {
  test(name, () => {
    const guard = new KeyGuard(1000, held);
    events.forEach(([kind, key, at, taken], k) => {
      assert.equal(kind === 'down' ? guard.down(key, at) : guard.up(key), taken, `event ${k}: ${kind} ${key} at ${at}`);
    });
  });
}

test('when the window loses the keyboard, no release is waited for any more', () => {
  const guard = new KeyGuard(1000, ['Space']);
  assert.equal(guard.down('Enter', 1600), false);
  guard.letGo();
  assert.equal(guard.down('Enter', 1700), true);
  // Before the moment ends, letting go changes nothing.
  const early = new KeyGuard(1000, ['Space']);
  early.letGo();
  assert.equal(early.down('Enter', 1200), false);
});
