// Reports the link and image under the pointer just before the page's context menu opens.
(() => {
  if (window.__veskMenuTarget) return;
  window.__veskMenuTarget = true;
  const SVG = "http://www.w3.org/2000/svg";
  const XLINK = "http://www.w3.org/1999/xlink";
  document.addEventListener(
    "contextmenu",
    (event) => {
      if (!event.isTrusted) return;
      const path = event.composedPath ? event.composedPath() : [event.target];
      let link = "";
      let image = "";
      let foundLink = false;
      let foundImage = false;
      for (const node of path) {
        if (!node || node.nodeType !== 1) continue;
        const name = (node.localName || "").toLowerCase();
        if (!foundImage && name === "img" && node.namespaceURI !== SVG) {
          image = node.currentSrc || node.getAttribute("src") || "";
          foundImage = true;
        }
        if (!foundLink) {
          if ((name === "a" || name === "area") && node.namespaceURI !== SVG && typeof node.href === "string") {
            link = node.href;
            foundLink = true;
          } else if (name === "a" && node.namespaceURI === SVG) {
            const raw = node.getAttribute("href") || node.getAttributeNS(XLINK, "href") || "";
            try {
              link = new URL(raw, document.baseURI).href;
            } catch (e) {
              link = "";
            }
            foundLink = true;
          }
        }
      }
      try {
        window.webkit.messageHandlers.veskContextMenuTarget.postMessage({ link, image });
      } catch (e) {}
    },
    true
  );
})();
