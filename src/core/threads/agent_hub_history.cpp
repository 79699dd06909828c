// The hub's threads read from the agent tools' own session logs, and their merge with its turns.
#include <algorithm>

#include "core/base/identifiers.h"
#include "core/localfile/background_io.h"
#include "core/localfile/local_file.h"
#include "core/threads/agent_hub.h"
#include "core/threads/session_replay.h"

namespace vesk {
namespace {

// Slack in seconds on both ends of a turn's window in merge. A turn that ran from 100 to 160
// claims log turns that start from 95 to 165.
constexpr double kLogMargin = 5.0;

// Stands in for a missing date so that comparisons in merge need no special case: a turn without
// an end gets an open window, and an empty log keeps the stored log turns.
Date distantFuture() { return dateFromUnixSeconds(64092211200.0); }

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    return text;
}

}  // namespace

// Matches on provider and session ID, ignoring case, so opening the same session again selects its
// thread instead of adding a second one.
std::string AgentHub::open(const AgentSession& session, const std::string& projectPath) {
    for (const auto& candidate : threads.get()) {
        if (candidate.provider == session.provider && candidate.cliSessionID &&
            lower(*candidate.cliSessionID) == lower(session.sessionID)) {
            std::string id = candidate.id;  // refreshing the history replaces `threads`
            selectedThreadID.set(id);
            refreshHistory(id, session.filePath);
            return id;
        }
    }
    AgentThread created;
    created.id = newUUID();
    created.kind = AgentThread::Kind::project;
    std::string cwd = session.cwd;
    while (cwd.size() > 1 && cwd.back() == '/') cwd.pop_back();
    // A cwd of "/a/b/" is stored as "/a/b", while "/" stays whole. The caller's path is used when
    // the session names no folder or its folder is gone.
    created.projectPath = !cwd.empty() && session.workingDirectoryExists ? cwd : projectPath;
    created.provider = session.provider;
    created.cliSessionID = session.sessionID;
    created.title = session.title;
    created.createdAt = session.startedAt.value_or(session.modifiedAt);
    created.updatedAt = session.modifiedAt;
    // Has to come before the refresh, which returns early for a thread it can't find.
    replace(created, false);
    selectedThreadID.set(created.id);
    refreshHistory(created.id, session.filePath);
    return created.id;
}

void AgentHub::refreshHistory(std::string threadID, const std::string& logPath) {
    const AgentThread* target = thread(threadID);
    if (logPath.empty() || loadingHistory.get().contains(threadID) || isBusy(threadID) || !target) return;
    std::optional<AgentThread::History> previous;
    // The stored size and time say nothing about another log, so a changed path forces a full
    // read.
    if (target->history && target->history->path == logPath) previous = target->history;
    AgentProvider provider = target->provider;
    editSet(loadingHistory, [&](auto& set) { set.insert(threadID); });
    BackgroundIO::run(
        [previous, logPath, provider]() -> std::optional<SessionTranscript> {
            if (previous) {
                auto attributes = LocalFile::attributes(logPath);
                // An unchanged log yields no result, which ends the refresh without a merge or a
                // save.
                if (attributes && attributes->size == previous->size && attributes->modified == previous->modified)
                    return std::nullopt;
            }
            return SessionTranscriptReader::read(logPath, provider);
        },
        life_.guard([this, threadID, logPath](std::optional<SessionTranscript> result) {
            editSet(loadingHistory, [&](auto& set) { set.erase(threadID); });
            // A turn may have started during the read. The result is then dropped and `history`
            // keeps its old size and time, so a later refresh reads the log again.
            if (!result || isBusy(threadID)) return;
            auto changed = copyOf(threadID);
            if (!changed) return;
            changed->turns = merge(result->turns, changed->turns);
            changed->history = AgentThread::History{logPath, result->size, result->modified, result->omitsEarlierTurns};
            replace(*changed, false);
        }));
}

std::vector<AgentTurn> AgentHub::merge(const std::vector<AgentTurn>& log, const std::vector<AgentTurn>& turns) {
    using Origin = AgentTurn::Origin;
    std::vector<const AgentTurn*> own;
    for (const auto& turn : turns)
        if (turn.origin == Origin::vesk) own.push_back(&turn);
    Date firstLogStart = log.empty() ? distantFuture() : log.front().startedAt;
    std::vector<AgentTurn> merged;
    // Keeps stored log turns from before the log's first entry. With stored turns at 10, 20 and 30
    // and a log starting at 20, only 10 survives here; the rest must come from the log. This
    // relies on the log being ordered oldest first.
    for (const auto& turn : turns)
        if (turn.origin == Origin::log && turn.startedAt < firstLogStart) merged.push_back(turn);
    auto margin = std::chrono::duration<double>(kLogMargin);
    for (const auto& turn : log) {
        bool within = std::any_of(own.begin(), own.end(), [&](const AgentTurn* mine) {
            Date end = mine->finishedAt ? *mine->finishedAt + margin : distantFuture();
            return mine->startedAt - margin <= turn.startedAt && turn.startedAt <= end;
        });
        // A log turn inside the window of one of Vesk's own turns is taken as its duplicate, and
        // Vesk's version wins.
        if (!within) merged.push_back(turn);
    }
    for (const AgentTurn* mine : own) merged.push_back(*mine);
    // Equal start times keep the order of insertion, log turns before Vesk's own.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const AgentTurn& a, const AgentTurn& b) { return a.startedAt < b.startedAt; });
    return merged;
}

}  // namespace vesk
