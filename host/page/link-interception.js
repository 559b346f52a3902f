// Injected with the open-URL service: opens links meant for a new browsing
// context (target _blank, or Ctrl/Shift held) with the system's default
// handler through that service. It runs last among click listeners, so links
// whose own handler already prevented the default action are left alone.
(() => {
  const OUTSIDE = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const link = e.target instanceof Element ? e.target.closest('a[href], area[href]') : null;
    if (!link) return;
    const target = (link.getAttribute('target') || '').toLowerCase();
    if (target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try { url = new URL(link.getAttribute('href'), document.baseURI); } catch { return; }
    if (!OUTSIDE.includes(url.protocol) || !window.yvHost) return;
    e.preventDefault();
    window.yvHost.invoke('openUrl', { url: url.href }).catch(() => {});
  });
})();
