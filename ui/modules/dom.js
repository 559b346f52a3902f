// Small element builders the drawing features share. Text is always set as
// text, never as markup.
const SVG = 'http://www.w3.org/2000/svg';

/** A new HTML element with an optional class and text. */
export function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

/**
 * A new SVG element with its attributes; `paint` sets style properties,
 * where palette tokens by name let a theme change recolour it at once.
 */
export function svgEl(tag, attrs, paint) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  for (const [k, v] of Object.entries(paint || {})) e.style.setProperty(k, v);
  return e;
}
