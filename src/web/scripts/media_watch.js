// Reports whether the frame's media plays, and plays audibly, to the tab.
(() => {
  if (window.__veskMediaWatch) return;
  window.__veskMediaWatch = true;
  let last = null;
  const report = () => {
    const media = [...document.querySelectorAll("audio, video")];
    const playing = media.some((m) => !m.paused && !m.ended);
    const audible = media.some((m) => !m.paused && !m.ended && !m.muted && m.volume > 0);
    const key = audible + "/" + playing;
    if (key === last) return;
    last = key;
    try {
      window.webkit.messageHandlers.veskMedia.postMessage({ audible, playing, isMainFrame: window.top === window });
    } catch (e) {}
  };
  const schedule = () => setTimeout(report, 0);
  for (const name of ["play", "playing", "pause", "ended", "volumechange", "emptied"]) {
      document.addEventListener(name, schedule, true);
  }
  window.addEventListener("pagehide", schedule);
})();
