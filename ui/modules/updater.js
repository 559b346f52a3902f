// The updater: checks for a newer version six seconds after start and when
// the learner asks, shows the update dialog with the release notes, and
// either has the host download, verify and install it (an installed copy,
// which then restarts) or opens the new version's download in the browser
// (a portable copy). The dialog is a layer of the shell that refuses to
// close while a download or install runs. Nothing here is saved except the
// learner's "Later" (`updateSnooze`).
//
// A build without an update host offers no `check`: the row then shows the
// version alone, and nothing here asks the network anything. The automatic
// offer waits for a pause in the learner's typing and opens with the focus
// on the dialog, not on a button, so no key meant for the text installs.
import { bus } from './bus.js';
import { store } from './store.js';
import { LEVEL, holdFocus, keysHeld, lastInput, registerLayer, refreshUiLock, toast, uiLocked } from './shell.js';
import { bridge, invoke, openExternal } from './host.js';
import { t } from './i18n.js';
import { todayStr } from './userdata.js';
import {
  failureMessage, isSnoozed, offerDelay, platformKeyOf, portableAddress, progressPercent,
} from './updaterules.js';

const $ = (id) => document.getElementById(id);

const AUTO_CHECK_DELAY = 6000;
const CHECK_TIMEOUT = 20000;

let pending = null; // the descriptor of the last check that found an update
let checking = false;
let busy = false; // from "Update now" until the install fails
let portable = false;
let status = null; // what the status line says: { key, vars }, kept for a language change
let returnFocus = null;
let offerWaiting = false; // an automatic offer waits for the learner to pause

const v = (version) => 'v' + version;

/** Whether the update dialog is open. */
export function isOpen() {
  return $('update-modal')?.classList.contains('open') ?? false;
}

function setStatus(key, vars) {
  status = { key, vars };
  $('update-status').textContent = t(key, vars);
}

function showPercent(p) {
  $('update-bar').style.inlineSize = p + '%';
}

function setButtonsEnabled(on) {
  $('btn-update-now').disabled = !on;
  $('btn-update-later').disabled = !on;
}

function fill() {
  if (!pending) return;
  $('update-title').textContent = t('update.available');
  $('update-versions').textContent = t('update.fromTo', { from: v(pending.currentVersion), to: v(pending.version) });
  const notes = typeof pending.body === 'string' ? pending.body.trim() : '';
  $('update-notes').textContent = notes;
  $('update-notes').classList.toggle('hidden', !notes);
  $('update-notes-title').textContent = t('update.notesTitle');
  $('update-notes-title').classList.toggle('hidden', !notes);
  $('update-hint').textContent = t('update.portableHint');
  $('update-hint').classList.toggle('hidden', !portable);
  $('btn-update-now').textContent = t(portable ? 'update.download' : 'update.now');
  $('btn-update-later').textContent = t('update.later');
  if (busy) {
    if (status) setStatus(status.key, status.vars);
    return;
  }
  $('update-progress').classList.add('hidden');
  showPercent(0);
  status = null;
  $('update-status').textContent = '';
  setButtonsEnabled(true);
}

/**
 * Fills and opens the dialog; does nothing without a pending update. The
 * dialog itself takes the focus, never "Update now": it may open while
 * the learner's hands are on the keys, and Tab reaches its buttons.
 */
export function openModal() {
  if (!pending) return;
  offerWaiting = false;
  fill();
  if (!isOpen()) returnFocus = document.activeElement;
  $('update-modal').classList.add('open');
  refreshUiLock();
  $('update-modal').querySelector('.modal-box').focus();
}

/** Closes the dialog, unless a download or install runs: then false. */
export function closeModal() {
  if (busy) return false;
  const wasOpen = isOpen();
  $('update-modal').classList.remove('open');
  refreshUiLock();
  if (wasOpen && returnFocus && returnFocus.isConnected && typeof returnFocus.focus === 'function') {
    returnFocus.focus();
  }
  returnFocus = null;
  return true;
}

function syncRow() {
  const button = $('btn-check-update');
  if (!button) return;
  // A manual check under way keeps saying so, in the language of the moment.
  if (button.disabled) {
    button.textContent = t('update.checking');
    return;
  }
  button.textContent = pending ? t('update.availableBtn', { v: v(pending.version) }) : t('update.check');
  button.classList.toggle('primary', !!pending);
  button.classList.toggle('ghost', !pending);
}

/**
 * Asks the host for a newer version; answers the descriptor or null. A
 * check asked for while one runs starts no second one and answers at once
 * with what is pending.
 */
export async function check() {
  if (checking) return pending;
  checking = true;
  try {
    if (pending) {
      const old = pending;
      pending = null;
      invoke('close', { rid: old.rid }).catch(() => {});
    }
    pending = (await invoke('check', { timeout: CHECK_TIMEOUT })) || null;
    return pending;
  } finally {
    checking = false;
    syncRow();
  }
}

