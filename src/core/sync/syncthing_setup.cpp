#include "core/sync/syncthing_setup.h"

#include <memory>

#include <glib.h>

namespace vesk {

namespace {

std::string escaped(const std::string& text) {
    char* escapedText = g_uri_escape_string(text.c_str(), nullptr, false);
    std::string result = escapedText;
    g_free(escapedText);
    return result;
}

// Runs `next` with the value, or hands the failure on.
template <class T, class Next>
SyncthingClient::Answer then(SyncthingSetup::Done<T> done, Next next) {
    return [done = std::move(done), next = std::move(next)](Outcome<Json> answer) mutable {
        if (answer.failed()) return done(Outcome<T>::failure(answer.error));
        next(std::move(*answer.value), std::move(done));
    };
}

void succeed(const Json&, SyncthingSetup::Done<bool> done) { done(Outcome<bool>::success(true)); }

std::vector<SyncMachine> machinesFrom(const Json& devices, const std::string& own) {
    std::vector<SyncMachine> machines;
    if (!devices.is_array()) return machines;
    for (const Json& device : devices) {
        std::string id = json::string(device, "deviceID");
        if (id.empty() || id == own) continue;
        machines.push_back({id, json::string(device, "name"), false, std::nullopt});
    }
    return machines;
}

constexpr std::size_t kLongestNamePart = 32;

// Lower-case ASCII letters and digits, anything else one dash between them.
std::string idLetters(const std::string& name) {
    std::string letters;
    for (char character : name) {
        char lower = g_ascii_tolower(character);
        if (g_ascii_isalnum(lower)) letters += lower;
        else if (!letters.empty() && letters.back() != '-') letters += '-';
        if (letters.size() == kLongestNamePart) break;
    }
    while (!letters.empty() && letters.back() == '-') letters.pop_back();
    return letters;
}

}  // namespace

LibraryFolder libraryFolderFor(const std::optional<std::string>& profile) {
    if (!profile) return {std::string(kLibraryFolderId), "Vesk Library"};
    std::string letters = idLetters(*profile);
    if (letters != *profile) {
        gchar* hash = g_compute_checksum_for_string(G_CHECKSUM_SHA256, profile->c_str(), -1);
        letters += (letters.empty() ? "" : "-") + std::string(hash, 8);
        g_free(hash);
    }
    return {std::string(kLibraryFolderId) + "-" + letters, "Vesk Library (" + *profile + ")"};
}

SyncthingSetup::SyncthingSetup(SyncthingClient& client, LibraryFolder folder)
    : client_(client), folder_(std::move(folder)) {}

std::string SyncthingSetup::folderPath() const { return "/rest/config/folders/" + escaped(folder_.id); }

std::optional<std::string> normalDeviceId(const std::string& typed) {
    std::string letters;
    for (char character : typed) {
        if (character == '-' || g_ascii_isspace(character)) continue;
        char upper = g_ascii_toupper(character);
        bool base32 = (upper >= 'A' && upper <= 'Z') || (upper >= '2' && upper <= '7');
        if (!base32) return std::nullopt;
        letters += upper;
    }
    if (letters.size() != 56) return std::nullopt;
    std::string grouped;
    for (std::size_t start = 0; start < letters.size(); start += 7)
        grouped += (start ? "-" : "") + letters.substr(start, 7);
    return grouped;
}

std::string folderStateSentence(const LibraryFolderState& state) {
    if (!state.shared) return "Not shared yet";
    if (state.paused) return "Paused";
    if (state.errors > 0) return std::to_string(state.errors) + (state.errors == 1 ? " error" : " errors");
    if (state.state == "error") return "Syncthing reports an error";
    if (state.filesToSync > 0)
        return "Syncing " + std::to_string(state.filesToSync) + (state.filesToSync == 1 ? " file" : " files");
    if (state.state == "scanning") return "Looking for changes";
    if (state.state == "syncing" || state.state == "sync-preparing") return "Syncing";
    return "Up to date";
}

namespace {

// Each step reads one answer into the status and asks the next question.
struct StatusReading : std::enable_shared_from_this<StatusReading> {
    SyncthingClient& client;
    std::string folderId;
    SyncthingSetup::Done<SyncthingStatus> done;
    SyncthingStatus status;

    StatusReading(SyncthingClient& to, std::string folder, SyncthingSetup::Done<SyncthingStatus> answer)
        : client(to), folderId(std::move(folder)), done(std::move(answer)) {}

