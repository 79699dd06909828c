// Watches one frame for the first sensitive field and reports it once, with the frame's own
// origin and whether it is the main frame (messages carry no frame of their own here). Fields in
// closed shadow roots, out of this world's reach, are told by the page-world watch.
let done = false;
let observer = null;
const watched = new WeakSet();
const options = { subtree: true, childList: true, attributes: true, attributeFilter: ['type', 'autocomplete'] };

function report(signal) {
  if (done || !signal) return;
  done = true;
  if (observer) observer.disconnect();
  try {
    window.webkit.messageHandlers.veskSensitive.postMessage({
      signal,
      frame: { protocol: location.protocol, host: location.hostname, port: location.port },
      isMainFrame: window.top === window,
    });
  } catch (e) {}
}

function watchShadowRoots(node) {
  for (const root of shadowRoots(node)) {
    if (watched.has(root)) continue;
    watched.add(root);
    observer.observe(root, options);
  }
}

report(findSignal(document) || closedRootSignal());
if (done) return;
// Fields in closed shadow roots arrive from the page-world watch.
globalThis.__veskClosedRootReport = () => report(closedRootSignal());

observer = new MutationObserver((records) => {
  for (const record of records) {
    if (record.type === 'attributes') {
      report(signalOf(record.target));
    } else {
      for (const node of record.addedNodes) {
        report(findSignal(node));
        if (done) break;
        if (node instanceof Element) watchShadowRoots(node);
      }
    }
    if (done) return;
  }
});
observer.observe(document.documentElement || document, options);
watchShadowRoots(document.documentElement);

// Web components often attach their shadow roots after the document was parsed.
setTimeout(() => {
  if (done) return;
  report(findSignal(document));
  if (!done) watchShadowRoots(document.documentElement);
}, 1000);