// Opens the automatic offer once the learner pauses (updaterules.js); a
// dialog opened meanwhile by the learner ends the wait.
function offerWhenQuiet() {
  if (!offerWaiting || !pending) return;
  const wait = offerDelay({ now: performance.now(), lastInputAt: lastInput(), keysHeld: keysHeld().length, layerOpen: uiLocked() });
  if (wait > 0) {
    setTimeout(offerWhenQuiet, wait);
    return;
  }
  if (!isSnoozed(store.data.updateSnooze, pending.version, todayStr())) openModal();
}

async function autoCheck() {
  try {
    const update = await check();
    if (!update || isSnoozed(store.data.updateSnooze, update.version, todayStr())) return;
    offerWaiting = true;
    offerWhenQuiet();
  } catch (e) {
    console.warn('update check failed:', e && e.message ? e.message : e);
  }
}

async function manualCheck() {
  if (pending) {
    openModal();
    return;
  }
  const button = $('btn-check-update');
  button.disabled = true;
  button.textContent = t('update.checking');
  try {
    if (await check()) openModal();
    else toast(t('update.upToDate'), '✅');
  } catch {
    toast(t('update.failed'), '⚠️');
  } finally {
    button.disabled = false;
    syncRow();
  }
}

function later() {
  if (!closeModal()) return;
  store.data.updateSnooze = { version: pending ? pending.version : '', day: todayStr() };
  store.save();
}

async function install() {
  if (!pending || busy) return;
  if (portable) {
    const url = portableAddress(pending.rawJson, platformKeyOf(navigator.userAgent),
      (refused) => console.warn('update: not an https:// address, not opened:', String(refused)));
    if (!url) return;
    openExternal(url);
    closeModal();
    toast(t('update.downloadOpened'), '⬇️');
    return;
  }
  busy = true;
  setButtonsEnabled(false);
  // The disabled button loses the focus; the dialog keeps it.
  $('update-modal').querySelector('.modal-box').focus();
  $('update-progress').classList.remove('hidden');
  let total = 0;
  let received = 0;
  showPercent(0);
  setStatus('update.downloading', { p: 0 });
  const onEvent = ({ event, data } = {}) => {
    if (event === 'Started') {
      total = data && data.contentLength ? data.contentLength : 0;
    } else if (event === 'Progress') {
      received += (data && data.chunkLength) || 0;
      const p = progressPercent(received, total);
      if (p !== null) {
        showPercent(p);
        setStatus('update.downloading', { p });
      }
    } else if (event === 'Finished') {
      showPercent(100);
      setStatus('update.installing');
    }
  };
  try {
    await invoke('downloadAndInstall', { rid: pending.rid }, onEvent);
    // Where the host answers instead of ending (not this host), the new
    // version starts through a relaunch.
    setStatus('update.installing');
    await invoke('relaunch', {});
  } catch (e) {
    console.error('update failed:', e);
    busy = false;
    status = null;
    $('update-progress').classList.add('hidden');
    setButtonsEnabled(true);
    $('btn-update-now').focus();
    toast(t('update.error', { msg: failureMessage(e) }), '⚠️');
  }
}

// Wires the row's button and the dialog, and starts the one automatic
// check, AUTO_CHECK_DELAY after the start of the program.
function offerUpdates(startedAt) {
  $('btn-check-update')?.classList.remove('hidden');
  invoke('is_portable', {}).then((answer) => {
    portable = answer === true;
    if (isOpen()) fill();
  }, () => {});
  $('btn-check-update')?.addEventListener('click', manualCheck);
  $('btn-update-now').addEventListener('click', install);
  $('btn-update-later').addEventListener('click', later);
  bus.on('lang-changed', () => {
    syncRow();
    if (isOpen()) fill();
  });
  syncRow();
  setTimeout(autoCheck, Math.max(0, AUTO_CHECK_DELAY - (performance.now() - startedAt)));
}

/**
 * Registers the dialog. Inside the host the row shows the version, and
 * when the host offers the update service's `check`, its button and the
 * checks, or, in a copy the system updates, a line that says so; outside
 * the host there is no row.
 */
export function init() {
  registerLayer({ id: 'update-modal', level: LEVEL.dialog, isOpen, close: closeModal });
  holdFocus($('update-modal'));
  if (!bridge()) {
    $('update-row')?.classList.add('hidden');
    return;
  }
  invoke('getVersion', {}).then((version) => {
    const label = $('app-version');
    if (label) label.textContent = v(version);
  }, () => {});
  // A copy the package manager installed is updated by it: the host offers
  // no check, and the row says where updates come from instead.
  invoke('installKind', {}).then((kind) => {
    $('update-system')?.classList.toggle('hidden', kind !== 'system');
  }, () => {});
  const startedAt = performance.now();
  // A host that cannot tell counts as one without updates.
  invoke('offers', { op: 'check' }).then((offered) => {
    if (offered === true) offerUpdates(startedAt);
  }, () => {});
}
