// The scripts the desktop host injects into every document (host/page/),
// run against a small stand-in for the window and WebKit's message handlers:
// the bridge's promises and events, the console relay, link interception,
// and the word that the document is ready to be shown.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const source = (name) => readFileSync(new URL(`../../host/page/${name}`, import.meta.url), 'utf8');
const SCRIPTS = {
  bridge: source('bridge.js'),
  consoleRelay: source('console-relay.js'),
  links: source('link-interception.js'),
  firstFrame: source('first-frame.js'),
};

class FakeElement {
  constructor(tag, attrs = {}, parent = null) {
    this.tag = tag;
    this.attrs = attrs;
    this.parent = parent;
  }
  getAttribute(name) { return name in this.attrs ? this.attrs[name] : null; }
  // Enough of closest() for 'a[href], area[href]'.
  closest() {
    for (let el = this; el; el = el.parent) {
      if ((el.tag === 'a' || el.tag === 'area') && 'href' in el.attrs) return el;
    }
    return null;
  }
}

/**
 * A window with the message handlers the host registers. `reply(text)`
 * decides what the host answers to one request: a JSON text, undefined
 * (no outcome) or a thrown error (the channel failed).
 */
function makeWindow({ reply = () => JSON.stringify({ ok: true, value: null }), handlers = ['yvHost', 'yvLog'] } = {}) {
  const posted = [];
  const logged = [];
  const listeners = {};
  const consoleCalls = [];
  const fakeConsole = {};
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    fakeConsole[level] = (...parts) => consoleCalls.push([level, ...parts]);
  }
  const messageHandlers = {};
  if (handlers.includes('yvHost')) {
    messageHandlers.yvHost = {
      postMessage(text) {
        posted.push(text);
        try {
          return Promise.resolve(reply(text));
        } catch (e) {
          return Promise.reject(e);
        }
      },
    };
  }
  if (handlers.includes('yvLog')) {
    messageHandlers.yvLog = {
      postMessage(text) {
        const space = text.indexOf(' ');
        logged.push({ level: text.slice(0, space), text: text.slice(space + 1) });
      },
    };
  }
  const window = {
    webkit: { messageHandlers },
    addEventListener(type, fn) { (listeners[type] ||= []).push(fn); },
  };
  const document = { baseURI: 'yazvil://app/index.html' };
  const location = new URL(document.baseURI);
  const run = (name) => new Function('window', 'console', 'Element', 'document', 'location', SCRIPTS[name])(
    window, fakeConsole, FakeElement, document, location);
  const dispatch = (type, event) => (listeners[type] || []).forEach((fn) => fn(event));
  return { window, console: fakeConsole, consoleCalls, posted, logged, run, dispatch };
}

const settled = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));
const tick = () => new Promise((resolve) => setImmediate(resolve));

test('invoke sends the request as JSON text and settles with the host outcome', async () => {
  const answers = [
    [{ ok: true, value: '1.1.0' }, { value: '1.1.0' }],
    [{ ok: true, value: null }, { value: null }],
    [{ ok: true, value: { a: [1, 'ئ'] } }, { value: { a: [1, 'ئ'] } }],
    [{ ok: false, error: 'the address file:///etc/passwd is not permitted for openUrl' },
      { message: 'the address file:///etc/passwd is not permitted for openUrl' }],
  ];
  for (const [outcome, expected] of answers) {
    const w = makeWindow({ reply: () => JSON.stringify(outcome) });
    w.run('bridge');
    const result = await settled(w.window.yvHost.invoke('openUrl', { url: 'https://example.org/' }));
    assert.deepEqual(JSON.parse(w.posted[0]), { id: 1, op: 'openUrl', args: { url: 'https://example.org/' } });
    if ('message' in expected) {
      assert.ok(result.error instanceof Error, 'rejects with an Error');
      assert.equal(result.error.message, expected.message);
    } else {
      assert.deepEqual(result, expected);
    }
  }
});

test('requests carry rising ids, empty arguments as {}, and the operation as text', async () => {
  const w = makeWindow();
  w.run('bridge');
  await w.window.yvHost.invoke('getVersion');
  await w.window.yvHost.invoke('is_portable', null);
  await w.window.yvHost.invoke(42, { n: 1 });
  assert.deepEqual(w.posted.map((t) => JSON.parse(t)), [
    { id: 1, op: 'getVersion', args: {} },
    { id: 2, op: 'is_portable', args: {} },
    { id: 3, op: '42', args: { n: 1 } },
  ]);
});

