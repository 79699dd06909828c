#pragma once
// The Library's bookmarks, history, kept passages, the zoom kept for each site, the user's own search
// engines and the site permissions kept in step with the synced folder while sync is on, what the
// other machines have open, and the Sync settings' model.

#include <filesystem>
#include <memory>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/sync/library_sync.h"
#include "core/sync/machine_tabs.h"
#include "core/sync/sync_model.h"

namespace vesk {

class BrowserSession;
class BrowserWindows;
class FrontWindow;
class Preferences;
class WorkspaceModel;

class LibrarySyncing {
public:
    struct Services {
        Preferences& preferences;       // whether sync is on, and the synced preferences
        WorkspaceModel& workspace;      // its history and kept passages
        FrontWindow& front;             // where the sync's notices show
        std::filesystem::path profile;  // the running profile's folder
    };

    explicit LibrarySyncing(Services services) : services_(std::move(services)) {}
    LibrarySyncing(const LibrarySyncing&) = delete;
    LibrarySyncing& operator=(const LibrarySyncing&) = delete;

    // Resumes syncing when it is on, and joins or leaves as the settings change; the session's
    // bookmarks and permissions and the windows' open pages go with the rest.
    void follow(std::shared_ptr<BrowserSession> session, BrowserWindows& windows);
    // The Sync settings' model, made on first use.
    SyncModel& model();
    // What the other machines have open, while syncing; the start pages show it.
    Published<std::vector<MachineTabs>>& otherMachineTabs() { return otherMachineTabs_; }

private:
    void followSettings(LibrarySync::Start start);
    std::vector<std::unique_ptr<SyncedStore>> stores(const std::string& device);
    // The web pages open in the normal windows, for the other machines.
    std::vector<MachineTab> openTabs() const;

    Services services_;
    std::shared_ptr<BrowserSession> session_;
    BrowserWindows* windows_ = nullptr;
    std::unique_ptr<SyncModel> model_;
    std::unique_ptr<LibrarySync> sync_;
    Published<std::vector<MachineTabs>> otherMachineTabs_;
    Subscriptions notices_;
    Subscriptions settings_;
};

}  // namespace vesk
