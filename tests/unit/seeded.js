// The seeded random source (mulberry32) the smart practice uses, for the unit
// tests, so that a run of generated drills and texts is reproducible.
export { seededRandom as seeded } from '../../ui/modules/smartrules.js';
