// The learner's progress in a file of their own: "Save progress to a file"
// and "Load progress from a file" in the settings panel. Inside the desktop
// program the host shows the desktop's own save and open dialogs and writes
// or reads the file; outside it (the served `ui/`), a download and the
// page's own file input do the same. A loaded file is checked whole
// (progressfile.js) and what it holds is shown in a dialog that asks before
// anything is replaced; a file that fails the check is refused with its
// reason and nothing changes.
import { LEVEL, holdFocus, registerLayer, refreshUiLock, toast } from './shell.js';
import { bridge, invoke } from './host.js';
import { store } from './store.js';
import { t } from './i18n.js';
import { el } from './dom.js';
import { LAYOUTS } from './layouts.js';
import { todayStr } from './userdata.js';
import { MAX_BYTES, checkProgressFile, progressFileText, suggestedName } from './progressfile.js';

const $ = (id) => document.getElementById(id);

// Whether the host offers its own file dialogs: null until it has answered.
let hostDialogs = null;
let asking = null;

/**
 * The host's answer, asked once; a failed question is asked again at the
 * next use. Outside the host the answer is no at once, so the page's own
 * file input and download keep the click's user activation.
 */
function offersDialogs() {
  if (hostDialogs !== null) return hostDialogs;
  if (!bridge()) return false;
  asking ??= invoke('offers', { op: 'openProgressFile' }).then(
    (yes) => (hostDialogs = yes === true),
    () => false,
  ).finally(() => { asking = null; });
  return asking;
}

// The checked document waiting for the learner's answer.
let pending = null;
let returnFocus = null;
// A dialog of the desktop or a file being read: a second press waits for it.
let busy = false;

/** Whether the question before replacing is open. */
export function isOpen() {
  return $('keep-modal')?.classList.contains('open') ?? false;
}

function close() {
  const wasOpen = isOpen();
  $('keep-modal')?.classList.remove('open');
  pending = null;
  refreshUiLock();
  if (wasOpen && returnFocus?.isConnected && typeof returnFocus.focus === 'function') returnFocus.focus();
  returnFocus = null;
  return true;
}

const dialogTexts = (titleKey, acceptKey) => ({ title: t(titleKey), accept: t(acceptKey), filter: t('keep.filter') });

/* ---------- saving ---------- */

function download(text, name) {
  const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
  const a = el('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  // The download has taken the data by the next turn; the address can go.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

/** Writes the whole document to a file the learner picks. */
export async function saveToFile() {
  if (busy) return;
  const text = progressFileText(store.data);
  const name = suggestedName(todayStr());
  // Asked at start; a click before the answer (or after a failed question) waits for it.
  let useHost = offersDialogs();
  if (useHost instanceof Promise) useHost = await useHost;
  if (!useHost) {
    download(text, name);
    return;
  }
  busy = true;
  try {
    const answer = await invoke('saveProgressFile', { text, name, ...dialogTexts('keep.saveTitle', 'keep.saveButton') });
    if (answer?.saved) toast(t('keep.saved', { name: answer.name }), '💾');
  } catch (e) {
    console.warn('progress not saved:', e?.message ?? e);
    toast(t('keep.saveFailed'), '⚠️');
  } finally {
    busy = false;
  }
}

/* ---------- loading ---------- */

/** Checks a file's text (or its size alone, when too large to have been read) and asks or refuses. */
export function offer(text, size = null) {
  const checked = checkProgressFile(text, size);
  if (!checked.ok) {
    if (checked.detail) console.warn('progress file refused:', checked.reason, checked.detail);
    toast(t('keep.bad.' + checked.reason), '⚠️');
    return false;
  }
  ask(checked);
  return true;
}

function row(label, value) {
  const r = el('div', 'keep-row');
  r.append(el('dt', null, label), value);
  return r;
}

const localDay = (iso) => todayStr(0, Date.parse(iso));

function ask(checked) {
  const { summary, savedAt } = checked;
  const list = $('keep-summary');
  const langs = el('dd');
  if (summary.langs.length === 0) langs.textContent = t('keep.none');
  summary.langs.forEach((lang, i) => {
    // Each language's own name in its own direction.
    if (i > 0) langs.append(' · ');
    langs.append(el('bdi', null, LAYOUTS[lang].name));
  });
  const rows = [];
  if (savedAt) rows.push(row(t('keep.savedOn'), el('dd', 'keep-num', localDay(savedAt))));
  rows.push(row(t('keep.runs'), el('dd', 'keep-num', String(summary.runs))));
  rows.push(row(t('keep.days'), el('dd', 'keep-num', String(summary.days))));
  rows.push(row(t('keep.langs'), langs));
  list.replaceChildren(...rows);
  pending = checked.document;
  if (!isOpen()) returnFocus = document.activeElement;
  $('keep-modal').classList.add('open');
  refreshUiLock();
  // The safe answer has the focus: Enter keeps what the learner has.
  $('btn-keep-cancel').focus();
}

function replaceNow() {
  const doc = pending;
  if (!doc) return;
  if (!store.replace(doc)) {
    close();
    toast(t('keep.saveFailed'), '⚠️');
  }
}

/** Lets the learner pick a progress file and offers what it holds. */
export async function loadFromFile() {
  if (busy) return;
  let useHost = offersDialogs();
  if (useHost instanceof Promise) useHost = await useHost;
  if (!useHost) {
    $('keep-file').value = '';
    $('keep-file').click();
    return;
  }
  busy = true;
  try {
    const answer = await invoke('openProgressFile', dialogTexts('keep.loadTitle', 'keep.openButton'));
    if (answer) offer(typeof answer.text === 'string' ? answer.text : null, answer.size ?? null);
  } catch (e) {
    console.warn('progress file not read:', e?.message ?? e);
    toast(t('keep.readFailed'), '⚠️');
  } finally {
    busy = false;
  }
}

async function onFilePicked(input) {
  const file = input.files?.[0];
  if (!file) return;
  busy = true;
  try {
    // A file far too large is refused by its size, unread.
    const size = file.size;
    offer(size > MAX_BYTES ? null : await file.text(), size);
  } catch (e) {
    console.warn('progress file not read:', e?.message ?? e);
    toast(t('keep.readFailed'), '⚠️');
  } finally {
    busy = false;
    input.value = '';
  }
}

/** Wires the two settings buttons and the question; learns whether the host has the desktop's dialogs. */
export function init() {
  const modal = $('keep-modal');
  if (!modal) return;
  registerLayer({ id: 'keep-modal', level: LEVEL.dialog, isOpen, close });
  holdFocus(modal);
  $('btn-save-progress')?.addEventListener('click', saveToFile);
  $('btn-load-progress')?.addEventListener('click', loadFromFile);
  $('keep-file')?.addEventListener('change', (e) => onFilePicked(e.target));
  $('btn-keep-cancel').addEventListener('click', close);
  $('btn-keep-replace').addEventListener('click', replaceNow);
  if (bridge()) {
    offersDialogs();
  }
}
