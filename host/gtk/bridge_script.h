// The host bridge as the web view's documents see it.
#pragma once

#include <string_view>

namespace yazvil::gtk {

// The script below spells this name out as handlers.yvHost, so a rename must change both. Without
// the handler, or when the window already has its own yvHost, the script returns at once and
// defines nothing, so a second run leaves the first bridge and its listeners alone. Ids start at 1
// in each document: a first call invoke('x') posts {"id":1,"op":"x","args":{}}. The reply must be
// JSON text with ok and either value or error, and the listener is dropped before the reply is
// read, so events arriving later are ignored.
inline constexpr const char* kRequestHandler = "yvHost";
// Optional for the script, which reads it as handlers.yvLog: without it requests and events still
// work, and the console stays unwrapped. Each message is JSON text with a level and the parts
// joined by spaces, so console.warn('a', 2) posts {"level":"warn","text":"a 2"}. The original
// console method still runs, even when posting fails.
inline constexpr const char* kConsoleHandler = "yvLog";

// window.yvHost.invoke(op, args, onEvent) -> Promise of the result; rejects
// with an Error carrying the host's message. Arguments travel as JSON text.
// onEvent(payload) receives the events of that request while it runs.
// Also copies console output and uncaught errors to the host's stderr.
inline constexpr std::string_view kBridgeScript = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.yvHost || Object.prototype.hasOwnProperty.call(window, 'yvHost')) return;
  const channel = handlers.yvHost;
  const logChannel = handlers.yvLog;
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

  if (!logChannel) return;
  const show = (v) => {
    if (v instanceof Error) return v.stack ? v.name + ': ' + v.message + '\n' + v.stack : v.name + ': ' + v.message;
    if (typeof v === 'string') return v;
    try { const s = JSON.stringify(v); return s === undefined ? String(v) : s; } catch { return String(v); }
  };
  const send = (level, parts) => {
    try { logChannel.postMessage(JSON.stringify({ level, text: parts.map(show).join(' ') })); } catch { /* closing */ }
  };
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[level];
    console[level] = function (...parts) {
      send(level, parts);
      return original.apply(this, parts);
    };
  }
  window.addEventListener('error', (e) => {
    const el = e.target;
    if (el && el !== window && (el.src || el.href)) send('error', ['failed to load ' + (el.src || el.href)]);
    else send('error', [e.error || e.message, 'at ' + e.filename + ':' + e.lineno]);
  }, true);
  window.addEventListener('unhandledrejection', (e) => send('error', ['unhandled rejection:', e.reason]));
})();
)JS";

}  // namespace yazvil::gtk
