import { test, describe, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { STRINGS, COUNTED, t, tCount, unitWord, applyI18n, format } from '../../ui/modules/i18n.js';

const LANGS = ['ug', 'ar', 'tr', 'en'];
const placeholders = (text) => (text.match(/\{[^{}]*\}/g) || []).sort();

// A stand-in for the few DOM calls the module makes.
function fakeElement(attrs, text = '') {
  return {
    attrs: { ...attrs },
    textContent: text,
    getAttribute(name) { return name in this.attrs ? this.attrs[name] : null; },
    setAttribute(name, value) { this.attrs[name] = String(value); },
  };
}
function installDocument(lang, elements = []) {
  globalThis.document = {
    documentElement: fakeElement(lang === undefined ? {} : { lang }),
    querySelectorAll(selector) {
      const attr = selector.replace(/^\[|\]$/g, '');
      return elements.filter((el) => attr in el.attrs);
    },
  };
}
afterEach(() => { delete globalThis.document; });

describe('catalogue shape', () => {
  test('four languages with the same 219 keys in the same order', () => {
    assert.deepEqual(Object.keys(STRINGS), LANGS);
    const order = Object.keys(STRINGS.en);
    assert.equal(order.length, 219);
    for (const lang of LANGS) assert.deepEqual(Object.keys(STRINGS[lang]), order, lang);
  });

  test('every key carries the same placeholders in every language', () => {
    for (const key of Object.keys(STRINGS.en)) {
      const expected = placeholders(STRINGS.en[key]);
      for (const lang of LANGS) assert.deepEqual(placeholders(STRINGS[lang][key]), expected, `${lang} ${key}`);
    }
  });

  test('only the documented keys have placeholders, with the documented names', () => {
    const withVars = Object.fromEntries(
      Object.entries(STRINGS.en).filter(([, v]) => placeholders(v).length).map(([k, v]) => [k, placeholders(v)]),
    );
    assert.deepEqual(withVars, {
      'lessons.lesson': ['{n}'],
      'lessons.target': ['{acc}', '{wpm}'],
      'result.missSpeed': ['{twpm}', '{wpm}'],
      'result.missAcc': ['{acc}', '{tacc}'],
      'result.missBoth': ['{acc}', '{tacc}', '{twpm}', '{wpm}'],
      'history.wpm': ['{n}'],
      'heatmap.missRate': ['{n}'],
      'heatmap.keySpeed': ['{n}'],
      'smart.label': ['{chars}'],
      'update.availableBtn': ['{v}'],
      'update.fromTo': ['{from}', '{to}'],
      'update.downloading': ['{p}'],
      'update.error': ['{msg}'],
      'settings.customUntypeable': ['{chars}', '{lang}'],
      'settings.customAs': ['{lang}', '{pairs}'],
      'settings.customMarks': ['{chars}', '{lang}'],
      'time.hoursMin': ['{h}', '{m}'],
      'keep.saved': ['{name}'],
      'lessons.newKeys': ['{keys}'],
    });
  });

  test('texts are plain non-empty text without markup', () => {
    for (const lang of LANGS) {
      for (const [key, text] of Object.entries(STRINGS[lang])) {
        assert.equal(typeof text, 'string');
        assert.ok(text.trim().length > 0, `${lang} ${key} is empty`);
        assert.doesNotMatch(text, /[<>]/, `${lang} ${key}`);
        assert.equal(text, text.trim(), `${lang} ${key} has outer spaces`);
      }
    }
  });

  test('the catalogue cannot be changed at run time', () => {
    assert.throws(() => { 'use strict'; STRINGS.en['app.title'] = 'x'; }, TypeError);
    assert.throws(() => { STRINGS.xx = {}; }, TypeError);
  });
});

describe('writing conventions', () => {
  const all = (fn) => { for (const lang of LANGS) for (const [k, v] of Object.entries(STRINGS[lang])) fn(lang, k, v); };

  test('digits are 0-9 everywhere; no Arabic-Indic or Persian digits', () => {
    all((lang, key, text) => assert.doesNotMatch(text, /[\u0660-\u0669\u06F0-\u06F9]/, `${lang} ${key}`));
  });

  test('percent sign: Arabic sign after the number in ug/ar, % before in tr, % after in en', () => {
    const keys = ['lessons.target', 'heatmap.missRate', 'ach.sniper.desc', 'update.downloading'];
    const shape = {
      ug: /(\d|\})٪/, ar: /(\d|\})٪/, tr: /%(\d|\{)/, en: /(\d|\})%/,
    };
    for (const key of keys) {
      for (const lang of LANGS) assert.match(STRINGS[lang][key], shape[lang], `${lang} ${key}`);
    }
    all((lang, key, text) => {
      if (lang === 'ug' || lang === 'ar') assert.ok(!text.includes('%'), `${lang} ${key} uses the Latin %`);
      else assert.ok(!text.includes('٪'), `${lang} ${key} uses the Arabic ٪`);
      if (lang === 'tr') assert.doesNotMatch(text, /[\d}]%/, `${lang} ${key} puts % after the number`);
    });
  });

  const cases = [
    ['ellipsis', '…', ['settings.customPh', 'update.checking', 'update.downloading', 'update.installing', 'feedback.ph', 'feedback.sending']],
    ['spaced em dash', ' — ', ['progress.empty', 'heatmap.empty', 'settings.customEmpty', 'update.failed', 'feedback.short', 'feedback.failed']],
    ['spaced middle dot', ' · ', ['lessons.target', 'update.fromTo']],
    ['Latin WPM', 'WPM', ['lessons.target']],
  ];
  for (const [name, mark, keys] of cases) {
    test(`${name} where prescribed, in all four languages`, () => {
      for (const key of keys) for (const lang of LANGS) assert.ok(STRINGS[lang][key].includes(mark), `${lang} ${key}`);
    });
  }

  test('no three-dot ellipsis and no unspaced dash or dot separators', () => {
    all((lang, key, text) => {
      assert.ok(!text.includes('...'), `${lang} ${key}`);
      assert.doesNotMatch(text, /\S—|—\S|\S·|·\S/, `${lang} ${key}`);
    });
  });

  test('prompts and in-progress states end with the ellipsis (before any trailing number)', () => {
    for (const key of ['settings.customPh', 'update.checking', 'update.installing', 'feedback.ph', 'feedback.sending']) {
      for (const lang of LANGS) assert.ok(STRINGS[lang][key].endsWith('…'), `${lang} ${key}`);
    }
  });

  test('entries that differ in kind between the catalogues', () => {
    const S = STRINGS;
    assert.deepEqual(LANGS.map((l) => S[l]['app.title']), ['يازۋىل', 'يازۋىل', 'Yazvil', 'Yazvil']);
    assert.equal(S.ug['lessons.lesson'], '{n}-دەرس');
    for (const l of ['ar', 'tr', 'en']) assert.match(S[l]['lessons.lesson'], /^\S+ \{n\}$/, l);
    assert.equal(S.ug['lessons.stage4'], 'ھەمزە ۋە قوشۇمچە ھەرپلەر');
    assert.match(S.ar['lessons.stage4'], /الهمزة/);
    assert.equal(S.en['lessons.stage4'], 'Extra Letters & Capitals');
    assert.match(S.tr['lessons.stage4'], /Büyük Harf/);
    assert.equal(S.ug['result.testDone'], 'سىناق تاماملاندى!');
    assert.equal(S.en['result.testDone'], "Time's up!");
    assert.deepEqual([S.tr['time.min'], S.tr['time.hours'], S.en['time.min'], S.en['time.hours']], ['dk', 'sa', 'min', 'hr']);
    for (const key of ['ach.lightning.desc', 'ach.wind60.desc']) {
      assert.ok(!S.ar[key].includes('WPM'), key);
      for (const l of ['ug', 'tr', 'en']) assert.ok(S[l][key].includes('WPM'), `${l} ${key}`);
    }
    assert.ok(S.en['ach.hardworker.desc'].includes('10,000'));
    for (const l of ['ug', 'ar', 'tr']) assert.ok(S[l]['ach.hardworker.desc'].includes('10000'), l);
    assert.match(S.ar['settings.showKb'], /لوحة المفاتيح/);
    assert.ok(S.ug['update.portableHint'].includes('portable'));
  });

  // [language, key, text]: each mends a reading a native reader stumbled on.
  const mended = [
    // Three to ten take the other gender of their noun: نجم is masculine.
    ['ar', 'ach.graduate.desc', 'احصل على ثلاثة نجوم في كل دروس لغة واحدة'],
    // "Report a bug to us", not "send us an error".
    ['ar', 'feedback.hint', 'أبلغنا مباشرةً عن خطأ، أو شاركنا اقتراحًا أو أمنية.'],
    // "Put it in the old one's place": "استبدل به" can read either way round.
    ['ar', 'update.portableHint', 'هذه هي النسخة المحمولة. نزّل الملف الجديد وضعه مكان الملف القديم.'],
    // The case suffix joins its noun (ھەمزە + نى), the letter follows in brackets.
    ['ug', 'settings.autoHamza', 'ھەمزىنى (ئ) ئاپتوماتىك قوشۇش'],
  ];
  for (const [lang, key, text] of mended) {
    test(`mended: ${lang} ${key}`, () => assert.equal(STRINGS[lang][key], text));
  }

  test('the speed awards say "reach", as they unlock at the speed itself, not above it', () => {
    // Words for "exceed" or "more than" in each language.
    const beyond = { ug: /دىن يۇقىرى|ئېشىپ/, ar: /تجاوز|أكثر من/, tr: /(^|\s)aşın|üzerine|fazla/, en: /pass|exceed|over|more than/i };
    const reach = { ug: /يېتىڭ$/, ar: /^حقّق سرعة/, tr: /ulaşın$/, en: /^Reach /i };
    for (const [key, wpm] of [['ach.lightning.desc', '40'], ['ach.wind60.desc', '60']]) {
      for (const lang of LANGS) {
        const text = STRINGS[lang][key];
        assert.ok(text.includes(wpm), `${lang} ${key}`);
        assert.doesNotMatch(text, beyond[lang], `${lang} ${key}`);
        assert.match(text, reach[lang], `${lang} ${key}`);
      }
    }
  });

  test('English is American throughout', () => {
    const british = /\b(colour|favour|honour|behaviour|practis|organis|recognis|realis|customis|centre|metre|licence|cancell|travell|grey|catalogue|dialogue|programme|whilst|learnt|spelt)/i;
    for (const [key, text] of Object.entries(STRINGS.en)) assert.doesNotMatch(text, british, key);
  });

  test('mended texts: the Uyghur possessive, the Turkish portable hint', () => {
    // The final ە of ستۇدىيە raises to ى before the possessive.
    assert.equal(STRINGS.ug['brand.nameLocal'], 'ئىنكۋېيل ستۇدىيىسى');
    // The new file takes the old one's place, not the other way round.
    assert.equal(STRINGS.tr['update.portableHint'], 'Bu taşınabilir sürümdür. Yeni dosyayı indirip eskisinin yerine koyun.');
  });

  test('language names, brand name and website are identical in every catalogue', () => {
    const own = { 'lang.ug': 'ئۇيغۇرچە', 'lang.ar': 'العربية', 'lang.tr': 'Türkçe', 'lang.en': 'English', 'brand.name': 'Inkvale' };
    for (const [key, text] of Object.entries(own)) for (const l of LANGS) assert.equal(STRINGS[l][key], text, `${l} ${key}`);
    for (const l of LANGS) assert.equal(STRINGS[l]['brand.url'], STRINGS.en['brand.url']);
    assert.match(STRINGS.en['brand.url'], /^https:\/\/[a-z0-9.-]+$/);
  });

  test('the about text starts with the tagline; the maker is named in Uyghur script only for ug', () => {
    for (const l of LANGS) assert.ok(STRINGS[l]['brand.about'].startsWith(STRINGS[l]['brand.tagline'] + ' '), l);
    assert.match(STRINGS.ug['brand.nameLocal'], /^[\u0600-\u06FF ]+$/);
    for (const l of ['ar', 'tr', 'en']) assert.match(STRINGS[l]['brand.nameLocal'], /^[A-Za-z ]+$/, l);
  });

  test('Uyghur texts keep the standard orthography', () => {
    // ە/ھ/ې/ك/ي, never the Persian or Arabic look-alikes, and every word that
    // starts with a vowel carries the hamza seat ئ.
    const vowelStart = /(^|[\s(،؟!:«-])[اەوۇۆۈېى]/;
    for (const [key, text] of Object.entries(STRINGS.ug)) {
      if (key.startsWith('lang.')) continue;
      assert.doesNotMatch(text, /[\u0647\u06C1\u06CC\u06A9\u0629\u0623\u0625]/, key);
      assert.doesNotMatch(text, vowelStart, key);
    }
  });
});

