// The settings panel: a side panel over whatever screen shows, whose controls
// edit the learner's settings. Each control changes its setting through the
// store's one `update`, which saves and announces it; the modules that use a
// setting redraw on that announcement (the root attributes, the static texts,
// the practice, the custom-text list), and the panel only sets its own
// controls from the stored values. It is a layer of the shell, so Escape,
// the overlay and the lock treat it like any other. Erasing all data starts
// here, in two steps.
import { bus } from './bus.js';
import { store } from './store.js';
import { LEVEL, registerLayer, refreshUiLock } from './shell.js';
import { t, unitWord } from './i18n.js';
import * as sound from './sound.js';

const PREVIEW_MS = 180;
const DISARM_MS = 3000;

const $ = (id) => document.getElementById(id);

let panel = null;
let previewTimer = null;
let disarmTimer = null;
// What had the focus before the panel opened, to give it back on closing.
let opener = null;

// The segmented controls: element, the attribute holding a button's value,
// the setting it writes.
const SEGMENTS = [
  ['set-lang', 'lang', 'lang'],
  ['set-theme', 'theme', 'theme'],
  ['set-mode', 'mode', 'mode'],
  ['set-sound-type', 'stype', 'sound.type'],
  ['set-fontsize', 'fs', 'fontSize'],
];
// The switches and the setting each writes.
const SWITCHES = [
  ['set-sound-on', 'sound.on'],
  ['set-show-kb', 'showKeyboard'],
  ['set-show-latin', 'showLatinHints'],
  ['set-show-fingers', 'showFingers'],
  ['set-auto-hamza', 'autoHamza'],
];

function setting(name) {
  return name.split('.').reduce((o, k) => (o == null ? undefined : o[k]), store.data.settings);
}

/** Whether the panel is open (the marker `open` on `settings-panel`). */
export function isOpen() {
  return panel?.classList.contains('open') ?? false;
}

// While the panel is open the rest of the window takes neither focus nor
// clicks, so Tab stays inside the panel.
function setBackgroundInert(on) {
  for (const id of ['topbar', 'screens', 'deco-strip']) $(id)?.toggleAttribute('inert', on);
}

/** Opens the panel, sets its controls and moves the focus into it. */
function openPanel() {
  if (!panel) return;
  opener = document.activeElement;
  panel.classList.add('open');
  setBackgroundInert(true);
  refreshUiLock();
  syncUI();
  $('btn-close-settings')?.focus();
}

/** Closes the panel; an armed erase button is disarmed so that it never outlives the panel. */
export function closePanel() {
  if (!panel) return;
  const wasOpen = isOpen();
  panel.classList.remove('open');
  setBackgroundInert(false);
  disarm();
  refreshUiLock();
  if (wasOpen && panel.contains(document.activeElement)) {
    // Back to the control that opened it; the practice does not need the
    // focus, it listens on the window.
    if (opener && opener.isConnected && typeof opener.focus === 'function') opener.focus();
    else document.activeElement.blur();
  }
  opener = null;
}

/** Sets every control of the panel from the stored settings. */
function syncUI() {
  if (!panel) return;
  for (const [id, attr, name] of SEGMENTS) {
    const value = setting(name);
    for (const b of $(id)?.querySelectorAll(`[data-${attr}]`) ?? []) {
      const on = b.dataset[attr] === value;
      b.classList.toggle('active', on);
      b.setAttribute('aria-pressed', String(on));
    }
  }
  for (const [id, name] of SWITCHES) {
    const el = $(id);
    if (el) el.checked = !!setting(name);
  }
  const vol = $('set-sound-vol');
  if (vol) vol.value = String(setting('sound.volume'));
  const goal = $('set-daily-goal');
  const goalMin = setting('dailyGoalMin');
  if (goal) goal.value = String(goalMin);
  showGoal(goalMin);
}

// The goal's value with its unit in the form that agrees with it.
function showGoal(minutes) {
  $('goal-val').textContent = String(minutes);
  const unit = unitWord('settings.goalUnit', minutes);
  $('goal-unit').textContent = unit;
  $('set-daily-goal')?.setAttribute('aria-valuetext', minutes + ' ' + unit);
}

/* ---------- the controls ---------- */

function choose(name, value) {
  if (name === 'lang' && value === store.data.settings.lang) return; // nothing at all
  store.update(name, value);
  if (name === 'sound.type') sound.preview();
}

function onSwitch(name, on) {
  store.update(name, on);
  if (name === 'sound.on' && on) sound.preview();
}

function onVolume(value) {
  store.update('sound.volume', value);
  // One preview, once the slider has come to rest.
  clearTimeout(previewTimer);
  previewTimer = setTimeout(() => {
    previewTimer = null;
    sound.preview();
  }, PREVIEW_MS);
}

/* ---------- erasing all data ---------- */

const resetButton = () => $('btn-reset-data');

// The caption is a catalogue marker, so a language change while armed keeps
// the right text.
function setResetCaption(key) {
  const label = resetButton()?.querySelector('[data-i18n]');
  if (!label) return;
  label.setAttribute('data-i18n', key);
  label.textContent = t(key);
}

function isArmed() {
  return resetButton()?.classList.contains('armed') ?? false;
}

function disarm() {
  clearTimeout(disarmTimer);
  disarmTimer = null;
  if (!isArmed()) return;
  resetButton().classList.remove('armed');
  setResetCaption('settings.reset');
}

function onReset() {
  if (isArmed()) {
    clearTimeout(disarmTimer);
    store.reset();
    return;
  }
  resetButton().classList.add('armed');
  setResetCaption('settings.resetConfirm');
  clearTimeout(disarmTimer);
  disarmTimer = setTimeout(disarm, DISARM_MS);
}

/* ---------- wiring ---------- */

function wireSegment(id, attr, name) {
  const group = $(id);
  if (!group) return;
  group.addEventListener('click', (e) => {
    const b = e.target.closest(`[data-${attr}]`);
    if (b && group.contains(b)) choose(name, b.dataset[attr]);
  });
}

/** Binds every control, registers the panel as a layer of the shell and sets the controls once. */
export function init() {
  panel = $('settings-panel');
  if (!panel) return;
  registerLayer({ id: 'settings-panel', level: LEVEL.panel, isOpen, close: closePanel });
  $('btn-settings')?.addEventListener('click', openPanel);
  $('btn-close-settings')?.addEventListener('click', closePanel);
  for (const [id, attr, name] of SEGMENTS) wireSegment(id, attr, name);
  for (const [id, name] of SWITCHES) $(id)?.addEventListener('change', (e) => onSwitch(name, e.target.checked));
  $('set-sound-vol')?.addEventListener('input', (e) => onVolume(Number(e.target.value)));
  $('set-daily-goal')?.addEventListener('input', (e) => {
    const minutes = Number(e.target.value);
    showGoal(minutes);
    store.update('dailyGoalMin', minutes);
  });
  resetButton()?.addEventListener('click', onReset);
  // Whatever changed a setting, the panel shows it; a language change also
  // changes the goal unit's wording.
  bus.on('settings-changed', syncUI);
  syncUI();
}
