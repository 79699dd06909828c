// Posts the page's console errors, uncaught exceptions and unhandled rejections to the tab,
// at most 50 per document; the page's own console keeps working as before.
(() => {
  if (window.__veskConsoleWatch) return;
  window.__veskConsoleWatch = true;
  let posts = 0;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veskConsole;
  const post = (text) => {
    if (posts >= 50) return;
    posts += 1;
    try {
      handler.postMessage({ href: String(location.href), text: String(text).slice(0, 400) });
    } catch (e) {}
  };
  const describe = (value) => {
    if (value instanceof Error) return value.name + ": " + value.message;
    if (value !== null && typeof value === "object") {
      try {
        return JSON.stringify(value);
      } catch (e) {
        return String(value);
      }
    }
    return String(value);
  };
  const previous = console.error;
  console.error = function (...args) {
    try {
      post(args.map(describe).join(" "));
    } catch (e) {}
    return previous.apply(this, args);
  };
  window.addEventListener(
    "error",
    (event) => {
      if (!event.message) return;
      let text = event.message;
      if (event.filename) text += " (" + String(event.filename).split("/").pop() + ":" + event.lineno + ")";
      post(text);
    },
    true
  );
  window.addEventListener("unhandledrejection", (event) => {
    post("Unhandled rejection: " + describe(event.reason));
  });
})();