describe('t', () => {
  const cases = [
    // [lang attribute, key, vars, expected]
    ['tr', 'heatmap.missRate', { n: 42 }, 'Hata oranı: %42'],
    ['ug', 'heatmap.missRate', { n: 42 }, 'خاتالىق نىسبىتى: 42٪'],
    ['ar', 'heatmap.missRate', { n: 42 }, 'نسبة الخطأ: 42٪'],
    ['en', 'heatmap.missRate', { n: 42 }, 'Miss rate: 42%'],
    ['en', 'lessons.lesson', { n: 3 }, 'Lesson 3'],
    ['ug', 'lessons.lesson', { n: 3 }, '3-دەرس'],
    ['en', 'lessons.target', { wpm: 12.5, acc: 90 }, 'Target: 12.5 WPM · 90%'],
    ['en', 'lessons.target', undefined, 'Target: {wpm} WPM · {acc}%'],
    ['en', 'lessons.target', { wpm: 20 }, 'Target: 20 WPM · {acc}%'],
    ['en', 'update.error', { msg: 'cost $& and {p}', extra: 1 }, 'Update failed: cost $& and {p}'],
    ['en', 'modes.bogus', { n: 1 }, 'modes.bogus'],
    ['en', 'x.{n}', { n: 1 }, 'x.{n}'],
    ['', 'nav.back', undefined, 'قايتىش'],
    ['fr', 'nav.back', undefined, 'قايتىش'],
    [undefined, 'nav.back', undefined, 'قايتىش'],
  ];
  for (const [lang, key, vars, expected] of cases) {
    test(`lang=${JSON.stringify(lang)} ${key} ${JSON.stringify(vars)}`, () => {
      installDocument(lang);
      assert.equal(t(key, vars), expected);
    });
  }

  test('without a document the language is Uyghur', () => {
    assert.equal(typeof document, 'undefined');
    assert.equal(t('stats.wpm'), 'سۈرئەت');
  });

  test('the language is read on every lookup', () => {
    installDocument('en');
    assert.equal(t('nav.back'), 'Back');
    document.documentElement.setAttribute('lang', 'tr');
    assert.equal(t('nav.back'), 'Geri');
  });

  // [interface language, then how it names the ug, ar, tr and en keyboards]
  const keyboards = [
    ['ug', ['ئۇيغۇرچە كۇنۇپكا تاختىسىدا', 'ئەرەبچە كۇنۇپكا تاختىسىدا', 'تۈركچە كۇنۇپكا تاختىسىدا', 'ئىنگلىزچە كۇنۇپكا تاختىسىدا']],
    ['ar', ['على لوحة المفاتيح الأويغورية', 'على لوحة المفاتيح العربية', 'على لوحة المفاتيح التركية', 'على لوحة المفاتيح الإنجليزية']],
    ['tr', ['Uygurca klavyede', 'Arapça klavyede', 'Türkçe klavyede', 'İngilizce klavyede']],
    ['en', ['on the Uyghur keyboard', 'on the Arabic keyboard', 'on the Turkish keyboard', 'on the English keyboard']],
  ];
  for (const [ui, phrases] of keyboards) {
    test(`${ui} names each keyboard in its own words`, () => {
      installDocument(ui);
      LANGS.forEach((lang, k) => {
        const name = t('langName.' + lang);
        for (const key of ['settings.customUntypeable', 'settings.customAs', 'settings.customMarks']) {
          const text = t(key, { lang: name, chars: 'x', pairs: 'x' });
          assert.ok(text.includes(phrases[k]), `${ui}/${lang} ${key}: ${text}`);
          // Another language's own name in the sentence is the fault mended here.
          for (const other of LANGS) if (other !== ui) assert.ok(!text.includes(STRINGS[other]['lang.' + other]), `${ui}/${lang} ${key}: ${text}`);
        }
      });
    });
  }

  test('every lang entry reads the same in every interface language', () => {
    for (const key of ['lang.ug', 'lang.ar', 'lang.tr', 'lang.en']) {
      const seen = LANGS.map((l) => { installDocument(l); return t(key); });
      assert.equal(new Set(seen).size, 1, key);
    }
  });
});

