// Geometry of the finger guide's drawing.
import test from 'node:test';
import assert from 'node:assert/strict';
import { capsulePath, fingerPath, thumbPath, FINGERS, THUMBS } from '../../ui/modules/fingers.js';

const points = (d) => {
  // M p1 L p2 A r r 0 0 0 p3 L p4 A r r 0 0 0 p1 Z
  const m = d.match(/^M(\S+) (\S+)L(\S+) (\S+)A\S+ \S+ 0 0 0 (\S+) (\S+)L(\S+) (\S+)A\S+ \S+ 0 0 0 (\S+) (\S+)Z$/);
  assert.ok(m, d);
  const n = m.slice(1).map(Number);
  return [[n[0], n[1]], [n[2], n[3]], [n[4], n[5]], [n[6], n[7]], [n[8], n[9]]];
};

test('thumb capsules run through the rounded corner points', () => {
  for (const [thumb, corners] of [
    [THUMBS[0], [[195.4, 102.3], [231.4, 116.3], [238.6, 97.7], [202.6, 83.7]]],
    [THUMBS[1], [[357.4, 83.7], [321.4, 97.7], [328.6, 116.3], [364.6, 102.3]]],
  ]) {
    const p = points(thumbPath(thumb));
    assert.deepEqual(p.slice(0, 4), corners, thumb.elId);
    assert.deepEqual(p[4], p[0]);
    assert.match(thumbPath(thumb), /A10 10 /);
  }
});

test('finger capsules span x ± 10.5 from the top edge to y 79', () => {
  for (const f of FINGERS) {
    const p = points(fingerPath(f));
    const xs = p.map(([x]) => x);
    assert.equal(Math.min(...xs), f.x - 10.5, f.id);
    assert.equal(Math.max(...xs), f.x + 10.5, f.id);
    // Straight sides from the lower end centre (y 68.5) to the tip centre (top + 10.5);
    // the half circles reach 79 below and `top` above.
    assert.deepEqual(p.map(([, y]) => y).slice(0, 4), [68.5, f.top + 10.5, f.top + 10.5, 68.5], f.id);
    assert.match(fingerPath(f), /A10.5 10.5 /);
  }
});

test('the right hand mirrors the left about x = 280', () => {
  const byId = Object.fromEntries(FINGERS.map((f) => [f.id, f]));
  for (const [l, r] of [['l5', 'r5'], ['l4', 'r4'], ['l3', 'r3'], ['l2', 'r2']]) {
    assert.equal(byId[l].x + byId[r].x, 560);
    assert.equal(byId[l].top, byId[r].top);
    assert.equal(byId[l].zone, byId[r].zone);
  }
  assert.deepEqual(FINGERS.map((f) => f.id), ['l5', 'l4', 'l3', 'l2', 'r2', 'r3', 'r4', 'r5']);
});

test('a capsule is two sides and two half circles, corners to one decimal', () => {
  assert.equal(capsulePath([0, 0], [0, 10], 1 / 3),
    'M-0.3 0L-0.3 10A0.3333333333333333 0.3333333333333333 0 0 0 0.3 10L0.3 0'
    + 'A0.3333333333333333 0.3333333333333333 0 0 0 -0.3 0Z');
  assert.equal(capsulePath([0, 0], [10, 0], 0.04), 'M0 0L10 0A0.04 0.04 0 0 0 10 0L0 0A0.04 0.04 0 0 0 0 0Z');
});
