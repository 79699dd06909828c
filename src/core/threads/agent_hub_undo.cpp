// The hub taking back a turn: withdrawing a send, undoing and redoing a turn's changes.
#include "core/base/next_turn.h"
#include "core/threads/agent_hub.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

constexpr const char* kStillStopping = "The task is still stopping. Undo its changes from the thread.";
constexpr auto kWithdrawPoll = 50ms;

}  // namespace

// A thread that no longer exists counts as withdrawn. Stopping may not free the thread at once, so
// the rest waits for it by polling.
void AgentHub::withdraw(std::string threadID, std::chrono::milliseconds timeout, Completion done) {
    if (!thread(threadID)) return done(std::nullopt);
    stop(threadID);
    withdrawWhenFree(threadID, std::chrono::steady_clock::now() + timeout, std::move(done));
}

void AgentHub::withdrawWhenFree(const std::string& threadID, std::chrono::steady_clock::time_point deadline,
                                Completion done) {
    // Tested before the deadline, so a thread that became free since the last look is still
    // withdrawn even when time is up. With a timeout of 120 ms the looks come at about 0, 50, 100
    // and 150 ms, and the last one gives up if the thread is still busy.
    if (!isBusy(threadID)) return withdrawStopped(threadID, std::move(done));
    if (std::chrono::steady_clock::now() >= deadline) return done(kStillStopping);
    // Waits through the main loop instead of blocking it, since the run needs that loop to finish.
    // The lambda is mutable so that `done` can be moved on to the next look.
    main_loop::after(life_, kWithdrawPoll, [this, threadID, deadline, done = std::move(done)]() mutable {
        withdrawWhenFree(threadID, deadline, std::move(done));
    });
}

void AgentHub::withdrawStopped(const std::string& threadID, Completion done) {
    const AgentThread* found = thread(threadID);
    // A send into a thread that already had turns takes back only its own turn; earlier turns stay.
    auto takeBack = [this, threadID, done](const std::optional<std::string>& withdrawnTurn) {
        auto current = copyOf(threadID);
        // With three turns only the withdrawn one goes; with a single turn the whole thread does,
        // so no empty thread is left behind.
        if (current && withdrawnTurn && current->turns.size() > 1) {
            std::erase_if(current->turns, [&](const AgentTurn& t) { return t.id == *withdrawnTurn; });
            replace(*current, false);
        } else {
            remove(threadID);
        }
        done(std::nullopt);
    };
    if (!found || found->turns.empty()) return takeBack(std::nullopt);
    const AgentTurn& last = found->turns.back();
    const ChangeSet* changes = changeSet(last.items);
    // Copied because `last` points into `threads`, which is replaced before the callback needs the
    // ID.
    std::string lastID = last.id;
    // File changes still in place are undone before the turn is dropped, because the turn holds
    // the record needed to undo them.
    if (changes && !changes->undoneAt && !changes->files.empty()) {
        changeTurn(lastID, threadID, true, [done, takeBack, lastID](std::optional<std::string> error) {
            // On failure the turn stays in the thread, so its changes can still be undone from
            // there.
            if (error) return done(error);
            takeBack(lastID);
        });
        return;
    }
    takeBack(lastID);
}

void AgentHub::undoChanges(const std::string& turnID, std::string threadID, Completion done) {
    changeTurn(turnID, threadID, true, std::move(done));
}

void AgentHub::redoChanges(const std::string& turnID, std::string threadID, Completion done) {
    changeTurn(turnID, threadID, false, std::move(done));
}

// Shared path of undo and redo. Refusals reach the caller through `done` before anything is marked
// or touched.
void AgentHub::changeTurn(const std::string& turnID, const std::string& threadID, bool isUndo, Completion done) {
    const char* verb = isUndo ? "undo" : "redo";
    auto target = copyOf(threadID);
    AgentTurn* turn = target ? target->turn(turnID) : nullptr;
    const ChangeSet* found = turn ? changeSet(turn->items) : nullptr;
    if (!found) return done(std::string("This turn has no changes to ") + verb + ".");
    if (isBusy(threadID)) return done(std::string("Wait for the current turn to finish, then ") + verb + ".");
    // Comes before the check on the whole thread, so a repeated request for the same turn isn't
    // told to wait for itself.
    if (undoingTurnIDs.get().contains(turnID)) return done(std::nullopt);
    if (isUndoing(threadID))
        return done(std::string("Wait for the current undo to finish, then ") + verb + " this turn.");
    // Both marks are set before the work starts and cleared in `finished` on success and failure
    // alike; a mark left behind would block later undos in this thread.
    editSet(undoingTurnIDs, [&](auto& set) { set.insert(turnID); });
    editSet(undoingThreadIDs, [&](auto& set) { set.insert(threadID); });

    ChangeSet changes = *found;
    auto finished =
        life_.guard([this, turnID, threadID, isUndo, changesID = changes.id, done](WorkspaceChanges::Failure failure) {
            if (!failure) {
                // Looks up the thread and turn afresh, since either may have changed or gone while
                // the files were being worked on. The change set is matched by ID for the same
                // reason.
                auto current = copyOf(threadID);
                if (AgentTurn* recorded = current ? current->turn(turnID) : nullptr) {
                    Date stamp = now();
                    for (auto& item : recorded->items)
                        if (ChangeSet* set = item.changeSet(); set && set->id == changesID)
                            set->undoneAt = isUndo ? std::optional<Date>(stamp) : std::nullopt;
                    replace(*current, false);
                }
            }
            editSet(undoingTurnIDs, [&](auto& set) { set.erase(turnID); });
            editSet(undoingThreadIDs, [&](auto& set) { set.erase(threadID); });
            // Messages may have queued up during the undo. The marks are cleared first so that the
            // thread no longer counts as undoing when the next one is delivered.
            if (const AgentThread* current = thread(threadID); current && !current->turns.empty())
                deliverNext(threadID, current->turns.back().status);
            done(failure);
        });
    if (isUndo) changes_.undo(changes, finished);
    else changes_.redo(changes, finished);
}

void AgentHub::setAnswered(const std::string& turnID, std::string threadID, bool answered) {
    auto changed = copyOf(threadID);
    AgentTurn* turn = changed ? changed->turn(turnID) : nullptr;
    // Returns when the turn already has the wanted state, which keeps the first answer's time and
    // avoids a needless save.
    if (!turn || turn->answeredAt.has_value() == answered) return;
    turn->answeredAt = answered ? std::optional<Date>(now()) : std::nullopt;
    replace(*changed, false);
}

}  // namespace vesk
