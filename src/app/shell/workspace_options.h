#pragma once
// The workspace's reach into the web engine and the desktop, as the application runs it.

#include <memory>

#include "core/workspace/workspace_model.h"

namespace vesk {

class AgentTabsAdapter;

namespace workspace_options {

// `given` with the agents' background tabs (`agentTabs`) and their browser tools, the
// comparisons' hidden reads, the user's input idle time and the focus colour.
WorkspaceModel::Options make(WorkspaceModel::Options given, const std::shared_ptr<AgentTabsAdapter>& agentTabs);

}  // namespace workspace_options
}  // namespace vesk
