#include "core/workspace/open_incoming.h"

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/browser/address.h"

namespace vesk {

std::vector<IncomingItem> openIncoming(BrowserModel& model, const std::vector<std::string>& urls) {
    std::vector<IncomingItem> items;
    for (const auto& url : urls) items.push_back(IncomingItem::classify(url));
    for (const auto& item : items) {
        switch (item.kind) {
            case IncomingItem::Kind::web:
                if (auto tab = model.tabForIncomingPage()) tab->load(item.url, VisitTransition::link);
                break;
            case IncomingItem::Kind::localPage:
                if (auto tab = model.tabForIncomingPage()) tab->loadLocalFile(item.url);
                break;
            case IncomingItem::Kind::unsupported:
                if (auto tab = model.active()) tab->post(TabNotice::make(item.message));
                break;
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
