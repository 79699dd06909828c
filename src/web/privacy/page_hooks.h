#pragma once
// Page scripts every tab gets before its others: screen sharing fails as refused, notifications
// read as denied where they are never shown, and a page that tries to share its screen is reported.

#include <functional>

#include <webkit/webkit.h>

namespace vesk::web::page_hooks {

// Adds the scripts and the "veskScreenCapture" handler to `manager`, once per manager; the
// notification script only when `denyNotifications`.
void install(WebKitUserContentManager* manager, bool denyNotifications, std::function<void()> screenCaptureTried);

}  // namespace vesk::web::page_hooks
