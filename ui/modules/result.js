// The result dialog: what a finished run achieved (title, stars, speed,
// accuracy, errors, time, a record badge) and the two ways on, "Again" and
// the next button. What the title, the stars and the next button are comes
// from the run's practice source, through the engine; this module only
// draws them. It is a dialog layer of the shell.
import { LEVEL, registerLayer, refreshUiLock } from './shell.js';
import { t } from './i18n.js';
import { formatTime } from './typingrules.js';

const $ = (id) => document.getElementById(id);

// The actions of the dialog's buttons for the result it shows.
let again = null;
let next = null;

/** Whether the dialog is open. */
export function isOpen() {
  return $('result-modal')?.classList.contains('open') ?? false;
}

/** Opens the dialog and recomputes the UI lock. */
export function openModal() {
  $('result-modal').classList.add('open');
  refreshUiLock();
}

/** Closes the dialog and recomputes the UI lock. */
export function closeModal() {
  $('result-modal').classList.remove('open');
  refreshUiLock();
}

function resultCell(value, labelKey) {
  const cell = document.createElement('div');
  cell.className = 'r-cell';
  const v = document.createElement('b');
  v.className = 'r-val';
  v.textContent = value;
  const l = document.createElement('span');
  l.className = 'r-label';
  l.textContent = t(labelKey);
  cell.append(v, l);
  return cell;
}

function starCells(lit) {
  return [0, 1, 2].map((k) => {
    const s = document.createElement('span');
    s.className = k < lit ? 'star on' : 'star';
    s.textContent = '★';
    return s;
  });
}

/**
 * Fills the dialog for a (recorded) Session result and opens it.
 * how: { title: catalogue key; stars: 0 to 3, or null for none; again():
 * the action of "Again"; next: { key: its catalogue key, start() }, or
 * null to hide the next button }.
 */
export function showResult(result, how) {
  $('result-title').textContent = t(how.title);
  $('result-stars').replaceChildren(...(typeof how.stars === 'number' ? starCells(how.stars) : []));
  $('result-grid').replaceChildren(
    resultCell(String(Math.round(result.wpm)), 'stats.wpm'),
    resultCell(Math.round(result.acc) + '%', 'stats.acc'),
    resultCell(String(result.errors), 'stats.errors'),
    resultCell(formatTime(result.seconds), 'stats.time'),
  );
  const record = $('result-record');
  record.replaceChildren();
  if (result.isRecord) {
    const badge = document.createElement('span');
    badge.className = 'record-badge';
    badge.textContent = '🏆 ' + t('result.record');
    record.append(badge);
  }
  record.classList.toggle('hidden', !result.isRecord);
  $('btn-result-again').textContent = t('result.again');
  again = how.again;
  next = how.next;
  const nextButton = $('btn-result-next');
  nextButton.classList.toggle('hidden', !next);
  nextButton.textContent = next ? t(next.key) : '';
  openModal();
}

export function init() {
  registerLayer({ id: 'result-modal', level: LEVEL.dialog, isOpen, close: closeModal });
  // Each button closes the dialog first, so that the run it starts counts keys.
  $('btn-result-again').addEventListener('click', () => {
    closeModal();
    again?.();
  });
  $('btn-result-next').addEventListener('click', () => {
    closeModal();
    next?.start();
  });
}
