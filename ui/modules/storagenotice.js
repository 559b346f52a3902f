// The storage notice: a lasting banner under the top bar, in the learner's
// language, when their progress cannot be kept. The web view writes its
// storage in the background and never tells the page when that fails, so in
// the desktop host the UI asks the host's storage service once at start;
// outside the host it writes and removes a probe value itself. The practice
// runs on either way: only the saving is lost, and the learner should know.
// The texts are this notice's own, kept here beside it.
import { bus } from './bus.js';
import { uiLang } from './store.js';
import { bridge, invoke } from './host.js';
import { deepFreeze } from './freeze.js';
import { el } from './dom.js';

const TEXTS = deepFreeze({
  ug: {
    title: 'ئىلگىرىلىشىڭىزنى ساقلىغىلى بولمايدۇ',
    readOnly: 'پروگراممىنىڭ سانلىق مەلۇمات قىسقۇچىنى پەقەت ئوقۇغىلىلا بولىدۇ.',
    full: 'دىسكىدا يېتەرلىك بوش ئورۇن يوق.',
    unusable: 'پروگراممىنىڭ سانلىق مەلۇمات قىسقۇچىغا يازغىلى بولمايدۇ.',
    consequence: 'مەشىقنى داۋاملاشتۇرالايسىز، لېكىن پروگرامما تاقالغاندا ئىلگىرىلىشىڭىز يوقىلىدۇ.',
  },
  ar: {
    title: 'لا يمكن حفظ تقدّمك',
    readOnly: 'مجلد بيانات البرنامج للقراءة فقط.',
    full: 'لا توجد مساحة كافية على القرص.',
    unusable: 'تتعذّر الكتابة في مجلد بيانات البرنامج.',
    consequence: 'يمكنك متابعة التدريب، لكن تقدّمك سيضيع عند إغلاق البرنامج.',
  },
  tr: {
    title: 'İlerlemeniz kaydedilemiyor',
    readOnly: 'Programın veri klasörü salt okunur.',
    full: 'Diskte yeterli boş alan yok.',
    unusable: 'Programın veri klasörüne yazılamıyor.',
    consequence: 'Alıştırmaya devam edebilirsiniz, ancak program kapanınca ilerlemeniz kaybolur.',
  },
  en: {
    title: 'Your progress cannot be saved',
    readOnly: "The program's data folder is read-only.",
    full: 'There is not enough free space on the disk.',
    unusable: "The program's data folder cannot be written to.",
    consequence: 'You can keep practicing, but your progress will be lost when the program closes.',
  },
});

const PROBLEMS = new Set(['readOnly', 'full', 'unusable']);

/**
 * What the notice says for a storage status ({ writable, problem, folder }
 * as the host reports it) in language `lang`: { title, reason, folder }, or
 * null when the storage is writable. An unknown problem reads as unusable.
 */
export function noticeText(status, lang) {
  if (!status || status.writable !== false) return null;
  const table = TEXTS[lang] ?? TEXTS.ug;
  const problem = PROBLEMS.has(status.problem) ? status.problem : 'unusable';
  return {
    title: table.title,
    reason: table[problem] + ' ' + table.consequence,
    folder: typeof status.folder === 'string' ? status.folder : '',
  };
}

/** Whether `storage` takes a value and gives it up again; the status to show. */
export function probeStorage(storage) {
  const key = 'yv-storage-probe';
  try {
    storage.setItem(key, '1');
    const back = storage.getItem(key);
    storage.removeItem(key);
    return back === '1' ? { writable: true } : { writable: false, problem: 'unusable' };
  } catch (e) {
    return { writable: false, problem: e && e.name === 'QuotaExceededError' ? 'full' : 'unusable' };
  }
}

let status = null;

function render() {
  const text = noticeText(status, uiLang());
  let notice = document.getElementById('storage-notice');
  if (!text) {
    notice?.remove();
    return;
  }
  if (!notice) {
    notice = el('div');
    notice.id = 'storage-notice';
    notice.setAttribute('role', 'alert');
    const folder = el('span', 'sn-folder');
    folder.dir = 'ltr';
    notice.append(el('strong', 'sn-title'), el('span', 'sn-reason'), folder);
    document.getElementById('topbar').after(notice);
  }
  notice.querySelector('.sn-title').textContent = text.title;
  notice.querySelector('.sn-reason').textContent = text.reason;
  notice.querySelector('.sn-folder').textContent = text.folder;
}

function show(next) {
  status = next;
  render();
}

/** Asks once whether progress can be kept, and shows the notice when not. */
export function init() {
  bus.on('lang-changed', render);
  if (bridge()) {
    // A host without the check (or one that fails it) leaves the UI as it is.
    invoke('storageStatus', {}).then(show, () => {});
  } else {
    let storage = null;
    try {
      storage = window.localStorage;
    } catch {
      storage = null;
    }
    show(storage ? probeStorage(storage) : { writable: false, problem: 'unusable' });
  }
}
