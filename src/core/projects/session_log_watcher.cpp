#include "core/projects/session_log_watcher.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/localfile/path_normalizer.h"

namespace vesk {
namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                     IN_DONT_FOLLOW;

std::chrono::steady_clock::duration seconds(double value) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(value));
}

std::vector<std::pair<std::string, bool>> children(const std::string& folder) {
    std::vector<std::pair<std::string, bool>> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        found.emplace_back(std::move(path), isFolder);
    }
    ::closedir(dir);
    return found;
}

void snapshotTree(const std::string& folder, std::map<std::string, std::pair<long long, long long>>& into) {
    for (const auto& [path, isFolder] : children(folder)) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        into[path] = {static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec,
                      static_cast<long long>(info.st_size)};
        if (isFolder) snapshotTree(path, into);
    }
}

}  // namespace

SessionLogWatcher::SessionLogWatcher(std::vector<std::string> roots, double delay, std::optional<double> maximumDelay,
                                     Relevance isRelevant, std::function<void()> onChange,
                                     std::optional<std::size_t> watchLimit)
    : roots_(std::move(roots)),
      delay_(delay),
      maximumDelay_(maximumDelay.value_or(std::max(3 * delay, delay + 1))),
      isRelevant_(std::move(isRelevant)),
      onChange_(std::move(onChange)),
      watchLimit_(watchLimit) {}

SessionLogWatcher::~SessionLogWatcher() { stop(); }

bool SessionLogWatcher::isPolling() const {
    std::lock_guard lock(lock_);
    return polling_;
}

bool SessionLogWatcher::start() {
    if (thread_.joinable()) return true;
    if (roots_.empty()) return false;
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) return false;
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        switchToPolling();
    } else {
        for (const auto& root : roots_) {
            if (!addWatches(root, nullptr)) break;
        }
    }
    {
        std::lock_guard lock(lock_);
        stopped_ = false;
        quit_ = false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void SessionLogWatcher::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(lock_);
        stopped_ = true;
        quit_ = true;
        scheduled_.reset();
        firstPending_.reset();
    }
    wake();
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void SessionLogWatcher::wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

bool SessionLogWatcher::addWatches(const std::string& folder, std::vector<std::string>* found) {
    if (polling_) return false;
    if (watchLimit_ && watches_.size() >= *watchLimit_) {
        switchToPolling();
        return false;
    }
    int wd = ::inotify_add_watch(inotify_, folder.c_str(), kWatchMask);
    if (wd < 0) {
        if (errno == ENOSPC || errno == ENOMEM) {
            switchToPolling();
            return false;
        }
        return true;  // gone or not a folder: nothing to watch there
    }
    watches_[wd] = folder;
    for (const auto& [path, isFolder] : children(folder)) {
        if (found) found->push_back(path);
        if (isFolder && !addWatches(path, found)) return false;
    }
    return true;
}

void SessionLogWatcher::switchToPolling() {
    {
        std::lock_guard lock(lock_);
        polling_ = true;
    }
    if (inotify_ >= 0) ::close(inotify_);
    inotify_ = -1;
    watches_.clear();
    snapshot_.clear();
    for (const auto& root : roots_) snapshotTree(root, snapshot_);
}

std::vector<std::string> SessionLogWatcher::pollChanges() {
    std::map<std::string, std::pair<long long, long long>> current;
    for (const auto& root : roots_) snapshotTree(root, current);
    std::vector<std::string> changed;
    for (const auto& [path, stamp] : current) {
        auto it = snapshot_.find(path);
        if (it == snapshot_.end() || it->second != stamp) changed.push_back(path);
    }
    for (const auto& [path, stamp] : snapshot_) {
        if (!current.contains(path)) changed.push_back(path);
    }
    snapshot_ = std::move(current);
    return changed;
}