describe('counted units', () => {
  // [language, key, count, expected]
  const cases = [
    ['ar', 'time.min', 0, '0 دقيقة'],
    ['ar', 'time.min', 1, '1 دقيقة'],
    // The dual names the two by itself.
    ['ar', 'time.min', 2, 'دقيقتان'],
    ['ar', 'time.min', 3, '3 دقائق'],
    ['ar', 'time.min', 10, '10 دقائق'],
    ['ar', 'time.min', 11, '11 دقيقة'],
    ['ar', 'time.min', 100, '100 دقيقة'],
    ['ar', 'time.min', 105, '105 دقائق'],
    ['ar', 'time.hours', 3, '3 ساعات'],
    ['ar', 'time.hours', 2, 'ساعتان'],
    ['ar', 'settings.goalUnit', 2, 'دقيقتان'],
    ['ar', 'time.min', 102, '102 دقيقة'],
    ['ar', 'time.hours', 25, '25 ساعة'],
    ['ar', 'settings.goalUnit', 5, '5 دقائق'],
    ['ar', 'settings.goalUnit', 10, '10 دقائق'],
    ['ar', 'settings.goalUnit', 15, '15 دقيقة'],
    ['en', 'settings.goalUnit', 1, '1 minute'],
    ['en', 'settings.goalUnit', 5, '5 minutes'],
    ['en', 'time.min', 1, '1 min'],
    ['en', 'time.hours', 2, '2 hr'],
    ['tr', 'time.min', 5, '5 dk'],
    ['tr', 'settings.goalUnit', 1, '1 dakika'],
    ['tr', 'settings.goalUnit', 10, '10 dakika'],
    ['ug', 'time.min', 1, '1 مىنۇت'],
    ['ug', 'settings.goalUnit', 10, '10 مىنۇت'],
  ];
  for (const [lang, key, n, expected] of cases) {
    test(`${lang} ${key} ${n}`, () => {
      installDocument(lang);
      assert.equal(tCount(key, n), expected);
    });
  }

  test('every form belongs to a catalogue key and a plural category of its language', () => {
    for (const [lang, keys] of Object.entries(COUNTED)) {
      const categories = new Intl.PluralRules(lang).resolvedOptions().pluralCategories;
      for (const [key, forms] of Object.entries(keys)) {
        assert.ok(key in STRINGS[lang], `${lang} ${key}`);
        for (const category of Object.keys(forms)) assert.ok(categories.includes(category), `${lang} ${key} ${category}`);
      }
    }
  });

  test('only a dual stands without its number', () => {
    installDocument('ar');
    for (let n = 0; n <= 120; n++) {
      const text = tCount('time.min', n);
      assert.equal(text.startsWith(n + ' '), n !== 2, text);
    }
  });

  test('the unit alone follows the number too', () => {
    installDocument('ar');
    assert.deepEqual([5, 20].map((n) => unitWord('settings.goalUnit', n)), ['دقائق', 'دقيقة']);
  });
});

