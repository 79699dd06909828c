#pragma once
// The one-word state of a thread, derived wherever threads are listed.

#include <optional>

#include "core/atwork/at_work.h"
#include "core/base/dates.h"
#include "core/threads/agent_thread.h"

namespace vesk {

struct ThreadStatus {
    // `stopped`: stopped by the user or by quitting; `failed`: ended by an error.
    enum class Kind { running, quiet, done, needsYou, stopped, undone, idle, failed };

    Kind kind = Kind::idle;
    Date since{};                     // running: start of the last turn
    int minutes = 0;                  // quiet
    std::optional<double> duration;   // done; none for turns read from a session log
    int failedSteps = 0;              // done: steps of the last turn that failed, refusals aside

    // `busy`: the hub counts the thread as busy; `tray`: the state of its at-work row.
    static ThreadStatus of(const AgentThread& thread, bool busy, const std::optional<AtWorkRow::State>& tray);
    bool operator==(const ThreadStatus&) const = default;
};

}  // namespace vesk
