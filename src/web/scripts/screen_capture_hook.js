// Screen sharing is not offered: calls fail as the web platform refuses them, and a call from a
// user gesture tells the browser.
(() => {
  const post = () => {
    try {
      window.webkit.messageHandlers.veskScreenCapture.postMessage(null);
    } catch (e) {}
  };
  const userEvents = /^(click|dblclick|auxclick|contextmenu|mouse(down|up)|pointer(down|up)|key(down|up|press)|touch(start|end))$/;
  const replacement = {
    getDisplayMedia() {
      // The engine may report no transient activation inside a trusted input handler: a user
      // event being handled counts as a gesture too.
      const activation = navigator.userActivation;
      const event = window.event;
      const handlingInput = event && event.isTrusted && userEvents.test(event.type);
      if (activation && !activation.isActive && !handlingInput) {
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
