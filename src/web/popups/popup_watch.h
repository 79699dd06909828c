#pragma once
// Pop-ups of a web view. The engine refuses a script's window.open without a user action unless
// the view lets pages open windows by themselves, which a site the user allowed does; the page's
// refused calls are reported.

#include <functional>
#include <string>

#include <webkit/webkit.h>

#include "core/privacy/permission_store.h"

namespace vesk::web::popup_watch {

// Reports each refused window.open of the manager's pages (any frame) with the address asked for,
// made absolute against the page ("" when none was given).
void install(WebKitUserContentManager* manager, std::function<void(const std::string& url)> refused);

// Whether the site of `pageURL` may open windows without a user action.
bool allowed(const PermissionStore* permissions, const std::string& pageURL);

// Lets the view's pages open windows by themselves, or leaves that to the engine's blocker.
void letPagesOpenWindows(WebKitWebView* view, bool allow);
bool pagesOpenWindows(WebKitWebView* view);

}  // namespace vesk::web::popup_watch
