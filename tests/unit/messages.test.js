// Texts the features compose from the catalogue: the total time, the daily
// goal's count line, and what saving a text says, in each interface
// language.
import { test, describe, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { formatTotalTime } from '../../ui/modules/stats.js';
import { goalCount } from '../../ui/modules/achievements.js';
import { savedMessage, untypeableMessage } from '../../ui/modules/customtext.js';
import { checkText } from '../../ui/modules/customrules.js';

// The catalogue reads the interface language from the root element.
function inLanguage(lang) {
  globalThis.document = { documentElement: { getAttribute: (name) => (name === 'lang' ? lang : null) } };
}
afterEach(() => { delete globalThis.document; });

describe('the total time', () => {
  // [language, minutes, text]
  const cases = [
    ['ar', 0, '0 دقيقة'],
    ['ar', 1, '1 دقيقة'],
    ['ar', 2, 'دقيقتان'],
    ['ar', 5, '5 دقائق'],
    ['ar', 10, '10 دقائق'],
    ['ar', 11, '11 دقيقة'],
    ['ar', 45, '45 دقيقة'],
    ['ar', 65, '1 ساعة و5 دقائق'],
    ['ar', 122, 'ساعتان ودقيقتان'],
    ['ar', 120, 'ساعتان و0 دقيقة'],
    ['ar', 3 * 60 + 11, '3 ساعات و11 دقيقة'],
    ['ar', 11 * 60 + 3, '11 ساعة و3 دقائق'],
    ['en', 2, '2 min'],
    ['en', 65, '1 hr 5 min'],
    ['en', 120, '2 hr 0 min'],
    ['tr', 65, '1 sa 5 dk'],
    ['ug', 122, '2 سائەت 2 مىنۇت'],
  ];
  for (const [lang, minutes, text] of cases) {
    test(`${lang} ${minutes} minutes: ${text}`, () => {
      inLanguage(lang);
      assert.equal(formatTotalTime(minutes * 60), text);
    });
  }
});

describe("the daily goal's count line", () => {
  // [language, shown, goal, text]: the unit agrees with the goal beside it.
  const cases = [
    ['ar', 0, 10, '0 / 10 دقائق'],
    ['ar', 2.5, 5, '2.5 / 5 دقائق'],
    ['ar', 12, 15, '12 / 15 دقيقة'],
    ['ar', 30, 30, '30 / 30 دقيقة'],
    ['en', 0, 10, '0 / 10 minutes'],
    ['en', 0, 1, '0 / 1 minute'],
    ['tr', 3, 10, '3 / 10 dakika'],
    ['ug', 3, 10, '3 / 10 مىنۇت'],
  ];
  for (const [lang, shown, goal, text] of cases) {
    test(`${lang} ${shown} of ${goal}: ${text}`, () => {
      inLanguage(lang);
      assert.equal(goalCount({ shown, goal }), text);
    });
  }
});

describe('saving a text', () => {
  test('a text kept as written is "Saved" alone', () => {
    inLanguage('en');
    assert.equal(savedMessage(checkText('The quick brown fox jumps over the lazy dog near the bank.', 0)), 'Saved');
  });

  // [interface language, pasted text, toast]
  const cases = [
    ['en', 'Hâlâ kâğıt üzerinde yazıyorum, ama bu hiç kolay değil.', 'Saved · Practiced on the Turkish keyboard as: â→a'],
    ['tr', 'Hâlâ kâğıt üzerinde yazıyorum, ama bu hiç kolay değil.', 'Kaydedildi · Türkçe klavyede bu harfler şöyle yazılacak: â→a'],
    ['ar', 'A café where the naïve visitor meets an old friend again.',
      'تم الحفظ · ستُكتب هذه الأحرف على لوحة المفاتيح الإنجليزية هكذا: é→e ï→i'],
    ['ug', 'ذَٰلِكَ الْكِتَابُ لَا رَيْبَ فِيهِ هُدًى لِلْمُتَّقِينَ',
      'ساقلاندى · ئەرەبچە كۇنۇپكا تاختىسىدا يوق بەلگىلەر چىقىرىۋېتىلدى: U+0670'],
    ['en', 'Naïve Q\u0303 and more plain letters to reach the length.',
      'Saved · Practiced on the English keyboard as: ï→i · Marks not on the English keyboard were left out: U+0303'],
  ];
  for (const [ui, pasted, message] of cases) {
    test(`${ui}: ${message}`, () => {
      inLanguage(ui);
      const checked = checkText(pasted, 0);
      assert.ok(checked.ok);
      assert.equal(savedMessage(checked), message);
    });
  }

  test('a refusal names the keyboard in the interface language', () => {
    const cases = [
      ['en', 'tr', "These characters can't be typed on the Turkish keyboard: € 😀"],
      ['ar', 'tr', 'لا يمكن كتابة هذه الأحرف على لوحة المفاتيح التركية: € 😀'],
      ['tr', 'en', 'Bu karakterler İngilizce klavyede yazılamaz: € 😀'],
      ['ug', 'tr', 'تۈركچە كۇنۇپكا تاختىسىدا بۇ ھەرپلەرنى يازغىلى بولمايدۇ: € 😀'],
    ];
    for (const [ui, lang, message] of cases) {
      inLanguage(ui);
      assert.equal(untypeableMessage(lang, ['€', '😀']), message);
    }
  });
});
