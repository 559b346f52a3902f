// The store in Node, over a storage of its own: load, save, reset, and
// update as the one way a setting changes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createStore } from '../../ui/modules/store.js';
import { createBus } from '../../ui/modules/bus.js';
import { STORAGE_KEY } from '../../ui/modules/userdata.js';

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
  };
}

/** A loaded store with its storage, and the events it announced (with what was stored at that moment). */
function setUp(stored) {
  const storage = memoryStorage(stored === undefined ? {} : { [STORAGE_KEY]: JSON.stringify(stored) });
  const bus = createBus();
  const heard = [];
  for (const evt of ['lang-changed', 'settings-changed']) {
    bus.on(evt, (payload) => heard.push([evt, payload, JSON.parse(storage.getItem(STORAGE_KEY)).settings]));
  }
  let reloads = 0;
  const store = createStore({ storage: () => storage, bus, reload: () => reloads++ });
  store.load();
  return { store, storage, heard, reloads: () => reloads };
}

test('update sets, saves, then announces the setting by its name', () => {
  const cases = [
    // name, value, events announced
    ['theme', 'anar', [['settings-changed', 'theme']]],
    ['mode', 'system', [['settings-changed', 'mode']]],
    ['sound.on', false, [['settings-changed', 'sound']]],
    ['sound.type', 'thock', [['settings-changed', 'sound']]],
    ['sound.volume', 35, []],
    ['fontSize', 'large', [['settings-changed', 'fontSize']]],
    ['showKeyboard', false, [['settings-changed', 'showKeyboard']]],
    ['showLatinHints', false, [['settings-changed', 'showLatinHints']]],
    ['showFingers', false, [['settings-changed', 'showFingers']]],
    ['autoHamza', true, [['settings-changed', 'autoHamza']]],
    ['dailyGoalMin', 25, [['settings-changed', 'dailyGoalMin']]],
    ['lang', 'tr', [['lang-changed', 'tr'], ['settings-changed', 'lang']]],
  ];
  for (const [name, value, events] of cases) {
    const { store, storage, heard } = setUp({ settings: { sound: { volume: 70 } } });
    store.update(name, value);
    const path = name.split('.');
    const get = (settings) => path.reduce((o, k) => o[k], settings);
    assert.equal(get(store.data.settings), value, name);
    assert.equal(get(JSON.parse(storage.getItem(STORAGE_KEY)).settings), value, `${name} saved`);
    assert.deepEqual(heard.map(([evt, payload]) => [evt, payload]), events, name);
    // Listeners hear of a change only once it is stored.
    for (const [, , settings] of heard) assert.equal(get(settings), value, `${name} stored before it is announced`);
  }
});

test('update refuses a name that is no setting, and changes nothing', () => {
  const { store, storage, heard } = setUp();
  for (const name of ['volume', 'sound', 'settings.theme', 'history']) {
    assert.throws(() => store.update(name, 1), /unknown setting/, name);
  }
  assert.equal(storage.getItem(STORAGE_KEY), null);
  assert.deepEqual(heard, []);
});

test('load, save and reset go through the storage; a failing storage leaves the defaults and never throws', () => {
  const { store, storage, reloads } = setUp({ settings: { lang: 'ar' }, history: 7 });
  assert.deepEqual([store.data.settings.lang, store.data.history], ['ar', []]);
  store.reset();
  assert.deepEqual([storage.items.size, reloads()], [0, 1]);

  const broken = {
    getItem() { throw new Error('blocked'); },
    setItem() { throw new Error('full'); },
    removeItem() { throw new Error('blocked'); },
  };
  const s = createStore({ storage: () => broken, bus: createBus(), reload: () => {} });
  s.load();
  assert.equal(s.data.settings.lang, 'ug');
  s.update('theme', 'wadi');
  assert.equal(s.data.settings.theme, 'wadi', 'the change stays in memory');
  s.reset();
});

test('replace puts a whole document in place and starts over; a storage that refuses it changes nothing', () => {
  const { store, storage, reloads } = setUp({ settings: { lang: 'ar' }, history: [{ lang: 'ar', wpm: 10 }] });
  const incoming = { settings: { lang: 'tr' }, history: [{ lang: 'tr', wpm: 30 }], achievements: ['first_step'] };
  assert.equal(store.replace(incoming), true);
  const stored = JSON.parse(storage.getItem(STORAGE_KEY));
  assert.deepEqual([stored.settings.lang, stored.settings.theme, stored.history, stored.achievements],
    ['tr', 'atlas', incoming.history, ['first_step']], 'merged over the defaults, nothing of the old document left');
  assert.deepEqual(store.data, stored);
  assert.equal(reloads(), 1);

  for (const refusing of [
    { getItem: () => null, setItem() { throw new Error('full'); } },
    { getItem: () => 'old', setItem() {} }, // a write that silently did not happen
  ]) {
    let reloaded = 0;
    const s = createStore({ storage: () => refusing, bus: createBus(), reload: () => reloaded++ });
    s.load();
    const before = structuredClone(s.data);
    assert.equal(s.replace(incoming), false);
    assert.deepEqual([s.data, reloaded], [before, 0]);
  }
});
