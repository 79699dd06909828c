;
// Finds password, payment-card and one-time-code fields, also inside open shadow roots.
// Preceded by the constants `tokens` (autocomplete tokens in order) and `selector`.
const walkLimit = 5000;
const hostSelector = selector + ',[type="password" i]';
// The page-world watch of closed shadow roots tells this world what it found with this event.
const closedRootEvent = 'vesk-closed-root-field';

function signalOf(el) {
  if (!(el instanceof Element)) return null;
  const type = (el.getAttribute('type') || '').toLowerCase();
  if (type === 'password' && (el.localName === 'input' || el.localName.includes('-'))) return 'password';
  const words = (el.getAttribute('autocomplete') || '').toLowerCase().split(/\s+/);
  for (const token of tokens) {
    if (words.includes(token)) return token;
  }
  return null;
}

function findSignal(root) {
  if (!(root instanceof Element || root instanceof Document || root instanceof DocumentFragment)) return null;
  if (root instanceof Element && root.matches(selector)) return signalOf(root);
  const first = root.querySelector(selector);
  if (first) return signalOf(first);
  const scopes = [root];
  let walked = 0;
  while (scopes.length) {
    const scope = scopes.pop();
    const walker = document.createTreeWalker(scope, NodeFilter.SHOW_ELEMENT);
    for (let el = scope instanceof Element ? scope : walker.nextNode(); el; el = walker.nextNode()) {
      if (++walked > walkLimit) return null;
      if (el.localName.includes('-') && el.matches(hostSelector)) {
        const signal = signalOf(el);
        if (signal) return signal;
      }
      const shadow = el.shadowRoot;
      if (!shadow) continue;
      const match = shadow.querySelector(selector);
      if (match) {
        const signal = signalOf(match);
        if (signal) return signal;
      } else {
        scopes.push(shadow);
      }
    }
  }
  return null;
}

function shadowRoots(root) {
  const found = [];
  const visit = (scope) => {
    const walker = document.createTreeWalker(scope, NodeFilter.SHOW_ELEMENT);
    let walked = 0;
    for (let el = scope instanceof Element ? scope : walker.nextNode(); el && walked < walkLimit; el = walker.nextNode()) {
      walked++;
      if (el.shadowRoot) {
        found.push(el.shadowRoot);
        visit(el.shadowRoot);
      }
    }
  };
  if (root) visit(root);
  return found;
}

function isSignal(value) { return value === 'password' || tokens.includes(value); }

// The first field the page-world watch found inside a closed shadow root, or null.
function closedRootSignal() {
    const signal = globalThis.__veskClosedRootSignal;
    return isSignal(signal) ? signal : null;
}
