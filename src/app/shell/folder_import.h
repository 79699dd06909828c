#pragma once
// "Add Folder…" as the application's bindings reach it: the desktop's folder chooser over the key
// window, and the chosen folder made a project. The app delegate is the one implementation.

#include <functional>
#include <optional>

#include "core/sessions/records.h"

namespace vesk {

class FolderImport {
public:
    virtual ~FolderImport() = default;
    // The chosen folder becomes a project; `done` gets it, or nothing when the choice is cancelled.
    virtual void importProject(std::function<void(std::optional<AgentProject>)> done) = 0;
};

}  // namespace vesk
