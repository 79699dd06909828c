// The search engine a page links to through an OpenSearch description.

#include "web/tab/web_tab.h"

#include "web/runtime/page_scripts.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {
namespace {

const char* kOfferScript = R"(
  for (const link of document.querySelectorAll("link[rel][type][href]")) {
    const rel = link.getAttribute("rel").toLowerCase().split(/\s+/);
    if (!rel.includes("search") || link.type.toLowerCase() !== "application/opensearchdescription+xml") continue;
    if (!/^https?:/.test(link.href)) continue;
    return {href: link.href, title: (link.title || "").trim()};
  }
  return null;)";

}  // namespace

void WebTab::findSearchEngineOffer() {
    std::string address = tab_addresses::viewURI(view_);
    std::string scheme = tab_addresses::schemeOf(address);
    if (tab_.agentOwner || (scheme != "http" && scheme != "https")) return;
    std::weak_ptr<WebTab> weak = weak_from_this();
    callScript(view_, kOfferScript, Json::object(), kScriptWorld,
               [weak, address](std::optional<Json> value, std::optional<std::string>) {
                   auto self = weak.lock();
                   if (!self || tab_addresses::viewURI(self->view_) != address || !value || !value->is_object()) return;
                   std::string description = json::string(*value, "href");
                   if (!description.empty())
                       self->tab_.searchEngineOffer.set(SearchEngineOffer{description, json::string(*value, "title")});
               });
}

}  // namespace vesk::web
