/*
 * Keeps compiled content filters and decides which pages have them. Filters come from compile() or
 * load(), both of which go through answered() to added(), which stores the filter and refreshes
 * the registered pages. Switching blocking on or off and a page's move to or from an allowed site
 * end in apply(), the one place that adds filters to a page. The pages are held weakly and the
 * filters by reference, and answers that come after the object's end are discarded.
 */
#include "web/contentblocking/content_filters.h"

#include "core/files/private_files.h"
#include "web/contentblocking/blocked_loads.h"
#include "web/runtime/web_extensions.h"

namespace vesk::web {
namespace {

// What an answer of the store needs, guarded by the filters' lifetime.
struct Pending {
    Lifetime::Watch alive;
    ContentFilters* self;
    std::string identifier;
    std::function<void(WebKitUserContentFilter*, std::optional<std::string>)> done;
};

// Takes `pending` back from the engine and finishes the matching operation. The finish call comes
// before the lifetime test because it hands over a reference or an error that has to be freed
// either way.
void answered(GObject* store, GAsyncResult* result, gpointer data, bool saved) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    auto* source = WEBKIT_USER_CONTENT_FILTER_STORE(store);
    WebKitUserContentFilter* filter = saved ? webkit_user_content_filter_store_save_finish(source, result, &error)
                                            : webkit_user_content_filter_store_load_finish(source, result, &error);
    std::optional<std::string> problem;
    if (error) {
        problem = error->message;
        g_error_free(error);
    }
    // `self` and the captured `this` are dead here, so the filter is released without calling
    // `done`.
    if (pending->alive.isOver()) {
        if (filter) webkit_user_content_filter_unref(filter);
        return;
    }
    pending->done(filter, problem);
}

}  // namespace

ContentFilters::ContentFilters(const std::filesystem::path& folder) {
    web_extensions::load();
    private_files::createFolder(folder);
    store_ = webkit_user_content_filter_store_new(folder.c_str());
}

ContentFilters::~ContentFilters() {
    life_.end();
    // Managers can outlive this object; with the weak reference left in place, their finalization
    // would call finalized() on a dead pointer.
    for (auto& [manager, page] : pages_) g_object_weak_unref(G_OBJECT(manager), &ContentFilters::finalized, this);
    for (auto& [identifier, filter] : filters_) webkit_user_content_filter_unref(filter);
    g_object_unref(store_);
}

void ContentFilters::compile(const std::string& identifier, std::shared_ptr<const std::string> rules,
                             std::function<void(std::optional<std::string> error)> done) {
    // The bytes stay with the shared text until the engine lets go of them.
    auto* keep = new std::shared_ptr<const std::string>(rules);
    GBytes* bytes = g_bytes_new_with_free_func(
        rules->data(), rules->size(),
        [](gpointer data) { delete static_cast<std::shared_ptr<const std::string>*>(data); }, keep);
    auto* pending =
        new Pending{life_.watch(), this, identifier,
                    [this, identifier, done = std::move(done)](WebKitUserContentFilter* filter, auto error) {
                        // Without a filter nothing is replaced: after a failed compile, an earlier
                        // filter of that name stays in use.
                        if (filter) added(identifier, filter);
                        done(error);
                    }};
    webkit_user_content_filter_store_save(
        store_, identifier.c_str(), bytes, nullptr,
        [](GObject* store, GAsyncResult* result, gpointer data) { answered(store, result, data, true); }, pending);
    // Drops this function's own reference; the engine holds another for as long as it compiles.
    g_bytes_unref(bytes);
}

void ContentFilters::forget(const std::string& identifier) {
    if (auto found = filters_.find(identifier); found != filters_.end()) {
        // Pages are rid of the filter by name while the rest of their filters stay, so no full
        // apply() is needed.
        for (auto& [manager, page] : pages_)
            webkit_user_content_manager_remove_filter_by_id(manager, identifier.c_str());
        webkit_user_content_filter_unref(found->second);
        filters_.erase(found);
    }
    // Also done for a name not held in memory, so a list compiled at an earlier launch can be
    // forgotten without loading it.
    webkit_user_content_filter_store_remove(store_, identifier.c_str(), nullptr, nullptr, nullptr);
}

