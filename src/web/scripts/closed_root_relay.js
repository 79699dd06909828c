// Keeps what the page-world watch of closed shadow roots tells, from the document's start, for
// the sensitive-field watch and probe of this world. Preceded by the finder functions.
document.addEventListener(closedRootEvent, (event) => {
    if (globalThis.__veskClosedRootSignal || !isSignal(event.detail)) return;
    globalThis.__veskClosedRootSignal = event.detail;
    if (globalThis.__veskClosedRootReport) globalThis.__veskClosedRootReport();
}, true);
