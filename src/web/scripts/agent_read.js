// Reads the page for an agent: its text and its visible interactive elements, numbered e1 to e200.
// Runs as a function body in the browser's own script world; keeps the elements for agent_interact.js.
const cut = (value, limit) => {
  const text = String(value ?? '').slice(0, limit);
  return text.toWellFormed ? text.toWellFormed() : text;
};
const visible = (element) =>
  element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
const selector =
  'a[href], button, input:not([type=hidden]), textarea, select, [role=button], [contenteditable=true]';
const elements = Array.from(document.querySelectorAll(selector)).filter(visible).slice(0, 200);
window.__veskElements = elements;

const labelOf = (element) => {
  const candidates = [
    element.getAttribute('aria-label'),
    element.innerText,
    element.getAttribute('placeholder'),
    element.getAttribute('name'),
  ];
  const label = candidates.find((value) => value && String(value).trim() !== '');
  return cut(label ? String(label).trim() : '', 240);
};

return {
  title: cut(document.title, 1024),
  url: cut(document.URL, 8192),
  text: cut(document.body ? document.body.innerText : '', 60000),
  elements: elements.map((element, index) => {
    const entry = {
      ref: 'e' + (index + 1),
      tag: element.tagName.toLowerCase(),
      type: element.getAttribute('type') || '',
      label: labelOf(element),
    };
    if (element.tagName === 'A') entry.href = cut(element.href, 2048);
    return entry;
  }),
};
