#include "core/timeline/thread_status.h"

#include "core/timeline/thread_timeline.h"

namespace vesk {

ThreadStatus ThreadStatus::of(const AgentThread& thread, bool busy, const std::optional<AtWorkRow::State>& tray) {
    if (thread.turns.empty()) return {};
    const AgentTurn& last = thread.turns.back();
    if (!busy && last.status != AgentTurn::Status::running) {
        if (last.status == AgentTurn::Status::failed) return {Kind::failed};
        if (last.status != AgentTurn::Status::completed) return {Kind::stopped};
        if (TurnRequest::pending(last, true)) return {Kind::needsYou};
        if (const ChangeSet* changes = changeSet(last.items); changes && changes->undoneAt) return {Kind::undone};
        if (last.refusedEdits()) return {Kind::failed};
        int failed = ThreadTimeline::failedSteps(last);
        if (last.origin == AgentTurn::Origin::log) return {Kind::done, {}, 0, std::nullopt, failed};
        return {Kind::done, {}, 0, last.duration(), failed};
    }
    if (tray && tray->kind == AtWorkRow::State::Kind::quiet) return {Kind::quiet, {}, tray->minutes};
    return {Kind::running, last.startedAt};
}

}  // namespace vesk
