// The finger guide: two stylised hands under the keyboard, with the finger
// for the next key lit. The drawing is built once and never mirrored; only
// the lit state changes. The geometry is exported for the unit tests.
import { deepFreeze } from './freeze.js';
import { svgEl } from './dom.js';


const WIDTH = 560;
const HEIGHT = 130;
const FINGER_R = 10.5;
const THUMB_R = 10;
const BASE_Y = 68.5; // centre of every finger's lower end: bottom edge at 79, palm top at 82
const TIP_R = 3.2;

/** Finger identifier, centre line x, top edge y, tint zone of the tip dot. */
export const FINGERS = deepFreeze([
  ['l5', 97, 34, 5], ['l4', 124, 16, 4], ['l3', 151, 10, 3], ['l2', 178, 20, 2],
  ['r2', 382, 20, 2], ['r3', 409, 10, 3], ['r4', 436, 16, 4], ['r5', 463, 34, 5],
].map(([id, x, top, zone]) => ({ id, x, top, zone })));

/** Thumb capsules: element id, centre points, both carrying the identifier `thumb`. */
export const THUMBS = deepFreeze([
  { elId: 'f-thumb-l', from: [199, 93], to: [235, 107] },
  { elId: 'f-thumb-r', from: [361, 93], to: [325, 107] },
]);

const PALMS = deepFreeze([
  'M98.5 82L176.5 82Q188.5 82 188.5 94L188.5 102Q188.5 126 164.5 126L110.5 126Q86.5 126 86.5 102L86.5 94Q86.5 82 98.5 82Z',
  'M461.5 82L383.5 82Q371.5 82 371.5 94L371.5 102Q371.5 126 395.5 126L449.5 126Q473.5 126 473.5 102L473.5 94Q473.5 82 461.5 82Z',
]);

const CREASES = deepFreeze(['M100 93Q138 102 184 93', 'M460 93Q422 102 376 93']);

const r1 = (v) => String(Math.round(v * 10) / 10);

/**
 * The outline of a stadium of radius r around the segment from a to b: the
 * two straight sides and a half circle round each end, corners rounded to one
 * decimal.
 */
export function capsulePath([ax, ay], [bx, by], r) {
  const len = Math.hypot(bx - ax, by - ay);
  // Unit normal of the segment; the sides run at ±r along it.
  const nx = -(by - ay) / len;
  const ny = (bx - ax) / len;
  const p1 = [ax + r * nx, ay + r * ny];
  const p2 = [bx + r * nx, by + r * ny];
  const p3 = [bx - r * nx, by - r * ny];
  const p4 = [ax - r * nx, ay - r * ny];
  const pt = ([x, y]) => `${r1(x)} ${r1(y)}`;
  const arc = (p) => `A${r} ${r} 0 0 0 ${pt(p)}`;
  return `M${pt(p1)}L${pt(p2)}${arc(p3)}L${pt(p4)}${arc(p1)}Z`;
}

/** The outline of a finger's capsule, from its lower end up to its tip. */
export function fingerPath(f) {
  return capsulePath([f.x, BASE_Y], [f.x, f.top + FINGER_R], FINGER_R);
}

export function thumbPath(thumb) {
  return capsulePath(thumb.from, thumb.to, THUMB_R);
}

let host = null;
// Finger identifier → its groups (two for `thumb`), built once at init.
const groups = new Map();
let lit = [];
let litId = null;

function fingerGroup(fingerId, capsule) {
  const g = svgEl('g', { class: 'finger', 'data-finger': fingerId });
  g.append(capsule);
  if (!groups.has(fingerId)) groups.set(fingerId, []);
  groups.get(fingerId).push(g);
  return g;
}

function buildDrawing() {
  const svg = svgEl('svg', {
    viewBox: `0 0 ${WIDTH} ${HEIGHT}`, class: 'hands', 'aria-hidden': 'true', focusable: 'false',
  });
  for (const d of PALMS) svg.append(svgEl('path', { class: 'palm', d }));
  for (const d of CREASES) svg.append(svgEl('path', { class: 'crease', d }));
  for (const th of THUMBS) {
    svg.append(fingerGroup('thumb', svgEl('path', { class: 'f-cap', id: th.elId, d: thumbPath(th) })));
  }
  for (const f of FINGERS) {
    const g = fingerGroup(f.id, svgEl('path', { class: 'f-cap', id: 'f-' + f.id, d: fingerPath(f) }));
    g.append(svgEl('circle', { class: `f-tip z${f.zone}`, cx: f.x, cy: f.top + 11, r: TIP_R }));
    svg.append(g);
  }
  return svg;
}

export function init() {
  host = document.getElementById('fingers');
  if (!host) return;
  groups.clear();
  lit = [];
  litId = null;
  host.dir = 'ltr';
  host.replaceChildren(buildDrawing());
}

/** Lights the finger(s) carrying `fingerId`; nothing, or an unknown id, lights none. */
export function highlight(fingerId) {
  const id = fingerId && groups.has(fingerId) ? fingerId : null;
  // Consecutive keys of one finger: leave the drawing alone.
  if (id === litId) return;
  for (const g of lit) g.classList.remove('on');
  litId = id;
  lit = id ? groups.get(id) : [];
  for (const g of lit) g.classList.add('on');
}
