// Remembers the elements the user typed into, for tab sleep's check.
(() => {
  if (window.__veskTyped) return;
  const typed = new Set();
  window.__veskTyped = typed;
  document.addEventListener(
    "input",
    (event) => {
      const path = event.composedPath ? event.composedPath() : [];
      const target = path.length ? path[0] : event.target;
      if (target && target.nodeType === 1) typed.add(target);
    },
    true
  );
})();