    template <class Step>
    void ask(const std::string& path, Step step) {
        client.get(path, [self = shared_from_this(), step](Outcome<Json> answer) {
            if (answer.failed()) return self->done(Outcome<SyncthingStatus>::failure(answer.error));
            (self.get()->*step)(*answer.value);
        });
    }
    void start() { ask("/rest/system/status", &StatusReading::readSystem); }
    void readSystem(const Json& system) {
        status.ownDeviceId = json::string(system, "myID");
        ask("/rest/config/devices", &StatusReading::readDevices);
    }
    void readDevices(const Json& devices) {
        status.machines = machinesFrom(devices, status.ownDeviceId);
        ask("/rest/system/connections", &StatusReading::readConnections);
    }
    void readConnections(const Json& links) {
        for (SyncMachine& machine : status.machines)
            machine.connected =
                json::boolean(json::object(json::object(links, "connections"), machine.deviceId), "connected");
        ask("/rest/stats/device", &StatusReading::readStatistics);
    }
    void readStatistics(const Json& statistics) {
        for (SyncMachine& machine : status.machines) {
            std::string seen = json::string(json::object(statistics, machine.deviceId), "lastSeen");
            if (!seen.empty() && !seen.starts_with("1970-")) machine.lastSeen = seen;
        }
        ask("/rest/config/folders", &StatusReading::readFolders);
    }
    void readFolders(const Json& folders) {
        for (const Json& folder : folders.is_array() ? folders : Json::array())
            if (json::string(folder, "id") == folderId) {
                status.library.shared = true;
                status.library.paused = json::boolean(folder, "paused");
            }
        if (!status.library.shared) return done(Outcome<SyncthingStatus>::success(status));
        ask("/rest/db/status?folder=" + escaped(folderId), &StatusReading::readLibrary);
    }
    void readLibrary(const Json& database) {
        status.library.state = json::string(database, "state");
        status.library.filesToSync = json::integer(database, "needFiles");
        status.library.errors = json::integer(database, "errors") + json::integer(database, "pullErrors");
        done(Outcome<SyncthingStatus>::success(status));
    }
};

}  // namespace

void SyncthingSetup::readStatus(Done<SyncthingStatus> done) {
    std::make_shared<StatusReading>(client_, folder_.id, std::move(done))->start();
}

void SyncthingSetup::shareLibrary(const std::filesystem::path& folder, Done<bool> done) {
    Json config{{"id", folder_.id}, {"label", folder_.label},   {"path", folder.string()}, {"type", "sendreceive"},
                {"paused", false},  {"fsWatcherEnabled", true}, {"fsWatcherDelayS", 1},    {"rescanIntervalS", 60}};
    client_.request("PUT", folderPath(), config, then<bool>(std::move(done), [this](Json, Done<bool> shared) {
                        shareWithEveryMachine(std::move(shared));
                    }));
}

void SyncthingSetup::shareWithEveryMachine(Done<bool> done) {
    client_.get("/rest/config/devices", then<bool>(std::move(done), [this](Json devices, Done<bool> shared) {
                    Json withDevices = Json::array();
                    for (const Json& device : devices.is_array() ? devices : Json::array())
                        withDevices.push_back({{"deviceID", json::string(device, "deviceID")}});
                    client_.request("PATCH", folderPath(), Json{{"devices", withDevices}},
                                    then<bool>(std::move(shared), succeed));
                }));
}

void SyncthingSetup::pauseLibrary(bool paused, Done<bool> done) {
    client_.request("PATCH", folderPath(), Json{{"paused", paused}}, then<bool>(std::move(done), succeed));
}

void SyncthingSetup::addMachine(const std::string& deviceId, const std::string& name, Done<bool> done) {
    Json device{{"deviceID", deviceId}, {"name", name}, {"addresses", Json::array({"dynamic"})}};
    client_.request("PUT", "/rest/config/devices/" + escaped(deviceId), device,
                    then<bool>(std::move(done), [this](Json, Done<bool> added) {
                        client_.get("/rest/config/folders",
                                    then<bool>(std::move(added), [this](Json folders, Done<bool> listed) {
                                        for (const Json& folder : folders.is_array() ? folders : Json::array())
                                            if (json::string(folder, "id") == folder_.id)
                                                return shareWithEveryMachine(std::move(listed));
                                        listed(Outcome<bool>::success(true));
                                    }));
                    }));
}

void SyncthingSetup::removeMachine(const std::string& deviceId, Done<bool> done) {
    client_.request("DELETE", "/rest/config/devices/" + escaped(deviceId), nullptr,
                    then<bool>(std::move(done), succeed));
}

}  // namespace vesk