test('arguments that are not JSON reject without reaching the host', async () => {
  const w = makeWindow();
  w.run('bridge');
  const circular = {};
  circular.self = circular;
  for (const args of [circular, { n: 1n }]) {
    const { error } = await settled(w.window.yvHost.invoke('fetch', args));
    assert.match(error.message, /^arguments of fetch are not JSON: /);
  }
  assert.deepEqual(w.posted, []);
});

test('a failing channel rejects with its message', async () => {
  const w = makeWindow({ reply: () => { throw new Error('the web view is closing'); } });
  w.run('bridge');
  const { error } = await settled(w.window.yvHost.invoke('getVersion'));
  assert.equal(error.message, 'the web view is closing');
});

test('a request that ends the process leaves its promise pending', async () => {
  const w = makeWindow({ reply: () => undefined });
  w.run('bridge');
  let outcome = 'pending';
  w.window.yvHost.invoke('relaunch').then(() => { outcome = 'resolved'; }, () => { outcome = 'rejected'; });
  for (let i = 0; i < 5; i++) await tick();
  assert.equal(outcome, 'pending');
});

test('events reach the callback of their own request, in order, until its outcome', async () => {
  const answers = [];
  const w = makeWindow({ reply: () => new Promise((resolve) => { answers.push(resolve); }) });
  w.run('bridge');
  const seen = { first: [], second: [] };
  const first = w.window.yvHost.invoke('downloadAndInstall', {}, (e) => seen.first.push(e));
  w.window.yvHost.invoke('check', {}, (e) => seen.second.push(e));
  const deliver = w.window.__yvHostEvent;
  deliver(1, JSON.stringify({ event: 'Started', data: { contentLength: 3 } }));
  deliver(1, JSON.stringify({ event: 'Progress', data: { chunkLength: 3 } }));
  deliver(2, JSON.stringify({ event: 'Other' }));
  deliver(99, JSON.stringify({ event: 'Nobody' }));
  deliver(1, JSON.stringify({ event: 'Finished' }));
  answers[0](JSON.stringify({ ok: true, value: null }));
  await first;
  deliver(1, JSON.stringify({ event: 'Late' }));
  assert.deepEqual(seen.first, [
    { event: 'Started', data: { contentLength: 3 } },
    { event: 'Progress', data: { chunkLength: 3 } },
    { event: 'Finished' },
  ]);
  assert.deepEqual(seen.second, [{ event: 'Other' }]);
});

test('a throwing event callback is logged and does not stop later events', async () => {
  const w = makeWindow({ reply: () => new Promise(() => {}) });
  w.run('bridge');
  const seen = [];
  w.window.yvHost.invoke('downloadAndInstall', {}, (e) => {
    seen.push(e);
    if (e === 1) throw new Error('listener broke');
  });
  w.window.__yvHostEvent(1, '1');
  w.window.__yvHostEvent(1, '2');
  assert.deepEqual(seen, [1, 2]);
  assert.equal(w.consoleCalls.length, 1);
  assert.equal(w.consoleCalls[0][1].message, 'listener broke');
});

test('the bridge is fixed, and absent without the host message handler', () => {
  const w = makeWindow();
  w.run('bridge');
  const { yvHost } = w.window;
  assert.ok(Object.isFrozen(yvHost));
  assert.throws(() => { w.window.yvHost = {}; }, TypeError);
  w.run('bridge'); // a second injection keeps the first bridge
  assert.equal(w.window.yvHost, yvHost);
  assert.deepEqual(Object.keys(w.window), ['webkit', 'addEventListener'], 'nothing enumerable is added');

  const bare = makeWindow({ handlers: [] });
  bare.run('bridge');
  assert.equal(bare.window.yvHost, undefined);
});

test('console output reaches the host as one line of text per call, and the console still prints', () => {
  const w = makeWindow();
  w.run('consoleRelay');
  const error = new TypeError('bad');
  error.stack = 'TypeError: bad\n    at app.js:1';
  const circular = {};
  circular.self = circular;
  w.console.log('typed', 3, { wpm: 41.5 }, [1], null, undefined);
  w.console.warn(circular);
  w.console.error(error);
  w.console.debug(Object.assign(new Error('no stack'), { stack: '' }));
  assert.deepEqual(w.logged, [
    { level: 'log', text: 'typed 3 {"wpm":41.5} [1] null undefined' },
    { level: 'warn', text: '{"self":"[circular]"}' },
    { level: 'error', text: 'TypeError: bad\nTypeError: bad\n    at app.js:1' },
    { level: 'debug', text: 'Error: no stack' },
  ]);
  assert.deepEqual(w.consoleCalls.map(([level]) => level), ['log', 'warn', 'error', 'debug']);
});

