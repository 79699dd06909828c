#pragma once
// A thread's turns read again from its tool's own session log: read in the background, skipped when
// the log has not changed since the last read, and merged with the turns Vesk ran itself. It keeps
// which threads are being read, and reaches the hub's threads through `Host`. Main loop only.

#include <set>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/threads/agent_thread.h"

namespace vesk {

class ThreadHistory {
public:
    // What the history asks of the hub.
    class Host {
    public:
        virtual ~Host() = default;
        virtual const AgentThread* hubThread(const std::string& threadID) const = 0;
        virtual bool threadIsBusy(const std::string& threadID) const = 0;
        // Keeps the changed thread, its time of change as it was.
        virtual void saveThread(AgentThread thread) = 0;
    };

    explicit ThreadHistory(Host& host) : host_(host) {}
    ThreadHistory(const ThreadHistory&) = delete;
    ThreadHistory& operator=(const ThreadHistory&) = delete;

    Published<std::set<std::string>> loading;  // threads whose log is being read

    // Reads the log at `logPath` into the thread, unless it is running or already being read.
    void refresh(const std::string& threadID, const std::string& logPath);
    // The log's turns with the thread's: Vesk's own turns stay, and stand for the log's turns that
    // started within a few seconds of them; logged turns from before the log's first one stay.
    static std::vector<AgentTurn> merge(const std::vector<AgentTurn>& log, const std::vector<AgentTurn>& turns);

private:
    void setLoading(const std::string& threadID, bool reading);

    Host& host_;
    Lifetime life_;
};

}  // namespace vesk
