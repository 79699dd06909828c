#pragma once
// Parsed and emphasised diffs by a key the caller chooses (one key names one patch text), kept
// for the run of the application. Main thread only; word comparison runs on a worker thread.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/base/async.h"
#include "core/base/lifetime.h"
#include "core/base/serial_queue.h"
#include "core/diff/file_diff.h"

namespace vesk {

class DiffCache {
public:
    static constexpr std::size_t kLimit = 300;  // a map past this many entries is emptied

    DiffCache();
    ~DiffCache();
    DiffCache(const DiffCache&) = delete;
    DiffCache& operator=(const DiffCache&) = delete;
    static DiffCache& shared();

    // The emphasised entry, else the plain one, else `parse()` stored as the plain entry.
    const FileDiff& plain(const std::string& key, const std::function<FileDiff()>& parse);

    // Hands `done` the emphasised diff on the main loop: at once when it is cached, else after a
    // worker compared `plain`. Cancelling the token drops the answer; the result is still cached.
    CancelToken emphasized(const std::string& key, FileDiff plain, std::function<void(const FileDiff&)> done);

    std::size_t plainCount() const { return plain_.size(); }
    std::size_t emphasizedCount() const { return emphasized_.size(); }

private:
    std::map<std::string, FileDiff> emphasized_;
    std::map<std::string, FileDiff> plain_;
    std::unique_ptr<SerialQueue> worker_;
    Lifetime life_;
};

}  // namespace vesk
