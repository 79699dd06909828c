const memory = (() => {
  // Page memory's kit: scans readable blocks for what is new, finds and marks kept passages.
  // One state object per document, reused while its version matches.
  const existing = window.__veskMemory;
  if (existing && existing.version === 1) return existing;

  const BLOCKS = "p,li,h1,h2,h3,h4,pre,blockquote,td";
  const HEADINGS = new Set(["h1", "h2", "h3", "h4"]);
  const SKIPPED = new Set(["nav", "aside", "footer", "header"]);
  const RELATIVE = /#\s*(?:secs?|seconds?|mins?|minutes?|hrs?|hours?|days?|wks?|weeks?|mos?|months?|yrs?|years?|[smhdwy])\b\.?(?:\s+ago\b)?|\b(?:an?|one)\s+(?:second|minute|hour|day|week|month|year)s?\s+ago\b|\bjust now\b|\byesterday\b|\b(?:edited|updated|modified)\b/gi;
  const MIN_BLOCK = 40;
  const MAX_BLOCKS = 400;
  const MAX_HEADINGS = 60;
  const HEADING_TEXT = 120;
  const WORDS = 300;
  const MAX_UNITS = 400;
  const SCROLL_QUIET = 250;
  const AUTHOR_TEXT = 80;
  const BODY_TEXT = 800;
  const FADE = 180;
  const FADE_FALLBACK = 300;
  const REMARK_QUIET = 500;
  const CONTEXT = 32;

  const collapse = (text) => String(text == null ? "" : text).replace(/\s+/g, " ").trim();
  const blockSet = new Set(BLOCKS.split(","));

  const state = {
    version: 1,
    parts: [],
    keptGeneration: 0,
    lastBlocks: [],
    scrollWatch: false,
    keptObserver: null,
    elementLimit: 5000,

    normalize(text) {
      return collapse(collapse(text).replace(/\d+/g, "#").replace(RELATIVE, " "));
    },

    root() {
      return (
        document.querySelector("main") ||
        document.querySelector("article") ||
        document.querySelector("[role=main]") ||
        document.body ||
        document.documentElement
      );
    },

    qualifying(root) {
      const out = { blocks: [], headings: [], words: 0, truncated: false };
      if (!root) return out;
      let taken = 0;
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT, {
        acceptNode(node) {
          const name = node.localName;
          if (SKIPPED.has(name) || node.getAttribute("aria-hidden") === "true") return NodeFilter.FILTER_REJECT;
          return NodeFilter.FILTER_ACCEPT;
        },
      });
      let node = walker.currentNode === root ? root : walker.nextNode();
      while (node) {
        const name = node.localName;
        if (node !== root && (SKIPPED.has(name) || node.getAttribute("aria-hidden") === "true")) {
          node = nextOutside(walker, node);
          continue;
        }
        if (!blockSet.has(name)) {
          node = walker.nextNode();
          continue;
        }
        taken++;
        if (taken > state.elementLimit) {
          out.truncated = true;
          break;
        }
        const text = node.textContent || "";
        if (out.words < WORDS) {
          const collapsed = collapse(text);
          if (collapsed) out.words += collapsed.split(" ").length;
        }
        if (HEADINGS.has(name) && out.headings.length < MAX_HEADINGS) {
          const n = state.normalize(text);
          if (n) out.headings.push({ n, text: collapse(text).slice(0, HEADING_TEXT) });
        }
        if (out.blocks.length < MAX_BLOCKS) {
          const n = state.normalize(text);
          if (n.length >= MIN_BLOCK) out.blocks.push({ el: node, n });
        } else if (out.words >= WORDS) {
          break;
        }
        node = nextOutside(walker, node);
      }
      return out;
    },

    units(selector, attribute) {
      if (!selector) return null;
      const ids = [];
      const seen = new Set();
      for (const element of document.querySelectorAll(selector)) {
        const id = element.getAttribute(attribute || "id");
        if (!id || seen.has(id)) continue;
        seen.add(id);
        ids.push(id);
        if (ids.length >= MAX_UNITS) break;
      }
      return ids.length ? ids : null;
    },

    scan(unitSelector, unitAttribute) {
      const began = performance.now();
      const walked = state.qualifying(state.root());
      state.lastBlocks = walked.blocks.map((b) => b.el);
      const answer = {
        blocks: walked.blocks.map((b) => b.n),
        headings: walked.headings,
        units: state.units(unitSelector, unitAttribute),
        words: walked.words,
        truncated: walked.truncated,
        ms: 0,
      };
      answer.ms = performance.now() - began;
      state.watchScrollEnd();
      return answer;
    },

    watchScrollEnd() {
      if (state.scrollWatch) return;
      state.scrollWatch = true;
      let timer = null;
      const onScroll = () => {
        if (timer) clearTimeout(timer);
        timer = setTimeout(() => {
          document.removeEventListener("scroll", onScroll, { capture: true });
          // Only the top document speaks: messages carry no frame.
          if (window !== window.top) return;
          try {
            window.webkit.messageHandlers.veskMemory.postMessage({ event: "scrollEnd" });
          } catch (e) {}
        }, SCROLL_QUIET);
      };
      document.addEventListener("scroll", onScroll, { capture: true, passive: true });
    },

    locate(newIndexes, newUnits, unitSelector, unitAttribute) {
      const parts = [];
      if (newUnits && newUnits.length && unitSelector) {
        const wanted = new Set(newUnits);
        const found = new Set();
        for (const element of document.querySelectorAll(unitSelector)) {
          const id = element.getAttribute(unitAttribute || "id");
          if (!id || !wanted.has(id) || found.has(id)) continue;
          found.add(id);
          parts.push([element]);
        }
      } else if (newIndexes && newIndexes.length && state.lastBlocks.length) {
        let last = null;
        for (const index of newIndexes) {
          const element = state.lastBlocks[index];
          if (!element || !element.isConnected) continue;
          if (last !== null && index === last + 1 && parts.length) parts[parts.length - 1].push(element);
          else parts.push([element]);
          last = index;
        }
      }
      state.parts = parts;
      return parts;
    },

    ranges(parts) {
      const out = [];
      for (const part of parts || []) {
        for (const element of part) {
          const range = document.createRange();
          range.selectNodeContents(element);
          out.push(range);
        }
      }
      return out;
    },

    scrollToPart(i, smooth) {
      const part = state.parts[i];
      if (!part || !part[0] || !part[0].isConnected) return false;
      part[0].scrollIntoView({ block: "center", behavior: smooth ? "smooth" : "auto" });
      return true;
    },

    newText(authorSelector) {
      return state.parts.map((part) =>
        part
          .map((element) => {
            const body = collapse(element.textContent).slice(0, BODY_TEXT);
            if (!authorSelector) return body;
            const author = element.matches(authorSelector) ? element : element.querySelector(authorSelector);
            if (!author) return body;
            const name = collapse(author.getAttribute("author") || author.textContent).slice(0, AUTHOR_TEXT);
            return name + ": " + body;
          })
          .join("\n")
      );
    },

    selection(kit, limit) {
      const current = window.getSelection();
      if (!current || current.rangeCount === 0 || current.isCollapsed) return null;
      const index = kit.textIndex();
      const described = kit.describe(current.getRangeAt(0), index);
      if (!described.exact) return null;
      const points = Array.from(described.exact);
      described.truncated = false;
      if (points.length > limit) {
        const cut = points.slice(0, limit).join("").trim();
        described.exact = cut;
        described.truncated = true;
        described.end = described.start + kit.normalize(cut).length;
        described.suffix = index.text.slice(described.end, described.end + CONTEXT);
      }
      return described;
    },

    find(kit, quotes) {
      const index = kit.textIndex();
      const found = [];
      const missing = [];
      const ranges = [];
      (quotes || []).forEach((quote, i) => {
        const hit = kit.find(quote, index);
        if (hit && hit.range) {
          ranges.push(hit.range);
          found.push(i);
        } else {
          missing.push(i);
        }
      });
      return { found, missing, ranges };
    },

    keptCheck(kit, quotes) {
      const result = state.find(kit, quotes);
      return { found: result.found, missing: result.missing };
    },

    anchorKept(kit, name, steps, quotes, overlay) {
      const generation = ++state.keptGeneration;
      const result = state.find(kit, quotes);
      const final = steps[steps.length - 1] || "";
      const first = steps.length > 1 && !overlay ? steps[0] : final;
      const answer = kit.paint(name, first, result.ranges, { found: result.found, missing: result.missing }, overlay);
      if (steps.length > 1 && answer.mode === "highlight") {
        const began = performance.now();
        let done = false;
        const finish = () => {
          if (done || generation !== state.keptGeneration) return;
          done = true;
          kit.paint(name, final, result.ranges, null, overlay);
        };
        const frame = () => {
          if (done || generation !== state.keptGeneration) return;
          const t = Math.min(1, (performance.now() - began) / FADE);
          if (t >= 1) return finish();
          kit.paint(name, steps[Math.round(t * (steps.length - 1))], result.ranges, null, overlay);
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
        setTimeout(finish, FADE_FALLBACK);
      }
      state.watchKept(kit, name, final, quotes, generation, overlay);
      return answer;
    },

    watchKept(kit, name, css, quotes, generation, overlay) {
      if (state.keptObserver) state.keptObserver.disconnect();
      state.keptObserver = null;
      if (!quotes || !quotes.length || !document.body) return;
      let timer = null;
      const observer = new MutationObserver(() => {
        if (timer) clearTimeout(timer);
        timer = setTimeout(() => {
          if (generation !== state.keptGeneration) return;
          kit.paint(name, css, state.find(kit, quotes).ranges, undefined, overlay);
        }, REMARK_QUIET);
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
      state.keptObserver = observer;
    },

    stopKept(kit, name) {
      state.keptGeneration++;
      if (state.keptObserver) state.keptObserver.disconnect();
      state.keptObserver = null;
      return kit.clear(name);
    },
  };

  // The next element after `node`'s subtree.
  function nextOutside(walker, node) {
    walker.currentNode = node;
    let next = walker.nextSibling();
    let at = node;
    while (!next) {
      at = at.parentNode;
      if (!at || at === walker.root) return null;
      walker.currentNode = at;
      next = walker.nextSibling();
    }
    return next;
  }

  window.__veskMemory = state;
  return state;
})();
