/*
 * Builds WebKit sessions whose data, cache and cookies live on disk, and keeps session settings in
 * step with the preferences. Following a setting means applying it once, then again on each
 * relevant change signal, until the session's end cuts the connection.
 */
#include "web/browsingdata/network_session.h"

#include <vector>

#include <sigc++/connection.h>

#include "core/files/preferences.h"
#include "core/files/private_files.h"

namespace vesk::web::network_session {

std::filesystem::path cookieFile(const std::filesystem::path& folder) { return folder / "Data" / "cookies.sqlite"; }

WebKitNetworkSession* persistent(const std::filesystem::path& folder) {
    // Both folders are made before WebKit gets their paths, so they exist with private permissions
    // by then.
    private_files::createFolder(folder / "Data");
    private_files::createFolder(folder / "Cache");
    WebKitNetworkSession* session = webkit_network_session_new((folder / "Data").c_str(), (folder / "Cache").c_str());
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session), cookieFile(folder).c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return session;
}

void applyProxy(WebKitNetworkSession* session, const ProxyChoice& choice) {
    switch (choice.mode) {
        case ProxyChoice::Mode::system:
            return webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
        case ProxyChoice::Mode::none:
            return webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
        case ProxyChoice::Mode::manual:
            break;
    }
    std::vector<const char*> ignored;
    for (const auto& host : choice.exceptions) ignored.push_back(host.c_str());
    // WebKit reads the list up to a null pointer. The entries borrow their text from the choice,
    // which must stay unchanged until the settings are made.
    ignored.push_back(nullptr);
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(choice.address.c_str(), ignored.data());
    webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
}

void followPreferences(WebKitNetworkSession* session, Preferences& preferences,
                       std::function<bool(const std::string& key)> concerns, std::function<void()> apply) {
    apply();
    // On the heap because the connection must outlast this call; the weak reference's callback
    // deletes it.
    auto* follower = new sigc::connection(preferences.changed().connect([concerns, apply](const std::string& key) {
        if (concerns(key)) apply();
    }));
    // A weak reference does not keep the session alive; it fires when the session is disposed of,
    // after which apply is not called again.
    g_object_weak_ref(
        G_OBJECT(session),
        [](gpointer data, GObject*) {
            auto* connection = static_cast<sigc::connection*>(data);
            connection->disconnect();
            delete connection;
        },
        follower);
}

void followProxy(WebKitNetworkSession* session, Preferences& preferences) {
    followPreferences(
        session, preferences,
        [](const std::string& key) {
            return key == ProxyChoice::kModeKey || key == ProxyChoice::kAddressKey ||
                   key == ProxyChoice::kExceptionsKey;
        },
        [session, &preferences] { applyProxy(session, ProxyChoice::read(preferences)); });
}

}  // namespace vesk::web::network_session
