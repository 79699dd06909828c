#include "core/workspace/open_incoming.h"

#include <algorithm>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/search/typed_address.h"

namespace vesk {

std::vector<IncomingItem> openIncoming(BrowserModel& model, const std::vector<std::string>& urls) {
    std::vector<IncomingItem> items;
    for (const auto& url : urls) items.push_back(IncomingItem::classify(url));
    auto opens = [](const IncomingItem& item) { return item.kind != IncomingItem::Kind::unsupported; };
    // Every tab is made before any gets its address, so only the last, shown one makes its page at once.
    auto tabs = model.tabsForIncomingPages(static_cast<std::size_t>(std::count_if(items.begin(), items.end(), opens)));
    auto tab = tabs.begin();
    for (const auto& item : items) {
        if (item.kind == IncomingItem::Kind::web) (*tab++)->loadLater(item.url, VisitTransition::link);
        if (item.kind == IncomingItem::Kind::localPage) (*tab++)->loadFileLater(item.url);
    }
    model.startLoads(tabs);
    // After the loads, which clear their tabs' notices.
    for (const auto& item : items) {
        if (!opens(item)) {
            if (auto shown = model.active()) shown->post(TabNotice::make(item.message));
        }
    }
    return items;
}

}  // namespace vesk

namespace vesk {
namespace {

std::string fileURI(const std::filesystem::path& path) {
    char* uri = g_filename_to_uri(path.lexically_normal().c_str(), nullptr, nullptr);
    if (!uri) return "file://" + path.string();
    std::string text = uri;
    g_free(uri);
    return text;
}

// "page.html" or "./x" names a file, not a host.
bool readsAsPath(const std::string& argument) {
    if (argument.starts_with('/') || argument.starts_with('.')) return true;
    std::string host = argument.substr(0, argument.find_first_of("/:"));
    for (const char* extension : {".html", ".htm", ".xhtml", ".xht", ".shtml", ".mht", ".mhtml"})
        if (host.ends_with(extension)) return true;
    return false;
}

}  // namespace

std::string incomingArgument(const std::string& argument, const std::filesystem::path& folder) {
    std::filesystem::path path = argument;
    if (path.is_relative()) path = folder / path;
    std::error_code error;
    if (std::filesystem::exists(path, error)) return fileURI(path);
    if (readsAsPath(argument)) return fileURI(path);
    if (auto web = Address::address(argument)) return *web;
    if (char* scheme = g_uri_parse_scheme(argument.c_str())) {
        g_free(scheme);
        return argument;
    }
    return fileURI(path);
}

}  // namespace vesk
