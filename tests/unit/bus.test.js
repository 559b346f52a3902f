// The event bus: synchronous delivery in registration order, and a failing
// listener that stops nobody.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createBus } from '../../ui/modules/bus.js';

test('listeners hear an event in registration order; a failing one is logged and stops nobody', () => {
  const logged = [];
  const bus = createBus({ error: (...a) => logged.push(a) });
  const heard = [];
  bus.on('session-recorded', (p) => heard.push('lessons:' + p.n));
  bus.on('session-recorded', () => { throw new Error('broken view'); });
  bus.on('session-recorded', (p) => heard.push('stats:' + p.n));
  bus.emit('session-recorded', { n: 1 });
  assert.deepEqual(heard, ['lessons:1', 'stats:1']);
  assert.equal(logged.length, 1);
  assert.equal(logged[0][0], 'bus:session-recorded');
  bus.emit('no-listeners', 1);
});
