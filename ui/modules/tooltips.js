// Tooltips are the elements' titles, which the desktop shows once the
// pointer rests on an element. A press is the learner acting on what the
// tooltip named, so its hint has served: the desktop hides it at the press,
// but the least movement of the pointer over the same element brought it
// back, over whatever the press had opened. From a press until the pointer
// leaves the element, its title is held back; its text stays the element's
// accessible name meanwhile.

// The element pressed last: { el, title, labelled } (labelled: the text
// went into aria-label here and leaves it on release).
let held = null;

function release() {
  if (!held) return;
  const { el, title, labelled } = held;
  held = null;
  // A language change meanwhile has written the title afresh.
  if (!el.hasAttribute('title')) el.setAttribute('title', title);
  if (labelled) el.removeAttribute('aria-label');
}

function hold(el) {
  release();
  const title = el.getAttribute('title');
  const labelled = !el.hasAttribute('aria-label');
  if (labelled) el.setAttribute('aria-label', title);
  el.removeAttribute('title');
  held = { el, title, labelled };
}

export function init() {
  document.addEventListener('pointerdown', (e) => {
    const el = e.target instanceof Element ? e.target.closest('[title]') : null;
    if (el) hold(el);
  }, true);
  document.addEventListener('pointerout', (e) => {
    if (held && !(e.relatedTarget instanceof Node && held.el.contains(e.relatedTarget))) release();
  }, true);
}
