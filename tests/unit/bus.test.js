// The event bus: synchronous delivery in registration order, late listeners
// after every ordinary one whenever they registered, and a failing listener
// that stops nobody.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createBus, LATE, NORMAL } from '../../ui/modules/bus.js';

test('late listeners hear an event after all ordinary ones, each phase in registration order', () => {
  const logged = [];
  const bus = createBus({ error: (...a) => logged.push(a) });
  const heard = [];
  // The awards register before a feature that boots after them would.
  bus.on('session-recorded', (p) => heard.push('awards:' + p.stars), LATE);
  bus.on('session-recorded', (p) => { p.stars = 3; heard.push('lessons'); });
  bus.on('session-recorded', () => { throw new Error('broken view'); });
  bus.on('session-recorded', () => heard.push('late second'), LATE);
  bus.on('session-recorded', () => heard.push('stats'), NORMAL);
  bus.emit('session-recorded', { stars: 0 });
  assert.deepEqual(heard, ['lessons', 'stats', 'awards:3', 'late second']);
  assert.equal(logged.length, 1);
  assert.equal(logged[0][0], 'bus:session-recorded');
  bus.emit('no-listeners', 1);
  assert.throws(() => bus.on('x', () => {}, 2), /phase/);
});