void SessionLogWatcher::readEvents(std::vector<std::string>& paths) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        ssize_t length = ::read(inotify_, buffer, sizeof buffer);
        if (length <= 0) return;
        for (char* at = buffer; at < buffer + length;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: anything may have changed.
                for (const auto& root : roots_) paths.push_back(root);
                continue;
            }
            auto folder = watches_.find(event->wd);
            if (folder == watches_.end()) continue;
            if (event->mask & IN_IGNORED) {
                std::string lost = folder->second;
                watches_.erase(folder);
                // A watch follows a folder, not its path: once a root is gone, look at paths instead.
                if (std::find(roots_.begin(), roots_.end(), lost) != roots_.end()) {
                    switchToPolling();
                    return;
                }
                continue;
            }
            std::string path = event->len > 0 ? folder->second + "/" + event->name : folder->second;
            paths.push_back(path);
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                // What was written into the new folder before its watch existed counts too.
                if (!addWatches(path, &paths)) return;
            }
        }
    }
}

void SessionLogWatcher::run() {
    auto lastPoll = Clock::now();
    for (;;) {
        std::optional<Clock::time_point> deadline;
        bool polling;
        {
            std::lock_guard lock(lock_);
            if (quit_) break;
            deadline = scheduled_;
            polling = polling_;
        }
        auto now = Clock::now();
        long long waitMs = -1;
        if (deadline) waitMs = std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count());
        if (polling) {
            auto untilPoll = std::chrono::ceil<std::chrono::milliseconds>(lastPoll + seconds(delay_) - now).count();
            waitMs = waitMs < 0 ? std::max<long long>(0, untilPoll) : std::min(waitMs, std::max<long long>(0, untilPoll));
        }
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {inotify_, POLLIN, 0}};
        int ready = ::poll(fds, inotify_ >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(waitMs, INT_MAX)));
        if (ready < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t drained;
            [[maybe_unused]] auto got = ::read(wakeFd_, &drained, sizeof drained);
        }
        {
            std::lock_guard lock(lock_);
            if (quit_) break;
        }
        std::vector<std::string> paths;
        if (inotify_ >= 0 && (fds[1].revents & POLLIN)) readEvents(paths);
        if (isPolling() && Clock::now() >= lastPoll + seconds(delay_)) {
            auto changed = pollChanges();
            paths.insert(paths.end(), changed.begin(), changed.end());
            lastPoll = Clock::now();
        }
        received(paths);
        bool due;
        {
            std::lock_guard lock(lock_);
            due = scheduled_ && Clock::now() >= *scheduled_;
        }
        if (due) fire();
    }
    if (inotify_ >= 0) ::close(inotify_);
    ::close(wakeFd_);
    inotify_ = wakeFd_ = -1;
    watches_.clear();
}

void SessionLogWatcher::received(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    bool relevant = false;
    for (const auto& path : paths) {
        if (isRelevant_(path)) {
            relevant = true;
            break;
        }
    }
    if (!relevant) return;
    auto now = Clock::now();
    std::lock_guard lock(lock_);
    if (stopped_) return;
    auto first = firstPending_.value_or(now);
    firstPending_ = first;
    scheduled_ = std::min(now + seconds(delay_), first + seconds(maximumDelay_));
}

void SessionLogWatcher::fire() {
    {
        std::lock_guard lock(lock_);
        if (stopped_) return;
        firstPending_.reset();
        scheduled_.reset();
    }
    if (onChange_) onChange_();
}

bool SessionLogWatcher::isSessionLog(const std::string& path, const std::string& codexRoot,
                                     const std::string& claudeRoot) {
    std::string p = PathNormalizer::composed(path);
    std::string claude = PathNormalizer::composed(claudeRoot);
    if (PathNormalizer::contains(claude, p)) {
        if (p.find("/subagents/") != std::string::npos || p.find("/tool-results/") != std::string::npos) return false;
        if (p.ends_with(".jsonl")) return true;
        std::size_t skip = claude.size() + 1;
        return p.size() <= skip || p.find('/', skip) == std::string::npos;
    }
    std::string codex = PathNormalizer::composed(codexRoot);
    if (PathNormalizer::contains(codex + "/sessions", p)) return p.ends_with(".jsonl");
    return p == codex + "/session_index.jsonl";
}

}  // namespace vesk
