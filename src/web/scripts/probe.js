// Reports that page scripts run, from the isolated world they are installed in.
(() => {
  if (window.__veskProbe) return;
  window.__veskProbe = true;
  window.webkit.messageHandlers.veskProbe.postMessage({
    url: String(location.href),
    title: document.title,
    isMainFrame: window.top === window,
  });
})();
