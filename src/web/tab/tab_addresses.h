#pragma once
// What the parts of a web tab read of addresses and views, shared by its files.

#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/browser/browser_tab.h"

namespace vesk::web::tab_addresses {

std::string schemeOf(const std::string& url);
std::optional<std::string> hostOf(const std::string& url);
std::string viewURI(WebKitWebView* view);
// The address of the page the tab shows: the one it committed, else the view's.
std::string shownAddress(const BrowserTab& tab, WebKitWebView* view);

// The view the next tab made for a page's window request must be related to.
extern WebKitWebView* relatedViewForNextTab;

}  // namespace vesk::web::tab_addresses
