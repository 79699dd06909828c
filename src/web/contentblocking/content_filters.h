#pragma once
// The engine's side of ad and tracker blocking: lists compiled into a WebKitUserContentFilterStore
// (compiled off the main thread by the engine, kept in the cache folder and loaded at the next
// launch without compiling), and the filters added to the content manager of every page that
// registers, unless blocking is off or the page's site is allowed.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "core/base/lifetime.h"
#include "core/contentblocking/filter_lists.h"

namespace vesk::web {

class ContentFilters {
public:
    // The store lives in `folder`, made when missing.
    explicit ContentFilters(const std::filesystem::path& folder);
    ~ContentFilters();
    ContentFilters(const ContentFilters&) = delete;
    ContentFilters& operator=(const ContentFilters&) = delete;

    // Compiles `rules` under `identifier`, replacing an earlier filter of that name once it
    // compiled; `done` gets the engine's error, or nothing.
    void compile(const std::string& identifier, std::shared_ptr<const std::string> rules,
                 std::function<void(std::optional<std::string> error)> done);
    void forget(const std::string& identifier);
    // Loads filters compiled at an earlier launch; pages get each as it arrives.
    void load(const std::vector<std::string>& identifiers);

    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    // Whether a page address is on a site the user allowed; none allows nothing.
    std::function<bool(const std::string& pageURL)> allows;
    // The names of the lists in use, for a page they blocked; none names them by identifier.
    std::function<std::vector<std::string>()> listNames;

    // A page's manager: given the filters now, and kept up to date until it is finalized.
    void attach(WebKitUserContentManager* manager);
    // A page of the manager starts loading `pageURL` in its main frame: no filters on an allowed site,
    // or where its own window allowed it (`allowedHere`).
    void willLoad(WebKitUserContentManager* manager, const std::string& pageURL, bool allowedHere = false);
    // The filters held now, by identifier.
    std::vector<std::string> identifiers() const;

private:
    struct Page {
        bool allowed = false;
    };
    void added(const std::string& identifier, WebKitUserContentFilter* filter);
    void apply(WebKitUserContentManager* manager);
    static void finalized(gpointer self, GObject* manager);

    WebKitUserContentFilterStore* store_ = nullptr;
    std::map<std::string, WebKitUserContentFilter*> filters_;
    std::map<WebKitUserContentManager*, Page> pages_;
    bool enabled_ = true;
    Lifetime life_;
};

// Tracking prevention and the cookie policy of a session.
void applyTrackingSettings(WebKitNetworkSession* session, bool preventTracking, filter_lists::CookiePolicy cookies);

}  // namespace vesk::web
