#pragma once
// What the Sync settings show and do: finds the user's Syncthing, reads its state while asked to
// watch, shares the Library's synced folder when the user turns sync on (nothing is shared before),
// and adds and removes the machines it syncs with. "VeskSyncEnabled" and "VeskSyncDevice" keep the
// choice and this machine's ID for the journals.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/sync/syncthing_setup.h"

namespace vesk {

class Preferences;

inline constexpr const char* kSyncEnabledKey = "VeskSyncEnabled";
inline constexpr const char* kSyncDeviceKey = "VeskSyncDevice";

struct SyncPaneState {
    // `refused`: Syncthing's config names a GUI Vesk will not send its key to, or Syncthing refuses the key.
    enum class Reach { looking, notInstalled, notRunning, starting, running, refused };
    Reach reach = Reach::looking;
    SyncthingStatus status;
    bool enabled = false;
    bool busy = false;    // a change is on its way to Syncthing
    std::string problem;  // the last failure, in Vesk's words
    bool operator==(const SyncPaneState&) const = default;
};

class SyncModel {
public:
    // `folder` is how Syncthing knows `syncFolder`: one of the profile's own.
    SyncModel(Preferences& preferences, std::filesystem::path syncFolder, LibraryFolder folder);
    ~SyncModel();

    const LibraryFolder& folder() const { return folder_; }

    Published<SyncPaneState> state;

    // Reads Syncthing's state now and every few seconds until `stopWatching`.
    void startWatching();
    void stopWatching();
    void look();
    // Starts the user's Syncthing service (or Syncthing itself where there is no user service manager).
    void startSyncthing();
    void setEnabled(bool on);
    // `typedId` as pasted; a sentence in `problem` when it cannot be a device ID.
    void addMachine(const std::string& typedId, const std::string& name);
    void removeMachine(const std::string& deviceId);

private:
    void connect(const SyncthingAccess& access);
    void read();
    void change(std::function<void(SyncPaneState&)> edit);
    SyncthingSetup::Done<bool> thenLook();

    Preferences& preferences_;
    std::filesystem::path syncFolder_;
    LibraryFolder folder_;
    std::unique_ptr<SyncthingClient> client_;
    std::unique_ptr<SyncthingSetup> setup_;
    OwnedTimer poll_;
    OwnedTimer startWait_;
    int startTries_ = 0;
    Lifetime life_;
};

}  // namespace vesk
