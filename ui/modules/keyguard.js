// Which keys a dialog that opened under the learner's fingers may act on.
// The result dialog opens on the keystroke that ends a run, while the
// learner's hands are still typing: the Space or letter that follows in the
// same rhythm, or the repeats of a key held through the end, were meant for
// the text, not for the dialog's focused button. So for a short moment after
// it opens, and as long as any key that was down then (or went down in that
// moment) stays down, the dialog takes no key; a key whose press it refused
// has its release refused too, so no button fires on a key-up.
//
// A guard per opening; times are on one monotonic clock in milliseconds.

/** How long a freshly opened dialog takes no key. */
export const QUIET_MS = 500;

export class KeyGuard {
  /** `openedAt`: when the dialog opened; `held`: the keys down at that moment. */
  constructor(openedAt, held = []) {
    this.openedAt = openedAt;
    this.refused = new Set(held);
  }

  /** A key going down at `at`: true when the dialog may act on it. */
  down(key, at) {
    if (this.refused.size === 0 && at - this.openedAt >= QUIET_MS) return true;
    this.refused.add(key);
    return false;
  }

  /** A key coming up: true unless its press was refused (or it was down at the opening). */
  up(key) {
    return !this.refused.delete(key);
  }

  /** The window lost the keyboard: releases now go elsewhere, so none is waited for. */
  letGo() {
    this.refused.clear();
  }
}
