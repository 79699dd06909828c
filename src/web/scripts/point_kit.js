(() => {
  // The point kit: finds, walks and describes elements for pointing, one per document. It is
  // sent with every call, so it stays ASCII: the engine parses one-byte text faster.
  const existing = globalThis.__veskPoint;
  if (existing && existing.version === 1) return existing;

  const STYLES = __VESK_POINT_STYLES__;

  const clean = (value, limit) => {
    let s = String(value == null ? "" : value).replace(/\s+/g, " ").trim();
    if (limit && s.length > limit) s = s.slice(0, limit - 1) + "\u2026";
    return s;
  };

  const isEditable = (el) => el.isContentEditable === true;

  const visibleText = (el) => {
    if (!el) return "";
    const tag = el.tagName;
    if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || tag === "OPTION" || isEditable(el)) return "";
    const rendered = el.innerText;
    return clean(rendered ? rendered : el.textContent);
  };

  const INPUT_ROLES = {
    button: "button", submit: "button", reset: "button", image: "button", checkbox: "checkbox",
    radio: "radio", range: "slider", search: "searchbox", email: "textbox", tel: "textbox",
    text: "textbox", url: "textbox", password: "textbox", number: "spinbutton",
  };
  const TAG_ROLES = {
    BUTTON: "button", H1: "heading", H2: "heading", H3: "heading", H4: "heading", H5: "heading",
    H6: "heading", IMG: "img", NAV: "navigation", MAIN: "main", HEADER: "banner",
    FOOTER: "contentinfo", UL: "list", OL: "list", LI: "listitem", TABLE: "table", TR: "row",
    TD: "cell", TH: "columnheader", FORM: "form", DIALOG: "dialog", ARTICLE: "article",
    ASIDE: "complementary", SELECT: "combobox", TEXTAREA: "textbox", OPTION: "option",
    PROGRESS: "progressbar", SUMMARY: "button",
  };
  const NAMED_BY_TEXT = new Set(["button", "link", "heading", "option", "tab", "menuitem", "cell",
    "columnheader", "listitem", "checkbox", "radio"]);

  const inputType = (el) => (el.getAttribute("type") || "text").toLowerCase();

  const role = (el) => {
    const explicit = (el.getAttribute("role") || "").trim().split(/\s+/)[0];
    if (explicit) return explicit;
    const tag = el.tagName;
    if (tag === "A" || tag === "AREA") return el.hasAttribute("href") ? "link" : null;
    if (tag === "INPUT") return Object.prototype.hasOwnProperty.call(INPUT_ROLES, inputType(el)) ? INPUT_ROLES[inputType(el)] : null;
    return Object.prototype.hasOwnProperty.call(TAG_ROLES, tag) ? TAG_ROLES[tag] : null;
  };

  const labelText = (el) => {
    if (el.id) {
      for (const label of document.querySelectorAll("label[for]")) {
        if (label.getAttribute("for") === el.id) return visibleText(label);
      }
    }
    const enclosing = el.closest("label");
    return enclosing ? visibleText(enclosing) : null;
  };

  const name = (el) => {
    const cut = (s) => clean(s, 200);
    const labelledBy = (el.getAttribute("aria-labelledby") || "").trim();
    if (labelledBy) {
      const text = labelledBy.split(/\s+/).map((id) => visibleText(document.getElementById(id)))
        .filter((t) => t).join(" ");
      if (clean(text)) return cut(text);
    }
    const aria = clean(el.getAttribute("aria-label"));
    if (aria) return cut(aria);
    const tag = el.tagName;
    if (tag === "IMG" || tag === "AREA") return cut(el.getAttribute("alt"));
    if (tag === "INPUT") {
      const type = inputType(el);
      if (type === "submit" || type === "button" || type === "reset") {
        const value = el.getAttribute("value");
        return cut(value != null ? value : type === "submit" ? "Submit" : "");
      }
      if (type === "image") return cut(el.getAttribute("alt"));
    }
    if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || tag === "OPTION") {
      const label = labelText(el);
      if (label != null) return cut(label);
      const placeholder = el.getAttribute("placeholder");
      return cut(placeholder != null ? placeholder : el.getAttribute("title"));
    }
    if (NAMED_BY_TEXT.has(role(el)) || tag === "LABEL" || tag === "LEGEND") return cut(visibleText(el));
    return cut(el.getAttribute("title"));
  };

  const trimNumbers = (s) => s.replace(/(\d+\.\d{2})\d+/g, "$1");

  const sides = (cs, prefix) => {
    const [t, r, b, l] = ["top", "right", "bottom", "left"].map((side) => cs.getPropertyValue(prefix + "-" + side));
    if (t === r && r === b && b === l) return t;
    if (t === b && r === l) return t + " " + r;
    return [t, r, b, l].join(" ");
  };

  const styles = (el) => {
    const cs = getComputedStyle(el);
    return STYLES.map((property) => {
      let value;
      if (property === "margin" || property === "padding") value = sides(cs, property);
      else if (property === "gap") {
        const row = cs.getPropertyValue("row-gap"), column = cs.getPropertyValue("column-gap");
        value = row === column ? row : row + " " + column;
      } else if (property === "border-radius") {
        const corners = ["top-left", "top-right", "bottom-right", "bottom-left"]
          .map((corner) => cs.getPropertyValue("border-" + corner + "-radius"));
        value = corners.every((c) => c === corners[0]) ? corners[0] : corners.join(" ");
      } else value = cs.getPropertyValue(property);
      return [property, clean(trimNumbers(String(value)), 120)];
    });
  };

  const parts = (el) => {
    const list = [];
    for (let node = el; node && node !== document.documentElement && node.nodeType === 1; node = node.parentElement) {
      let i = 1;
      for (let sibling = node.previousElementSibling; sibling; sibling = sibling.previousElementSibling) {
        if (sibling.tagName === node.tagName) i++;
      }
      list.unshift(node.tagName.toLowerCase() + ":nth-of-type(" + i + ")");
    }
    return list;
  };

  const path = (el) => [":root"].concat(parts(el)).join(" > ");

  const quote = (s) => "'" + String(s).replace(/\\/g, "\\\\").replace(/'/g, "\\'") + "'";

  const locator = (el) => {
    const testID = ["data-testid", "data-test-id", "data-test"].map((a) => el.getAttribute(a)).find((v) => v != null);
    if (testID != null) return "getByTestId(" + quote(clean(testID, 80)) + ")";
    const r = role(el), n = name(el);
    if (r && n && n.length <= 80) return "getByRole(" + quote(r) + ", { name: " + quote(n) + " })";
    if (el.id) {
      let count = 0;
      for (const other of document.querySelectorAll("[id]")) if (other.id === el.id) count++;
      if (count === 1) return "locator(" + quote("#" + el.id) + ")";
    }
    const kept = parts(el).filter((p) => !p.startsWith("body:"));
    return "locator(" + quote(kept.slice(-4).join(" > ")) + ")";
  };

  const label = (el) => {
    const tag = el.tagName.toLowerCase();
    if (el.id && el.id.length <= 32) return tag + "#" + el.id;
    const first = typeof el.className === "string" ? el.className.trim().split(/\s+/)[0] : "";
    if (first && first.length <= 32) return tag + "." + first;
    return tag;
  };

  const summary = (el) => {
    const box = el.getBoundingClientRect();
    const radius = parseFloat(getComputedStyle(el).borderTopLeftRadius);
    return {
      rect: [box.left, box.top, box.width, box.height],
      radius: isFinite(radius) ? radius : 0,
      label: label(el),
      tag: el.tagName.toLowerCase(),
      role: role(el),
      path: path(el),
    };
  };

  const shown = (el) => {
    const box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  };

  const kit = {
    version: 1,
    current: null,
    role, name, styles, path, locator, label, summary,
    at(x, y) {
      // The topmost element is the usual answer; the whole stack only under the root or the body.
      const top = document.elementFromPoint(x, y);
      if (!top) return null;
      const inner = (e) => e !== document.documentElement && e !== document.body;
      const el = inner(top) ? top : document.elementsFromPoint(x, y).find(inner) || document.body;
      if (!el) return null;
      kit.current = el;
      return summary(el);
    },
    move(direction) {
      const el = kit.current;
      if (!el || !el.isConnected) return null;
      let next = el;
      if (direction === "parent") {
        if (el.parentElement && el.parentElement !== document.documentElement) next = el.parentElement;
      } else if (direction === "child") {
        next = Array.from(el.children).find(shown) || el;
      } else if (direction === "next") {
        let s = el.nextElementSibling;
        while (s && !shown(s)) s = s.nextElementSibling;
        next = s || el;
      } else if (direction === "previous") {
        let s = el.previousElementSibling;
        while (s && !shown(s)) s = s.previousElementSibling;
        next = s || el;
      }
      kit.current = next;
      return summary(next);
    },
    facts(given) {
      const el = given || kit.current;
      if (!el || !el.isConnected) return null;
      return Object.assign(summary(el), {
        name: name(el),
        text: clean(visibleText(el), 300),
        styles: styles(el),
        locator: locator(el),
        viewport: [window.innerWidth, window.innerHeight],
        url: String(location.href),
      });
    },
    find(selector) {
      try {
        return document.querySelector(selector);
      } catch (e) {
        return null;
      }
    },
  };
  globalThis.__veskPoint = kit;
  return kit;
})()
