// The letters that the typing rules and the drill generator single out: lam
// and the alefs it joins into one ligature, the hamza carrier and the Uyghur
// vowels it may lead. Pure data; imports nothing, touches no DOM.

export const LAM = '\u0644'; // ARABIC LETTER LAM

/** The alefs that follow lam in a lam-alef ligature. */
export const ALEFS = new Set([
  '\u0627', // ARABIC LETTER ALEF
  '\u0623', // ARABIC LETTER ALEF WITH HAMZA ABOVE
  '\u0625', // ARABIC LETTER ALEF WITH HAMZA BELOW
  '\u0622', // ARABIC LETTER ALEF WITH MADDA ABOVE
]);

/** The hamza carrier that a Uyghur word starting with a vowel is written with. */
export const HAMZA = '\u0626'; // ARABIC LETTER YEH WITH HAMZA ABOVE

/** The eight Uyghur vowels. */
export const UG_VOWELS = new Set([
  '\u0627', // ARABIC LETTER ALEF
  '\u06D5', // ARABIC LETTER AE
  '\u06D0', // ARABIC LETTER E
  '\u0649', // ARABIC LETTER ALEF MAKSURA
  '\u0648', // ARABIC LETTER WAW
  '\u06C7', // ARABIC LETTER U
  '\u06C6', // ARABIC LETTER OE
  '\u06C8', // ARABIC LETTER YU
]);
