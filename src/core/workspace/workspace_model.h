#pragma once
// The application-wide composition root: builds and owns the models every window shares (history
// and page memory, the project library and its areas, the agent runtime, hub and router, tab
// grouping and sleep, dev servers; the composer, tray and tab comparisons on first use), connects
// each normal window to them, follows the front window and publishes the target of the next task.
// Main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "core/agents/agent_runtime.h"
#include "core/agents/anywhere_workspace.h"
#include "core/areas/project_areas_model.h"
#include "core/atwork/at_work.h"
#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_model.h"
#include "core/changes/workspace_changes.h"
#include "core/composer/composer_services.h"
#include "core/composer/composer_workspace.h"
#include "core/devservers/dev_servers.h"
#include "core/embeddings/embedding_index.h"
#include "core/files/preferences.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "core/history/history_model.h"
#include "core/intelligence/intelligence_service.h"
#include "core/intelligence/intelligence_settings.h"
#include "core/library/vesk_library.h"
#include "core/memory/kept_passages_model.h"
#include "core/memory/since_visit_model.h"
#include "core/projects/project_library.h"
#include "core/records/agent_types.h"
#include "core/routing/project_router.h"
#include "core/seals/seal_book.h"
#include "core/tabsleep/tab_sleep_controller.h"
#include "core/threads/agent_hub.h"
#include "core/threads/agent_thread.h"
#include "core/threads/thread_store.h"
#include "core/threads/threads_navigator.h"
#include "core/toasts/toast_center.h"
#include "core/workspace/project_actions.h"
#include "core/workspace/task_dispatch.h"
#include "core/workspace/threads_workspace.h"

namespace vesk {

class ComposerModel;
class ComparisonPages;
class TabComparisonModel;

// What an agent run gets of the background browser: the browser tools for one run.
class BrowserTools {
public:
    struct Connection {
        std::string id;
        std::vector<std::string> codexArguments;
        std::vector<std::string> claudeArguments;
        std::string instructions;
        std::vector<std::filesystem::path> sandboxShared;
    };
    virtual ~BrowserTools() = default;
    // The tool server the agents start; nothing when it is missing.
    virtual std::optional<std::filesystem::path> helper() = 0;
    // Throws with the sentence to show when the capability cannot be made.
    virtual Connection connect(const std::string& owner, const std::string& agentName,
                               const std::optional<std::string>& projectPath, bool allowInteraction,
                               const std::filesystem::path& helper) = 0;
    virtual void setRootProcess(std::int32_t processID, const std::string& connectionID) = 0;
    virtual void revoke(const std::string& connectionID) = 0;
};

class WorkspaceModel final : public ComposerActions, public ThreadsWorkspace, private ProjectActions::Host {
public:
    struct Options {
        std::filesystem::path support;  // the support folder: threads, projects and agents
        // The running profile's folder: its history, kept passages and tab groups; the support
        // folder when empty.
        std::filesystem::path browsing;
        Preferences* preferences = nullptr;   // Preferences::shared() when none
        std::filesystem::path home;           // the user's home folder
        std::optional<std::filesystem::path> threadsDirectory;
        std::optional<std::filesystem::path> draftsDirectory;
        // The agents' background tabs as windows follow them, and how to stop them at quit.
        std::shared_ptr<AgentTabFeed> background;
        std::function<void()> stopBackground;
        std::shared_ptr<BrowserTools> browserTools;
        // Puts the connected windows' hidden tabs to sleep; one with the system's memory
        // monitor and 60 s checks when none.
        std::shared_ptr<TabSleepController> tabSleep;
        // The agent runtime; one that discovers the installed tools when none.
        std::unique_ptr<AgentRuntime> runtime;
        // Whether the start may scan the agents' logs and prepare the catch-all folder.
        bool startsLibrary = true;
        // Who answers the router; the workspace's intelligence service when none.
        IntelligenceClient* routingClient = nullptr;
        // The tab grouping's state file; "Intelligence/tab-groups.json" in the support folder when none.
        std::optional<std::filesystem::path> groupingFile;
        // Seconds since the user's last input; the grouping counts input as idle when none.
        std::function<double()> inputIdleTime;
        // How tab comparisons read pages and highlight their sources; without it no page is read.
        std::shared_ptr<ComparisonPages> comparisonPages;
        // The focus colour of a dark or a light appearance, for source highlights.
        std::function<VeskRGBA(bool dark)> focusColor;
        // Finds the listening dev servers; one reading /proc when none.
        std::shared_ptr<DevServerMonitor> devServerMonitor;
    };

