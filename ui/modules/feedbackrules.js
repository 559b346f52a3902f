// The feedback request's rules, apart from the DOM and the network so they
// are tested directly: the endpoint, what counts as a message, the body with
// its members in their fixed order, the headers, and the description of the
// machine (no identifiers, only the system's name and whether it is 64-bit).

const APP = 'yazvil';
const APP_NAME = 'Yazvil';
const CATEGORY = 'feedback';
const MIN_MESSAGE = 5;
const MAX_MESSAGE = 4000;
const MAX_CONTACT = 200;
export const TIMEOUT_MS = 20000;
export const NO_HOST_VERSION = 'web';
export const PATH = '/api/app-feedback';

// By characters, so a cut never splits one in two.
const chars = (s) => Array.from(s);
const cut = (s, n) => chars(s).slice(0, n).join('');

/** The endpoint on `host` (a host name, with its port if any), or null when none is set. */
export function endpointFor(host) {
  return typeof host === 'string' && host ? 'https://' + host + PATH : null;
}

/** The message as sent, or null when it is too short to send. */
export function messageOf(text) {
  const message = String(text ?? '').trim();
  return chars(message).length < MIN_MESSAGE ? null : cut(message, MAX_MESSAGE);
}

/** The contact as sent: trimmed and cut; empty when none was given. */
export function contactOf(text) {
  return cut(String(text ?? '').trim(), MAX_CONTACT);
}

/**
 * "Windows, x64", "Linux", …: the platform the client hints name, else the
 * legacy platform text, else "Desktop"; ", x64" when the user-agent text
 * says the system is 64-bit Windows.
 */
export function describeDevice({ hintPlatform, platform, userAgent } = {}) {
  const os = hintPlatform || platform || 'Desktop';
  const arch = /win64|x64|wow64/i.test(userAgent || '') ? 'x64' : '';
  return arch ? os + ', ' + arch : os;
}

/** The request body: exactly these members, in this order, all text. */
export function requestBody({ version, message, contact, device, locale }) {
  return JSON.stringify({
    app: APP,
    appName: APP_NAME,
    version: String(version),
    category: CATEGORY,
    message: String(message),
    email: String(contact),
    device: String(device),
    locale: String(locale),
  });
}

/** The request headers, as name and value pairs. */
export function requestHeaders(version) {
  return [
    ['Content-Type', 'application/json; charset=utf-8'],
    ['User-Agent', APP_NAME + '/' + version + ' Desktop'],
  ];
}
