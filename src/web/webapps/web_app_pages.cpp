#include "web/webapps/web_app_pages.h"

#include <glib.h>

#include "core/base/glib_bytes.h"
#include "web/page/bounded_script.h"
#include "web/runtime/page_scripts.h"

namespace vesk::web {
namespace {

// Fetches the largest declared icon and answers it as a data address, or null.
constexpr const char* kLargestIcon = R"js(
const declared = Array.from(document.querySelectorAll('link[rel~="icon" i], link[rel~="apple-touch-icon" i]'));
const side = (link) => Math.max(0, ...String(link.sizes || '').split(/\s+/).map((size) => parseInt(size, 10) || 0),
                                /apple-touch-icon/i.test(link.rel) ? 180 : 0);
declared.sort((a, b) => side(b) - side(a));
for (const link of declared) {
  try {
    const answer = await fetch(link.href, { credentials: 'same-origin' });
    if (!answer.ok) continue;
    const blob = await answer.blob();
    if (blob.size > 2 * 1024 * 1024) continue;
    const bitmap = await createImageBitmap(blob);
    const canvas = document.createElement('canvas');
    canvas.width = Math.min(bitmap.width, 512);
    canvas.height = Math.min(bitmap.height, 512);
    canvas.getContext('2d').drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    return canvas.toDataURL('image/png');
  } catch (e) {}
}
return null;
)js";

std::string pngOf(GdkTexture* texture) {
    if (!texture) return {};
    return glib_bytes::taken(gdk_texture_save_to_png_bytes(texture));
}

std::string decodedDataURL(const std::string& url) {
    const std::string prefix = "data:image/png;base64,";
    if (url.rfind(prefix, 0) != 0) return {};
    gsize size = 0;
    guchar* bytes = g_base64_decode(url.c_str() + prefix.size(), &size);
    std::string png(reinterpret_cast<char*>(bytes), size);
    g_free(bytes);
    return png;
}

struct AppView {
    WebApp app;
    std::function<void(const std::string&)> openInBrowser;
};

gboolean decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* app = static_cast<AppView*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string url = uri ? uri : "";
    bool inside = withinApp(app->app, url);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A link for a new window opens here when it is the app's, in the browser otherwise.
        webkit_policy_decision_ignore(decision);
        if (inside) webkit_web_view_load_uri(view, url.c_str());
        else if (app->openInBrowser) app->openInBrowser(url);
        return TRUE;
    }
    if (inside || url.rfind("about:", 0) == 0 || url.rfind("data:", 0) == 0 || url.rfind("blob:", 0) == 0) return FALSE;
    webkit_policy_decision_ignore(decision);
    if (app->openInBrowser && (url.rfind("http:", 0) == 0 || url.rfind("https:", 0) == 0)) app->openInBrowser(url);
    return TRUE;
}

}  // namespace

bool withinApp(const WebApp& app, const std::string& url) { return WebApps::originOf(url) == app.origin; }

void largestIcon(WebKitWebView* view, std::function<void(std::string png)> done) {
    g_object_ref(view);
    bounded_script::call(view, kLargestIcon, Json::object(), kScriptWorld, 10,
                         [view, done = std::move(done)](ScriptAnswer answer) {
                             std::string png;
                             if (answer && *answer && (*answer)->is_string())
                                 png = decodedDataURL((*answer)->get<std::string>());
                             if (png.empty()) png = pngOf(webkit_web_view_get_favicon(view));
                             g_object_unref(view);
                             done(std::move(png));
                         });
}

WebKitWebView* makeWebAppView(const WebApps& apps, const WebApp& app,
                              std::function<void(const std::string&)> openInBrowser) {
    std::string data = apps.dataOf(app.id).string();
    std::string cache = (apps.dataOf(app.id) / "cache").string();
    WebKitNetworkSession* session = webkit_network_session_new(data.c_str(), cache.c_str());
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
    g_object_unref(session);
    g_signal_connect_data(
        view, "decide-policy", G_CALLBACK(decide), new AppView{app, std::move(openInBrowser)},
        [](gpointer held, GClosure*) { delete static_cast<AppView*>(held); }, GConnectFlags{});
    return view;
}

}  // namespace vesk::web
