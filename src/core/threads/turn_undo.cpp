/*
 * Takes back a turn, or undoes and redoes its file changes, through steps that each end in one
 * completion. withdraw stops the thread, withdrawWhenFree polls until it is idle, and
 * withdrawStopped undoes the last turn's changes before it drops the turn or the thread. Undo and
 * redo share change, which admits one operation per thread by way of the sets that mark updates.
 * Threads are edited as copies and handed back with saveThread.
 */
#include "core/threads/turn_undo.h"

#include "core/base/next_turn.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

constexpr const char* kStillStopping = "The task is still stopping. Undo its changes from the thread.";
constexpr auto kWithdrawPoll = 50ms;

}  // namespace

std::optional<AgentThread> TurnUndo::copyOf(const std::string& threadID) const {
    const AgentThread* found = host_.hubThread(threadID);
    return found ? std::optional<AgentThread>(*found) : std::nullopt;
}

void TurnUndo::withdraw(const std::string& threadID, std::chrono::milliseconds timeout, Completion done) {
    // A thread that is already gone counts as withdrawn, not as an error.
    if (!host_.hubThread(threadID)) return done(std::nullopt);
    host_.stopThread(threadID);
    withdrawWhenFree(threadID, std::chrono::steady_clock::now() + timeout, std::move(done));
}

void TurnUndo::withdrawWhenFree(const std::string& threadID, std::chrono::steady_clock::time_point deadline,
                                Completion done) {
    // Tested before the deadline, so a thread that has just stopped is still withdrawn, and a zero
    // timeout gets one check. With 120 ms the checks fall at about 0, 50, 100 and 150 ms, and the
    // last one gives up.
    if (!host_.threadIsBusy(threadID)) return withdrawStopped(threadID, std::move(done));
    if (std::chrono::steady_clock::now() >= deadline) return done(kStillStopping);
    main_loop::after(life_, kWithdrawPoll, [this, threadID, deadline, done = std::move(done)]() mutable {
        withdrawWhenFree(threadID, deadline, std::move(done));
    });
}

void TurnUndo::withdrawStopped(const std::string& threadID, Completion done) {
    const AgentThread* found = host_.hubThread(threadID);
    // A send into a thread that already had turns takes back only its own turn; earlier turns stay.
    auto takeBack = [this, threadID, done](const std::optional<std::string>& withdrawnTurn) {
        // Read again here, because an undo that ran first has saved a newer version of the thread.
        auto current = copyOf(threadID);
        if (current && withdrawnTurn && current->turns.size() > 1) {
            std::erase_if(current->turns, [&](const AgentTurn& t) { return t.id == *withdrawnTurn; });
            host_.saveThread(*current);
        } else {
            host_.removeThread(threadID);
        }
        done(std::nullopt);
    };
    if (!found || found->turns.empty()) return takeBack(std::nullopt);
    const AgentTurn& last = found->turns.back();
    const ChangeSet* changes = changeSet(last.items);
    // Copied because the undo may save the thread, after which `last` need not be valid.
    std::string lastID = last.id;
    if (changes && !changes->undoneAt && !changes->files.empty()) {
        change(lastID, threadID, true, [done, takeBack, lastID](std::optional<std::string> error) {
            // A failed undo leaves the turn in place, so its changes can still be undone from the
            // thread.
            if (error) return done(error);
            takeBack(lastID);
        });
        return;
    }
    takeBack(lastID);
}

void TurnUndo::change(const std::string& turnID, const std::string& threadID, bool isUndo, Completion done) {
    const char* verb = isUndo ? "undo" : "redo";
    auto target = copyOf(threadID);
    AgentTurn* turn = target ? target->turn(turnID) : nullptr;
    const ChangeSet* found = turn ? changeSet(turn->items) : nullptr;
    if (!found) return done(std::string("This turn has no changes to ") + verb + ".");
    if (host_.threadIsBusy(threadID))
        return done(std::string("Wait for the current turn to finish, then ") + verb + ".");
    // Must come before the isUndoing test: a marked turn's thread is marked too, so a repeated
    // request would get the wait message instead of ending quietly.
    if (turnIDs.get().contains(turnID)) return done(std::nullopt);
    if (isUndoing(threadID))
        return done(std::string("Wait for the current undo to finish, then ") + verb + " this turn.");
    // Marked before the work starts, since `finished` takes the mark away and has to run after it.
    mark(turnID, threadID, true);

    ChangeSet changes = *found;
    auto finished =
        life_.guard([this, turnID, threadID, isUndo, changesID = changes.id, done](WorkspaceChanges::Failure failure) {
            if (!failure) {
                auto current = copyOf(threadID);
                if (AgentTurn* recorded = current ? current->turn(turnID) : nullptr) {
                    Date stamp = now();
                    for (auto& item : recorded->items)
                        if (ChangeSet* set = item.changeSet(); set && set->id == changesID)
                            set->undoneAt = isUndo ? std::optional<Date>(stamp) : std::nullopt;
                    host_.saveThread(*current);
                }
            }
            // Runs after a failure as well, or the thread would refuse every later undo. It
            // precedes deliverQueued so that the next message starts in an unmarked thread.
            mark(turnID, threadID, false);
            if (const AgentThread* current = host_.hubThread(threadID); current && !current->turns.empty())
                host_.deliverQueued(threadID, current->turns.back().status);
            done(failure);
        });
    if (isUndo) changes_.undo(changes, finished);
    else changes_.redo(changes, finished);
}

void TurnUndo::mark(const std::string& turnID, const std::string& threadID, bool undoing) {
    auto turns = turnIDs.get();
    auto threads = threadIDs.get();
    if (undoing) {
        turns.insert(turnID);
        threads.insert(threadID);
    } else {
        // Dropping the thread along with the turn is right only because change lets one turn per
        // thread be marked at a time.
        turns.erase(turnID);
        threads.erase(threadID);
    }
    turnIDs.set(std::move(turns));
    threadIDs.set(std::move(threads));
}

}  // namespace vesk
