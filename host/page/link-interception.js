// Injected with the open-URL service: a click on a link to anything but the
// application's own origin never navigates the window (there would be no
// way back); the address goes to the open-URL service instead, whose scope
// decides what the system's default handler may open. It runs last among
// click listeners, so links whose own handler already prevented the default
// action are left alone.
(() => {
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0) return;
    const link = e.target instanceof Element ? e.target.closest('a[href], area[href]') : null;
    if (!link || !window.yvHost) return;
    let url;
    try { url = new URL(link.getAttribute('href'), document.baseURI); } catch { url = null; }
    if (url && url.protocol === location.protocol && url.host === location.host) return;
    e.preventDefault();
    if (url) window.yvHost.invoke('openUrl', { url: url.href }).catch(() => {});
  });
})();
