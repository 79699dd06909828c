// Runs in the page's own world before its scripts, the only world that can reach closed shadow
// roots: wraps attachShadow, watches each closed root (and the roots attached inside one) for the
// first sensitive field and tells the browser's world with one event on the document.
// Preceded by the finder functions.
const attach = Element.prototype.attachShadow;
const apply = Reflect.apply;
const Observer = MutationObserver;
const dispatch = EventTarget.prototype.dispatchEvent;
const Told = CustomEvent;
const options = {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ['type', 'autocomplete']
};
const observers = [];
let told = false;

function tell(signal) {
    if (told || !signal) return;
    told = true;
    for (const observer of observers) observer.disconnect();
    observers.length = 0;
    apply(dispatch, document, [new Told(closedRootEvent, {detail: signal})]);
}

function insideClosedRoot(element) {
    for (let root = element.getRootNode(); root instanceof ShadowRoot; root = root.host.getRootNode()) {
        if (root.mode === 'closed') return true;
    }
    return false;
}

function watch(root) {
    tell(findSignal(root));
    if (told) return;
    const observer = new Observer((records) => {
        for (const record of records) {
            if (record.type === 'attributes') {
                tell(signalOf(record.target));
            } else {
                for (const node of record.addedNodes) tell(findSignal(node));
            }
            if (told) return;
        }
    });
    observer.observe(root, options);
    observers.push(observer);
}

// A proxy keeps the method looking native to the page.
Element.prototype.attachShadow = new Proxy(attach, {
    apply(target, host, args) {
        const root = apply(target, host, args);
        if (!told && (root.mode === 'closed' || insideClosedRoot(host))) watch(root);
        return root;
    },
});
