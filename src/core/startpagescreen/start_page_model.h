#pragma once
// The model behind one start page: the window's tabs, the tab groups, the agent threads, the
// projects and the agent tools turned into cards, facts and the day's work. Any number of input
// changes in one main-loop turn give one rebuild after that turn; a field is set only when its
// value changed. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/agents/agent_runtime.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_model.h"
#include "core/intelligence/intelligence_availability.h"
#include "core/startpagescreen/projects_today.h"
#include "core/startpagescreen/start_cards.h"

namespace vesk {

class AgentHub;
class ProjectLibrary;
class TabGroupingCoordinator;

class StartPageModel {
public:
    // What the model watches and reads; `from` fills it from the application's models.
    struct Inputs {
        Published<std::vector<TabGroupSection>>& sections;
        Published<std::int64_t>& tabsRevision;
        Published<std::int64_t>& layoutRevision;
        Published<std::vector<AgentThread>>& threads;
        Published<std::set<std::string>>& busy;
        Published<std::vector<AgentProject>>& projects;
        Published<bool>& isRefreshing;
        Published<std::map<AgentProvider, AgentProviderStatus>>& providers;
        Published<bool>& isCheckingInstallations;
        Published<std::set<std::string>>& available;
        Published<std::optional<Date>>& lastRefreshed;
        Published<std::vector<ClosedTabSummary>>& recentlyClosed;
        Published<std::vector<FoldedTabGroup>>& foldedGroups;
        // The window's tabs in display order, group ids filled.
        std::function<std::vector<StartTabInfo>()> tabs;
        std::function<std::optional<std::string>(const std::string& folder)> projectID;
        std::function<IntelligenceAvailability()> availability;
        // The owner of the models above, when it may go first: nothing is read once it has gone.
        std::optional<Lifetime::Watch> lifetime;
        // The tasks held for the network (the tray's held rows), listed with the day's work.
        Published<std::vector<AtWorkRow>>* held = nullptr;
    };
    static Inputs from(BrowserModel& browser, TabGroupingCoordinator& groups, AgentHub& hub, ProjectLibrary& library,
                       AgentRuntime& runtime);
    // The snapshot of a window's tabs: pinned, each manual group's, then loose.
    static std::vector<StartTabInfo> snapshot(const BrowserModel& browser);
    static StartTabInfo info(const BrowserTab& tab, bool selected);

    using Now = std::function<Date()>;
    StartPageModel(
        Inputs inputs, ProjectsToday::Name name, Now now = [] { return vesk::now(); });
    ~StartPageModel();
    StartPageModel(const StartPageModel&) = delete;
    StartPageModel& operator=(const StartPageModel&) = delete;

    Published<std::vector<StartGroupCard>> cards;
    Published<StartFacts> facts;
    Published<ProjectsToday> today;
    Published<IntelligenceAvailability> availability{IntelligenceAvailability::checking};
    Published<bool> projectsLoading{true};
    Published<int> tabCount{0};
    Published<std::vector<ClosedTabSummary>> closed;
    Published<std::vector<FoldedTabGroup>> folded;

    // How many rebuilds ran; for tests of the coalescing.
    int rebuilds() const { return rebuilds_; }

    // While not shown, changes wait; shown again, the model catches up at once.
    void setShown(bool shown);

private:
    void schedule();
    void rebuild();

    Inputs inputs_;
    ProjectsToday::Name name_;
    Now now_;
    Subscriptions observations_;
    bool scheduled_ = false;
    bool shown_ = true;
    bool stale_ = false;
    int rebuilds_ = 0;
    Lifetime life_;
};

}  // namespace vesk
