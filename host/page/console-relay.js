// Copies the document's console output and its uncaught errors to the host
// (WebKit's message handler `yvLog`), which writes them to stderr, so that a
// failure inside the window is seen without developer tools. Each message is
// JSON text {level, text}; the console itself keeps working as before.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.yvLog;
  if (!channel) return;
  const show = (v) => {
    if (v instanceof Error) return v.stack ? v.name + ': ' + v.message + '\n' + v.stack : v.name + ': ' + v.message;
    if (typeof v === 'string') return v;
    try { const s = JSON.stringify(v); return s === undefined ? String(v) : s; } catch { return String(v); }
  };
  const send = (level, parts) => {
    try { channel.postMessage(JSON.stringify({ level, text: parts.map(show).join(' ') })); } catch { /* closing */ }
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
