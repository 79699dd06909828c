#pragma once
// History's services taken from a whole workspace, as the window's views get them.

#include "core/workspace/workspace_model.h"
#include "ui/history/history_view.h"

namespace vesk::testing {

inline HistoryServices historyServices(WorkspaceModel& workspace) {
    return {.history = workspace.history(),
            .hub = workspace.hub(),
            .runtime = workspace.runtime(),
            .kept = workspace.kept(),
            .preferences = workspace.preferences(),
            .destinationName = [&workspace](const AgentThread& thread) { return workspace.destinationName(thread); }};
}

}  // namespace vesk::testing
