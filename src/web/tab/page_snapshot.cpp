/*
 * Reads a page's address, title, text and selection through scripts with a time limit, and marks
 * the result private or sensitive. pageContext prepares a bare context first and falls back to it
 * when the script does not answer or the page has changed meanwhile. A sensitive field found by
 * the script marks the tab, and may flag the site in the shared detector, before the context is
 * marked. liveText is a separate, lighter read that leaves this state alone.
 */
#include "web/tab/page_snapshot.h"

#include "core/intelligence/sensitive_page_detector.h"
#include "core/site/site_origin.h"
#include "web/page/bounded_script.h"
#include "web/runtime/page_scripts.h"
#include "web/sensitive/sensitive_fields.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {

using tab_addresses::viewURI;

void PageSnapshot::pageContext(double timeout, std::function<void(PageContext)> done) {
    BrowserTab& tab = page_.tab();
    WebKitWebView* view = page_.view();
    std::string address = viewURI(view);
    if (address.empty()) address = tab.url.get();
    const char* pageTitle = webkit_web_view_get_title(view);
    std::string title = pageTitle && *pageTitle ? pageTitle : tab.title.get();
    std::weak_ptr<void> alive = page_.alive();
    // Applied to each context just before it is handed out, so it uses the tab's state at that
    // moment and not at the time of the request. It raises flags and never lowers them; once the
    // page is gone the context passes through unchanged.
    auto mark = [this, alive](PageContext context) {
        auto page = alive.lock();
        if (!page) return context;
        if (page_.tab().isPrivate) context.isPrivate = true;
        if (page_.tab().isSensitivePage.get() || SensitivePageDetector::shared().isSensitive(context.url))
            context.isSensitive = true;
        return context;
    };
    // What is known without asking the page: address and title, with empty text and selection.
    PageContext bare{address, title, "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    if (tab.url.get().empty()) return done(mark(bare));
    std::string source =
        "({url: location.href, title: document.title, text: (document.body ? document.body.innerText : "
        "\"\").slice(0, 18000), selection: String(window.getSelection() || \"\").slice(0, 14000), sensitive: " +
        sensitive_fields::probeExpression() + "})";
    // Kept so that cancelRead can reach the read; a newer snapshot replaces it.
    read_ = bounded_script::evaluate(
        view, source, kScriptWorld, timeout, [this, alive, bare, address, mark, done](ScriptAnswer answer) mutable {
            auto page = alive.lock();
            // textUnavailable is set for this case alone. A page that did answer, but from another
            // address, gives the bare context without it.
            if (!answer) {
                bare.textUnavailable = true;
                return done(mark(bare));
            }
            Json reply = *answer && (*answer)->is_object() ? **answer : Json::object();
            // The page may have navigated while the script ran. Both the view's address and the
            // one the script saw must equal the address asked about, or one page's text would be
            // filed under another's address. A reply that is not an object has become an empty one
            // and fails here as well.
            bool current = page && viewURI(page_.view()) == address && json::optionalString(reply, "url") == address;
            if (!current) return done(mark(bare));
            if (auto signal = SensitivePageDetector::signal(json::string(reply, "sensitive"))) {
                BrowserTab& shown = page_.tab();
                // Set before mark runs below, which reads this flag and so marks the returned
                // context too.
                shown.isSensitivePage.set(true);
                // A private or agent-owned tab is marked itself but adds nothing to the detector
                // shared with other tabs.
                if (auto origin = SiteOrigin::fromURL(address); origin && !shown.isPrivate && !shown.agentOwner) {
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

void PageSnapshot::liveText(double timeout, std::function<void(std::optional<PageView::LiveText>)> done) {
    // The fraction is the scroll position over the distance that can be scrolled: a height of 3000
    // in a window of 1000 leaves 2000, so scrollY 500 gives 0.25. The minimum of 1 avoids dividing
    // by zero on a page that fits its window, and the clamp covers scrolling past either end.
    static const std::string body =
        "const text = (document.body?.innerText || '').slice(0, 60000);\n"
        "const room = Math.max(1, document.documentElement.scrollHeight - innerHeight);\n"
        "return { text, fraction: Math.min(1, Math.max(0, scrollY / room)), url: location.href };";
    bounded_script::call(page_.view(), body, Json::object(), kScriptWorld, timeout, [done](ScriptAnswer answer) {
        // Three cases end alike: no answer, an answer without a value, and a value that is not an
        // object.
        if (!answer || !*answer || !(*answer)->is_object()) return done(std::nullopt);
        const Json& reply = **answer;
        auto text = json::optionalString(reply, "text");
        if (!text) return done(std::nullopt);
        done(PageView::LiveText{*text, json::number(reply, "fraction", 0), json::string(reply, "url")});
    });
}

void PageSnapshot::cancelRead() {
    if (read_) read_->cancel();
}

}  // namespace vesk::web
