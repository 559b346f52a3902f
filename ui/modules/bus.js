// The application event bus: how modules tell each other what happened
// without importing each other. Delivery is synchronous, in the order the
// listeners were registered (which is the boot order of their modules), and
// a failing listener is logged and never stops the others. Listeners are
// never removed. Imports nothing.
//
// The events, with their payloads, who emits them and who listens today
// (a feature that listens adds itself here):
//
// | event              | payload                                    | emitted by                    | listened to by |
// |--------------------|--------------------------------------------|-------------------------------|----------------|
// | `screen-changed`   | screen id: `home`, `lessons`, `progress`   | shell.showScreen, every time  | lessons (draws its screen), stats, heatmap, achievements |
// | `practice-started` | the start options of the run               | the engine (typing)           | testmode (hides its menu) |
// | `session-recorded` | what the run changed (runend.recordRun)    | recording.recordSession       | lessons, stats, heatmap, achievements (redraw; the award sound) |
// | `lang-changed`     | the new language code                      | store.update('lang', …)       | appearance, freepractice (a new run), lessons (redraws), customtext, heatmap, achievements |
// | `settings-changed` | the changed setting's name (store.js)      | store.update, after the save  | appearance, settings (its controls), customtext (`lang`), stats, achievements |
// | `virtual-key`      | { char, code } of an on-screen key         | keyboard, on a mouse press    | the engine (typing) |
//
// A language change emits `lang-changed` and then `settings-changed` with
// `lang`; a volume change is saved but not announced. Order matters where a
// listener needs another's work: appearance sets the root language before
// any text is looked up. `session-recorded` comes after the run's whole
// change is written, so its listeners only redraw what it says.

/** A bus of its own (the tests make one; the UI shares `bus`). */
export function createBus(log = console) {
  // Event → its listeners in registration order.
  const listeners = new Map();
  return {
    on(evt, fn) {
      if (!listeners.has(evt)) listeners.set(evt, []);
      listeners.get(evt).push(fn);
    },
    emit(evt, payload) {
      const list = listeners.get(evt);
      if (!list) return;
      for (const fn of [...list]) {
        try {
          fn(payload);
        } catch (err) {
          log.error('bus:' + evt, err);
        }
      }
    },
  };
}

export const bus = createBus();
