#pragma once
// At most one claude classify process started ahead, waiting for its prompt on standard input,
// for the next classify run with exactly the same command line, folder and environment.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/timer.h"

namespace vesk {

class ChildProcess;

class ClaudeClassifierPool {
public:
    struct Shape {
        std::filesystem::path executable;
        std::vector<std::string> arguments;
        std::filesystem::path directory;
        std::map<std::string, std::string> environment;
        bool operator==(const Shape&) const = default;
    };

    // A process handed over, with any output lines it wrote while waiting.
    struct Taken {
        std::shared_ptr<ChildProcess> process;
        std::vector<std::string> lines;
    };

    explicit ClaudeClassifierPool(std::chrono::milliseconds idleLimit = std::chrono::seconds(600)) : idleLimit_(idleLimit) {}
    ~ClaudeClassifierPool();
    ClaudeClassifierPool(const ClaudeClassifierPool&) = delete;
    ClaudeClassifierPool& operator=(const ClaudeClassifierPool&) = delete;

    // The waiting process when its shape matches and it is still alive; the pool is then empty.
    std::optional<Taken> take(const Shape& shape);
    // Makes sure a live process of this shape waits; a launch failure leaves the pool empty.
    void prepare(const Shape& shape);
    // Kills and forgets the waiting process.
    void discard();

    bool isHolding() const { return idle_ != nullptr; }
    int launchCount() const { return launchCount_; }

private:
    struct Idle;

    std::chrono::milliseconds idleLimit_;
    std::shared_ptr<Idle> idle_;
    int launchCount_ = 0;
};

}  // namespace vesk
