// Placeholder until the catalogue lands: every lookup returns its key.
export const STRINGS = {};
export function init() {}
export function t(key) { return key; }
export function applyI18n() {}
