#pragma once
// The git branch a folder is on, read from the repository's HEAD file (never by starting git) on the
// background file pool, with each answer, a missing branch included, kept for 60 seconds.
// `branch` runs on the main loop and answers there.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vesk {

class GitBranchReader {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Answer = std::function<void(std::optional<std::string> branch)>;
    static constexpr std::chrono::seconds kLifetime{60};

    static GitBranchReader& shared();

    explicit GitBranchReader(Clock clock = std::chrono::steady_clock::now);
    GitBranchReader(const GitBranchReader&) = delete;
    GitBranchReader& operator=(const GitBranchReader&) = delete;

    // Answers at once from a fresh cached answer, else after reading on the worker.
    void branch(const std::string& path, Answer done);

    // The uncached, blocking read: the branch name, 7 characters of a detached commit, or none.
    static std::optional<std::string> read(const std::string& path);

private:
    struct Cached {
        std::optional<std::string> branch;
        std::chrono::steady_clock::time_point at;
    };
    struct State {
        std::map<std::string, Cached> cache;
    };

    Clock clock_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vesk
