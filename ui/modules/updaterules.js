// The update dialog's rules, apart from the DOM and the host so they are
// tested directly: the progress shown for the bytes received, whether the
// learner's "Later" still silences the automatic check, the address a
// portable copy downloads, and how a failure is told.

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
 * Where a portable copy gets the new version: the manifest's `portable`
 * entry for the platform, else that platform's installer entry (the entry
 * of the installer kind is not consulted). Null when neither has a `url`.
 */
export function portableAddress(rawJson, platformKey) {
  const raw = rawJson && typeof rawJson === 'object' ? rawJson : {};
  for (const group of [raw.portable, raw.platforms]) {
    const url = group && typeof group === 'object' ? group[platformKey]?.url : undefined;
    if (typeof url === 'string' && url) return url;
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
