// Placeholder until the on-screen keyboard lands.
let lang = null;
export function init() {}
export function currentLang() { return lang; }
export function renderKeyboard(l) { lang = l; }
export function pressVisual() {}
export function flashWrong() {}
export function setNextKey() { return null; }
