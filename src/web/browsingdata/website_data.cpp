/*
 * Clears a WebKit session's stored data by type name and age, and the cookies of chosen hosts. One
 * table ties the names to the engine's flags, and both name functions read it. A timed or full
 * clearing is one engine call, followed on success by tidying of what the engine leaves on disk.
 * Cookie removal is a chain of fetch, remove and second fetch, whose state is shared between the
 * steps and freed with the last of them. Callbacks for the C interface are put on the heap and
 * taken back by a unique_ptr when the answer comes, so each way out of them frees the state.
 */
#include "web/browsingdata/website_data.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace vesk::web::website_data {
namespace {

// A type without a row here cannot be asked for through remove(), since typesNamed() finds flags
// by walking this table.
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

bool holdsHost(const std::string& site, const std::set<std::string>& hosts) {
    return std::any_of(hosts.begin(), hosts.end(), [&](const std::string& host) {
        return host == site || (host.size() > site.size() && host.ends_with("." + site));
    });
}

namespace fs = std::filesystem;

// Whether every file under `folder` is an "origin" file, the engine's note of whose folder it is.
bool holdsOnlyOriginNames(const fs::path& folder) {
    std::error_code error;
    // The error overloads end the walk instead of throwing. An empty folder passes the test.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_directory(error) && it->path().filename() != "origin") return false;
    }
    // A folder that could not be walked to its end counts as holding something, so it is kept.
    return !error;
}

// The engine keeps a folder per site under "storage" after its data went, named in its "origin"
// file: those that hold nothing else go too.
void removeEmptiedSiteFolders(WebKitWebsiteDataManager* manager) {
    const char* base = webkit_website_data_manager_get_base_data_directory(manager);
    if (!base) return;
    std::error_code error;
    // Without a "storage" folder the iterator starts at its end and nothing happens.
    for (const auto& entry : fs::directory_iterator(fs::path(base) / "storage", error)) {
        if (entry.is_directory(error) && holdsOnlyOriginNames(entry.path())) fs::remove_all(entry.path(), error);
    }
}

// The engine's tracking-prevention database keeps the former pages of the rows it deleted in its
// write-ahead log until it checkpoints, which its network process may never do before it exits: the
// log is folded into the database and emptied here.
std::optional<std::string> emptyTrackingLog(WebKitWebsiteDataManager* manager) {
    const char* base = webkit_website_data_manager_get_base_data_directory(manager);
    std::error_code error;
    // No log file means nothing is left to fold in, which counts as success.
    if (!base || !fs::exists(fs::path(base) / "itp" / "observations.db-wal", error)) return std::nullopt;
    std::string file = (fs::path(base) / "itp" / "observations.db").string();
    sqlite3* db = nullptr;
    // Without the create flag a missing database is an error rather than a new empty file, and
    // SQLITE_OPEN_NOFOLLOW refuses a path that goes through a symbolic link.
    int result = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (result == SQLITE_OK) {
        // The engine's own process may hold a lock on the database; SQLite retries for up to 2000
        // ms, and the calling thread waits meanwhile.
        sqlite3_busy_timeout(db, 2000);
        // A connection that has read nothing has not opened the log yet, and its checkpoint does nothing.
        result = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        // TRUNCATE also cuts the log file to zero bytes after the checkpoint. The weaker modes can
        // leave the old pages in the file.
        if (result == SQLITE_OK)
            result = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    // Read before the close, because the message belongs to the connection. A failed open usually
    // still gives a handle, which must be closed; closing null does nothing.
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    sqlite3_close(db);
    if (result == SQLITE_OK) return std::nullopt;
    return "The web engine's tracking-prevention log still holds what was cleared (" + reason + ").";
}

// Drops one reference for each site and frees the list itself; a null list is an empty one.
void freeSites(GList* sites) {
    g_list_free_full(sites, [](gpointer site) { webkit_website_data_unref(static_cast<WebKitWebsiteData*>(site)); });
}

// The state of one removeCookies() call. Each pending step holds a shared_ptr to it, so the
// manager and the list live until the last callback is done. Copying is ruled out because two
// destructors would release the same references.
struct CookieRemoval {
    WebKitWebsiteDataManager* manager = nullptr;  // owned
    std::set<std::string> hosts;
    std::function<void(int, std::optional<std::string>)> done;
    GList* sites = nullptr;  // the sites with cookies of `hosts`, owned

    CookieRemoval() = default;
    CookieRemoval(const CookieRemoval&) = delete;
    CookieRemoval& operator=(const CookieRemoval&) = delete;
    ~CookieRemoval() {
        freeSites(sites);
        if (manager) g_object_unref(manager);
    }
    // How many sites had cookies before the removal; checkCookiesGone() reports this number, not a
    // count of what is left.
    int count() const { return static_cast<int>(g_list_length(sites)); }
};

using CookieSites = std::function<void(GList* sites, std::optional<std::string> error)>;

// The sites holding cookies of `removal`'s hosts, owned by the caller.
void fetchCookieSites(CookieRemoval& removal, CookieSites found) {
    // The engine's callback carries a single pointer, so the hosts and the function travel
    // together in one heap pair. The hosts are copied, so the answer does not depend on `removal`
    // still being there.
    auto* callback = new std::pair<std::set<std::string>, CookieSites>(removal.hosts, std::move(found));
    webkit_website_data_manager_fetch(
        removal.manager, WEBKIT_WEBSITE_DATA_COOKIES, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::pair<std::set<std::string>, CookieSites>> call(
                static_cast<std::pair<std::set<std::string>, CookieSites>*>(data));
            GError* error = nullptr;
            GList* all = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
            if (error) {
                std::string message = error->message;
                g_error_free(error);
                return call->second(nullptr, message);
            }
            GList* kept = nullptr;
            for (GList* item = all; item; item = item->next) {
                auto* site = static_cast<WebKitWebsiteData*>(item->data);
                if (holdsHost(webkit_website_data_get_name(site), call->first)) {
                    // The kept list takes its own reference to the site, because freeing `all`
                    // below drops the one the fetch gave.
                    kept = g_list_prepend(kept, webkit_website_data_ref(site));
                }
            }
            freeSites(all);
            call->second(kept, std::nullopt);
        },
        callback);
}

