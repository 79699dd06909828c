/*
 * Starts and stops one LibrarySync as the two sync settings change. follow() must come first,
 * since it stores the session and windows that the stores read; after that followSettings() either
 * builds the stores and the sync, or tears them down. Notices from the running sync go to the
 * front window's toasts.
 */
#include "app/shell/library_syncing.h"

#include "app/shell/browser_windows.h"
#include "app/shell/front_window.h"
#include "core/files/library_paths.h"
#include "core/pagezoom/site_zoom.h"
#include "core/search/user_engines.h"
#include "core/sync/bookmark_changes.h"
#include "core/sync/history_changes.h"
#include "core/sync/passage_changes.h"
#include "core/sync/permission_sync.h"
#include "core/sync/preference_stores.h"
#include "core/workspace/workspace_model.h"

namespace vesk {

namespace {

std::filesystem::path syncFolder(const std::filesystem::path& support) { return support / "Library" / "Sync"; }

// Keeps other schemes, such as file addresses that mean something only on this machine, out of the
// shared list.
bool isWebPage(const std::string& url) { return url.starts_with("https://") || url.starts_with("http://"); }

}  // namespace

std::vector<MachineTab> LibrarySyncing::openTabs() const {
    std::vector<MachineTab> open;
    for (const auto& model : windows_->models())
        for (const TabPointer& tab : model->tabs.get())
            if (isWebPage(tab->url.get())) open.push_back({tab->title.get(), tab->url.get()});
    return open;
}

SyncModel& LibrarySyncing::model() {
    // Needs only the services, so the settings can ask for the model before follow() has run.
    if (!model_)
        model_ = std::make_unique<SyncModel>(services_.preferences, syncFolder(services_.profile),
                                             libraryFolderFor(library_paths::profile()));
    return *model_;
}

void LibrarySyncing::follow(std::shared_ptr<BrowserSession> session, BrowserWindows& windows) {
    session_ = std::move(session);
    windows_ = &windows;
    // The first call resumes; a later change of either setting joins instead. The session and
    // windows are set above because stores() captures the session at once.
    followSettings(LibrarySync::Start::resume);
    settings_ += services_.preferences.changed().connect([this](const std::string& key) {
        if (key == kSyncEnabledKey || key == kSyncDeviceKey) followSettings(LibrarySync::Start::join);
    });
}

std::vector<std::unique_ptr<SyncedStore>> LibrarySyncing::stores(const std::string& device) {
    std::shared_ptr<BrowserSession> bookmarks = session_;
    Preferences& preferences = services_.preferences;
    std::vector<std::unique_ptr<SyncedStore>> stores;
    stores.push_back(bookmarkStore({[bookmarks] { return bookmarks->bookmarkCollection(); },
                                    [bookmarks](BookmarkCollection merged) {
                                        // Where folders and separators stand is this machine's own layout.
                                        bookmarks->editBookmarks([&](BookmarkCollection& collection) {
                                            // The local places move into the merged collection
                                            // before it replaces the local one; in the other order
                                            // they would already be overwritten.
                                            merged.places = std::move(collection.places);
                                            collection = std::move(merged);
                                        });
                                    },
                                    {&bookmarks->bookmarks.changed(), &bookmarks->bookmarkFolders.changed()}}));
    stores.push_back(historySyncStore(services_.workspace.history(), device));
    stores.push_back(passageSyncStore(services_.workspace.kept()));
    stores.push_back(preferenceObjectStore(preferences, SiteZoom::kSitesKey, "zoom"));
    stores.push_back(preferenceListStore(preferences, user_search_engines::kListKey, "engines"));
    stores.push_back(permissionSyncStore(bookmarks->permissions()));
    stores.push_back(tabsSyncStore({[this] { return openTabs(); }, g_get_host_name(), device, otherMachineTabs_}));
    return stores;
}

void LibrarySyncing::followSettings(LibrarySync::Start start) {
    bool on = services_.preferences.get<bool>(kSyncEnabledKey, false);
    std::string device = services_.preferences.get<std::string>(kSyncDeviceKey, "");
    // Sync that is switched on but has no device name yet counts as off.
    if (!on || device.empty()) {
        // The observer goes before the sync that owns the observed notice, and the list is emptied
        // so that no view goes on showing tabs from machines no longer followed.
        notices_.cut();
        sync_.reset();
        otherMachineTabs_.set({});
        return;
    }
    // Both settings lead here, so a second change while sync runs must not build another
    // LibrarySync over the same folder.
    if (sync_) return;
    const std::filesystem::path& profile = services_.profile;
    sync_ = std::make_unique<LibrarySync>(LibrarySyncPlaces{syncFolder(profile), profile / "SyncSetAside"}, device,
                                          stores(device), start);
    notices_ += sync_->notice.observe([this] {
        const std::string& notice = sync_->notice.get();
        if (!notice.empty())
            services_.front.frontToasts().show(notice, ToastCenter::Kind::error,
                                               ToastCenter::Icon::symbol("exclamationmark.circle"));
    });
}

}  // namespace vesk
