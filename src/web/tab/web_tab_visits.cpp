// What a web tab reads of its page: the visit it records, its icon, page context and live text,
// and the highlighter and memory page made over it.

#include "web/tab/web_tab.h"

#include "core/intelligence/sensitive_page_detector.h"
#include "web/memory/memory_kit.h"
#include "web/page/page_kit.h"
#include "web/runtime/page_scripts.h"
#include "web/sensitive/sensitive_fields.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {

using namespace tab_addresses;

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

}  // namespace

void WebTab::scheduleVisitCapture() {
    visits_.cancel();
    if (visitRead_) visitRead_->cancel();
    visits_.schedule({load_.document(), load_.navigation(), tab_.isPrivate, bool(tab_.agentOwner)});
}

void WebTab::refreshFavicon() {
    std::string address = viewURI(view_);
    std::string scheme = schemeOf(address);
    if (!context_.favicons || address.empty() || (scheme != "http" && scheme != "https")) return;
    if (tab_.agentOwner) {
        tab_.favicon.set(context_.favicons->cachedIcon(address));
        return;
    }
    iconLookup_.renew();
    auto generation = iconLookup_.watch();
    std::weak_ptr<WebTab> weak = weak_from_this();
    callScript(view_, kIconLinksScript, Json::object(), kScriptWorld,
               [weak, generation, address](std::optional<Json> value, std::optional<std::string>) {
                   auto self = weak.lock();
                   if (!self || generation.isOver()) return;
                   std::vector<FaviconLink> links;
                   if (value && value->is_array()) {
                       for (const auto& item : *value) {
                           if (auto link = FaviconLink::from(item)) links.push_back(*link);
                       }
                   }
                   if (viewURI(self->view_) != address) return;
                   self->context_.favicons->icon(address, links, [weak, generation, address](SiteIconPointer icon) {
                       auto live = weak.lock();
                       if (!live || generation.isOver() || !icon) return;
                       if (favicons::pageKey(viewURI(live->view_)) == favicons::pageKey(address))
                           live->tab_.favicon.set(icon);
                   });
               });
}

void WebTab::pageContext(double timeout, std::function<void(PageContext)> done) {
    std::string address = viewURI(view_);
    if (address.empty()) address = tab_.url.get();
    const char* pageTitle = webkit_web_view_get_title(view_);
    std::string title = pageTitle && *pageTitle ? pageTitle : tab_.title.get();
    std::weak_ptr<WebTab> weak = weak_from_this();
    auto mark = [weak](PageContext context) {
        auto self = weak.lock();
        if (!self) return context;
        if (self->tab_.isPrivate) context.isPrivate = true;
        if (self->tab_.isSensitivePage.get() || SensitivePageDetector::shared().isSensitive(context.url))
            context.isSensitive = true;
        return context;
    };
    PageContext bare{address, title, "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    if (tab_.url.get().empty()) return done(mark(bare));
    std::string source =
        "({url: location.href, title: document.title, text: (document.body ? document.body.innerText : "
        "\"\").slice(0, 18000), selection: String(window.getSelection() || \"\").slice(0, 14000), sensitive: " +
        sensitive_fields::probeExpression() + "})";
    visitRead_ = bounded_script::evaluate(
        view_, source, kScriptWorld, timeout, [weak, bare, address, mark, done](ScriptAnswer answer) mutable {
            auto self = weak.lock();
            if (!answer) {
                bare.textUnavailable = true;
                return done(mark(bare));
            }
            Json reply = *answer && (*answer)->is_object() ? **answer : Json::object();
            bool current = self && viewURI(self->view_) == address && json::optionalString(reply, "url") == address;
            if (!current) return done(mark(bare));
            if (auto signal = SensitivePageDetector::signal(json::string(reply, "sensitive"))) {
                self->tab_.isSensitivePage.set(true);
                if (auto origin = SiteOrigin::fromURL(address);
                    origin && !self->tab_.isPrivate && !self->tab_.agentOwner) {
                    SensitivePageDetector::shared().flag(*origin, *signal);
                }
            }
            PageContext context = bare;
            if (auto shownTitle = json::optionalString(reply, "title")) context.title = *shownTitle;
            context.text = json::string(reply, "text");
            context.selection = json::string(reply, "selection");
            done(mark(context));
        });
}

void WebTab::liveText(double timeout, std::function<void(std::optional<LiveText>)> done) {
    static const std::string body =
        "const text = (document.body?.innerText || '').slice(0, 60000);\n"
        "const room = Math.max(1, document.documentElement.scrollHeight - innerHeight);\n"
        "return { text, fraction: Math.min(1, Math.max(0, scrollY / room)), url: location.href };";
    bounded_script::call(view_, body, Json::object(), kScriptWorld, timeout, [done](ScriptAnswer answer) {
        if (!answer || !*answer || !(*answer)->is_object()) return done(std::nullopt);
        const Json& reply = **answer;
        auto text = json::optionalString(reply, "text");
        if (!text) return done(std::nullopt);
        done(LiveText{*text, json::number(reply, "fraction", 0), json::string(reply, "url")});
    });
}

std::shared_ptr<PageHighlighter> WebTab::pageHighlighter() {
    if (!highlighter_) {
        auto overlay = context_.overlay;
        WebKitWebView* view = view_;
        highlighter_ = std::make_shared<PageHighlighter>(
            view_, [overlay, view](bool create) -> PageOverlay* { return overlay ? overlay(view, create) : nullptr; });
    }
    return highlighter_;
}

std::shared_ptr<MemoryPage> WebTab::memoryPage() { return std::make_shared<WebMemoryPage>(view_, pageHighlighter()); }

}  // namespace vesk::web
