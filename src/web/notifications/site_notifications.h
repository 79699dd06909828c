#pragma once
// Pages' web notifications as desktop notifications (`GNotification`) with the site's name and
// icon. A click tells the page and brings its tab forward; private windows never show one.

#include <memory>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/browser/browser_tab.h"
#include "core/privacy/permission_store.h"

namespace vesk::web::site_notifications {

// The application action a click runs, with the notification's id as its text target.
inline constexpr const char* kOpenAction = "open-site-notification";

// The desktop notification's text: the site's name on the first line of the body.
struct Text {
    std::string title;
    std::string body;
};
Text text(const std::string& siteName, const std::string& title, const std::string& body);

// Pages read the store's notification decisions, and only sites it allows show notifications.
// Without a store nothing is shown.
void follow(std::shared_ptr<PermissionStore> store);

// Shows the engine's notification from the tab's page through the default application; false when
// it is dropped (a private window, a site not allowed, no application).
bool show(BrowserTab& tab, const std::string& pageURL, WebKitNotification* notification);

// The desktop notification `id` was clicked: the page hears it. Answers the tab to bring forward,
// nothing for a notification that is gone.
std::optional<std::string> clicked(const std::string& id);

}  // namespace vesk::web::site_notifications
