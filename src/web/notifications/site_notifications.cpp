/*
 * Turns an engine notification into a desktop one and routes its click back to the page. `follow`
 * sets the permission store and passes its decisions to the engine; `show` checks the tab and the
 * store, builds the desktop notification and records it under an id; `clicked` looks that id up
 * again. One process-wide state holds the store and the recorded notifications. Until `follow` has
 * given it a store, `show` refuses.
 */
#include "web/notifications/site_notifications.h"

#include <deque>
#include <map>

#include "core/favicons/favicon_link.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"

namespace vesk::web::site_notifications {
namespace {

// Notifications kept for their clicks; the oldest go first.
constexpr std::size_t kKept = 64;

// Holds one reference on `engine`, taken in `keep` and released in `forget`. `closed` is the id of
// the signal handler that must be disconnected with it.
struct Shown {
    WebKitNotification* engine = nullptr;
    std::string tabID;
    gulong closed = 0;
};

// `shown` and `order` hold the same ids: `keep` adds to both and `forget` removes from both.
// `order` runs from oldest to newest.
struct State {
    std::shared_ptr<PermissionStore> store;
    sigc::connection decisions;
    bool engineAsks = false;
    std::map<std::string, Shown> shown;
    std::deque<std::string> order;
};

State& state() {
    static State instance;
    return instance;
}

void forget(const std::string& id) {
    auto& all = state();
    auto found = all.shown.find(id);
    if (found == all.shown.end()) return;
    // The entry is copied out because erasing it destroys the pointer and handler id still needed
    // below.
    Shown gone = found->second;
    all.shown.erase(found);
    std::erase(all.order, id);
    // Disconnecting comes before the release, which may drop the last reference to the
    // notification.
    g_signal_handler_disconnect(gone.engine, gone.closed);
    g_object_unref(gone.engine);
}

void keep(const std::string& id, WebKitNotification* engine, const std::string& tabID) {
    auto& all = state();
    // An id used again must lose its old entry first: `emplace` leaves an existing one in place,
    // and the new reference and handler would then belong to no entry.
    forget(id);
    // The page closed it: so does the desktop.
    gulong closed = g_signal_connect_data(
        engine, "closed", G_CALLBACK(+[](WebKitNotification*, gpointer data) {
            // `forget` disconnects the handler that owns this string, so the id is copied before
            // use.
            std::string gone = *static_cast<std::string*>(data);
            if (GApplication* app = g_application_get_default()) {
                g_application_withdraw_notification(app, gone.c_str());
            }
            forget(gone);
        }),
        new std::string(id), [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); },
        GConnectFlags(0));
    all.shown.emplace(id, Shown{WEBKIT_NOTIFICATION(g_object_ref(engine)), tabID, closed});
    // A 65th entry makes the loop drop the oldest, leaving 64. Dropping does not withdraw it from
    // the desktop, so a later click on it finds nothing in `clicked`.
    all.order.push_back(id);
    while (all.order.size() > kKept) forget(all.order.front());
}

// The engine's pages start with the store's answers.
void tellEngine(WebKitWebContext* context) {
    const auto& store = state().store;
    if (!store) return;
    GList* allowed = nullptr;
    GList* denied = nullptr;
    for (const auto& site : store->sites.get()) {
        auto decision = site.value(PermissionKind::notifications);
        // An undecided site goes into neither list, so the engine is given no answer for it.
        if (decision == PermissionDecision::ask) continue;
        auto* origin = webkit_security_origin_new(site.origin.scheme.c_str(), site.origin.host.c_str(),
                                                  static_cast<guint16>(site.origin.port));
        // A reference to the list head, because prepending returns a new head that has to be
        // stored back.
        GList*& list = decision == PermissionDecision::allow ? allowed : denied;
        list = g_list_prepend(list, origin);
    }
    webkit_web_context_initialize_notification_permissions(context, allowed, denied);
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    g_list_free_full(denied, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

// The site's icon as a file the desktop can read; none when the tab has no icon.
GIcon* iconOf(const BrowserTab& tab, const std::string& pageURL) {
    auto icon = tab.favicon.get();
    auto key = favicons::key(pageURL);
    if (!icon || icon->png.empty() || !key) return nullptr;
    fs::path file = library_paths::cache() / "notification-icons" / (*key + ".png");
    try {
        private_files::writeIfChanged(icon->png, file);
    } catch (const std::exception&) {
        // A failed write costs the icon, not the notification.
        return nullptr;
    }
    GFile* path = g_file_new_for_path(file.c_str());
    GIcon* made = g_file_icon_new(path);
    // The icon keeps its own reference to the file, so this one can go.
    g_object_unref(path);
    return made;
}

}  // namespace

// With site "example.org", title "Hi" and body "New mail" give "Hi" over "example.org" and "New
// mail" on two lines. With both empty, title and body are each "example.org".
Text text(const std::string& siteName, const std::string& title, const std::string& body) {
    return {title.empty() ? siteName : title, body.empty() ? siteName : siteName + "\n" + body};
}

void follow(std::shared_ptr<PermissionStore> store) {
    auto& all = state();
    // The old store's observer is cut before the store is replaced, so its changes no longer reach
    // the engine.
    all.decisions.disconnect();
    all.store = std::move(store);
    WebKitWebContext* context = webkit_web_context_get_default();
    // The signal is connected once for the program's life. Its handler reads the current store
    // when it runs, so a later `follow` needs no new connection.
    if (!all.engineAsks) {
        all.engineAsks = true;
        g_signal_connect(context, "initialize-notification-permissions",
                         G_CALLBACK(+[](WebKitWebContext* asking, gpointer) { tellEngine(asking); }), nullptr);
    }
    if (!all.store) return;
    // Pages started after a change read it.
    all.decisions = all.store->sites.observe([context] { tellEngine(context); });
    tellEngine(context);
}

bool show(BrowserTab& tab, const std::string& pageURL, WebKitNotification* notification) {
    auto origin = SiteOrigin::fromURL(pageURL);
    const auto& store = state().store;
    GApplication* app = g_application_get_default();
    if (tab.isPrivate || tab.agentOwner || !origin || !store || !app || !g_application_get_is_registered(app))
        return false;
    // Denied since the page was told it may.
    if (store->decision(PermissionKind::notifications, *origin) == PermissionDecision::deny) return false;
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    auto words = text(originText(*origin), title ? title : "", body ? body : "");
    // Engine id 7 becomes "site-7". The same text serves as the desktop's id, the click action's
    // target and the key in `shown`, which is how a click or a close finds its way back.
    std::string id = "site-" + std::to_string(webkit_notification_get_id(notification));
    GNotification* desktop = g_notification_new(words.title.c_str());
    g_notification_set_body(desktop, words.body.c_str());
    if (GIcon* icon = iconOf(tab, pageURL)) {
        g_notification_set_icon(desktop, icon);
        g_object_unref(icon);
    }
    std::string action = "app.";
    action += kOpenAction;
    g_notification_set_default_action_and_target(desktop, action.c_str(), "s", id.c_str());
    // Recorded before it is sent, so a click finds its entry.
    keep(id, notification, tab.id());
    g_application_send_notification(app, id.c_str(), desktop);
    g_object_unref(desktop);
    return true;
}

std::optional<std::string> clicked(const std::string& id) {
    auto& all = state();
    auto found = all.shown.find(id);
    if (found == all.shown.end()) return std::nullopt;
    // Copied before the page hears of the click: the page may close the notification in response,
    // and the "closed" handler would then erase this entry.
    std::string tabID = found->second.tabID;
    webkit_notification_clicked(found->second.engine);
    return tabID;
}

}  // namespace vesk::web::site_notifications
