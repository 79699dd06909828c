(() => {
  // The page kit: quote finding, range description and highlight painting, one per document.
  const existing = window.__veskPageKit;
  if (existing && existing.version === 1) return existing;

  const HANDLER = "veskPageKit";
  const SKIP = "script,style,noscript,textarea,input,select,option,template,iframe,object,embed,canvas";

  const isSpace = (c) =>
    c <= 32 || c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 ||
    c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;

  const normalize = (text) => {
    let out = "";
    const s = String(text == null ? "" : text);
    for (let i = 0; i < s.length; i++) if (!isSpace(s.charCodeAt(i))) out += s[i];
    return out;
  };

  // Lowers each code unit on its own, keeping lengths so positions still map to the page.
  const fold = (text) => {
    let out = "";
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      const lower = c.toLowerCase();
      out += lower.length === 1 ? lower : c;
    }
    return out;
  };

  const skipped = (node) => {
    const parent = node.parentElement;
    if (!parent) return true;
    if (parent.closest(SKIP)) return true;
    return parent.isContentEditable;
  };

  const textIndex = (root) => {
    root = root || document.body || document.documentElement;
    const index = { text: "", nodes: [], nodeStarts: [], mapNode: [], mapOffset: [] };
    if (!root) return index;
    const parts = [];
    let length = 0;
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (skipped(node)) continue;
      const n = index.nodes.length;
      index.nodes.push(node);
      index.nodeStarts.push(length);
      const value = node.nodeValue || "";
      for (let i = 0; i < value.length; i++) {
        if (isSpace(value.charCodeAt(i))) continue;
        parts.push(value[i]);
        index.mapNode.push(n);
        index.mapOffset.push(i);
        length++;
      }
    }
    index.text = parts.join("");
    return index;
  };

  const nodePosition = (index) => {
    if (!index.positions) {
      index.positions = new Map();
      index.nodes.forEach((node, i) => index.positions.set(node, i));
    }
    return index.positions;
  };

  const firstIndexedFrom = (index, node, within) => {
    // The first indexed text node that is, lies inside, or follows `node` (optionally outside `within`).
    for (let i = 0; i < index.nodes.length; i++) {
      const candidate = index.nodes[i];
      if (within && within.contains(candidate)) continue;
      if (candidate === node || node.contains(candidate)) return index.nodeStarts[i];
      if (node.compareDocumentPosition(candidate) & Node.DOCUMENT_POSITION_FOLLOWING) return index.nodeStarts[i];
    }
    return index.text.length;
  };

  const boundaryPosition = (index, container, offset) => {
    const positions = nodePosition(index);
    if (container.nodeType === Node.TEXT_NODE && positions.has(container)) {
      const value = container.nodeValue || "";
      let count = 0;
      for (let i = 0; i < Math.min(offset, value.length); i++) if (!isSpace(value.charCodeAt(i))) count++;
      return index.nodeStarts[positions.get(container)] + count;
    }
    const next = container.nodeType === Node.TEXT_NODE ? null : container.childNodes[offset] || null;
    if (next) return firstIndexedFrom(index, next, null);
    return firstIndexedFrom(index, container, container);
  };

  const rangeAt = (index, start, end) => {
    if (start < 0 || end > index.text.length || end <= start) return null;
    const range = document.createRange();
    range.setStart(index.nodes[index.mapNode[start]], index.mapOffset[start]);
    range.setEnd(index.nodes[index.mapNode[end - 1]], index.mapOffset[end - 1] + 1);
    return range;
  };

  const find = (quote, index) => {
    index = index || textIndex();
    const insensitive = !!(quote && quote.caseInsensitive);
    let haystack = index.text;
    const prepare = (text) => (insensitive ? fold(normalize(text)) : normalize(text));
    if (insensitive) {
      if (index.folded === undefined) index.folded = fold(index.text);
      haystack = index.folded;
    }
    const needle = prepare(quote && quote.exact);
    if (!needle) return null;
    const hits = [];
    for (let at = haystack.indexOf(needle); at >= 0 && hits.length < 500; at = haystack.indexOf(needle, at + 1)) hits.push(at);
    if (!hits.length) return null;
    let best = hits[0];
    if (hits.length > 1) {
      const prefix = prepare(quote.prefix);
      const suffix = prepare(quote.suffix);
      const score = (hit) => {
        let n = 0;
        for (let i = 1; i <= prefix.length && hit - i >= 0; i++) {
          if (haystack[hit - i] !== prefix[prefix.length - i]) break;
          n++;
        }
        for (let i = 0; i < suffix.length && hit + needle.length + i < haystack.length; i++) {
          if (haystack[hit + needle.length + i] !== suffix[i]) break;
          n++;
        }
        return n;
      };
      const start = typeof quote.start === "number" ? quote.start : null;
      let bestScore = score(best);
      for (const hit of hits.slice(1)) {
        const s = score(hit);
        if (s > bestScore || (s === bestScore && start !== null && Math.abs(hit - start) < Math.abs(best - start))) {
          best = hit;
          bestScore = s;
        }
      }
    }
    const range = rangeAt(index, best, best + needle.length);
    if (!range) return null;
    return { range, start: best, end: best + needle.length };
  };

  const describe = (range, index) => {
    index = index || textIndex();
    const start = boundaryPosition(index, range.startContainer, range.startOffset);
    const end = boundaryPosition(index, range.endContainer, range.endOffset);
    return {
      exact: range.toString().trim(),
      prefix: index.text.slice(Math.max(0, start - 32), start),
      suffix: index.text.slice(end, end + 32),
      start,
      end,
    };
  };

  const selection = () => {
    const current = window.getSelection();
    if (!current || current.rangeCount === 0 || current.isCollapsed) return null;
    const range = current.getRangeAt(0);
    if (!range.toString().trim()) return null;
    return describe(range);
  };

  const supports = () => {
    let adopted = false;
    try {
      adopted = "adoptedStyleSheets" in Document.prototype && typeof new CSSStyleSheet().replaceSync === "function";
    } catch (e) {
      adopted = false;
    }
    return { highlights: !!(window.CSS && CSS.highlights && window.Highlight), adoptedStyleSheets: adopted };
  };

  const names = new Map();
  const registry = new Map();
  let sheet = null;
  let styleElement = null;
  let redrawPending = false;

  const randomName = () => {
    const letters = "abcdefghijklmnopqrstuvwxyz";
    const all = letters + "0123456789";
    const bytes = new Uint8Array(8);
    crypto.getRandomValues(bytes);
    let name = letters[bytes[0] % 26];
    for (let i = 1; i < 8; i++) name += all[bytes[i] % 36];
    return name;
  };

  const nameFor = (key) => {
    if (names.has(key)) return names.get(key);
    const taken = new Set(names.values());
    let name = randomName();
    while (taken.has(name)) name = randomName();
    names.set(key, name);
    return name;
  };
  const nameOf = (key) => (names.has(key) ? names.get(key) : null);

  const writeRules = () => {
    const painted = [...registry.entries()].filter(([, entry]) => !entry.overlay);
    const text = painted.map(([key, entry]) => "::highlight(" + nameFor(key) + ") { " + entry.css + " }").join("\n");
    if (supports().adoptedStyleSheets) {
      if (!painted.length) {
        if (sheet && document.adoptedStyleSheets.includes(sheet))
          document.adoptedStyleSheets = document.adoptedStyleSheets.filter((s) => s !== sheet);
        return;
      }
      if (!sheet) sheet = new CSSStyleSheet();
      sheet.replaceSync(text);
      if (!document.adoptedStyleSheets.includes(sheet)) document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
      return;
    }
    if (!painted.length) {
      if (styleElement && styleElement.isConnected) styleElement.remove();
      return;
    }
    if (!styleElement || !styleElement.isConnected) {
      styleElement = document.createElement("style");
      (document.head || document.documentElement).appendChild(styleElement);
    }
    if (styleElement.textContent !== text) styleElement.textContent = text;
  };

  const rangesOf = (key) => (registry.has(key) ? registry.get(key).ranges : []);

  const rects = (key) => {
    const out = [];
    for (const range of rangesOf(key)) {
      for (const r of range.getClientRects()) if (r.width > 0 && r.height > 0) out.push([r.left, r.top, r.width, r.height]);
    }
    return out;
  };

  const post = () => {
    try {
      window.webkit.messageHandlers[HANDLER].postMessage("scroll");
    } catch (e) {}
  };

  const requestRedraw = () => {
    if (redrawPending) return;
    redrawPending = true;
    let delivered = false;
    const deliver = () => {
      if (delivered) return;
      delivered = true;
      redrawPending = false;
      post();
    };
    requestAnimationFrame(deliver);
    setTimeout(deliver, 100);
  };

  const kit = {
    version: 1,
    normalize,
    textIndex,
    find,
    describe,
    selection,
    supports,
    nameFor,
    nameOf,
    rangesOf,
    rects,
    paint(key, css, ranges, extra, overlay) {
      const previous = registry.get(key);
      const byBrowser = !!overlay || !supports().highlights;
      registry.set(key, { css: String(css || ""), ranges: ranges || [], overlay: byBrowser });
      let mode;
      if (!byBrowser) {
        writeRules();
        CSS.highlights.set(nameFor(key), new Highlight(...(ranges || [])));
        mode = "highlight";
      } else {
        if (previous && !previous.overlay) {
          if (window.CSS && CSS.highlights && nameOf(key)) CSS.highlights.delete(nameOf(key));
          writeRules();
        }
        if (kit.watching && !extra) requestRedraw();
        mode = "overlay";
      }
      return Object.assign({ mode, rects: mode === "overlay" ? rects(key) : [] }, extra || {});
    },
    highlight(key, css, quotes, overlay) {
      const index = textIndex();
      const found = [];
      const missing = [];
      const ranges = [];
      (quotes || []).forEach((quote, i) => {
        const hit = find(quote, index);
        if (hit && hit.range) {
          ranges.push(hit.range);
          found.push(i);
        } else {
          missing.push(i);
        }
      });
      return kit.paint(key, css, ranges, { found, missing }, overlay);
    },
    clear(key) {
      const entry = registry.get(key);
      registry.delete(key);
      if (nameOf(key) && window.CSS && CSS.highlights) CSS.highlights.delete(nameOf(key));
      if (entry && !entry.overlay && (sheet || styleElement)) writeRules();
      return !!entry;
    },
    scrollTo(key, i, smooth) {
      const range = rangesOf(key)[i === undefined || i === null ? 0 : i];
      if (!range) return false;
      const container = range.startContainer;
      const element = container.nodeType === Node.ELEMENT_NODE ? container : container.parentElement;
      if (!element) return false;
      element.scrollIntoView({ block: "center", behavior: smooth ? "smooth" : "auto" });
      return true;
    },
    watchScroll() {
      if (kit.watching) return;
      kit.watching = true;
      window.addEventListener("scroll", requestRedraw, { capture: true, passive: true });
      window.addEventListener("resize", requestRedraw, { passive: true });
    },
    backgroundLuminance() {
      const channel = (c) => {
        const v = c / 255;
        return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
      };
      for (const element of [document.body, document.documentElement]) {
        if (!element) continue;
        const colour = getComputedStyle(element).backgroundColor || "";
        const match = /^rgba?\((.*)\)$/.exec(colour.trim());
        if (!match) continue;
        const parts = match[1].split(/[\s,\/]+/).filter(Boolean).map(Number);
        if (parts.length < 3) continue;
        if (parts.length > 3 && parts[3] === 0) continue;
        return 0.2126 * channel(parts[0]) + 0.7152 * channel(parts[1]) + 0.0722 * channel(parts[2]);
      }
      const scheme = document.documentElement ? getComputedStyle(document.documentElement).colorScheme || "" : "";
      return scheme.includes("dark") && matchMedia("(prefers-color-scheme: dark)").matches ? 0 : 1;
    },
  };
  window.__veskPageKit = kit;
  return kit;
})()
