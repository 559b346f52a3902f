// The host client: the bridge that the desktop host injects (`yvHost`), and
// the operations the UI builds on it. Outside the desktop host there is no
// bridge and each operation falls back or fails as it says. Never imports a
// feature.

/** The host bridge, or null when the UI runs outside the desktop host. */
export function bridge() {
  const host = globalThis.yvHost;
  return host && typeof host.invoke === 'function' ? host : null;
}

/**
 * Asks the host for service operation `op` with `args`; `onEvent` receives
 * the events of a request that sends some. A Promise of the answer; rejects
 * without a bridge, and with the host's error when the host refuses.
 */
export function invoke(op, args, onEvent) {
  const host = bridge();
  if (!host) return Promise.reject(new Error('no host bridge'));
  // A bridge that throws instead of rejecting still ends in a rejection.
  return Promise.resolve().then(() => host.invoke(op, args, onEvent));
}

/**
 * Opens `url` outside the window: in the system browser through the host
 * (a failure is ignored), or without the host in a new browsing context
 * that has no way back to this one.
 */
export function openExternal(url) {
  if (bridge()) invoke('openUrl', { url }).catch(() => {});
  else window.open(url, '_blank', 'noopener,noreferrer');
}
