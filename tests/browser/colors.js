// Colour helpers for the browser tests: computed colours and sRGB mixes.

/** [r, g, b] in 0..255 of a computed colour: `rgb(...)`, `rgba(...)`, `color(srgb ...)` or `#rrggbb`. */
export function parseColor(text) {
  const s = String(text).trim();
  let m = s.match(/^color\(srgb ([\d.e-]+) ([\d.e-]+) ([\d.e-]+)/);
  if (m) return m.slice(1, 4).map((v) => Number(v) * 255);
  m = s.match(/^rgba?\(([\d.]+),? ([\d.]+),? ([\d.]+)/);
  if (m) return m.slice(1, 4).map(Number);
  m = s.match(/^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i);
  if (m) return m.slice(1, 4).map((h) => parseInt(h, 16));
  throw new Error('unparsed colour ' + s);
}

/** The sRGB mix of `pct` percent of colour a with the rest of colour b. */
export function mix(a, pct, b) {
  const ca = parseColor(a);
  const cb = parseColor(b);
  return ca.map((v, i) => (v * pct + cb[i] * (100 - pct)) / 100);
}

/** Whether two colours agree within `tol` on every channel (0..255). */
export function sameColor(actual, expected, tol = 1) {
  const a = Array.isArray(actual) ? actual : parseColor(actual);
  const e = Array.isArray(expected) ? expected : parseColor(expected);
  return a.every((v, i) => Math.abs(v - e[i]) <= tol);
}

/** Resolves once every running transition has ended: a mode change cross-fades
 * colours for a third of a second, and a colour read inside that fade belongs
 * to neither mode. */
export function colorsSettled(page) {
  // A transition that a newer one replaces ends cancelled, not finished.
  return page.evaluate(async () => {
    // A looping animation (a blinking caret) never ends and is no fade.
    const fading = () => document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity);
    for (let left = fading(); left.length; left = fading()) {
      await Promise.allSettled(left.map((a) => a.finished));
    }
    return true;
  });
}
