// Copies the document's console output and its uncaught errors to the host
// (WebKit's message handler `yvLog`), which writes them to stderr, so that a
// failure inside the window is seen without developer tools. Each message is
// the text "<level> <text>". A value is written out only as far as one line
// shows (about 8,000 characters, four levels deep), so logging a huge value
// costs no more than logging a small one. The console itself keeps working.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.yvLog;
  if (!channel) return;
  const LIMIT = 8192;
  const DEPTH = 4;

  const errorText = (e) => {
    const head = e.name + ': ' + e.message;
    return e.stack ? head + '\n' + e.stack : head;
  };

  // Writes `v` into `out` ({ parts, length }) until the limit is reached;
  // texts inside objects and lists are quoted, as JSON writes them.
  function write(v, depth, seen, out) {
    if (out.length >= LIMIT) return;
    const put = (s) => { out.parts.push(s); out.length += s.length; };
    const quote = (s) => (depth === 0 ? s : JSON.stringify(s));
    if (typeof v === 'string') return put(quote(v.slice(0, LIMIT)));
    if (v instanceof Error) return put(quote(errorText(v).slice(0, LIMIT)));
    if (typeof v === 'function') return put(quote('[function ' + (v.name || 'anonymous') + ']'));
    if (v === null || typeof v !== 'object') return put(String(v));
    if (seen.has(v)) return put(quote('[circular]'));
    if (typeof v.toJSON === 'function') {
      try { return write(v.toJSON(), depth, seen, out); } catch { return put(quote('[unreadable]')); }
    }
    const list = Array.isArray(v);
    if (depth >= DEPTH) return put(list ? '[...]' : '{...}');
    seen.add(v);
    put(list ? '[' : '{');
    let first = true;
    const item = (key, read) => {
      if (!first) put(',');
      first = false;
      if (!list) put(JSON.stringify(key) + ':');
      let value;
      try { value = read(); } catch { return put('"[unreadable]"'); }
      write(value, depth + 1, seen, out);
    };
    if (list) {
      for (let i = 0; i < v.length && out.length < LIMIT; i++) item(i, () => v[i]);
    } else {
      for (const key in v) {
        if (out.length >= LIMIT) break;
        if (Object.prototype.hasOwnProperty.call(v, key)) item(key, () => v[key]);
      }
    }
    put(list ? ']' : '}');
    seen.delete(v);
  }

  const show = (parts) => {
    const out = { parts: [], length: 0 };
    parts.forEach((part, i) => {
      if (i > 0) { out.parts.push(' '); out.length += 1; }
      try { write(part, 0, new Set(), out); } catch { out.parts.push('[unreadable]'); }
    });
    const text = out.parts.join('');
    return text.length > LIMIT ? text.slice(0, LIMIT) + ' [...]' : text;
  };

  const send = (level, parts) => {
    try { channel.postMessage(level + ' ' + show(parts)); } catch { /* closing */ }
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
