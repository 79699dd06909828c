#pragma once
// The engine's part of web apps: the largest icon a page declares (as PNG bytes), and the view an
// installed app runs in, over a network session of its own whose navigations away from the app's
// origin go to the browser.

#include <functional>
#include <string>

#include <webkit/webkit.h>

#include "core/webapps/web_apps.h"

namespace vesk::web {

// The largest icon the page names (by "sizes", then by its pixels), else the engine's favicon, as
// PNG; empty when the page has none.
void largestIcon(WebKitWebView* view, std::function<void(std::string png)> done);

// A view of `app` over its own data folder. `openInBrowser` gets each address of another origin
// the app navigates to or opens, which the app does not load itself.
WebKitWebView* makeWebAppView(const WebApps& apps, const WebApp& app,
                              std::function<void(const std::string&)> openInBrowser);

// Whether `url` lies within the app's origin.
bool withinApp(const WebApp& app, const std::string& url);

}  // namespace vesk::web
