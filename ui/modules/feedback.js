// Feedback: the form in which the learner writes the maker a message (with
// an optional contact), sent as one HTTPS POST to the feedback host, through
// the host's HTTP service inside the desktop program and through the page's
// own request outside it. A dialog layer of the shell, opened with `open()`
// from the settings panel. Nothing is stored: a message that could not be
// sent stays in the form.
//
// The feedback host comes from the build, through the host; a page served
// elsewhere names it in <meta name="yazvil-feedback-host"> (and lets its
// content policy connect to it). With none, the entry to the form stays
// hidden and nothing is ever sent.
import { bus } from './bus.js';
import { LEVEL, holdFocus, registerLayer, refreshUiLock, toast } from './shell.js';
import { bridge, invoke } from './host.js';
import { uiLang } from './store.js';
import { t } from './i18n.js';
import {
  NO_HOST_VERSION, TIMEOUT_MS, contactOf, describeDevice, endpointFor, messageOf, requestBody, requestHeaders,
} from './feedbackrules.js';

const $ = (id) => document.getElementById(id);

let endpoint = null;
let sending = false;
let returnFocus = null;
let requests = 0;

/** Whether the feedback dialog is open. */
export function isOpen() {
  return $('feedback-modal')?.classList.contains('open') ?? false;
}

/** Opens the form, with the focus in the message; does nothing without a feedback host. */
export function open() {
  if (!endpoint) return;
  if (!isOpen()) returnFocus = document.activeElement;
  $('feedback-modal').classList.add('open');
  refreshUiLock();
  $('fb-text').focus();
}

/** Closes the form; a request under way still ends with its toast. */
export function close() {
  const wasOpen = isOpen();
  $('feedback-modal').classList.remove('open');
  refreshUiLock();
  if (wasOpen && returnFocus?.isConnected && typeof returnFocus.focus === 'function') returnFocus.focus();
  returnFocus = null;
  return true;
}

function device() {
  return describeDevice({
    hintPlatform: navigator.userAgentData?.platform,
    platform: navigator.platform,
    userAgent: navigator.userAgent,
  });
}

async function version() {
  if (!bridge()) return NO_HOST_VERSION;
  try {
    const v = await invoke('getVersion', {});
    return typeof v === 'string' && v ? v : NO_HOST_VERSION;
  } catch {
    return NO_HOST_VERSION;
  }
}

/** One POST; resolves with the status, rejects on a failure or the timeout. */
function post(url, headers, body) {
  if (bridge()) {
    const cancelId = 'feedback-' + ++requests;
    const timer = setTimeout(() => invoke('cancelFetch', { cancelId }).catch(() => {}), TIMEOUT_MS);
    return invoke('fetch', { url, method: 'POST', headers, body, cancelId })
      .then((response) => response.status)
      .finally(() => clearTimeout(timer));
  }
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(new Error('timed out')), TIMEOUT_MS);
  return fetch(url, { method: 'POST', headers, body, signal: abort.signal })
    .then((response) => response.status)
    .finally(() => clearTimeout(timer));
}

/** Sends the form (the send button). */
export async function send() {
  if (sending || !endpoint) return;
  const text = $('fb-text');
  const message = messageOf(text.value);
  const contact = contactOf($('fb-contact').value);
  if (message === null) {
    text.classList.add('invalid');
    text.focus();
    toast(t('feedback.short'), '✏️');
    return;
  }
  sending = true;
  const button = $('btn-send-feedback');
  button.disabled = true;
  button.textContent = t('feedback.sending');
  try {
    const v = await version();
    const body = requestBody({ version: v, message, contact, device: device(), locale: uiLang() });
    const status = await post(endpoint, requestHeaders(v), body);
    if (status < 200 || status > 299) throw new Error('HTTP ' + status);
    text.value = '';
    $('fb-contact').value = '';
    toast(t('feedback.sent'), '💌');
  } catch (e) {
    console.warn('feedback not sent:', e && e.message ? e.message : e);
    toast(t('feedback.failed'), '⚠️');
  } finally {
    sending = false;
    button.disabled = false;
    button.textContent = t('feedback.send');
  }
}

function configured(host) {
  endpoint = endpointFor(host);
  $('feedback-entry')?.classList.toggle('hidden', !endpoint);
}

/** Registers the dialog and learns the feedback host; without one it stays hidden. */
export function init() {
  registerLayer({ id: 'feedback-modal', level: LEVEL.dialog, isOpen, close });
  holdFocus($('feedback-modal'));
  $('btn-send-feedback').addEventListener('click', send);
  $('btn-close-feedback').addEventListener('click', close);
  $('btn-open-feedback')?.addEventListener('click', open);
  $('fb-text').addEventListener('input', () => $('fb-text').classList.remove('invalid'));
  // The catalogue's fill gives the button its resting text; a send under way keeps saying so.
  bus.on('lang-changed', () => {
    if (sending) $('btn-send-feedback').textContent = t('feedback.sending');
  });
  configured(null);
  if (bridge()) {
    invoke('feedbackHost', {}).then(configured, () => configured(null));
  } else {
    configured(document.querySelector('meta[name="yazvil-feedback-host"]')?.content || null);
  }
}