test('values are written out as JSON would, but only as far as one line shows', () => {
  const w = makeWindow();
  w.run('consoleRelay');
  const deep = { a: { b: { c: { d: { e: 1 } } } } };
  const shared = { x: 1 };
  const cases = [
    [[{ s: 'ئ', n: [1, null, true], d: new Date(0) }], '{"s":"ئ","n":[1,null,true],"d":"1970-01-01T00:00:00.000Z"}'],
    [[deep], '{"a":{"b":{"c":{"d":{...}}}}}'],
    [[[shared, shared]], '[{"x":1},{"x":1}]'],
    [[{ f() {}, e: new RangeError('r') }], '{"f":"[function f]","e":"RangeError: r\\nRangeError: r"}'],
    [[{ get bad() { throw new Error('no'); }, ok: 1 }], '{"bad":"[unreadable]","ok":1}'],
    [[1n, Symbol('s')], '1 Symbol(s)'],
  ];
  for (const [parts, expected] of cases) {
    const error = parts[0].e;
    if (error) error.stack = 'RangeError: r';
    w.console.log(...parts);
    assert.equal(w.logged.at(-1).text, expected);
  }
  // A huge value is read only as far as the line goes.
  let reads = 0;
  const huge = new Proxy(Array.from({ length: 1_000_000 }, (_, i) => ({ i, s: 'x'.repeat(50) })), {
    get(target, key) { reads += 1; return target[key]; },
  });
  w.console.log('huge', huge, 'x'.repeat(100_000));
  const { text } = w.logged.at(-1);
  assert.ok(text.startsWith('huge [{"i":0,"s":"xx'), text.slice(0, 40));
  assert.ok(text.length <= 8192 + 6 && text.endsWith(' [...]'), String(text.length));
  assert.ok(reads < 1000, `${reads} reads`);
});

test('uncaught errors, failed loads and unhandled rejections reach the host', () => {
  const w = makeWindow();
  w.run('consoleRelay');
  w.dispatch('error', { target: w.window, error: new Error('boom'), filename: 'yazvil://app/modules/app.js', lineno: 7 });
  w.dispatch('error', { target: { src: 'yazvil://app/modules/missing.js' } });
  w.dispatch('unhandledrejection', { reason: 'no host' });
  assert.deepEqual(w.logged.map((m) => m.text.split('\n')[0]), [
    'Error: boom',
    'failed to load yazvil://app/modules/missing.js',
    'unhandled rejection: no host',
  ]);
  assert.match(w.logged[0].text, /at yazvil:\/\/app\/modules\/app\.js:7$/);
  assert.ok(w.logged.every((m) => m.level === 'error'));
});

