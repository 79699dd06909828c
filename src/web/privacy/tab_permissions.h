#pragma once
// A tab's camera, microphone and notification requests from WebKit, answered through the window's
// prompt queue; screen sharing is refused with a notice.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/base/dates.h"
#include "core/browser/browser_tab.h"

namespace vesk::web::tab_permissions {

// Handles `request` for the tab whose page is at `pageURL` and answers whether it took it; other
// kinds of request are left to the engine. A request names no frame: frames ask as their page.
// `page` lives while the tab's page does; a late answer for a page that is gone only denies.
bool decide(BrowserTab& tab, std::weak_ptr<void> page, const std::string& pageURL, WebKitPermissionRequest* request);

inline constexpr const char* kLocationOff =
    "Location Services is off for Vesk. Turn it on in Settings to share your location.";
inline constexpr const char* kNoLocation = "Location is not available on this computer.";

// An application that opens web addresses: its desktop file and its name.
struct WebApp {
    std::string file;
    std::string name;
};
// The first application other than Vesk that the system offers for https addresses.
std::optional<WebApp> otherWebApp();

// The page tried to share the screen: the tab tells where that works, at most once in 10 s.
void screenCaptureRefused(BrowserTab& tab, const std::string& pageURL, Date at,
                          const std::function<std::optional<WebApp>()>& webApp = otherWebApp);

}  // namespace vesk::web::tab_permissions
