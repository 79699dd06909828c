#include "web/browsingdata/website_data.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace vesk::web::website_data {
namespace {

const std::vector<std::pair<const char*, WebKitWebsiteDataTypes>>& table() {
    static const std::vector<std::pair<const char*, WebKitWebsiteDataTypes>> types{
        {"memoryCache", WEBKIT_WEBSITE_DATA_MEMORY_CACHE},
        {"diskCache", WEBKIT_WEBSITE_DATA_DISK_CACHE},
        {"domCache", WEBKIT_WEBSITE_DATA_DOM_CACHE},
        {"offlineApplicationCache", WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE},
        {"sessionStorage", WEBKIT_WEBSITE_DATA_SESSION_STORAGE},
        {"localStorage", WEBKIT_WEBSITE_DATA_LOCAL_STORAGE},
        {"indexedDBDatabases", WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES},
        {"cookies", WEBKIT_WEBSITE_DATA_COOKIES},
        {"deviceIdHashSalt", WEBKIT_WEBSITE_DATA_DEVICE_ID_HASH_SALT},
        {"hstsCache", WEBKIT_WEBSITE_DATA_HSTS_CACHE},
        {"itp", WEBKIT_WEBSITE_DATA_ITP},
        {"serviceWorkerRegistrations", WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS},
    };
    return types;
}

}  // namespace

const std::set<std::string>& typeNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        for (const auto& [name, type] : table()) all.insert(name);
        return all;
    }();
    return names;
}

WebKitWebsiteDataTypes typesNamed(const std::set<std::string>& names) {
    int flags = 0;
    for (const auto& [name, type] : table()) {
        if (names.contains(name)) flags |= type;
    }
    return static_cast<WebKitWebsiteDataTypes>(flags);
}

void remove(WebKitNetworkSession* session, const std::set<std::string>& names, std::optional<Date> since, Date now,
            std::function<void(std::optional<std::string>)> done) {
    WebKitWebsiteDataTypes types = typesNamed(names);
    if (types == 0) {
        done(std::nullopt);
        return;
    }
    // The engine counts back from now; 0 removes everything.
    GTimeSpan span = 0;
    if (since) span = std::max<GTimeSpan>(1, static_cast<GTimeSpan>((now - *since).count() * G_TIME_SPAN_SECOND));
    auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
    webkit_website_data_manager_clear(
        webkit_network_session_get_website_data_manager(session), types, span, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(std::optional<std::string>)>> finished(
                static_cast<std::function<void(std::optional<std::string>)>*>(data));
            GError* error = nullptr;
            std::optional<std::string> message;
            if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error)) {
                message = error ? error->message : "The web engine did not remove the data.";
                if (error) g_error_free(error);
            }
            (*finished)(message);
        },
        callback);
}

}  // namespace vesk::web::website_data
