#pragma once
// How a routed task becomes an agent thread: its start with the page context and the agent it
// runs with, every launch's model, effort, instructions and browser tools, and taking back a task
// just routed to the wrong place. Part of the workspace, which owns it; main thread only.

#include <memory>
#include <string>

#include "core/records/agent_types.h"
#include "core/routing/project_router.h"
#include "core/threads/agent_hub.h"
#include "core/threads/agent_thread.h"

namespace vesk {

class BrowserTools;
class WorkspaceModel;

class TaskDispatch final : public ProjectRouter::Dispatcher {
public:
    TaskDispatch(WorkspaceModel& workspace, std::shared_ptr<BrowserTools> browserTools)
        : workspace_(workspace), browserTools_(std::move(browserTools)) {}

    // Starts a routed task as a new thread and returns its id; throws with the sentence to show.
    std::string dispatch(const ProjectRouter::DispatchPlan& plan) override;
    // Every launch of an agent run: model and effort, the catch-all flag and the browser tools.
    void configure(AgentRequest& request, const AgentThread& thread, const AgentTurnOptions& turn);

    // Whether the thread is the just-routed one and has not gone past its first turn.
    bool canChangeDestination(const std::string& threadID) const;
    // Stops the just-routed thread and offers the choice of destination again.
    void changeDestination(std::string threadID);

    // "Selected text · <page>" or "This page · <page>".
    static std::string contextLabel(const PageContext& page);

private:
    WorkspaceModel& workspace_;
    std::shared_ptr<BrowserTools> browserTools_;
};

}  // namespace vesk
