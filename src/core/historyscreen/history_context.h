#pragma once
// What the History surface sees of the agents: their threads, which of them run, whether one can
// answer now and the name of a thread's destination. Follows the hub and the runtime on the main loop.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/intelligence/intelligence_availability.h"
#include "core/threads/agent_thread.h"

namespace vesk {

class AgentHub;
class AgentRuntime;

class HistoryContext {
public:
    using Name = std::function<std::string(const AgentThread&)>;

    HistoryContext(AgentHub& hub, AgentRuntime& runtime, Name name);
    ~HistoryContext();
    HistoryContext(const HistoryContext&) = delete;
    HistoryContext& operator=(const HistoryContext&) = delete;

    Published<std::vector<AgentThread>> threads;
    Published<std::set<std::string>> busy;
    Published<IntelligenceAvailability> availability{IntelligenceAvailability::checking};
    const Name name;

private:
    Subscriptions observations_;
};

}  // namespace vesk
