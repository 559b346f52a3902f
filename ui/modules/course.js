// The lesson ids of the course per language, in course order, as the awards
// need them: read from the curriculum, so the two can never disagree.
import { LESSONS } from './curriculum.js';
import { deepFreeze } from './freeze.js';

const COURSES = deepFreeze(Object.fromEntries(
  Object.entries(LESSONS).map(([lang, lessons]) => [lang, lessons.map((l) => l.id)])));

/** Language → the ids of its lessons in course order. */
export function courseIds() {
  return COURSES;
}
