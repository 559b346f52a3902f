// Placeholder until the finger guide lands.
export function init() {}
export function highlight() {}