describe('format', () => {
  test('replaces a placeholder at every place it occurs, literally', () => {
    assert.equal(format('{a} and {a}, {b}', { a: 'x$1', b: 0 }), 'x$1 and x$1, 0');
  });
  test('applies values in record order', () => {
    assert.equal(format('{a}', { a: '{b}', b: 'z' }), 'z');
    assert.equal(format('{a}', { b: 'z', a: '{b}' }), '{b}');
  });
});

describe('applyI18n', () => {
  test('fills texts, tooltips and placeholders, and repeating it changes nothing', () => {
    const label = fakeElement({ 'data-i18n': 'home.newText' }, 'يېڭى تېكىست');
    const button = fakeElement({ 'data-i18n-title': 'nav.settings', title: 'تەڭشەكلەر' });
    const input = fakeElement({ 'data-i18n-ph': 'feedback.ph' });
    const plain = fakeElement({}, 'untouched');
    installDocument('tr', [label, button, input, plain]);
    applyI18n();
    const snapshot = () => [label.textContent, button.attrs.title, input.attrs.placeholder, plain.textContent];
    assert.deepEqual(snapshot(), ['Yeni Metin', 'Ayarlar', 'Geri bildiriminizi buraya yazın…', 'untouched']);
    applyI18n();
    assert.deepEqual(snapshot(), ['Yeni Metin', 'Ayarlar', 'Geri bildiriminizi buraya yazın…', 'untouched']);
    document.documentElement.setAttribute('lang', 'ar');
    applyI18n();
    assert.deepEqual(snapshot(), ['نص جديد', 'الإعدادات', 'اكتب ملاحظاتك هنا…', 'untouched']);
  });

  test('does nothing without a document', () => {
    assert.doesNotThrow(() => applyI18n());
  });
});

