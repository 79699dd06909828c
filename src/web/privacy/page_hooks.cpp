#include "web/privacy/page_hooks.h"

#include "web/runtime/page_scripts.h"

namespace vesk::web::page_hooks {

void install(WebKitUserContentManager* manager, bool denyNotifications, std::function<void()> screenCaptureTried) {
    constexpr const char* kMark = "vesk-page-hooks";
    if (g_object_get_data(G_OBJECT(manager), kMark)) return;
    g_object_set_data(G_OBJECT(manager), kMark, GINT_TO_POINTER(1));
    // The page's own world: the hooks replace what the page's scripts see.
    installScript(manager, "screen_capture_hook.js", ScriptFrames::allFrames, ScriptTime::documentStart, nullptr);
    if (denyNotifications) {
        installScript(manager, "notification_hook.js", ScriptFrames::allFrames, ScriptTime::documentStart, nullptr);
    }
    onScriptMessage(manager, "veskScreenCapture", [tried = std::move(screenCaptureTried)](const Json&) {
        if (tried) tried();
    }, nullptr);
}

}  // namespace vesk::web::page_hooks
