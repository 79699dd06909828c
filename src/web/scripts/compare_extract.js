// What a compared page holds for a buyer: structured data of product-like types and the visible
// text cut into blocks by kind. A function body; the reader appends the sensitive-field probe
// and the end of the returned object.
const wanted = new Set(["Product", "Offer", "AggregateOffer", "Hotel", "Event", "Course", "Place",
  "LodgingBusiness", "ProductGroup"]);
const typesOf = (value) => (Array.isArray(value) ? value : [value])
  .map((entry) => String(entry ?? "").replace(/^.*[\/#]/, ""));
const isWanted = (value) => typesOf(value).some((name) => wanted.has(name));
const fold = (text) => String(text).replace(/\s+/g, " ").trim();
const skippedKeys = new Set(["image", "logo", "url", "sameAs", "potentialAction", "review"]);

const lines = [];
const flatten = (value, prefix, depth) => {
  if (lines.join("\n").length > 1500 || depth > 4 || value === null || value === undefined) return;
  if (Array.isArray(value)) {
    for (const element of value.slice(0, 6)) flatten(element, prefix, depth + 1);
  } else if (typeof value === "object") {
    for (const [key, member] of Object.entries(value)) {
      if (key.startsWith("@") || skippedKeys.has(key)) continue;
      flatten(member, prefix ? prefix + "." + key : key, depth + 1);
    }
  } else {
    const text = fold(value).slice(0, 240);
    if (text) lines.push((prefix || "value") + ": " + text);
  }
};
const visit = (node, depth) => {
  if (node === null || typeof node !== "object" || depth > 5) return;
  if (Array.isArray(node)) {
    for (const element of node) visit(element, depth + 1);
    return;
  }
  if (node["@graph"] !== undefined) visit(node["@graph"], depth + 1);
  if (isWanted(node["@type"])) flatten(node, "", 0);
};
for (const script of document.querySelectorAll('script[type="application/ld+json"]')) {
  try {
    visit(JSON.parse(script.textContent), 0);
  } catch (error) {
    // Not JSON: skipped.
  }
}
for (const item of document.querySelectorAll("[itemscope][itemtype]")) {
  if (!isWanted(item.getAttribute("itemtype").split(/\s+/))) continue;
  for (const property of item.querySelectorAll("[itemprop]")) {
    const value = fold(property.getAttribute("content") ?? property.textContent).slice(0, 200);
    if (value) lines.push(property.getAttribute("itemprop") + ": " + value);
  }
}
const structured = lines.join("\n").slice(0, 1500);

const root = document.querySelector("main, [role=main], article") || document.body || document.documentElement;
const hidden = "script,style,noscript,template,nav,footer,aside,header,[aria-hidden=\"true\"],svg,button,select,option,textarea,input";
const displays = new Map();
const isBlock = (element) => {
  if (!displays.has(element)) {
    const display = getComputedStyle(element).display;
    displays.set(element, !(display === "inline" || display === "contents" || display.startsWith("inline")));
  }
  return displays.get(element);
};
const blockOf = (element) => {
  for (let at = element; at && at !== root; at = at.parentElement) {
    if (at.matches("td, th")) return at.closest("tr") || at;
    if (isBlock(at)) return at;
  }
  return root;
};
const texts = new Map();
const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
for (let count = 0, node = walker.nextNode(); node && count < 6000; node = walker.nextNode(), count++) {
  const parent = node.parentElement;
  if (!parent || !node.nodeValue.trim() || parent.closest(hidden)) continue;
  const block = blockOf(parent);
  if (!texts.has(block)) texts.set(block, []);
  texts.get(block).push(node.nodeValue);
}
const numeric = /(?:[$€£¥]\s?\d|\d[\d,.]*\s?(?:%|kg|g|lbs?|oz|mm|cm|km|m|in|inch|inches|″|"|gb|tb|mb|ghz|mhz|hz|w|wh|mah|nits|hours?|hrs?|h|min|minutes|days?|weeks?|months?|years?|usd|eur|gbp|px|fps|ms|mp)\b)/i;
const blocks = [];
for (const [element, parts] of [...texts].slice(0, 1500)) {
  const text = fold(parts.join(" ")).slice(0, 600);
  if (!text) continue;
  const name = element.localName;
  let kind = "other";
  if (/^h[1-4]$/.test(name)) kind = "heading";
  if (name === "tr" || name === "dt" || name === "dd" || element.closest("dl")) kind = "table";
  if (name === "dt" || name === "dd") kind = "pair";
  if (numeric.test(text)) kind = "number";
  blocks.push({ t: text, k: kind });
}
return { title: document.title, url: location.href, structured, blocks, sensitive:
