// Numbers and Latin runs inside right-to-left text. A label such as
// "نىشان: 12 WPM · 90٪" is drawn by the bidirectional algorithm as
// "WPM · 90٪ 12 :نىشان": the number after an Arabic word turns Arabic and
// leaves its unit behind, and the Latin unit pulls the next number along.
// Set apart as left-to-right islands (Unicode isolates), "12 WPM" and "90٪"
// each keep their own order and stand where the sentence puts them.
// Pure text rules: no DOM.

/** LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL ISOLATE. */
export const LRI = '\u2066';
export const PDI = '\u2069';

// A run: digits, Latin letters and percent signs, with the signs that join
// numbers and units (space, point, comma, colon, slash, hyphen) between
// them. It begins and ends with a digit, a letter or a percent sign, so a
// colon or a hyphen next to an Arabic word stays outside.
const PART = '[0-9\\p{Script=Latin}%\u066A]';
const RUN = new RegExp(`${PART}+(?:[ .,:/\\-]+${PART}+)*`, 'gu');

/**
 * `text` with every run of digits and Latin letters (a number with its
 * unit: "12 WPM", "90٪", "1:05") isolated left to right when the text is
 * right to left (`dir` 'rtl'); left-to-right text is returned unchanged.
 */
export function isolateRuns(text, dir) {
  const s = String(text);
  return dir === 'rtl' ? s.replace(RUN, (run) => LRI + run + PDI) : s;
}
