#pragma once
// The comparison model's unit of asynchronous work, shared by its source files.

#include <memory>
#include <utility>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/comparison/tab_comparison_model.h"

namespace vesk {

// One piece of asynchronous work; cancelling it stops its timers, its hidden page reads and its
// agent call, and every callback of a cancelled task returns without touching the model.
struct TabComparisonModel::Task {
    bool cancelled = false;
    std::vector<std::unique_ptr<OwnedTimer>> timers;
    std::vector<std::unique_ptr<ComparisonPages::HiddenRead>> reads;
    std::shared_ptr<CompletionCall> call;
    Lifetime life;

    OwnedTimer& timer() { return *timers.emplace_back(std::make_unique<OwnedTimer>()); }
    void cancel() {
        cancelled = true;
        life.end();
        timers.clear();
        reads.clear();
        if (auto pending = std::exchange(call, nullptr)) pending->cancel();
    }
};

}  // namespace vesk
