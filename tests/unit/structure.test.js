// The shape of the UI modules' imports: the core never imports a feature,
// no feature imports the entry, and no import circle anywhere.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const DIR = join(import.meta.dirname, '../../ui/modules');

// The core that features build on.
const CORE = new Set(['bus', 'store', 'shell', 'appearance', 'recording', 'host', 'dom']);
// Pure data and rules: they import only each other, so anyone may import them.
const PURE = new Set(['layouts', 'texts', 'i18n', 'userdata', 'typingrules', 'run', 'keycaps', 'letters', 'freeze', 'customrules',
  'statsrules', 'heatrules', 'achievementrules', 'course', 'curriculum', 'bidi', 'keyguard', 'runend', 'keyspeed', 'smartrules', 'progressfile']);
const ENTRY = 'app';
// Every other module is a feature.

const sources = new Map(readdirSync(DIR).filter((f) => f.endsWith('.js'))
  .map((f) => [f.slice(0, -3), readFileSync(join(DIR, f), 'utf8')]));

/** Module name → the names of the modules it imports (static imports and re-exports). */
function importGraph() {
  const graph = new Map();
  for (const [name, src] of sources) {
    const deps = [...src.matchAll(/^\s*(?:import|export)\b[^;]*?\bfrom\s*['"]\.\/([\w-]+)\.js['"]/gms)].map((m) => m[1]);
    graph.set(name, new Set(deps));
  }
  return graph;
}

test('the core imports no feature, pure modules import only pure ones, nothing imports the entry', () => {
  const graph = importGraph();
  for (const name of [...CORE, ...PURE, ENTRY]) assert.ok(graph.has(name), `${name}.js exists`);
  const wrong = [];
  for (const [name, deps] of graph) {
    for (const dep of deps) {
      if (!graph.has(dep)) wrong.push(`${name} imports a missing ${dep}`);
      else if (dep === ENTRY) wrong.push(`${name} imports the entry`);
      else if (PURE.has(name) && !PURE.has(dep)) wrong.push(`pure ${name} imports ${dep}`);
      else if (CORE.has(name) && !CORE.has(dep) && !PURE.has(dep)) wrong.push(`core ${name} imports the feature ${dep}`);
    }
  }
  assert.deepEqual(wrong, []);
  // The entry boots every module that has an init.
  const booted = [...sources].filter(([, src]) => /^export function init\(/m.test(src)).map(([name]) => name);
  assert.deepEqual(booted.filter((n) => n !== ENTRY && !graph.get(ENTRY).has(n)), [], 'modules the entry does not boot');
});

test('no import circle among the UI modules', () => {
  const graph = importGraph();
  const state = new Map(); // name → 'open' while on the path, 'done' after
  const circles = [];
  const visit = (name, path) => {
    if (state.get(name) === 'done') return;
    if (state.get(name) === 'open') {
      circles.push([...path.slice(path.indexOf(name)), name].join(' → '));
      return;
    }
    state.set(name, 'open');
    for (const dep of graph.get(name) || []) visit(dep, [...path, name]);
    state.set(name, 'done');
  };
  for (const name of graph.keys()) visit(name, []);
  assert.deepEqual(circles, []);
});
