// Placeholder until the synthesizer lands.
export function init() {}
export function key() {}
export function finish() {}
