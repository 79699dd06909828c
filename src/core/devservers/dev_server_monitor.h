#pragma once
// Finds the development servers running on this computer: every listening TCP socket of the
// user's own processes, read from /proc (net/tcp and net/tcp6, then each process's open files),
// with the working folder, command line and start time of its process. A process is inspected once
// and again only when its pid comes back with another start time. Scans run one at a time on a
// worker of their own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/serial_queue.h"
#include "core/devservers/dev_server.h"

namespace vesk {

// One listening process and port.
struct ListeningSocket {
    std::int32_t pid = 0;
    std::string name;  // the process name ("comm")
    int port = 0;
    std::vector<std::string> addresses;
    bool operator==(const ListeningSocket&) const = default;
};

namespace ProcNet {

// A row of a TCP table in the listening state (0A).
struct Listener {
    std::string address;  // "*" for every address
    int port = 0;
    std::uint64_t inode = 0;
    bool operator==(const Listener&) const = default;
};

// The listening rows of /proc/net/tcp or /proc/net/tcp6 text; malformed rows are skipped.
std::vector<Listener> parse(std::string_view table);

// The listening sockets of the processes whose open files can be read under `root` (/proc): one
// per process and port (port 1 or more), each address once in the order first seen. A socket
// whose process cannot be found is left out.
std::vector<ListeningSocket> list(const std::filesystem::path& root);

}  // namespace ProcNet

namespace ProcessFacts {

// The start of a process in clock ticks after boot (field 22 of "stat").
std::optional<std::uint64_t> startTicks(const std::filesystem::path& root, std::int32_t pid);
// The date of a start in ticks, by the boot time ("btime") in `root`/stat.
std::optional<Date> startDate(const std::filesystem::path& root, std::uint64_t ticks);
std::optional<std::string> workingDirectory(const std::filesystem::path& root, std::int32_t pid);
std::optional<std::vector<std::string>> arguments(const std::filesystem::path& root, std::int32_t pid);
// NUL-ended strings, bad UTF-8 replaced by U+FFFD; a last string without its NUL is dropped.
std::optional<std::vector<std::string>> parseCommandLine(std::string_view bytes);

}  // namespace ProcessFacts

class DevServerMonitor {
public:
    struct Process {
        std::optional<std::string> cwd;
        std::optional<std::vector<std::string>> arguments;
        std::optional<Date> startedAt;
    };
    // Each may be called on the monitor's worker.
    struct Readers {
        std::function<std::vector<ListeningSocket>()> lister;
        std::function<Process(std::int32_t pid)> inspector;
        // What tells one process from a later one with the same pid.
        std::function<std::optional<std::uint64_t>(std::int32_t pid)> startTime;
    };
    static Readers procReaders(const std::filesystem::path& root = "/proc");

    explicit DevServerMonitor(Readers readers = procReaders());
    DevServerMonitor(const DevServerMonitor&) = delete;
    DevServerMonitor& operator=(const DevServerMonitor&) = delete;

    // The servers now, sorted by port then pid; blocks the calling thread.
    std::vector<DevServer> scanNow();
    // scanNow on the monitor's worker; `done` runs on the main loop.
    void scan(std::function<void(std::vector<DevServer>)> done);
    int pollCount() const;
    // How many processes were inspected since creation.
    int inspections() const;

private:
    struct Known {
        std::optional<std::uint64_t> start;
        std::optional<Date> startedAt;
        std::string cwd;
        std::string command;
        std::string tool;
    };

    Readers readers_;
    mutable std::mutex mutex_;
    std::map<std::int32_t, Known> known_;
    int pollCount_ = 0;
    int inspections_ = 0;
    // Last, so that queued scans finish before the rest goes.
    SerialQueue queue_{"Vesk.devservers.monitor"};
};

}  // namespace vesk
