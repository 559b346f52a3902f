// Placeholder until timed tests land.
export function init() {}
