// Reports how far down a page served from this computer or the local network is scrolled, half a
// second after scrolling stops, so that a reload can put it back. Top window only.
const veskScrollWatch = {
  isLocal(hostname) {
    let host = String(hostname).toLowerCase();
    if (host.startsWith("[")) host = host.slice(1);
    if (host.endsWith("]")) host = host.slice(0, -1);
    if (host === "localhost" || host.endsWith(".localhost") || host.endsWith(".local") || host === "::1") return true;
    const parts = host.split(".");
    if (parts.length !== 4) return false;
    const numbers = parts.map((part) => Number(part));
    if (!numbers.every((n) => Number.isInteger(n) && n >= 0 && n <= 255)) return false;
    const [a, b] = numbers;
    return a === 127 || a === 10 || (a === 172 && b >= 16 && b <= 31) || (a === 192 && b === 168);
  },

  start() {
    if (window.top !== window || !this.isLocal(location.hostname)) return;
    let timer = null;
    window.addEventListener(
      "scroll",
      () => {
        clearTimeout(timer);
        timer = setTimeout(() => {
          try {
            window.webkit.messageHandlers.veskScroll.postMessage(window.scrollY);
          } catch (error) {}
        }, 500);
      },
      { passive: true }
    );
  },
};
veskScrollWatch.start();