void ContentFilters::load(const std::vector<std::string>& identifiers) {
    for (const auto& identifier : identifiers) {
        auto* pending =
            new Pending{life_.watch(), this, identifier, [this, identifier](WebKitUserContentFilter* filter, auto) {
                            if (filter) added(identifier, filter);
                        }};
        webkit_user_content_filter_store_load(
            store_, identifier.c_str(), nullptr,
            [](GObject* store, GAsyncResult* result, gpointer data) { answered(store, result, data, false); }, pending);
    }
}

// Takes over the caller's reference to `filter`. A filter already held under the name is released
// first, and apply() then swaps it out in each page.
void ContentFilters::added(const std::string& identifier, WebKitUserContentFilter* filter) {
    if (auto found = filters_.find(identifier); found != filters_.end())
        webkit_user_content_filter_unref(found->second);
    filters_[identifier] = filter;
    for (auto& [manager, page] : pages_) apply(manager);
}

void ContentFilters::setEnabled(bool on) {
    // Without a change there is nothing to do; apply() would strip and refill every page.
    if (enabled_ == on) return;
    enabled_ = on;
    for (auto& [manager, page] : pages_) apply(manager);
}

void ContentFilters::attach(WebKitUserContentManager* manager) {
    // A second registration would reset the page's allowed state and add another weak reference.
    if (pages_.contains(manager)) return;
    pages_[manager] = {};
    // A weak reference tells when the manager goes without keeping it alive.
    g_object_weak_ref(G_OBJECT(manager), &ContentFilters::finalized, this);
    apply(manager);
}

void ContentFilters::willLoad(WebKitUserContentManager* manager, const std::string& pageURL, bool allowedHere) {
    auto found = pages_.find(manager);
    if (found == pages_.end()) return;
    // Either permission is enough, and without an `allows` function the site list permits nothing.
    bool allowed = allowedHere || (allows && allows(pageURL));
    // The state is remembered between loads, so going from one blocked site to another leaves the
    // filters alone; a move to an allowed site turns false into true and removes them.
    if (found->second.allowed == allowed) return;
    found->second.allowed = allowed;
    apply(manager);
}

std::vector<std::string> ContentFilters::identifiers() const {
    std::vector<std::string> names;
    for (const auto& [identifier, filter] : filters_) names.push_back(identifier);
    return names;
}

void ContentFilters::apply(WebKitUserContentManager* manager) {
    // Starting from none keeps repeated calls from adding a filter twice and drops replaced ones.
    // It also removes filters that other code put on this manager.
    webkit_user_content_manager_remove_all_filters(manager);
    // The manager must be registered: the index would otherwise create an entry that no weak
    // reference ever removes.
    if (!enabled_ || pages_[manager].allowed) return;
    for (auto& [identifier, filter] : filters_) webkit_user_content_manager_add_filter(manager, filter);
}

// The object is already going away, so its address serves as a map key and nothing more.
void ContentFilters::finalized(gpointer self, GObject* manager) {
    static_cast<ContentFilters*>(self)->pages_.erase(reinterpret_cast<WebKitUserContentManager*>(manager));
}

void applyTrackingSettings(WebKitNetworkSession* session, bool preventTracking, filter_lists::CookiePolicy cookies) {
    webkit_network_session_set_itp_enabled(session, preventTracking);
    // Refusing third-party cookies is the starting point, and stays for any policy other than
    // `all` and `none`.
    WebKitCookieAcceptPolicy policy = WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY;
    if (cookies == filter_lists::CookiePolicy::all) policy = WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS;
    if (cookies == filter_lists::CookiePolicy::none) policy = WEBKIT_COOKIE_POLICY_ACCEPT_NEVER;
    webkit_cookie_manager_set_accept_policy(webkit_network_session_get_cookie_manager(session), policy);
}

}  // namespace vesk::web
