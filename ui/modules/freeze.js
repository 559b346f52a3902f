// Read-only tables: every table a module builds at load is frozen through
// deepFreeze, so no caller can change shared data by accident. Pure; imports
// nothing, touches no DOM.

/** Freezes `o` and everything reachable from it; returns `o`. */
export function deepFreeze(o) {
  if (o && typeof o === 'object' && !Object.isFrozen(o)) {
    Object.freeze(o);
    for (const v of Object.values(o)) deepFreeze(v);
  }
  return o;
}