    explicit WorkspaceModel(Options options);
    ~WorkspaceModel();
    WorkspaceModel(const WorkspaceModel&) = delete;
    WorkspaceModel& operator=(const WorkspaceModel&) = delete;

    // The models it builds and owns for the whole run.
    Preferences& preferences() override { return preferences_; }
    IntelligenceSettings& intelligenceSettings() { return settings_; }
    VeskLibrary& historyLibrary() { return historyLibrary_; }
    // The vector index of history visits, shared by history and the reading context.
    const std::shared_ptr<EmbeddingIndex>& embeddings() { return embeddings_; }
    HistoryModel& history() { return *history_; }
    // Kept passages, linked to history and following every connected window.
    KeptPassagesModel& kept() { return *kept_; }
    // What is new on pages since the last read.
    SinceVisitModel& since() { return *since_; }
    AnywhereWorkspace& anywhere() { return anywhere_; }
    ProjectLibrary& projectLibrary() override { return *library_; }
    AgentRuntime& runtime() override { return *runtime_; }
    ModelInputFilter& inputFilter() override { return inputFilter_; }
    ProjectRouter& router() { return *router_; }
    // The named areas of the projects and their file.
    ProjectAreasModel& areas() { return *areas_; }
    AgentThreadStore& threadStore() { return threadStore_; }
    const std::filesystem::path& draftsDirectory() { return draftsDirectory_; }
    const std::shared_ptr<TabSleepController>& tabSleep() { return tabSleep_; }
    // Automatic tab grouping over the connected windows.
    TabGroupingCoordinator& tabGroups() { return *tabGroups_; }
    // The local dev servers, attached to the front window; their log is "devservers.json" in the
    // project library's folder.
    DevServers& devServers() { return *devServers_; }
    AgentHub& hub() override { return *hub_; }
    // Where the user is among threads, and the thread views' state; never saved.
    ThreadsNavigator& threadsNavigator() override { return threadsNavigator_; }
    static constexpr double kAgentCheckSpacing = 10.0;
    static constexpr double kGroupingIdleInterval = 120.0;

    // The target of the next task, and the message to show.
    Published<AgentProvider>& provider() override { return provider_; }
    Published<AgentAccess>& access() { return access_; }
    Published<bool>& allowWebsiteInteraction() { return allowWebsiteInteraction_; }
    Published<std::optional<std::string>>& targetProjectID() { return targetProjectID_; }
    Published<std::optional<std::string>>& targetThreadID() { return targetThreadID_; }
    Published<std::optional<std::string>>& error() { return error_; }

    // The composer, made on first use; its overlay flags; the projects screen's state.
    ComposerModel& composer() override;
    // The tab comparisons, made on first use.
    TabComparisonModel& comparisons() override;
    ComposerOverlayState& composerOverlay() { return composerOverlay_; }
    // What the composer and its note reach of the workspace, made on first use.
    ComposerWorkspace& composerWorkspace();
    ProjectsScreenState& projectsScreen() { return projectsScreen_; }
    // The agent tasks at work, made on first use; the one at-work model that announces.
    AtWorkModel& atWork();

    // Windows.
    // The threads panel shows in the next window to come in front.
    bool threadsPanelWithoutWindow() const { return projectActions_.threadsPanelWithoutWindow(); }
    const std::weak_ptr<BrowserModel>& frontBrowser() const { return frontBrowser_; }
    sigc::signal<void()>& frontDidChange() { return frontDidChange_; }
    bool started() const { return started_; }

    // The live connected windows, in connection order.
    std::vector<std::shared_ptr<BrowserModel>> browsers() const;

    void connect(const std::vector<std::shared_ptr<BrowserModel>>& windows);
    void disconnect(const std::shared_ptr<BrowserModel>& window, const std::shared_ptr<BrowserModel>& next);
    void focus(const std::shared_ptr<BrowserModel>& window, ToastCenter* toasts);

    // A window's first appearance: connects it and brings it in front when none is.
    void prepare(const std::shared_ptr<BrowserModel>& window);
    // The work no window needs to show its page, once: agent discovery and sign-in checks, the
    // thread store, the project library and the catch-all folder.
    void start();
    // Stops the workspace's work at quit, in a fixed order.
    void shutdown();

    // A cheap sign-in re-check of the agent tools while the chosen one is not ready.
    void checkAgentsAgain(Date now) override;

    // Starts routed tasks as threads and fills every launch of an agent run.
    TaskDispatch& taskDispatch() override { return taskDispatch_; }
    // Warms the routing classifier when the next task is not aimed at a thread or known project.
    void prepareRouting() override;

