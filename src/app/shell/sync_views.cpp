// The Library's bookmarks, history, kept passages, the zoom kept for each site, the user's own search
// engines and the site permissions kept in step with the synced folder while sync is on, and the
// Sync settings' model.

#include "app/shell/app_delegate.h"
#include "core/files/library_paths.h"
#include "core/pagezoom/site_zoom.h"
#include "core/search/user_engines.h"
#include "core/sync/bookmark_changes.h"
#include "core/sync/history_changes.h"
#include "core/sync/library_sync.h"
#include "core/sync/machine_tabs.h"
#include "core/sync/passage_changes.h"
#include "core/sync/permission_sync.h"
#include "core/sync/preference_stores.h"
#include "core/sync/sync_model.h"

namespace vesk {

namespace {

std::filesystem::path syncFolder(const std::filesystem::path& support) { return support / "Library" / "Sync"; }

bool isWebPage(const std::string& url) { return url.starts_with("https://") || url.starts_with("http://"); }

}  // namespace

std::vector<MachineTab> VeskAppDelegate::openTabs() {
    std::vector<MachineTab> open;
    for (const auto& model : windows().models())
        for (const TabPointer& tab : model->tabs.get())
            if (isWebPage(tab->url.get())) open.push_back({tab->title.get(), tab->url.get()});
    return open;
}

SyncModel& VeskAppDelegate::syncModel() {
    if (!syncModel_)
        syncModel_ = std::make_unique<SyncModel>(preferences_, syncFolder(profileFolder()),
                                                 libraryFolderFor(library_paths::profile()));
    return *syncModel_;
}

void VeskAppDelegate::followSync(LibrarySync::Start start) {
    bool on = preferences_.get<bool>(kSyncEnabledKey, false);
    std::string device = preferences_.get<std::string>(kSyncDeviceKey, "");
    if (!on || device.empty()) {
        librarySyncNotices_.cut();
        librarySync_.reset();
        otherMachineTabs_.set({});
        return;
    }
    if (librarySync_) return;
    std::shared_ptr<BrowserSession> bookmarks = session();
    std::vector<std::unique_ptr<SyncedStore>> stores;
    stores.push_back(bookmarkStore({[bookmarks] { return bookmarks->bookmarkCollection(); },
                                    [bookmarks](BookmarkCollection merged) {
                                        // Where folders and separators stand is this machine's own layout.
                                        bookmarks->editBookmarks([&](BookmarkCollection& collection) {
                                            merged.places = std::move(collection.places);
                                            collection = std::move(merged);
                                        });
                                    },
                                    {&bookmarks->bookmarks.changed(), &bookmarks->bookmarkFolders.changed()}}));
    stores.push_back(historySyncStore(workspace_.history(), device));
    stores.push_back(passageSyncStore(workspace_.kept()));
    stores.push_back(preferenceObjectStore(preferences_, SiteZoom::kSitesKey, "zoom"));
    stores.push_back(preferenceListStore(preferences_, user_search_engines::kListKey, "engines"));
    stores.push_back(permissionSyncStore(bookmarks->permissions()));
    stores.push_back(tabsSyncStore({[this] { return openTabs(); }, g_get_host_name(), device, otherMachineTabs_}));
    librarySync_ =
        std::make_unique<LibrarySync>(LibrarySyncPlaces{syncFolder(profileFolder()), profileFolder() / "SyncSetAside"},
                                      device, std::move(stores), start);
    librarySyncNotices_ += librarySync_->notice.observe([this] {
        const std::string& notice = librarySync_->notice.get();
        if (!notice.empty())
            frontToasts().show(notice, ToastCenter::Kind::error, ToastCenter::Icon::symbol("exclamationmark.circle"));
    });
}

void VeskAppDelegate::bindSync() {
    followSync(LibrarySync::Start::resume);
    observations_ += preferences_.changed().connect([this](const std::string& key) {
        if (key == kSyncEnabledKey || key == kSyncDeviceKey) followSync(LibrarySync::Start::join);
    });
}

}  // namespace vesk
