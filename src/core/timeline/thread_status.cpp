/*
 * Derives a thread's state from its last turn alone, in order of precedence: the first test that
 * holds decides.
 */
#include "core/timeline/thread_status.h"

#include "core/timeline/thread_timeline.h"

namespace vesk {

ThreadStatus ThreadStatus::of(const AgentThread& thread, bool busy, const std::optional<AtWorkRow::State>& tray) {
    if (thread.turns.empty()) return {};
    const AgentTurn& last = thread.turns.back();
    // Both signals must agree that the turn is over; either one alone keeps the thread running or
    // quiet.
    if (!busy && last.status != AgentTurn::Status::running) {
        using Ended = AtWorkRow::State::Kind;
        auto ended = AtWorkModel::endedState(last);
        if (!ended || ended->kind == Ended::stopped) return {Kind::stopped};
        // Tested before the undone check, so a failed turn whose changes were undone still reads
        // as failed.
        if (last.status == AgentTurn::Status::failed) return {Kind::failed};
        if (TurnRequest::pending(last, true)) return {Kind::needsYou};
        if (const ChangeSet* changes = changeSet(last.items); changes && changes->undoneAt) return {Kind::undone};
        if (ended->kind == Ended::failed) return {Kind::failed};
        auto duration = last.origin == AgentTurn::Origin::log ? std::nullopt : last.duration();
        return {Kind::done, {}, 0, duration, ended->kind == Ended::done ? ended->failedSteps : last.failedSteps()};
    }
    // Only a quiet tray row matters here; any other row, or none, means running.
    if (tray && tray->kind == AtWorkRow::State::Kind::quiet) return {Kind::quiet, {}, tray->minutes};
    return {Kind::running, last.startedAt};
}

}  // namespace vesk
