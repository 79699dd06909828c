#pragma once
// The tray's services, filled from a whole workspace as the window fills them.

#include "core/workspace/workspace_model.h"
#include "ui/tray/at_work_tray.h"

namespace vesk::testing {

inline TrayServices trayServices(WorkspaceModel& workspace, AtWorkModel& model, Lifetime::Watch alive) {
    return {.model = model,
            .hub = workspace.hub(),
            .composer = workspace.composer(),
            .library = workspace.projectLibrary(),
            .navigator = workspace.threadsNavigator(),
            .dispatch = workspace.taskDispatch(),
            .router = workspace.router(),
            .alive = std::move(alive)};
}

}  // namespace vesk::testing
