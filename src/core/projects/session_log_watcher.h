#pragma once
// Tells when an agent tool wrote to its session logs: watches folder trees (inotify, a watch per
// folder, added as folders appear; polling when the system runs out of watches), keeps relevant
// paths only, and reports each burst once, after a quiet delay but never later than a maximum delay.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk {

class SessionLogWatcher {
public:
    using Relevance = std::function<bool(const std::string& path)>;
    using Clock = std::chrono::steady_clock;

    // `onChange` runs on the watcher's own thread. Without a maximum delay it is the larger of
    // 3 × delay and delay + 1 s. `watchLimit` caps the watches used before polling (for tests).
    SessionLogWatcher(std::vector<std::string> roots, double delay, std::optional<double> maximumDelay,
                      Relevance isRelevant, std::function<void()> onChange,
                      std::optional<std::size_t> watchLimit = std::nullopt);
    ~SessionLogWatcher();
    SessionLogWatcher(const SessionLogWatcher&) = delete;
    SessionLogWatcher& operator=(const SessionLogWatcher&) = delete;

    // True when watching (also when it already was); false without roots or when it cannot start.
    bool start();
    // Ends watching and drops a pending report; safe to call more than once.
    void stop();

    const std::vector<std::string>& roots() const { return roots_; }
    double delay() const { return delay_; }
    double maximumDelay() const { return maximumDelay_; }
    bool isPolling() const;

    // Whether a path matters to discovery: logs below the claude root (not in "subagents" or
    // "tool-results") and its project folders; logs below the codex "sessions" and its index.
    static bool isSessionLog(const std::string& path, const std::string& codexRoot, const std::string& claudeRoot);

private:
    void run();
    void received(const std::vector<std::string>& paths);
    void fire();
    void readEvents(std::vector<std::string>& paths);
    bool addWatches(const std::string& folder, std::vector<std::string>* found);
    void switchToPolling();
    std::vector<std::string> pollChanges();
    void wake();

    const std::vector<std::string> roots_;
    const double delay_;
    const double maximumDelay_;
    const Relevance isRelevant_;
    const std::function<void()> onChange_;
    const std::optional<std::size_t> watchLimit_;

    std::thread thread_;  // the watcher's queue
    int inotify_ = -1;
    int wakeFd_ = -1;
    std::map<int, std::string> watches_;  // used on the watcher's thread only
    std::map<std::string, std::pair<long long, long long>> snapshot_;  // polling: path → (mtime ns, size)

    mutable std::mutex lock_;
    std::optional<Clock::time_point> firstPending_;
    std::optional<Clock::time_point> scheduled_;
    bool stopped_ = false;
    bool quit_ = false;
    bool polling_ = false;
};

}  // namespace vesk
