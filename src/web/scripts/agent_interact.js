// Clicks or types into element `index` of the latest read. Arguments: index, operation ("click"
// or "type"), text. Watches the document afterwards so the browser can wait for it to go quiet.
const element = (window.__veskElements || [])[index];
if (!element || !element.isConnected) throw new Error('Element is stale. Read the page again.');

if (window.__veskObserver) window.__veskObserver.disconnect();
window.__veskChanged = performance.now();
const observer = new MutationObserver(() => {
  window.__veskChanged = performance.now();
});
observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
window.__veskObserver = observer;

if (element.getClientRects().length === 0 || getComputedStyle(element).visibility === 'hidden')
  throw new Error('Element is no longer visible. Read the page again.');

if (operation === 'click') {
  if (element.tagName === 'INPUT' && element.type === 'file')
    throw new Error('File uploads require the user and are unavailable in background tabs.');
  element.click();
  return true;
}

const textTypes = ['text', 'search', 'email', 'url', 'tel', 'number'];
if (element.tagName === 'INPUT' && !textTypes.includes(element.type))
  throw new Error('This input type is not supported. Password and file inputs require the user.');
if (element.disabled || element.readOnly) throw new Error('This field is disabled or read-only.');

if (element.tagName === 'INPUT' || element.tagName === 'TEXTAREA') {
  // The prototype's setter, not one the page may have put on the element.
  const prototype = element.tagName === 'INPUT' ? HTMLInputElement.prototype : HTMLTextAreaElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, 'value').set.call(element, text);
} else if (element.isContentEditable) {
  element.textContent = text;
} else {
  throw new Error('Element is not an editable text field.');
}
element.dispatchEvent(new Event('input', { bubbles: true }));
element.dispatchEvent(new Event('change', { bubbles: true }));
return true;
