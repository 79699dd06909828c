/*
 * Reads link elements from the shown page to set the tab's icon and its search engine offer. Both
 * run a script in the page and get the answer through a callback, by which time the tab may be
 * gone or show another address. Each callback therefore checks that the page lives and compares
 * the address taken at the start with the current one before it sets anything. Icon lookups also
 * carry a generation, so an outdated one can be dropped.
 */
#include "web/tab/page_links.h"

#include "web/page/bounded_script.h"
#include "web/runtime/page_scripts.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {
namespace {

// The icon links of the page, best described by the page itself.
const char* kIconLinksScript = R"(
  const links = [];
  for (const link of document.querySelectorAll("link[rel][href]")) {
    const rel = (link.getAttribute("rel") || "").toLowerCase();
    if (!rel.split(/\s+/).some((r) => r === "icon" || r === "apple-touch-icon" || r === "apple-touch-icon-precomposed")) continue;
    links.push({href: link.href, rel: link.getAttribute("rel") || "icon", sizes: link.getAttribute("sizes") || "", type: link.getAttribute("type") || ""});
    if (links.length >= 24) break;
  }
  return links;)";

// The search engine a page links to through an OpenSearch description.
const char* kOfferScript = R"(
  for (const link of document.querySelectorAll("link[rel][type][href]")) {
    const rel = link.getAttribute("rel").toLowerCase().split(/\s+/);
    if (!rel.includes("search") || link.type.toLowerCase() !== "application/opensearchdescription+xml") continue;
    if (!/^https?:/.test(link.href)) continue;
    return {href: link.href, title: (link.title || "").trim()};
  }
  return null;)";

}  // namespace

using namespace tab_addresses;

void PageLinks::refreshIcon() {
    std::string address = viewURI(page_.view());
    std::string scheme = schemeOf(address);
    if (!favicons_ || address.empty() || (scheme != "http" && scheme != "https")) return;
    // A tab owned by an agent takes what the icon store already has; no script runs in its page
    // and no lookup starts.
    if (page_.tab().agentOwner) {
        page_.tab().favicon.set(favicons_->cachedIcon(address));
        return;
    }
    iconLookup_.renew();
    auto generation = iconLookup_.watch();
    std::weak_ptr<void> alive = page_.alive();
    callScript(page_.view(), kIconLinksScript, Json::object(), kScriptWorld,
               [this, alive, generation, address](std::optional<Json> value, std::optional<std::string>) {
                   auto page = alive.lock();
                   if (!page || generation.isOver()) return;
                   std::vector<FaviconLink> links;
                   // A failed script or an unexpected answer leaves the list empty, and the lookup
                   // goes on with the address alone.
                   if (value && value->is_array()) {
                       for (const auto& item : *value) {
                           if (auto link = FaviconLink::from(item)) links.push_back(*link);
                       }
                   }
                   // The links belong to the page at the old address; after a navigation they
                   // would be looked up for the wrong one.
                   if (viewURI(page_.view()) != address) return;
                   favicons_->icon(address, links, [this, alive, generation, address](SiteIconPointer icon) {
                       auto live = alive.lock();
                       // A lookup without a result leaves the tab's present icon in place.
                       if (!live || generation.isOver() || !icon) return;
                       // Compares page keys rather than whole addresses, so an address change that
                       // keeps the key does not discard the icon.
                       if (favicons::pageKey(viewURI(page_.view())) == favicons::pageKey(address))
                           page_.tab().favicon.set(icon);
                   });
               });
}

void PageLinks::findSearchEngineOffer() {
    std::string address = viewURI(page_.view());
    std::string scheme = schemeOf(address);
    if (page_.tab().agentOwner || (scheme != "http" && scheme != "https")) return;
    callScript(page_.view(), kOfferScript, Json::object(), kScriptWorld,
               [this, alive = page_.alive(), address](std::optional<Json> value, std::optional<std::string>) {
                   auto page = alive.lock();
                   // The script returns null when no link qualifies, which fails the object test
                   // and leaves the present offer unchanged.
                   if (!page || viewURI(page_.view()) != address || !value || !value->is_object()) return;
                   std::string description = json::string(*value, "href");
                   if (!description.empty())
                       page_.tab().searchEngineOffer.set(SearchEngineOffer{description, json::string(*value, "title")});
               });
}

}  // namespace vesk::web