    // What a click, a menu or the map does with a project or a thread.
    ProjectActions& projectActions() { return projectActions_; }
    // Changes the destination and brings the task back in the composer, whose first choice sends it.
    void sendToAnotherProject(std::string threadID) override;
    std::string destinationName(const AgentThread& thread) override { return projectActions_.destinationName(thread); }
    std::vector<AgentThread> threads(const AgentProject& project) override { return projectActions_.threads(project); }
    void revealThreadsPanel() override { projectActions_.revealThreadsPanel(); }
    const AgentThread* targetThread() const override { return projectActions_.targetThread(); }
    void setTaskProvider(std::optional<AgentProvider> choice);
    // A manual group of the window holding an automatic group's open tabs in display order;
    // nothing when that group is gone.
    std::optional<std::string> makeTabGroup(const std::string& aiGroupID, BrowserModel& window);

    // The seal of every project of the library, the one every view shows a project with.
    const SealBook& projectSeals() override;

    // Expires when the workspace goes; callbacks that outlive a call hold it.
    Lifetime::Watch lifetime() const override { return life_.watch(); }

    // The window that shows an agent tab; recorded on first use.
    std::shared_ptr<BrowserModel> agentTabWindow(const std::string& tabID);

private:
    void applyAutomaticProvider();
    void makeTabGroups();
    // The automatic provider choice, then a later look of the areas at the new statuses.
    void providersDidChange();
    // Hands the runtime the variables the user named for each tool.
    void passVariables();
    // Links page memory to history: the kept matches of word search and one purge handler.
    void connectMemory();
    // Tells page memory which tabs are still open in the connected windows.
    void forgetClosedTabs();
    void pruneWindows();
    bool isLive(const BrowserModel* window) const;

    Preferences& preferences_;
    IntelligenceSettings settings_;
    VeskLibrary historyLibrary_;
    std::shared_ptr<EmbeddingIndex> embeddings_;
    std::unique_ptr<HistoryModel> history_;
    std::unique_ptr<KeptPassagesModel> kept_;
    std::unique_ptr<SinceVisitModel> since_;
    AnywhereWorkspace anywhere_;
    std::unique_ptr<ProjectLibrary> library_;
    std::unique_ptr<AgentRuntime> runtime_;
    IntelligenceService intelligence_;
    ModelInputFilter& inputFilter_;
    std::unique_ptr<ProjectRouter> router_;
    std::unique_ptr<ProjectAreasModel> areas_;
    AgentThreadStore threadStore_;
    const std::filesystem::path draftsDirectory_;
    std::shared_ptr<AgentTabFeed> background_;
    std::shared_ptr<TabSleepController> tabSleep_;
    std::unique_ptr<TabGroupingCoordinator> tabGroups_;
    std::unique_ptr<DevServers> devServers_;
    Published<AgentProvider> provider_{AgentProvider::codex};
    Published<AgentAccess> access_{AgentAccess::readOnly};
    Published<bool> allowWebsiteInteraction_{false};
    Published<std::optional<std::string>> targetProjectID_;
    Published<std::optional<std::string>> targetThreadID_;
    Published<std::optional<std::string>> error_;
    ComposerOverlayState composerOverlay_;
    ProjectsScreenState projectsScreen_{&preferences_};
    std::weak_ptr<BrowserModel> frontBrowser_;
    sigc::signal<void()> frontDidChange_;
    ThreadsNavigator threadsNavigator_;
    Options options_;
    RuntimeLauncher launcher_;
    WorkspaceChanges changes_;
    std::unique_ptr<AgentHub> hub_;
    TaskDispatch taskDispatch_;
    ProjectActions projectActions_;
    Date lastAgentCheck_{};
    bool started_ = false;
    std::vector<std::weak_ptr<BrowserModel>> windows_;
    std::map<std::string, const BrowserModel*> agentTabWindows_;
    Subscriptions observations_;
    bool applyingProvider_ = false;
    // The tray lists the composer's held tasks once both exist.
    void bindHeldRows();
    std::unique_ptr<AtWorkModel> tray_;
    bool heldRowsBound_ = false;
    std::optional<ComposerWorkspace> composerWorkspace_;
    // Last, so that it goes first.
    std::unique_ptr<ComposerModel> composer_;
    std::shared_ptr<ComparisonPages> comparisonPages_;
    std::unique_ptr<TabComparisonModel> comparisons_;
    // The seals and the projects and chosen colours they were made of.
    SealBook seals_;
    std::vector<std::pair<std::string, std::string>> sealsProjects_;
    std::map<std::string, std::string> sealsColours_;
    bool sealsMade_ = false;
    Lifetime life_;
};

}  // namespace vesk
