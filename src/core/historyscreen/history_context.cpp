#include "core/historyscreen/history_context.h"

#include "core/agents/agent_runtime.h"
#include "core/threads/agent_hub.h"

namespace vesk {

HistoryContext::HistoryContext(AgentHub& hub, AgentRuntime& runtime, Name name) : name(std::move(name)) {
    threads.set(hub.threads.get());
    busy.set(hub.busyThreadIDs.get());
    availability.set(intelligence_availability::of(runtime));
    // The hub and the runtime are the workspace's and outlive every surface; the connections end
    // with the context.
    observations_ += hub.threads.observe([this, &hub] { threads.set(hub.threads.get()); });
    observations_ += hub.busyThreadIDs.observe([this, &hub] { busy.set(hub.busyThreadIDs.get()); });
    auto follow = [this, &runtime] { availability.set(intelligence_availability::of(runtime)); };
    observations_ += runtime.providers.observe(follow);
    observations_ += runtime.isCheckingInstallations.observe(follow);
}

HistoryContext::~HistoryContext() {
    observations_.cut();
}

}  // namespace vesk
