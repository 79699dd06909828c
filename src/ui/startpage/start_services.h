#pragma once
// What the start pages reach of the shared models, filled where a window's views are built. A page
// still waiting to be disposed may outlive them: `alive` ends with them.

#include <memory>
#include <optional>
#include <string>

#include <sigc++/signal.h>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/records/agent_types.h"

namespace vesk {

class AgentHub;
class AgentRuntime;
class AtWorkModel;
class BrowserModel;
class ComposerModel;
class DevServers;
class HistoryModel;
class KeptPassagesModel;
class Preferences;
class ProjectLibrary;
class ProjectsWorkspace;
class TabComparisonModel;
class TabGroupingCoordinator;
class ThreadsNavigator;
struct AgentThread;

// What the start field sends through and keeps drafts in; a private window's field has none.
struct StartSendServices {
    ComposerModel& composer;
    ProjectLibrary& library;
    AgentRuntime& runtime;
    Published<AgentProvider>& provider;
    DevServers& devServers;
    ProjectsWorkspace& projects;  // the projects' seals
};

// What a start page's cards have the workspace make.
class StartPageWorkspace {
public:
    virtual ~StartPageWorkspace() = default;
    // Made on first use.
    virtual TabComparisonModel& comparisons() = 0;
    // A manual group of the window holding an automatic group's open tabs; nothing when it is gone.
    virtual std::optional<std::string> makeTabGroup(const std::string& aiGroupID, BrowserModel& window) = 0;
};

struct StartPageServices {
    StartSendServices send;
    HistoryModel& history;
    TabGroupingCoordinator& tabGroups;
    AgentHub& hub;
    KeptPassagesModel& kept;
    ThreadsNavigator& navigator;
    Preferences& preferences;
    AtWorkModel& atWork;
    Published<std::optional<std::string>>& targetThreadID;
    sigc::signal<void()>& frontDidChange;
    ProjectsWorkspace& projects;  // the threads' destination names and a project opened
    std::shared_ptr<StartPageWorkspace> workspace;
    Lifetime::Watch alive;
};

}  // namespace vesk
