// Tells the host once the document can be shown: parsed, its modules run,
// styled, laid out and with the fonts its text uses loaded. The host keeps
// the window hidden until then, so a learner never sees a blank, unstyled or
// half-drawn window. Posts at most once per document, top frame only.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.yvReady) return;
  const channel = handlers.yvReady;
  const ready = () => {
    // Style and layout now: that is what asks for the fonts the text uses,
    // so fonts.ready below waits for them (and the first frame needs no swap).
    void document.documentElement.getBoundingClientRect();
    const post = () => channel.postMessage('');
    document.fonts.ready.then(post, post);
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready, { once: true });
  else ready();
})();
