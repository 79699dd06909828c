/*
 * Rereads a thread's session log on a background worker and folds it into the hub's copy of the
 * thread. refresh decides whether a read may start, marks the thread in `loading` and gives the
 * worker copies, not hub pointers. The guarded callback clears the mark, looks the thread up again
 * and saves what merge returns. merge is static and touches no shared state.
 */
#include "core/threads/thread_history.h"

#include <algorithm>

#include "core/localfile/background_io.h"
#include "core/localfile/local_file.h"
#include "core/threads/session_replay.h"

namespace vesk {
namespace {

constexpr double kLogMargin = 5.0;

Date distantFuture() { return dateFromUnixSeconds(64092211200.0); }

}  // namespace

void ThreadHistory::refresh(const std::string& threadID, const std::string& logPath) {
    const AgentThread* target = host_.hubThread(threadID);
    if (logPath.empty() || loading.get().contains(threadID) || host_.threadIsBusy(threadID) || !target) return;
    std::optional<AgentThread::History> previous;
    if (target->history && target->history->path == logPath) previous = target->history;
    AgentProvider provider = target->provider;
    setLoading(threadID, true);
    BackgroundIO::run(
        [previous, logPath, provider]() -> std::optional<SessionTranscript> {
            // Equal size and modification time count as unchanged, and the empty result ends the
            // callback without a save. A log at another path has no `previous`, so it is read
            // regardless.
            if (previous) {
                auto attributes = LocalFile::attributes(logPath);
                if (attributes && attributes->size == previous->size && attributes->modified == previous->modified)
                    return std::nullopt;
            }
            return SessionTranscriptReader::read(logPath, provider);
        },
        life_.guard([this, threadID, logPath](std::optional<SessionTranscript> result) {
            // Cleared ahead of the early returns below; a mark left behind would make refresh turn
            // this thread away from then on.
            setLoading(threadID, false);
            if (!result || host_.threadIsBusy(threadID)) return;
            const AgentThread* found = host_.hubThread(threadID);
            if (!found) return;
            AgentThread changed = *found;
            changed.turns = merge(result->turns, changed.turns);
            changed.history = AgentThread::History{logPath, result->size, result->modified, result->omitsEarlierTurns};
            host_.saveThread(std::move(changed));
        }));
}

std::vector<AgentTurn> ThreadHistory::merge(const std::vector<AgentTurn>& log, const std::vector<AgentTurn>& turns) {
    using Origin = AgentTurn::Origin;
    std::vector<const AgentTurn*> own;
    for (const auto& turn : turns)
        if (turn.origin == Origin::vesk) own.push_back(&turn);
    // With an empty log this lies in the far future, so turns logged earlier are kept.
    Date firstLogStart = log.empty() ? distantFuture() : log.front().startedAt;
    std::vector<AgentTurn> merged;
    for (const auto& turn : turns)
        if (turn.origin == Origin::log && turn.startedAt < firstLogStart) merged.push_back(turn);
    auto margin = std::chrono::duration<double>(kLogMargin);
    for (const auto& turn : log) {
        // An own turn from 100 s to 160 s covers logged starts from 95 s to 165 s, both ends
        // included. While unfinished it covers everything from 95 s on.
        bool within = std::any_of(own.begin(), own.end(), [&](const AgentTurn* mine) {
            Date end = mine->finishedAt ? *mine->finishedAt + margin : distantFuture();
            return mine->startedAt - margin <= turn.startedAt && turn.startedAt <= end;
        });
        if (!within) merged.push_back(turn);
    }
    for (const AgentTurn* mine : own) merged.push_back(*mine);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const AgentTurn& a, const AgentTurn& b) { return a.startedAt < b.startedAt; });
    return merged;
}

void ThreadHistory::setLoading(const std::string& threadID, bool reading) {
    auto threads = loading.get();
    if (reading) threads.insert(threadID);
    else threads.erase(threadID);
    loading.set(std::move(threads));
}

}  // namespace vesk
