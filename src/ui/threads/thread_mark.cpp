/*
 * Picks one of three widgets for a thread, and the order of the tests matters: a comparison wins
 * over the page kind, and the seal takes whatever is left. The result is a managed widget, so the
 * container it is added to owns it.
 */
#include "ui/threads/thread_mark.h"

#include <glib.h>

#include "core/browser/browser_model.h"
#include "core/seals/seal_assignment.h"
#include "ui/comparison/comparison_header.h"
#include "ui/design/favicon.h"

namespace vesk::thread_mark {

namespace {

// The page's address when it parses as a URL.
std::optional<std::string> pageURL(const AgentThread& thread) {
    std::string address;
    if (thread.page) {
        address = thread.page->url;
    }
    // The empty test covers both a thread without a page and a page without an address. The null
    // error argument means that the reason for a failed parse is dropped.
    if (address.empty() || !g_uri_is_valid(address.c_str(), G_URI_FLAGS_NONE, nullptr)) return std::nullopt;
    return address;
}

}  // namespace

Gtk::Widget* make(const AgentThread& thread, const Options& options) {
    if (thread.comparison) {
        std::vector<std::string> urls;
        for (const auto& tab : thread.comparison->tabs) urls.push_back(tab.url);
        // At the default size of 16 the stacked icons get 12 here, while a page icon below gets 14
        // inside a 16 by 16 request.
        auto* stack = Gtk::make_managed<StackedFavicons>(urls, options.size - 4, options.surface, options.browser);
        stack->set_valign(Gtk::Align::CENTER);
        return stack;
    }
    if (thread.kind == AgentThread::Kind::page) {
        auto* icon = Gtk::make_managed<FaviconView>(options.size - 2, options.surface);
        auto address = pageURL(thread);
        if (address && options.browser) icon->setIcon(options.browser->cachedIcon(*address));
        // Set even when there is no address, so the view is told that explicitly.
        icon->setPageURL(address);
        icon->set_size_request(static_cast<int>(options.size), static_cast<int>(options.size));
        icon->set_halign(Gtk::Align::CENTER);
        icon->set_valign(Gtk::Align::CENTER);
        return icon;
    }
    seal_view::Options seal;
    seal.monogram = options.monogram.value_or(seal_assignment::monogram(options.name, {}));
    seal.size = options.size;
    seal.state = options.state;
    seal.onWall = false;
    seal.surface = options.surface;
    auto* made = Gtk::make_managed<Seal>(options.pigment, seal);
    made->set_valign(Gtk::Align::CENTER);
    return made;
}

}  // namespace vesk::thread_mark
