// The lesson ids of the course per language, as the awards need them: six
// stages of 5, 5, 4, 3, 5 and 5 lessons, ids "stage-number" (1-1 … 6-5),
// the same in every language. Pure data.
import { LANGS } from './layouts.js';
import { deepFreeze } from './freeze.js';

const STAGE_SIZES = [5, 5, 4, 3, 5, 5];
const IDS = STAGE_SIZES.flatMap((size, s) => Array.from({ length: size }, (_, n) => `${s + 1}-${n + 1}`));
const COURSES = deepFreeze(Object.fromEntries(LANGS.map((l) => [l, IDS])));

/** Language → the ids of its lessons in course order. */
export function courseIds() {
  return COURSES;
}
