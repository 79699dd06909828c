// The source probe: which component and file rendered the element at `path`, from what development
// builds leave on elements. Runs in the page's own world.
const el = (() => {
  try {
    return document.querySelector(path);
  } catch (e) {
    return null;
  }
})();
if (!el) return null;

const cut = (s, n) => (typeof s === "string" ? s.slice(0, n) : null);
const whole = (value) => {
  const n = Math.floor(Number(value == null ? 0 : value));
  return isFinite(n) ? n : null;
};
const own = (object, key) => {
  try {
    return object != null && Object.prototype.hasOwnProperty.call(object, key) ? object[key] : undefined;
  } catch (e) {
    return undefined;
  }
};
const read = (object, key) => {
  try {
    return object == null ? undefined : object[key];
  } catch (e) {
    return undefined;
  }
};
const str = (v) => (typeof v === "string" && v ? v : null);

let component = null, fileName = null, line = null, column = null, method = null;

// Inspector attributes.
for (let node = el; node && node.nodeType === 1; node = node.parentElement) {
  if (node.hasAttribute("data-inspector-relative-path")) {
    fileName = cut(node.getAttribute("data-inspector-relative-path"), 1024);
    line = whole(node.getAttribute("data-inspector-line"));
    column = whole(node.getAttribute("data-inspector-column"));
    method = "inspectorAttributes";
    break;
  }
}

// React.
const fiberKey = Object.getOwnPropertyNames(el).find((k) => k.startsWith("__reactFiber$") || k.startsWith("__reactInternalInstance$"));
if (fiberKey) {
  const fiber = own(el, fiberKey);
  const nameOf = (f) => {
    const type = read(f, "type");
    if (type == null || typeof type === "string") return null;
    if (typeof type === "function") return str(read(type, "displayName")) || str(read(type, "name"));
    if (typeof type === "object") {
      const render = read(type, "render"), inner = read(type, "type");
      return str(read(type, "displayName")) || str(read(render, "displayName")) || str(read(render, "name")) ||
        str(read(inner, "displayName")) || str(read(inner, "name"));
    }
    return null;
  };
  const owner = read(fiber, "_debugOwner");
  let found = owner ? nameOf(owner) : null;
  for (let f = read(fiber, "return"), i = 0; !found && f && i < 50; f = read(f, "return"), i++) found = nameOf(f);
  component = cut(found, 120);
  const source = read(fiber, "_debugSource");
  if (!fileName && source && typeof read(source, "fileName") === "string") {
    fileName = cut(read(source, "fileName"), 1024);
    line = whole(read(source, "lineNumber"));
    column = whole(read(source, "columnNumber"));
    method = "reactDebugSource";
  }
}

// Vue.
if (!fileName && !component) {
  for (let node = el, i = 0; node && i < 50; node = node.parentElement, i++) {
    const instance = read(node, "__vueParentComponent");
    const type = read(instance, "type");
    if (!type) continue;
    component = cut(str(read(type, "__name")) || str(read(type, "name")), 120);
    const file = read(type, "__file");
    if (typeof file === "string") {
      fileName = cut(file, 1024);
      method = "vueFile";
    }
    break;
  }
}

// Svelte: Svelte 4 counts lines from 0 (its location has `char`), Svelte 5 from 1; columns from 0.
if (!fileName) {
  for (let node = el, i = 0; node && i < 50; node = node.parentElement, i++) {
    const loc = read(read(node, "__svelte_meta"), "loc");
    if (!loc || typeof read(loc, "file") !== "string") continue;
    fileName = cut(read(loc, "file"), 1024);
    const first = whole(read(loc, "line")), col = whole(read(loc, "column"));
    line = first == null ? null : first + (read(loc, "char") !== undefined ? 1 : 0);
    column = col == null ? null : col + 1;
    method = "svelteMeta";
    break;
  }
}

return { component, fileName, line, column, method };
