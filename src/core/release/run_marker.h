#pragma once
// "running.json": written when a run begins, removed at a clean quit; still there at the next
// launch means the previous run ended unexpectedly (unless another live instance owns it).

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/base/dates.h"

namespace vesk {

class RunMarker {
public:
    struct Record {
        pid_t processID = 0;
        Date launchedAt;
        std::string version;
    };

    explicit RunMarker(const std::filesystem::path& directory);

    // Records this run; true when the previous run ended unexpectedly.
    bool begin(pid_t processID, Date now, const std::string& version,
               const std::function<bool(pid_t)>& isVeskRunning = &RunMarker::isVeskProcess);
    // Removes this run's marker; a marker of another run stays.
    void end(pid_t processID);

    // Whether a live process with that id runs this very program (never, from the build tree).
    static bool isVeskProcess(pid_t processID);

    static std::string encode(const Record& record);
    static std::optional<Record> decode(const std::string& text);

    const std::filesystem::path& url() const { return url_; }

private:
    std::optional<Record> read() const;

    std::filesystem::path url_;
};

}  // namespace vesk
