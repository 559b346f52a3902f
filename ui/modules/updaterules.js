// The update dialog's rules, apart from the DOM and the host so they are
// tested directly: when the automatic offer may show, the progress shown for
// the bytes received, whether the learner's "Later" still silences the
// automatic check, the address a portable copy downloads, and how a failure
// is told.

/** How long the learner's hands must rest before the automatic offer shows. */
export const OFFER_QUIET_MS = 3000;
/** How often a waiting offer asks again while a key is held or a dialog or panel is open. */
export const OFFER_RETRY_MS = 1000;

/**
 * How long the automatic offer waits before asking again; 0: it may show
 * now. It never opens over a dialog or panel, nor while a key is held, nor
 * within OFFER_QUIET_MS of the last key or mouse press: so not in the
 * middle of typing, in a run or between runs, only once the learner has
 * paused for longer than a thinking pause between two keys.
 * `now` and `lastInputAt` on one clock, in milliseconds.
 */
export function offerDelay({ now, lastInputAt, keysHeld, layerOpen }) {
  if (layerOpen || keysHeld > 0) return OFFER_RETRY_MS;
  const rested = now - lastInputAt;
  return rested >= OFFER_QUIET_MS ? 0 : OFFER_QUIET_MS - rested;
}

/** Longest failure message the toast shows; a longer one is cut, not ellipsised. */
export const MESSAGE_LIMIT = 120;

/**
 * The percentage shown while downloading: null while the size is unknown
 * (the bar stays where it is), else at most 99, since only the end of the
 * download shows 100.
 */
export function progressPercent(received, total) {
  if (!total) return null;
  return Math.min(99, Math.round((received * 100) / total));
}

/** True when "Later" was chosen for this very version today. */
export function isSnoozed(snooze, version, today) {
  return !!snooze && snooze.version === version && snooze.day === today;
}

/**
 * The address as it will be opened when it is an absolute https:// address
 * of a host, without a user name or password (which could make another host
 * look like the maker's); otherwise null.
 */
export function httpsAddress(text) {
  if (typeof text !== 'string' || !/^https:\/\//i.test(text)) return null;
  let url;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' || !url.hostname || url.username || url.password) return null;
  return url.href;
}

/**
 * Where a portable copy gets the new version: the manifest's `portable`
 * entry for the platform, else that platform's installer entry (the entry
 * of the installer kind is not consulted). The browser opens only an
 * absolute https:// address: any other `url` counts as none, and is handed
 * to `refused`. Null when no entry has a usable `url`.
 */
export function portableAddress(rawJson, platformKey, refused = () => {}) {
  const raw = rawJson && typeof rawJson === 'object' ? rawJson : {};
  for (const group of [raw.portable, raw.platforms]) {
    const url = group && typeof group === 'object' ? group[platformKey]?.url : undefined;
    if (url === undefined || url === null || url === '') continue;
    const address = httpsAddress(url);
    if (address) return address;
    refused(url);
  }
  return null;
}

/**
 * The platform key of the running copy, from the web view's user-agent
 * text: the program is built for x86-64 Linux and Windows.
 */
export function platformKeyOf(userAgent) {
  return /linux/i.test(userAgent || '') ? 'linux-x86_64' : 'windows-x86_64';
}

/** A failure as the toast tells it: its message (or itself as text), cut. */
export function failureMessage(error) {
  const text = error && typeof error.message === 'string' ? error.message : String(error);
  // By characters, so a cut never splits one in two.
  return Array.from(text).slice(0, MESSAGE_LIMIT).join('');
}
