#pragma once
// Page scripts every tab gets before its others: screen sharing fails as refused, notifications
// read as denied, and a page that tries to share its screen is reported.

#include <functional>

#include <webkit/webkit.h>

namespace vesk::web::page_hooks {

// Adds both scripts and the "veskScreenCapture" handler to `manager`, once per manager.
void install(WebKitUserContentManager* manager, std::function<void()> screenCaptureTried);

}  // namespace vesk::web::page_hooks
