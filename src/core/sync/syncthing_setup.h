#pragma once
// What Vesk asks of the user's Syncthing: this machine's ID, the machines it syncs with, and the one
// folder it shares with them, the profile's "Library/Sync" folder, under the profile's folder ID.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/outcome.h"
#include "core/sync/syncthing_client.h"

namespace vesk {

// The default profile's folder ID, as setups made before profiles had their own keep it.
inline constexpr std::string_view kLibraryFolderId = "vesk-library";

// How Syncthing knows a profile's synced folder; the same profile name gives the same folder on
// every machine, and two profiles of one machine never share one.
struct LibraryFolder {
    std::string id;     // "vesk-library", "vesk-library-work", "vesk-library-travel-plans-3f9a0c1e"
    std::string label;  // "Vesk Library", "Vesk Library (Work)"
    bool operator==(const LibraryFolder&) const = default;
};

// The default profile's folder for none, else "vesk-library-" and the name in lower-case ASCII
// letters, digits and dashes, with a short hash of the name whenever that form is not the name.
LibraryFolder libraryFolderFor(const std::optional<std::string>& profile);

struct SyncMachine {
    std::string deviceId;
    std::string name;
    bool connected = false;
    std::optional<std::string> lastSeen;  // Syncthing's own time text, none when never seen
    bool operator==(const SyncMachine&) const = default;
};

struct LibraryFolderState {
    bool shared = false;  // the folder is in Syncthing's configuration
    bool paused = false;
    std::string state;  // Syncthing's word: "idle", "syncing", "scanning", "error"…
    std::int64_t filesToSync = 0;
    std::int64_t errors = 0;
    bool operator==(const LibraryFolderState&) const = default;
};

struct SyncthingStatus {
    std::string ownDeviceId;
    std::vector<SyncMachine> machines;  // without this one
    LibraryFolderState library;
    bool operator==(const SyncthingStatus&) const = default;
};

// A device ID as Syncthing writes it (eight groups of seven letters and digits, upper case) from
// what the user pasted (spaces, lower case, no dashes); nothing when it cannot be one.
std::optional<std::string> normalDeviceId(const std::string& typed);

// "Up to date", "Syncing 3 files", "Paused", "2 errors"…, for the pane.
std::string folderStateSentence(const LibraryFolderState& state);

class SyncthingSetup {
public:
    template <class T>
    using Done = std::function<void(Outcome<T>)>;

    SyncthingSetup(SyncthingClient& client, LibraryFolder folder);

    const LibraryFolder& folder() const { return folder_; }

    void readStatus(Done<SyncthingStatus> done);
    // Shares `folder` as the library folder with every machine Syncthing knows, unpaused.
    void shareLibrary(const std::filesystem::path& folder, Done<bool> done);
    void pauseLibrary(bool paused, Done<bool> done);
    // Adds the machine and shares the library folder with it when the folder is shared.
    void addMachine(const std::string& deviceId, const std::string& name, Done<bool> done);
    void removeMachine(const std::string& deviceId, Done<bool> done);

private:
    void shareWithEveryMachine(Done<bool> done);
    std::string folderPath() const;
    SyncthingClient& client_;
    LibraryFolder folder_;
};

}  // namespace vesk
