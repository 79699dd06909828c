#include "web/popups/popup_watch.h"

#include "web/runtime/page_scripts.h"

namespace vesk::web::popup_watch {

void install(WebKitUserContentManager* manager, std::function<void(const std::string&)> refused) {
    // The page's own world: the hook wraps the page's window.open.
    onScriptMessage(
        manager, "veskPopup",
        [refused = std::move(refused)](const Json& message) {
            refused(message.is_string() ? message.get<std::string>() : "");
        },
        nullptr);
    installScript(manager, "popup_watch.js", ScriptFrames::allFrames, ScriptTime::documentStart, nullptr);
}

bool allowed(const PermissionStore* permissions, const std::string& pageURL) {
    auto origin = SiteOrigin::fromURL(pageURL);
    return permissions && origin && permissions->decision(PermissionKind::popups, *origin) == PermissionDecision::allow;
}

bool pagesOpenWindows(WebKitWebView* view) {
    return webkit_settings_get_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view));
}

void letPagesOpenWindows(WebKitWebView* view, bool allow) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    if (bool(webkit_settings_get_javascript_can_open_windows_automatically(settings)) != allow)
        webkit_settings_set_javascript_can_open_windows_automatically(settings, allow);
}

}  // namespace vesk::web::popup_watch
