import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isolateRuns, LRI, PDI } from '../../ui/modules/bidi.js';
import { STRINGS, format } from '../../ui/modules/i18n.js';

// ⟨…⟩ stands for a left-to-right isolate in the expected texts.
const iso = (s) => s.replace(/⟨/g, LRI).replace(/⟩/g, PDI);
const ug = (key, vars) => format(STRINGS.ug[key], vars);
const ar = (key, vars) => format(STRINGS.ar[key], vars);

test('each number with its unit becomes one left-to-right island in right-to-left labels', () => {
  const cases = [
    // [composed text, expected]
    [ug('lessons.target', { wpm: 12, acc: 90 }), 'نىشان: ⟨12 WPM⟩ · ⟨90٪⟩'],
    [ar('lessons.target', { wpm: 14, acc: 90 }), 'الهدف: ⟨14 WPM⟩ · ⟨90٪⟩'],
    // The practice label: lesson name, then the target.
    [`${ug('lessons.lesson', { n: 3 })} · ${ug('lessons.target', { wpm: 14, acc: 90 })}`, '⟨3⟩-دەرس · نىشان: ⟨14 WPM⟩ · ⟨90٪⟩'],
    [`${ar('lessons.lesson', { n: 3 })} · ${ar('lessons.target', { wpm: 14, acc: 90 })}`, 'الدرس ⟨3⟩ · الهدف: ⟨14 WPM⟩ · ⟨90٪⟩'],
    // What a lesson run missed: a figure against its goal.
    [ug('result.missSpeed', { wpm: 8, twpm: 12 }), 'سۈرئەت نىشانىغا يېتەلمىدىڭىز: ⟨8 / 12 WPM⟩'],
    [ug('result.missAcc', { acc: '89.9', tacc: 90 }), 'توغرىلىق نىشانىغا يېتەلمىدىڭىز: ⟨89.9٪ / 90٪⟩'],
    [ar('result.missSpeed', { wpm: 8, twpm: 12 }), 'لم تبلغ هدف السرعة: ⟨8⟩ من ⟨12 WPM⟩'],
    [ar('result.missBoth', { wpm: 8, twpm: 12, acc: 85, tacc: 90 }),
      'لم تبلغ الهدفين: السرعة ⟨8⟩ من ⟨12 WPM⟩، والدقة ⟨85٪⟩ من ⟨90٪⟩'],
    // History cells and the chart's key.
    [ug('history.wpm', { n: 50 }), '⟨50 WPM⟩'],
    [STRINGS.ug['progress.chart.speed'], 'سۈرئەت (⟨WPM⟩)'],
    // A time and a date stay whole.
    ['ۋاقىت 1:05 · 2026-03-10', 'ۋاقىت ⟨1:05⟩ · ⟨2026-03-10⟩'],
    // Nothing to set apart.
    [STRINGS.ug['lessons.locked'], STRINGS.ug['lessons.locked']],
  ];
  for (const [text, want] of cases) assert.equal(isolateRuns(text, 'rtl'), iso(want), text);
});

test('left-to-right text is left as it is', () => {
  for (const text of ['Target: 12 WPM · 90%', 'Hedef: 12 WPM · %90', 'Lesson 3 · Home Row', '']) {
    assert.equal(isolateRuns(text, 'ltr'), text);
  }
});
