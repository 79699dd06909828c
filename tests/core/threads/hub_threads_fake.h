#pragma once
// The hub's threads as its parts reach them: a plain list, with what the parts asked of it.

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/threads/thread_history.h"
#include "core/threads/turn_undo.h"

namespace vesk::testing {

class FakeHubThreads : public TurnUndo::Host, public ThreadHistory::Host {
public:
    const AgentThread* hubThread(const std::string& threadID) const override {
        auto found = std::find_if(threads.begin(), threads.end(), [&](const auto& t) { return t.id == threadID; });
        return found == threads.end() ? nullptr : &*found;
    }
    bool threadIsBusy(const std::string& threadID) const override { return busy.contains(threadID); }
    void stopThread(const std::string& threadID) override { stopped.push_back(threadID); }
    void saveThread(AgentThread changed) override {
        ++saves;
        for (auto& t : threads)
            if (t.id == changed.id) t = std::move(changed);
    }
    void removeThread(const std::string& threadID) override {
        std::erase_if(threads, [&](const auto& t) { return t.id == threadID; });
    }
    void deliverQueued(const std::string& threadID, AgentTurn::Status after) override {
        delivered.emplace_back(threadID, after);
    }
    // A thread the test made.
    AgentThread& thread(const std::string& threadID) {
        return *std::find_if(threads.begin(), threads.end(), [&](const auto& t) { return t.id == threadID; });
    }

    std::vector<AgentThread> threads;
    std::set<std::string> busy;
    std::vector<std::string> stopped;
    std::vector<std::pair<std::string, AgentTurn::Status>> delivered;
    int saves = 0;
};

// A thread of finished turns, each with the given items.
inline AgentThread threadOfTurns(const std::string& id, const std::vector<std::vector<TranscriptItem>>& turns) {
    AgentThread thread;
    thread.id = id;
    thread.kind = AgentThread::Kind::project;
    for (std::size_t i = 0; i < turns.size(); ++i) {
        AgentTurn turn;
        turn.id = id + "-turn-" + std::to_string(i);
        turn.status = AgentTurn::Status::completed;
        turn.items = turns[i];
        thread.turns.push_back(std::move(turn));
    }
    return thread;
}

}  // namespace vesk::testing
