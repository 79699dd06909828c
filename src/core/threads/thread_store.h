#pragma once
// One JSON file per agent thread in a folder of its own, and the pictures sent with its turns in
// "Attachments/<thread id>/". Writes, deletions and the load run in call order on one serial worker.
// Unreadable thread files are logged and skipped, never overwritten, until removeUnreadable.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/serial_queue.h"
#include "core/threads/agent_thread.h"

namespace vesk {

namespace fs = std::filesystem;

class AgentThreadStore {
public:
    struct SaveError {
        std::string message;
        int code = 0;  // errno of a failed write, 0 for an encoding failure
    };
    using SaveResult = std::function<void(const std::string& threadID, const std::optional<SaveError>& error)>;

    static constexpr std::int64_t kLargestFile = 67108864;  // 64 MiB

    explicit AgentThreadStore(fs::path directory);

    const fs::path& directory() const { return directory_; }

    // Reads every readable thread after all queued writes; `done` runs on the main loop, after
    // `onUnreadable` when some thread files could not be read (they are left as they are).
    void loadAll(std::function<void(std::vector<AgentThread>)> done);
    // The readable threads; the names of thread files that do not read go to `unreadable`.
    std::vector<AgentThread> readAll(std::vector<std::string>* unreadable = nullptr) const;
    // Queues the write; the outcome reaches `onSaveResult` (as it was when save was called) on the main loop.
    void save(const AgentThread& thread);
    // Queues the removal of the thread file and its attachment folder.
    void remove(const std::string& threadID);
    // Removes thread files that do not read (and their attachments), only those modified at or
    // after `since` when given. Returns how many it removed.
    int removeUnreadable(std::optional<Date> since);
    // Copies pictures into the thread's attachment folder; returns the copies, in order.
    std::vector<fs::path> adopt(const std::vector<fs::path>& pictures, const std::string& threadID);
    // Returns when everything queued before has run. Never call it from the store's own worker.
    void flush();

    SaveResult onSaveResult;
    std::function<void(const std::vector<std::string>& fileNames)> onUnreadable;

private:
    fs::path fileOf(const std::string& threadID) const { return directory_ / (threadID + ".json"); }
    fs::path attachmentsOf(const std::string& threadID) const { return directory_ / "Attachments" / threadID; }

    fs::path directory_;
    SerialQueue queue_{"Vesk.threads.store"};
};

}  // namespace vesk