test('links to anything but the own origin go to the open-URL service and never navigate', async () => {
  const click = (over) => ({
    defaultPrevented: false, button: 0, metaKey: false, altKey: false, ctrlKey: false, shiftKey: false,
    target: new FakeElement('span', {}, new FakeElement('a', { href: 'https://example.org/x', target: '_blank' })),
    prevented: false,
    preventDefault() { this.prevented = true; },
    ...over,
  });
  const link = (attrs) => new FakeElement('a', attrs);
  // [case, event, address asked for (null: none), default action prevented]
  const cases = [
    ['target _blank, clicked on a child', {}, 'https://example.org/x', true],
    ['plain click', { target: link({ href: 'https://example.org/' }) }, 'https://example.org/', true],
    ['ctrl-click', { ctrlKey: true, target: link({ href: 'http://example.org/a b' }) }, 'http://example.org/a%20b', true],
    ['with Meta', { metaKey: true }, 'https://example.org/x', true],
    ['with Alt', { altKey: true }, 'https://example.org/x', true],
    ['mail address', { target: link({ href: 'mailto:a@example.org' }) }, 'mailto:a@example.org', true],
    ['telephone number', { target: link({ href: 'tel:+90' }) }, 'tel:+90', true],
    ['area element', { target: new FakeElement('area', { href: 'https://example.org/' }) }, 'https://example.org/', true],
    // The host's scope refuses these; the window stays either way.
    ['file address', { target: link({ href: 'file:///etc/passwd' }) }, 'file:///etc/passwd', true],
    ['network share', { target: link({ href: 'smb://server/share' }) }, 'smb://server/share', true],
    ['other host of the own scheme', { target: link({ href: 'yazvil://evil/' }) }, 'yazvil://evil/', true],
    ['unreadable address', { target: link({ href: 'http://[' }) }, null, true],
    ['own origin, relative', { target: link({ href: 'modules/app.js' }) }, null, false],
    ['own origin, fragment', { target: link({ href: '#top' }) }, null, false],
    ['own origin, absolute', { target: link({ href: 'yazvil://app/index.html' }) }, null, false],
    ['handled already', { defaultPrevented: true }, null, false],
    ['middle button', { button: 1 }, null, false],
    ['no link', { target: new FakeElement('span') }, null, false],
    ['not an element', { target: { closest: () => link({ href: 'https://x/' }) } }, null, false],
    ['anchor without address', { target: new FakeElement('a', { target: '_blank' }) }, null, false],
  ];
  for (const [name, over, expected, prevented] of cases) {
    const w = makeWindow();
    w.run('bridge');
    w.run('links');
    const event = click(over);
    w.dispatch('click', event);
    const asked = w.posted.map((t) => JSON.parse(t));
    assert.deepEqual(asked, expected === null ? [] : [{ id: 1, op: 'openUrl', args: { url: expected } }], name);
    assert.equal(event.prevented, prevented, name);
  }
});

test('without the bridge, link clicks are left to the web view', () => {
  const w = makeWindow({ handlers: [] });
  w.run('links');
  const event = { button: 0, ctrlKey: true, target: new FakeElement('a', { href: 'https://example.org/' }),
    preventDefault() { this.prevented = true; } };
  w.dispatch('click', event);
  assert.equal(event.prevented, undefined);
});

test('an open-URL failure is swallowed', async () => {
  const w = makeWindow({ reply: () => JSON.stringify({ ok: false, error: 'no handler' }) });
  w.run('bridge');
  w.run('links');
  const event = { button: 0, target: new FakeElement('a', { href: 'https://example.org/', target: '_blank' }),
    preventDefault() {} };
  w.dispatch('click', event);
  for (let i = 0; i < 3; i++) await tick();
  assert.equal(w.posted.length, 1);
});

/**
 * A document for the ready script: still parsing or not, with fonts whose
 * loading ends when the test says, recording the order of what happens.
 */
function readyDocument({ parsing, handler = true }) {
  const events = [];
  const listeners = {};
  let fontsLoaded;
  const document = {
    readyState: parsing ? 'loading' : 'interactive',
    addEventListener(type, fn, options) {
      const list = (listeners[type] ||= []);
      const once = () => { list.splice(list.indexOf(once), 1); fn(); };
      list.push(options && options.once ? once : fn);
    },
    documentElement: { getBoundingClientRect() { events.push('layout'); return {}; } },
    fonts: { get ready() { events.push('fonts asked'); return new Promise((r) => { fontsLoaded = r; }); } },
  };
  const messageHandlers = handler ? { yvReady: { postMessage() { events.push('posted'); } } } : {};
  const window = { webkit: { messageHandlers } };
  new Function('window', 'document', SCRIPTS.firstFrame)(window, document);
  return {
    events,
    parsed: () => { document.readyState = 'interactive'; [...(listeners.DOMContentLoaded || [])].forEach((fn) => fn()); },
    fontsLoad: () => fontsLoaded(),
  };
}

test('the document says it is ready once parsed, laid out and with its fonts, and only once', async () => {
  for (const parsing of [true, false]) {
    const d = readyDocument({ parsing });
    await tick();
    if (parsing) {
      assert.deepEqual(d.events, [], 'nothing while the document is parsed');
      d.parsed();
    }
    await tick();
    // Layout first: it is what asks for the fonts the text uses.
    assert.deepEqual(d.events, ['layout', 'fonts asked']);
    d.fontsLoad();
    await tick();
    assert.deepEqual(d.events, ['layout', 'fonts asked', 'posted']);
    d.parsed();
    await tick();
    assert.deepEqual(d.events, ['layout', 'fonts asked', 'posted']);
  }
});

test('without the host handler the ready script does nothing', async () => {
  const d = readyDocument({ parsing: false, handler: false });
  await tick();
  assert.deepEqual(d.events, []);
});
