// Screen sharing is not offered: calls fail as the web platform refuses them, and a call from a
// user gesture tells the browser.
(() => {
  const post = () => {
    try {
      window.webkit.messageHandlers.veskScreenCapture.postMessage(null);
    } catch (e) {}
  };
  const replacement = {
    getDisplayMedia() {
      const activation = navigator.userActivation;
      if (activation && !activation.isActive) {
        return Promise.reject(
          new DOMException("getDisplayMedia must be called from a user gesture handler.", "InvalidAccessError"));
      }
      post();
      return Promise.reject(new DOMException("Screen sharing is not available in this browser.", "NotAllowedError"));
    },
  }.getDisplayMedia;
  const replace = (target) => {
    try {
      if (!target || typeof target.getDisplayMedia !== "function" || target.getDisplayMedia === replacement) return;
      Object.defineProperty(target, "getDisplayMedia", { configurable: true, writable: true, value: replacement });
    } catch (e) {}
  };
  if (typeof MediaDevices === "function") replace(MediaDevices.prototype);
  try {
    replace(navigator.mediaDevices);
  } catch (e) {}
})();