// Fetches the sites again after the engine reported success, so that `done` hears about cookies
// that are still there or came back in between.
void checkCookiesGone(std::shared_ptr<CookieRemoval> removal) {
    fetchCookieSites(*removal, [removal](GList* left, std::optional<std::string> error) {
        int kept = static_cast<int>(g_list_length(left));
        freeSites(left);
        // Tested before the count: a failed fetch passes a null list, whose length 0 would
        // otherwise read as all cookies gone.
        if (error) return removal->done(removal->count(), "Vesk could not check that the cookies went. " + *error);
        if (kept == 0) return removal->done(removal->count(), std::nullopt);
        std::string sites = kept == 1 ? "1 site" : std::to_string(kept) + " sites";
        removal->done(removal->count(),
                      "The cookies of " + sites + " are still there. Clear them again, or clear All time.");
    });
}

}  // namespace

// Built from the table at the first call and shared afterwards, so the reference stays valid for
// callers.
const std::set<std::string>& typeNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        for (const auto& [name, type] : table()) all.insert(name);
        return all;
    }();
    return names;
}

// Joins the flags in an int, since or-ing two values of a C enum gives an int in C++. {"cookies",
// "nope"} gives the cookie flag alone, and an empty set gives 0.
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
    // With no known name the engine is not asked, and `done` runs before remove() returns. In the
    // other case it runs later, from the engine's answer.
    if (types == 0) {
        done(std::nullopt);
        return;
    }
    // The engine counts back from now; 0 removes everything.
    GTimeSpan span = 0;
    // The span is in microseconds: a `since` one hour before `now` gives 3600 * 1000000 =
    // 3600000000. A `since` equal to or after `now` would give 0 or less, and 0 means everything,
    // so the span is held at 1 or more.
    if (since) span = std::max<GTimeSpan>(1, static_cast<GTimeSpan>((now - *since).count() * G_TIME_SPAN_SECOND));
    constexpr int kSiteStores = WEBKIT_WEBSITE_DATA_LOCAL_STORAGE | WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES;
    struct Clearing {
        std::function<void(std::optional<std::string>)> done;
        bool emptiesSiteFolders;
        bool emptiesTrackingLog;
    };
    // Site folders are tidied after a clearing without a time limit that covers both local storage
    // and IndexedDB; clearing one of the two leaves them alone. The tracking log is emptied
    // whenever that type is named, whatever the span.
    auto* callback = new Clearing{std::move(done), span == 0 && (types & kSiteStores) == kSiteStores,
                                  (types & WEBKIT_WEBSITE_DATA_ITP) != 0};
    webkit_website_data_manager_clear(
        webkit_network_session_get_website_data_manager(session), types, span, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Clearing> finished(static_cast<Clearing*>(data));
            auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(source);
            GError* error = nullptr;
            std::optional<std::string> message;
            if (!webkit_website_data_manager_clear_finish(manager, result, &error)) {
                message = error ? error->message : "The web engine did not remove the data.";
                if (error) g_error_free(error);
            } else {
                if (finished->emptiesSiteFolders) removeEmptiedSiteFolders(manager);
                // The engine's clearing succeeded by now, yet a log that could not be emptied is
                // still reported to `done` as an error.
                if (finished->emptiesTrackingLog) message = emptyTrackingLog(manager);
            }
            finished->done(message);
        },
        callback);
}

void removeCookies(WebKitNetworkSession* session, const std::set<std::string>& hosts,
                   std::function<void(int sites, std::optional<std::string> error)> done) {
    auto removal = std::make_shared<CookieRemoval>();
    // The extra reference keeps the manager alive across the asynchronous steps; ~CookieRemoval()
    // gives it back.
    removal->manager =
        WEBKIT_WEBSITE_DATA_MANAGER(g_object_ref(webkit_network_session_get_website_data_manager(session)));
    removal->hosts = hosts;
    removal->done = std::move(done);
    if (hosts.empty()) return removal->done(0, std::nullopt);
    fetchCookieSites(*removal, [removal](GList* sites, std::optional<std::string> unread) {
        // Ownership of the list passes to `removal`, which must hold it until the engine has
        // answered the removal and the count was reported.
        removal->sites = sites;
        if (unread) return removal->done(0, "Vesk could not read the cookies. " + *unread);
        // A null list is how an empty result looks in GLib: no site matched, so there is nothing
        // to remove or check.
        if (!sites) return removal->done(0, std::nullopt);
        // A shared_ptr on the heap is what the C callback can carry; it keeps `removal` alive
        // until the answer.
        auto* kept = new std::shared_ptr<CookieRemoval>(removal);
        webkit_website_data_manager_remove(
            removal->manager, WEBKIT_WEBSITE_DATA_COOKIES, removal->sites, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<CookieRemoval>> call(
                    static_cast<std::shared_ptr<CookieRemoval>*>(data));
                GError* error = nullptr;
                if (!webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error)) {
                    std::string message = error ? error->message : "The web engine did not remove them.";
                    if (error) g_error_free(error);
                    return (*call)->done(0, "The cookies were not removed. " + message);
                }
                checkCookiesGone(*call);
            },
            kept);
    });
}

}  // namespace vesk::web::website_data