describe('the UI document', () => {
  const html = readFileSync(new URL('../../ui/index.html', import.meta.url), 'utf8');
  const tags = [...html.matchAll(/<([a-zA-Z][\w-]*)(\s[^>]*)?>([^<]*)/g)].map(([, name, attrs = '', text]) => ({
    name,
    attrs: Object.fromEntries([...attrs.matchAll(/([\w-]+)="([^"]*)"/g)].map(([, k, v]) => [k, v])),
    text: text.trim(),
  }));

  test('every marker names a catalogue key', () => {
    const marked = tags.flatMap((tag) => ['data-i18n', 'data-i18n-title', 'data-i18n-ph']
      .filter((a) => a in tag.attrs).map((a) => `${a}=${tag.attrs[a]}`));
    assert.ok(marked.length > 0, 'no markers found');
    for (const m of marked) assert.ok(m.split('=')[1] in STRINGS.en, `unknown key in ${m}`);
  });

  test('texts written in the document before lookup are the Uyghur catalogue texts', () => {
    const wrong = [];
    for (const { attrs, text } of tags) {
      if (attrs['data-i18n'] && text && text !== STRINGS.ug[attrs['data-i18n']]) wrong.push(`${attrs['data-i18n']}: ${text}`);
      if (attrs['data-i18n-title'] && 'title' in attrs && attrs.title !== STRINGS.ug[attrs['data-i18n-title']]) wrong.push(`${attrs['data-i18n-title']}: ${attrs.title}`);
      if (attrs['data-i18n-ph'] && 'placeholder' in attrs && attrs.placeholder !== STRINGS.ug[attrs['data-i18n-ph']]) wrong.push(`${attrs['data-i18n-ph']}: ${attrs.placeholder}`);
    }
    assert.deepEqual(wrong, []);
  });
});
