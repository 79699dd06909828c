/*
 * Keeps at most one process launched ahead of need, for a later run of equal shape to take over
 * with the lines it has already printed. Expiry, a request for another shape or the pool's end
 * discards it.
 */
#include "core/agents/classifier_pool.h"

#include <signal.h>

#include "core/process/child_process.h"

namespace vesk {

struct ClaudeClassifierPool::Idle {
    Shape shape;
    std::shared_ptr<ChildProcess> process;
    OwnedTimer expiry;
    // Output and exit observed while waiting, all on the main loop.
    std::vector<std::string> lines;
    bool exited = false;
};

ClaudeClassifierPool::~ClaudeClassifierPool() { discard(); }

std::optional<ClaudeClassifierPool::Taken> ClaudeClassifierPool::take(const Shape& shape) {
    // A mismatch leaves the waiting process in place.
    if (!idle_ || !(idle_->shape == shape)) return std::nullopt;
    auto idle = std::move(idle_);
    idle->expiry.cancel();
    if (idle->exited) return std::nullopt;
    return Taken{idle->process, std::move(idle->lines)};
}

void ClaudeClassifierPool::prepare(const Shape& shape) {
    // A live match is kept, and its expiry is not extended.
    if (idle_ && idle_->shape == shape && !idle_->exited) return;
    discard();
    std::shared_ptr<ChildProcess> process;
    try {
        process = ChildProcess::launch(shape.executable, shape.arguments, shape.directory, shape.environment);
    } catch (const ChildProcessError&) {
        // A failed launch is not reported; the next `take` simply finds nothing.
        return;
    }
    ++launchCount_;
    auto idle = std::make_shared<Idle>();
    idle->shape = shape;
    idle->process = process;
    // Idle owns the process, so callbacks holding it strongly would form a cycle.
    std::weak_ptr<Idle> weak = idle;
    // Watching keeps the lines for the run that takes the process; its own attach replaces these callbacks.
    process->attach(
        [weak](std::vector<std::string> lines) {
            if (auto alive = weak.lock()) alive->lines.insert(alive->lines.end(), lines.begin(), lines.end());
        },
        [weak](const auto&) {
            if (auto alive = weak.lock()) alive->exited = true;
        });
    idle->expiry.once(idleLimit_, [this, weak] {
        if (auto alive = weak.lock(); alive && alive == idle_) discard();
    });
    idle_ = std::move(idle);
}

void ClaudeClassifierPool::discard() {
    if (!idle_) return;
    auto idle = std::move(idle_);
    idle->expiry.cancel();
    idle->process->closeInput();
    pid_t pid = idle->process->pid();
    // The negative number addresses the whole process group. If that fails and no exit was seen,
    // the process alone is killed.
    if (::kill(-pid, SIGKILL) != 0 && !idle->exited) ::kill(pid, SIGKILL);
}

}  // namespace vesk
