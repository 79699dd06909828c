// Lets the page's print() reach the browser, which prints with its own panel.
(() => {
  let handler;
  try {
    handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veskPrint;
  } catch (e) {
    return;
  }
  if (!handler) return;
  try {
    Object.defineProperty(window, "print", {
      configurable: true,
      writable: true,
      enumerable: true,
      value: function () {
        try {
          handler.postMessage(null);
        } catch (e) {}
      },
    });
  } catch (e) {}
})();
