#pragma once
// What the start pages reach of the shared models, filled where a window's views are built. A page
// still waiting to be disposed may outlive them: `alive` ends with them.

#include <functional>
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
class TabComparisonModel;
class TabGroupingCoordinator;
class ThreadsNavigator;
struct AgentProject;
struct AgentThread;
struct SealBook;

// What the start field sends through and keeps drafts in; a private window's field has none.
struct StartSendServices {
    ComposerModel& composer;
    ProjectLibrary& library;
    AgentRuntime& runtime;
    Published<AgentProvider>& provider;
    DevServers& devServers;
    std::function<const SealBook&()> projectSeals;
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
    std::function<TabComparisonModel&()> comparisons;  // made on first use
    std::function<std::string(const AgentThread&)> destinationName;
    // A manual group of the window holding an automatic group's open tabs; nothing when it is gone.
    std::function<std::optional<std::string>(const std::string& aiGroupID, BrowserModel& window)> makeTabGroup;
    std::function<void(const AgentProject&)> openProject;
    Lifetime::Watch alive;
};

}  // namespace vesk
