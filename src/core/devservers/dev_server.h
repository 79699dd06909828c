#pragma once
// A running development server as the monitor found it, and the log of servers seen per project
// and port ("devservers.json" in the project library's folder).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk {

struct DevServer {
    std::int32_t pid = 0;
    int port = 0;
    // The command line with secrets masked, or the process name when it could not be read.
    std::string command;
    std::string cwd;  // empty when unknown
    // The project's folder path; set by the dev servers model.
    std::optional<std::string> projectID;
    std::optional<Date> startedAt;
    // "*", "127.0.0.1", "::1"…, each once, in the order first seen.
    std::vector<std::string> addresses;
    std::optional<std::string> tool;

    // "<pid>:<port>"
    std::string id() const { return std::to_string(pid) + ":" + std::to_string(port); }
    // `tool`, else the tool of `command`.
    std::string toolName() const;
    bool operator==(const DevServer&) const = default;
};

Json toJson(const DevServer& server);
// Throws on a missing or mistyped required member.
DevServer devServerFromJson(const Json& value);

struct DevServerLog {
    struct Entry {
        std::string projectID;
        int port = 0;
        std::string command;  // the tool name
        Date lastSeen;
        bool operator==(const Entry&) const = default;
    };

    static constexpr std::size_t kLimit = 50;

    // Newest first, at most 50, one per project and port.
    std::vector<Entry> entries;

    // Records the servers of a scan; whether the log changed in a way worth writing.
    bool record(const std::vector<DevServer>& servers, Date at);
    // The most recently seen entry for a port.
    std::optional<Entry> last(int port) const;
    // Stored command lines become tool names; whether any entry changed.
    bool trimCommands();

    // Pretty-printed with sorted keys and whole-second ISO 8601 dates, as `jq -S .` writes it.
    std::string encoded() const;
    // Writes through the private-file writer; throws FileError.
    void save(const std::filesystem::path& file) const;

    // What loading a file found: the entries that decode, and whether the file was set aside.
    struct Loaded {
        std::vector<Entry> entries;
        std::size_t skipped = 0;
        bool damaged = false;
    };
    // Decodes each entry on its own; an entry that does not decode is skipped. Nothing for text
    // that is not a log at all.
    static std::optional<Loaded> decode(std::string_view text);
    // Reads the file; a file that is no log is set aside as "devservers.json.damaged" and reported
    // to the log of the program. A missing file gives an empty log.
    static DevServerLog load(const std::filesystem::path& file);

    bool operator==(const DevServerLog&) const = default;
};

}  // namespace vesk
