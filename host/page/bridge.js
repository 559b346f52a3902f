// The host bridge as a document sees it, injected by the host before any
// script of the document runs:
//   window.yvHost.invoke(op, args, onEvent) -> Promise of the result
// The promise rejects with an Error carrying the host's message. Arguments
// and answers travel as JSON text over WebKit's message handler `yvHost`;
// onEvent(payload) receives the events of that request while it runs, which
// the host delivers by calling window.__yvHostEvent(id, jsonText).
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.yvHost || Object.prototype.hasOwnProperty.call(window, 'yvHost')) return;
  const channel = handlers.yvHost;
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();
  let nextId = 1;

  function invoke(op, args, onEvent) {
    const id = nextId++;
    let text;
    try {
      text = JSON.stringify({ id, op: String(op), args: args == null ? {} : args });
    } catch (e) {
      return Promise.reject(new Error('arguments of ' + op + ' are not JSON: ' + e.message));
    }
    if (typeof onEvent === 'function') listeners.set(id, onEvent);
    const done = () => listeners.delete(id);
    return post(text).then((reply) => {
      done();
      // No outcome: the request ended the process (relaunch, exit).
      if (reply === undefined) return new Promise(() => {});
      const outcome = JSON.parse(reply);
      if (outcome.ok) return outcome.value;
      throw new Error(outcome.error);
    }, (e) => {
      done();
      throw new Error(e && e.message ? e.message : String(e));
    });
  }

  function deliver(id, text) {
    const fn = listeners.get(id);
    if (!fn) return;
    try { fn(JSON.parse(text)); } catch (e) { console.error(e); }
  }

  const fixed = (value) => ({ value, writable: false, enumerable: false, configurable: false });
  Object.defineProperty(window, 'yvHost', fixed(Object.freeze({ invoke })));
  Object.defineProperty(window, '__yvHostEvent', fixed(deliver));
})();
