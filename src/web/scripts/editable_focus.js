// Tells the browser whether focus in this document is on something editable.
(() => {
  if (window.__veskEditableFocus) return;
  window.__veskEditableFocus = true;
  const frame = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const top = window.top === window;
  const TYPES = ["", "text", "search", "email", "url", "tel", "password", "number", "date", "datetime-local", "month", "time", "week"];
  const post = (message) => {
    try {
      window.webkit.messageHandlers.veskEditableFocus.postMessage(message);
    } catch (e) {}
  };
  const deepActive = () => {
    let element = document.activeElement;
    while (element && element.shadowRoot && element.shadowRoot.activeElement) element = element.shadowRoot.activeElement;
    return element;
  };
  const editable = (element) => {
    if (!element) return false;
    if (element.isContentEditable || document.designMode === "on") return true;
    if (element.tagName === "TEXTAREA") return !element.readOnly && !element.disabled;
    if (element.tagName === "INPUT") {
      const type = (element.getAttribute("type") || "").toLowerCase();
      return TYPES.includes(type) && !element.readOnly && !element.disabled;
    }
    return element.getAttribute && element.getAttribute("role") === "textbox";
  };
  let last = null;
  const report = () => {
    const element = deepActive();
    const inFrame = top && !!element && (element.tagName === "IFRAME" || element.tagName === "FRAME");
    const value = !inFrame && editable(element);
    const key = value + "/" + inFrame;
    if (key === last) return;
    last = key;
    post({ frame, top, editable: value, inFrame });
  };
  const schedule = () => setTimeout(report, 0);
  document.addEventListener("focusin", schedule, true);
  document.addEventListener("focusout", schedule, true);
  window.addEventListener("focus", schedule, true);
  window.addEventListener("blur", schedule, true);
  window.addEventListener("pagehide", () => {
    last = "false/false";
    post({ frame, top, editable: false, inFrame: false });
  });
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", report);
  else report();
})();
