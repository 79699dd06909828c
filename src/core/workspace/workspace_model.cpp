/*
 * Wires the shared models to one another and to the connected windows, mostly through callbacks
 * and observers that hand a change in one model to the next. The constructor builds in dependency
 * order, start() begins the slow work once, and shutdown() stops it before destruction. Windows
 * enter through connect() or prepare(), are held weakly, and feed visits and foreground time to
 * history; focus() moves the front window along with the composer, dev servers and page memory
 * that follow it. Storage errors of several models meet in one published message. The composer,
 * tray and comparisons are made when first asked for, and many callbacks are guarded by the
 * workspace's lifetime so that they do nothing once it ends.
 */
#include "core/workspace/workspace_model.h"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

#include <glib.h>
#include <thread>

#include "core/addressbar/address_history.h"
#include "core/base/main_loop.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/composer/composer_model.h"
#include "core/files/library_paths.h"
#include "core/gittool/git_tool.h"
#include "core/import/database_snapshot.h"
#include "core/memory/since_summary.h"
#include "core/pointing/drafts.h"
#include "core/projectindex/project_indexer.h"
#include "core/sessions/project_assembler.h"
#include "core/threadsscreen/thread_announcer.h"

namespace vesk {
namespace {

// Stands in where no web layer reads pages: every page counts as unread.
class UnreadPages : public ComparisonPages {
public:
    // The answer is given before the method returns, so a comparison that waits for its pages goes
    // on with nothing read instead of hanging.
    void readTab(const TabPointer&, Extracted done) override { done(std::nullopt); }
    std::unique_ptr<HiddenRead> readAddress(const std::string&, Extracted done) override {
        // The null handle is fitting because the read has already been answered and nothing is
        // left running to hold.
        done(std::nullopt);
        return nullptr;
    }
    void backgroundLuminance(const TabPointer&, std::function<void(std::optional<double>)> done) override { done(std::nullopt); }
    void highlightSource(const TabPointer&, const std::string&, VeskRGBA, std::function<void()> done) override { done(); }
    void clearSource(const TabPointer&) override {}
};

std::filesystem::path browsingFolder(const WorkspaceModel::Options& options) {
    return options.browsing.empty() ? options.support : options.browsing;
}

// An explicit folder wins; otherwise drafts sit beside a custom threads folder, so threads in
// /tmp/a/Threads give /tmp/a/Drafts. Only without either does the support folder decide.
std::filesystem::path draftsFolder(const WorkspaceModel::Options& options) {
    if (options.draftsDirectory) return *options.draftsDirectory;
    if (options.threadsDirectory) return options.threadsDirectory->parent_path() / "Drafts";
    return options.support / "Drafts";
}

// Splits each entry at its first equals sign, so a value may contain more of them: "A=b=c" becomes
// A with the value "b=c". Entries without the sign are skipped. The list from GLib is a copy this
// function owns and must free.
AgentRuntime::Environment processEnvironment() {
    AgentRuntime::Environment environment;
    gchar** list = g_get_environ();
    for (gchar** each = list; each && *each; ++each) {
        std::string entry = *each;
        auto equals = entry.find('=');
        if (equals != std::string::npos) environment[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    g_strfreev(list);
    return environment;
}

// Takes the options by mutable reference because a supplied runtime is moved out of them, which
// leaves options.runtime null afterwards. A runtime made here is told to wait with discovery,
// which start() begins, so that building the workspace does not scan for tools.
std::unique_ptr<AgentRuntime> runtimeOf(WorkspaceModel::Options& options) {
    if (options.runtime) return std::move(options.runtime);
    return std::make_unique<AgentRuntime>(std::nullopt, std::nullopt, processEnvironment(), options.home,
                                          AgentRuntime::Discovery::whenBegun);
}

// The project list, the index cache and the index output share one base folder. Unlike the other
// folders built from the options, this one falls back to the library's default place when the
// support folder is empty.
std::unique_ptr<ProjectLibrary> libraryOf(const WorkspaceModel::Options& options) {
    std::filesystem::path support = options.support.empty() ? library_paths::support() : options.support;
    ProjectIndexer::Configuration index{.cacheDirectory = support / "Intelligence",
                                        .outputDirectory = support / "Library" / "projects",
                                        .git = GitTool::shared(),
                                        .ttl = 1800,
                                        .maxProjects = 400};
    return std::make_unique<ProjectLibrary>(support / "projects.json", options.home, ProjectPathFilter::temporaryRoots(), 2.0,
                                            GitTool::shared(), std::make_shared<ProjectIndexer>(std::move(index)));
}

// The composer's view of the dev servers.
class ComposerDevServers : public DevServerFacts {
public:
    explicit ComposerDevServers(DevServers& servers) : servers_(servers) {}
    void poll() override { servers_.poll(); }
    // The project's path serves as its ID. Nothing comes back either when no server matches the
    // address or when the matching server belongs to no known project.
    std::optional<std::string> projectID(const std::string& url) override {
        auto server = servers_.server(url);
        auto project = server ? servers_.project(*server) : std::nullopt;
        return project ? std::optional(project->path) : std::nullopt;
    }
    std::vector<std::string> routingFacts() override { return servers_.routingFacts(); }

private:
    DevServers& servers_;
};

}  // namespace

// Members are built in the order the class declares them, not the order of this list. Those
// declared before options_ read the parameter, which is moved from when options_ is built; those
// after it must read options_. A new member that needs the options has to follow the same split,
// or it sees emptied values. hub_ likewise has to come after launcher_, threadStore_ and changes_,
// which it is given.
WorkspaceModel::WorkspaceModel(Options options)
    : preferences_(options.preferences ? *options.preferences : Preferences::shared()),
      settings_(preferences_),
      historyLibrary_(browsingFolder(options) / "Library"),
      anywhere_(options.support / "Anywhere"),
      library_(libraryOf(options)),
      runtime_(runtimeOf(options)),
      intelligence_(*runtime_, settings_, std::nullopt),
      inputFilter_(ModelInputFilter::shared()),
      threadStore_(options.threadsDirectory.value_or(options.support / "Threads")),
      draftsDirectory_(draftsFolder(options)),
      background_(options.background),
      tabSleep_(options.tabSleep ? options.tabSleep : TabSleepController::forWorkspace(preferences_)),
      options_(std::move(options)),
      launcher_(*runtime_),
      changes_(GitTool::sharedExecutable()),
      hub_(std::make_unique<AgentHub>(launcher_, threadStore_, changes_, options_.support / "AgentAnalysis")),
      taskDispatch_(*this, options_.browserTools),
      projectActions_(
          {*hub_, *library_, anywhere_, threadsNavigator_, targetProjectID_, targetThreadID_, error_, frontBrowser_},
          *this) {
    // Pictures of earlier runs; a second process's recent ones stay.
    pointed_element_drafts::sweep(draftsDirectory_, {}, 30);
    // Database copies of imports a kill ended.
    DatabaseSnapshot::removeStale((options_.support / "ImportCopies").string(), DatabaseSnapshot::abandonedAge, vesk::now());
    SensitivePageDetector::shared().remember(options_.support / "SensitiveSites.json");
    // Made before history, which receives the same index; the composer is later handed it too.
    embeddings_ = std::make_shared<EmbeddingIndex>(historyLibrary_.root() / "index" / "vectors", EmbeddingModels::automatic);
    history_ = std::make_unique<HistoryModel>(std::make_shared<HistoryStore>(historyLibrary_), preferences_,
                                             Calendar::current(), [] { return vesk::now(); }, embeddings_);
    history_->setClient(intelligence_);
    // Without an agent ready, an update nobody asked for could only fail.
    history_->agentReady = [this] { return intelligence_availability::of(*runtime_) == IntelligenceAvailability::ready; };
    history_->addressHistory = std::make_shared<AddressHistory>();
    // Kept passages and page memory both take a raw pointer to history just below, so history has
    // to exist first and stay in place for as long as they use it.
    kept_ = std::make_unique<KeptPassagesModel>(std::make_unique<KeptPassages>(historyLibrary_.root()), inputFilter_,
                                               preferences_, Calendar::current());
    kept_->history = history_.get();
    since_ = std::make_unique<SinceVisitModel>(std::make_unique<PageFingerprints>(historyLibrary_.root()), inputFilter_,
                                              Calendar::current());
    since_->history = history_.get();
    since_->client = &intelligence_;
    since_->availability = [this] { return intelligence_availability::of(*runtime_); };
    since_->prewarm = [this] { intelligence_.prewarm(SinceSummary::kSchema, IntelligenceOperation::sinceSummary); };
    connectMemory();
    makeTabGroups();
    devServers_ = std::make_unique<DevServers>(
        options_.devServerMonitor ? options_.devServerMonitor : std::make_shared<DevServerMonitor>(),
        library_->indexDirectory() / "devservers.json");
    devServers_->home = options_.home.string();
    auto alive = life_.watch();
    // Only a real message is passed on. Forwarding an empty value as well would let one model that
    // recovers wipe out a message another model has just set.
    observations_ += history_->storageError.observe([this] {
        if (history_->storageError.get()) error_.set(history_->storageError.get());
    });
    // The router may be given its own client, while the areas, tab groups and page memory keep
    // using the workspace's service.
    IntelligenceClient& routingClient = options_.routingClient ? *options_.routingClient : intelligence_;
    router_ = std::make_unique<ProjectRouter>(routingClient, library_->indexDirectory().parent_path(),
                                             [projects = library_.get()] {
                                                 // The catalogue is built when the library holds none
                                                 // and then reused, so routing several tasks in a row
                                                 // does not rebuild it from the project list each
                                                 // time.
                                                 if (!projects->cachedRoutingCatalog) {
                                                     projects->cachedRoutingCatalog =
                                                         ProjectRoutingCatalog(projects->projects.get(), 200);
                                                 }
                                                 return *projects->cachedRoutingCatalog;
                                             });
    router_->inputFilter = &inputFilter_;
    router_->anywhere = ProjectRouter::catchAllProject(anywhere_.root());
    // The lifetime is tested before any member is touched, so a late question gets "unavailable"
    // instead of reaching into a workspace that is gone.
    areas_ = std::make_unique<ProjectAreasModel>(intelligence_, library_->indexDirectory(), [this, alive] {
        if (alive.isOver() || !runtime_) return ProjectAreasModel::Readiness::unavailable;
        return ProjectAreasModel::readiness(*runtime_);
    });
    areas_->inputFilter = &inputFilter_;
    observations_ += areas_->storageError.observe([this] {
        if (areas_->storageError.get()) error_.set(areas_->storageError.get());
    });
    hub_->onStorageFailure = alive.guard([this](const std::string& message) { error_.set(message); });
    // The hub knows nothing of targets, access or browser tools; through this hook the task
    // dispatch fills in a request before it is used.
    hub_->configureRequest =
        alive.guard([this](AgentRequest& request, const AgentThread& thread, const AgentTurnOptions& turn) {
            taskDispatch_.configure(request, thread, turn);
        });
    // A raw pointer to a member that is declared after the router and therefore destroyed before
    // it, which is why the destructor clears it.
    router_->dispatcher = &taskDispatch_;
    // The saved choice is published before the observer below exists, so restoring it is not
    // written back as a new choice.
    if (settings_.taskProvider.get()) provider_.set(*settings_.taskProvider.get());
    observations_ += provider_.observe([this] {
        // A change of the published provider counts as the user's choice and is saved, unless the
        // workspace itself is setting it, which the flag marks.
        if (!applyingProvider_) settings_.setTaskProvider(provider_.get());
    });
    observations_ += library_->storageError.observe([this] {
        if (library_->storageError.get()) error_.set(library_->storageError.get());
    });
    observations_ += runtime_->providers.observe([this] { providersDidChange(); });
    // Run once by hand after subscribing, so that statuses the runtime already holds count too. It
    // needs the router, the areas and the provider observer, all of which are in place by now.
    providersDidChange();
    observations_ += settings_.passedVariables.observe([this] { passVariables(); });
    passVariables();
}

// Every provider is handed a list, an empty one when the settings name nothing for it. That way,
// removing a tool's last variable in the settings also reaches the runtime.
void WorkspaceModel::passVariables() {
    for (AgentProvider provider : allAgentProviders) {
        auto named = settings_.passedVariables.get().find(provider);
        runtime_->passVariables(
            provider, named == settings_.passedVariables.get().end() ? std::vector<std::string>{} : named->second);
    }
}

void WorkspaceModel::providersDidChange() {
    applyAutomaticProvider();
    // The areas see the new statuses once the publishing call has finished.
    main_loop::post(life_.guard([this] { areas_->indexDidUpdate(); }));
}

// The problem of loading the state file is read once, right after construction, and shown as the
// workspace's message; it is not observed later.
void WorkspaceModel::makeTabGroups() {
    TabGroupingCoordinator::Options grouping;
    grouping.file = options_.groupingFile.value_or(browsingFolder(options_) / "Intelligence" / "tab-groups.json");
    grouping.idleInterval = kGroupingIdleInterval;
    grouping.inputIdleTime = options_.inputIdleTime;
    grouping.inputFilter = &inputFilter_;
    tabGroups_ = std::make_unique<TabGroupingCoordinator>(intelligence_, preferences_, std::move(grouping));
    if (tabGroups_->loadProblem()) error_.set(tabGroups_->loadProblem());
}

std::optional<std::string> WorkspaceModel::makeTabGroup(const std::string& aiGroupID, BrowserModel& window) {
    const auto& groups = tabGroups_->groups.get();
    auto group = std::find_if(groups.begin(), groups.end(), [&](const TabGroup& g) { return g.id == aiGroupID; });
    if (group == groups.end()) return std::nullopt;
    std::vector<std::string> members;
    // Walks the window's tabs rather than the group's list, which gives display order and drops
    // tabs that are closed or in another window. A group listing c, a and x, in a window showing
    // a, b, c, yields a, c.
    for (const auto& tab : window.orderedTabs()) {
        if (std::find(group->tabIDs.begin(), group->tabIDs.end(), tab->id()) != group->tabIDs.end()) {
            members.push_back(tab->id());
        }
    }
    return window.createGroup(group->name, std::nullopt, members);
}

void WorkspaceModel::applyAutomaticProvider() {
    // An automatic change must not override a stored choice, switch the agent under a targeted
    // thread, or alter it while a task is being routed.
    if (settings_.taskProvider.get() || targetThreadID_.get() || router_->isRouting()) return;
    AgentProvider resolved = IntelligenceSettings::resolve(std::nullopt, AgentProvider::codex, runtime_->readyProviders(),
                                                           runtime_->installedProviders());
    if (resolved == provider_.get()) return;
    // Without the flag the provider observer would store this resolved value as an explicit
    // choice, and the check at the top would then stop every later automatic change.
    applyingProvider_ = true;
    provider_.set(resolved);
    applyingProvider_ = false;
}

// The comparisons and the composer go first, while the models they refer to still exist. Ending
// the lifetime then silences guarded callbacks, and cutting the subscriptions stops the unguarded
// observers, all before the members themselves are destroyed.
WorkspaceModel::~WorkspaceModel() {
    comparisons_.reset();
    composer_.reset();
    life_.end();
    router_->dispatcher = nullptr;
    observations_.cut();
}

// Returns strong references, so the windows stay alive for as long as the caller holds the list,
// even if one closes during a loop over it.
std::vector<std::shared_ptr<BrowserModel>> WorkspaceModel::browsers() const {
    std::vector<std::shared_ptr<BrowserModel>> live;
    for (const auto& weak : windows_) {
        if (auto window = weak.lock()) live.push_back(window);
    }
    return live;
}

// Compares against windows that could be locked, so a leftover entry of a destroyed window cannot
// match a new window that happens to get the same address.
bool WorkspaceModel::isLive(const BrowserModel* window) const {
    for (const auto& live : browsers()) {
        if (live.get() == window) return true;
    }
    return false;
}

void WorkspaceModel::pruneWindows() {
    std::erase_if(windows_, [](const auto& weak) { return weak.expired(); });
}

// Takes only windows that are new here: null ones, private ones, ones already connected and
// repeats within the list are passed over. Connecting a window twice therefore adds no second set
// of observers, and if nothing is left the call changes nothing.
void WorkspaceModel::connect(const std::vector<std::shared_ptr<BrowserModel>>& candidates) {
    std::vector<std::shared_ptr<BrowserModel>> kept;
    for (const auto& window : candidates) {
        if (!window || window->mode() == BrowsingMode::private_ || isLive(window.get())) continue;
        if (std::find(kept.begin(), kept.end(), window) != kept.end()) continue;
        kept.push_back(window);
    }
    if (kept.empty()) return;
    pruneWindows();
    auto alive = life_.watch();
    for (const auto& window : kept) {
        windows_.push_back(window);
        window->onVisit = alive.guard([this](const PageVisit& visit) { history_->record(visit); });
        window->onForeground = alive.guard([this](const std::string& tabID, const std::string& url, double seconds) {
            history_->recordForeground(tabID, url, seconds);
        });
        // The observer belongs to the window's own surface, so it holds the window weakly; a
        // strong reference would let the window keep itself alive.
        std::weak_ptr<BrowserModel> shown = window;
        observations_ += window->surface.observe(alive.guard([this, shown] {
            auto live = shown.lock();
            if (!live || live->surface.get() != BrowserSurface::history) return;
            history_->opened();
        }));
        if (background_) {
            std::weak_ptr<BrowserModel> weakWindow = window;
            window->attachBackgroundBrowser(background_, alive.guard([this, weakWindow](const std::string& tabID) {
                auto attached = weakWindow.lock();
                // The window is asked for an agent tab only if the workspace assigns the tab to
                // it. The question itself assigns a tab that has no window yet, so connected
                // windows do not all claim the same one.
                return attached && agentTabWindow(tabID) == attached;
            }));
        }
    }
    // The since section's linked time opens History on that day in the front window.
    since_->openHistoryDay = alive.guard([this](Date day, const std::optional<std::string>&) {
        auto target = frontBrowser_.lock();
        if (!target) {
            // With no front window the most recently connected one is used, and with no window at
            // all the click does nothing.
            auto live = browsers();
            if (live.empty()) return;
            target = live.back();
        }
        history_->select(day);
        target->setSurface(BrowserSurface::history);
    });
    tabGroups_->attach(kept);
    for (const auto& window : kept) {
        tabSleep_->attach(window);
        kept_->attach(window);
        since_->attach(window);
        observations_ += window->tabs.observe(alive.guard([this] { forgetClosedTabs(); }));
    }
}

void WorkspaceModel::connectMemory() {
    auto alive = life_.watch();
    history_->keptMatches = [this, alive](const std::string& query) {
        std::vector<KeptMatch> matches;
        if (alive.isOver() || !kept_) return matches;
        for (const auto& passage : kept_->search(query)) {
            matches.push_back({passage.id, passage.visitID, passage.url, passage.title, passage.createdAt, passage.isSensitive()});
        }
        return matches;
    };
    history_->purgeHandlers.push_back([this, alive](const HistoryPurge& purge, std::function<void()> finished) {
        // The caller's completion is called even when there is nothing left to purge, because the
        // purge waits for it.
        if (alive.isOver() || !kept_) return finished();
        SinceVisitModel* pagesMemory = since_.get();
        if (const auto* day = std::get_if<HistoryPurge::Day>(&purge.value)) {
            // The day's data is copied into the step, since it may run after the purge reference
            // is no longer valid. Passages go first, then page versions, and only the end of the
            // second step reports completion.
            auto versions = [pagesMemory, day = *day, finished] { pagesMemory->removeVersions(day.visits, day.interval, finished); };
            // A day's purge may spare the kept passages; the page versions of that day are removed
            // either way.
            if (day->keptPassages) {
                kept_->removePassages(day->visits, day->interval, versions);
            } else {
                versions();
            }
        } else if (const auto* from = std::get_if<HistoryPurge::Since>(&purge.value)) {
            kept_->removePassages(from->date, [pagesMemory, date = from->date, finished] { pagesMemory->removeVersions(date, finished); });
        } else if (const auto* before = std::get_if<HistoryPurge::Before>(&purge.value)) {
            // A purge of everything before a cutoff touches page versions only and leaves kept
            // passages in place.
            pagesMemory->removeVersionsBefore(before->cutoff, finished);
        } else if (const auto* site = std::get_if<HistoryPurge::Site>(&purge.value)) {
            kept_->removePassagesOfSite(site->site, [pagesMemory, key = site->site, finished] { pagesMemory->removePages(key, finished); });
        }
    });
    observations_ += since_->storageError.observe([this] {
        if (since_->storageError.get()) error_.set(since_->storageError.get());
    });
    observations_ += kept_->storageError.observe([this] {
        if (kept_->storageError.get()) error_.set(kept_->storageError.get());
    });
}

// Gathers the tabs of all connected windows before telling page memory, because a list from one
// window alone would make the tabs of the others look closed.
void WorkspaceModel::forgetClosedTabs() {
    std::set<std::string> ids;
    for (const auto& window : browsers()) {
        for (const auto& tab : window->tabs.get()) ids.insert(tab->id());
    }
    kept_->forgetClosedTabs(ids);
}

// An assignment holds while its window lives; otherwise the front window takes the tab, or the
// last connected one. A tab first asked about with window A in front stays with A when B comes
// forward, and moves to B only once A is gone. The stored pointer is only compared, never
// followed, so a stale one does no more than fail to match.
std::shared_ptr<BrowserModel> WorkspaceModel::agentTabWindow(const std::string& tabID) {
    auto live = browsers();
    if (auto found = agentTabWindows_.find(tabID); found != agentTabWindows_.end()) {
        for (const auto& window : live) {
            if (window.get() == found->second) return window;
        }
    }
    auto home = frontBrowser_.lock();
    if (!home && !live.empty()) home = live.back();
    if (!home) return nullptr;
    agentTabWindows_[tabID] = home.get();
    return home;
}

void WorkspaceModel::disconnect(const std::shared_ptr<BrowserModel>& window, const std::shared_ptr<BrowserModel>& next) {
    if (!window) return;
    bool wasFront = window->isFrontWindow;
    window->isFrontWindow = false;
    // Runs while the visit and foreground callbacks are still set, so foreground time the window
    // reports on losing its place can still reach history.
    if (wasFront) window->updateForeground();
    // The window leaves the list before closed tabs are worked out and a new front is chosen, so
    // its tabs no longer count as open and it cannot be picked again.
    std::erase_if(windows_, [&](const auto& weak) {
        auto live = weak.lock();
        return !live || live == window;
    });
    window->onForeground = nullptr;
    window->onVisit = nullptr;
    tabGroups_->detach(window);
    tabSleep_->detach(window);
    forgetClosedTabs();
    since_->detach(window);
    if (frontBrowser_.lock() == window) {
        frontBrowser_.reset();
        // The caller's successor is preferred; without one, the last connected window comes
        // forward. If none remains, there is no front window until the next focus() or prepare().
        if (next) {
            focus(next, nullptr);
        } else if (auto live = browsers(); !live.empty()) {
            focus(live.back(), nullptr);
        }
    }
    window->detachBackgroundBrowser();
    if (background_) {
        const auto& agentTabs = background_->tabs.get();
        // Drops assignments of agent tabs that no longer exist and those of the leaving window,
        // before the remaining windows reconcile. A tab of this window is thus unassigned when it
        // is next asked about and finds a new home.
        std::erase_if(agentTabWindows_, [&](const auto& entry) {
            bool exists = std::any_of(agentTabs.begin(), agentTabs.end(),
                                      [&](const auto& tab) { return tab.id == entry.first; });
            return !exists || entry.second == window.get();
        });
        for (const auto& live : browsers()) live->reconcileAgentTabs(agentTabs);
    }
}

namespace {

// The composer's view of the workspace's tray.
class TrayRows : public AtWorkRows {
public:
    // Holds a lifetime watch beside the reference because the composer shares ownership of this
    // object; after the workspace ends, refreshes do nothing and no row is found.
    TrayRows(WorkspaceModel& workspace) : workspace_(workspace), workspaceLife_(workspace.lifetime()) {}
    void refresh() override {
        if (!workspaceLife_.isOver()) workspace_.atWork().refresh();
    }
    std::optional<int> rowIndex(const std::string& threadID) override {
        return workspaceLife_.isOver() ? std::nullopt : workspace_.atWork().rowIndex(threadID);
    }

private:
    WorkspaceModel& workspace_;
    Lifetime::Watch workspaceLife_;
};

}  // namespace

// The bundle consists largely of references to the workspace's own members, so it must not be used
// after the workspace.
ComposerWorkspace& WorkspaceModel::composerWorkspace() {
    if (!composerWorkspace_) {
        composerWorkspace_.emplace(
            ComposerWorkspace{*router_, *runtime_, *library_, *hub_, *history_, embeddings_, inputFilter_, anywhere_,
                              settings_, draftsDirectory_, provider_, access_, allowWebsiteInteraction_,
                              targetProjectID_, targetThreadID_, error_, composerOverlay_, projectsScreen_, *this});
    }
    return *composerWorkspace_;
}

// The tray adapter is attached without making the tray, which appears only when the adapter or a
// view first asks for it. Held rows are bound here in case the tray came first.
ComposerModel& WorkspaceModel::composer() {
    if (!composer_) {
        composer_ = std::make_unique<ComposerModel>(composerWorkspace(), preferences_, [] { return vesk::now(); });
        composer_->tray = std::make_shared<TrayRows>(*this);
        composer_->devServers = std::make_shared<ComposerDevServers>(*devServers_);
        bindHeldRows();
    }
    return *composer_;
}

void WorkspaceModel::bindHeldRows() {
    // Called after either the composer or the tray is made, and takes effect on the call that
    // finds both. The flag is exchanged only after the first two tests pass, so a call that comes
    // too early does not use up the single binding.
    if (!composer_ || !tray_ || std::exchange(heldRowsBound_, true)) return;
    auto publish = [this] {
        std::vector<AtWorkRow> rows;
        for (const auto& task : composer_->heldTasks.get()) {
            AtWorkRow row;
            row.id = task.id;
            row.projectName = task.projectName;
            row.projectKey = task.projectPath;
            // The title is the first line of the task: "Fix login\nSee notes" gives "Fix login".
            // Without a line break the search returns npos and the whole text is taken.
            row.title = task.text.substr(0, task.text.find('\n'));
            row.state = AtWorkRow::State::waitingForNetwork();
            row.startedAt = task.heldAt;
            row.agent = task.provider;
            rows.push_back(std::move(row));
        }
        tray_->heldRows.set(std::move(rows));
    };
    observations_ += composer_->heldTasks.observe(publish);
    // Tasks already held when the second of the two models appears are listed at once, not only
    // after the next change.
    publish();
}

AtWorkModel& WorkspaceModel::atWork() {
    if (!tray_) {
        AtWorkModel::Announcer announcer{ThreadAnnouncer::text, ThreadAnnouncer::post};
        tray_ = std::make_unique<AtWorkModel>(
            *hub_, [this](const AgentThread& thread) { return destinationName(thread); }, [] { return vesk::now(); },
            announcer);
        bindHeldRows();
    }
    return *tray_;
}

// Keeps one book and remakes it only when a project's path or name, their order, or a chosen
// colour differs from what it was made of. The returned reference is to that kept book, so its
// contents change when a later call remakes it.
const SealBook& WorkspaceModel::projectSeals() {
    static const std::vector<AgentProject> none;
    const std::vector<AgentProject>& projects = library_ ? library_->projects.get() : none;
    std::map<std::string, std::string> colours = areas_ ? areas_->file.get().colors : std::map<std::string, std::string>{};
    std::vector<std::pair<std::string, std::string>> named;
    named.reserve(projects.size());
    for (const auto& project : projects) named.emplace_back(project.path, project.name);
    // The flag covers the first call with an empty library: the empty inputs equal the empty
    // stored ones, and the comparison alone would skip making the book.
    if (!sealsMade_ || named != sealsProjects_ || colours != sealsColours_) {
        seals_ = SealBook::ofLibrary(projects, colours);
        sealsProjects_ = std::move(named);
        sealsColours_ = std::move(colours);
        sealsMade_ = true;
    }
    return seals_;
}

TabComparisonModel& WorkspaceModel::comparisons() {
    if (comparisons_) return *comparisons_;
    // The page reader is kept in a member because the services receive only a reference to it.
    if (!comparisonPages_) comparisonPages_ = options_.comparisonPages ? options_.comparisonPages : std::make_shared<UnreadPages>();
    TabComparisonModel::Services services{
        .hub = *hub_,
        .client = intelligence_,
        .inputFilter = inputFilter_,
        .pages = *comparisonPages_,
        .availability = [this] { return intelligence_availability::of(*runtime_); },
        .provider = [this] { return intelligence_.provider(); },
        .showThreadsPanel = [this] { revealThreadsPanel(); },
        .focusColor = options_.focusColor ? options_.focusColor : [](bool) { return VeskRGBA{}; },
    };
    comparisons_ = std::make_unique<TabComparisonModel>(std::move(services));
    return *comparisons_;
}

// Also runs in full for the window already in front, which refreshes the composer's window and
// toasts; only the change signal is left out then.
void WorkspaceModel::focus(const std::shared_ptr<BrowserModel>& window, ToastCenter* toasts) {
    if (!window || window->mode() == BrowsingMode::private_) return;
    since_->focus(window);
    auto front = frontBrowser_.lock();
    // An open composer is dismissed before the front window changes, so the dismissal still finds
    // the window it was shown in as the front one.
    if (front != window && composerOverlay_.isPresented.get()) composer().dismiss(false);
    // The waiting request for the threads panel is taken only when no window was in front; the
    // order of the two tests keeps an ordinary switch between windows from using it up.
    if (!front && projectActions_.takeThreadsPanelWithoutWindow()) window->threadsPanelVisible.set(true);
    bool wasFront = front == window;
    frontBrowser_ = window;
    for (const auto& live : browsers()) {
        bool isFront = live == window;
        // Windows whose state does not change are left alone, so only the old and the new front
        // window recompute their foreground.
        if (live->isFrontWindow != isFront) {
            live->isFrontWindow = isFront;
            live->updateForeground();
        }
    }
    composer().attach(window, toasts);
    devServers_->attach(window, library_.get());
    // Emitted last, so listeners find the composer and dev servers already attached to the new
    // window.
    if (!wasFront) frontDidChange_.emit();
}

void WorkspaceModel::prepare(const std::shared_ptr<BrowserModel>& window) {
    if (!window || window->mode() == BrowsingMode::private_) return;
    // Connecting has to come first, because focus() marks the front window by going through the
    // connected ones.
    connect({window});
    if (!frontBrowser_.lock()) focus(window, nullptr);
}

void WorkspaceModel::start() {
    if (started_) return;
    started_ = true;
    lastAgentCheck_ = now();
    runtime_->beginDiscovery();
    runtime_->refreshAuthentication();
    auto alive = life_.watch();
    observations_ += AppActivity::shared().becameActive.connect(alive.guard([this] { checkAgentsAgain(now()); }));
    hub_->load();
    history_->start();
    kept_->start();
    since_->start();
    areas_->attach(*library_);
    if (!options_.startsLibrary) return;
    ProjectLibrary* projects = library_.get();
    // Watching begins from the refresh's completion, so the first scan and the watcher do not
    // start side by side.
    projects->refresh(alive.guard([projects] { projects->startWatching(); }));
    // The detached thread works on its own copy of the folder object and never touches the
    // workspace, which may be gone before it finishes. Exceptions are caught inside because one
    // leaving the thread would end the process.
    std::thread([folder = anywhere_] {
        try {
            folder.prepare(GitTool::sharedExecutable());
        } catch (const std::exception&) {
            // Prepared again when a task is sent there.
        }
    }).detach();
}

// Does nothing while the chosen tool is ready or within 10 seconds of the last check, for which
// start() counts as the first. After a start at 0 s, a return to the app at 4 s is ignored, one at
// 12 s checks, and the next can check from 22 s on.
void WorkspaceModel::checkAgentsAgain(Date at) {
    auto ready = runtime_->readyProviders();
    if (ready.contains(provider_.get())) return;
    if (std::chrono::duration<double>(at - lastAgentCheck_).count() < kAgentCheckSpacing) return;
    lastAgentCheck_ = at;
    runtime_->refreshAuthentication();
}

void WorkspaceModel::shutdown() {
    router_->cancel();
    composer().shutdown();
    // Tests the member instead of calling the accessor, which would build the comparisons just to
    // cancel them.
    if (comparisons_) comparisons_->cancelAll();
    history_->shutdown();
    tabGroups_->shutdown();
    since_->shutdown();
    areas_->cancelTasks();
    areas_->flush();
    devServers_->shutdown();
    tabSleep_->stop();
    hub_->shutdown();
    runtime_->cancelAll();
    runtime_->classifierPool.discard();
    if (options_.stopBackground) options_.stopBackground();
    library_->stopWatching();
}

// A target thread or a project found in the library needs no routing, so nothing is warmed. A
// target path the library does not list still counts as open, and the classifier is warmed for it.
void WorkspaceModel::prepareRouting() {
    if (targetThread()) return;
    if (const auto& target = targetProjectID_.get()) {
        for (const auto& project : library_->projects.get()) {
            if (project.path == *target) return;
        }
    }
    intelligence_.prewarm(std::string(RouteDecision::kSchema), IntelligenceOperation::routing);
}

void WorkspaceModel::sendToAnotherProject(std::string threadID) {
    // This check also protects the next line, which follows the thread pointer and takes its first
    // turn without testing either.
    if (!taskDispatch_.canChangeDestination(threadID)) return;
    // The original prompt is copied before the destination is changed, so the text does not depend
    // on what that call does to the thread. If the router then holds a pending request, its text
    // is used instead.
    std::string text = hub_->thread(threadID)->turns.front().prompt;
    taskDispatch_.changeDestination(threadID);
    if (const auto& pending = router_->pending()) text = pending->request.text;
    composer().summon(ComposerModel::Origin::resend(text));
}

// A given choice is published as it is, whether or not that tool is ready. Nothing means
// automatic: the choice is cleared in the settings first, then the tool is resolved from the ready
// and installed ones and published, while the settings stay without a choice so that later status
// changes can still move it.
void WorkspaceModel::setTaskProvider(std::optional<AgentProvider> choice) {
    settings_.setTaskProvider(choice);
    applyingProvider_ = true;
    provider_.set(choice.value_or(IntelligenceSettings::resolve(settings_.taskProvider.get(), AgentProvider::codex,
                                                               runtime_->readyProviders(), runtime_->installedProviders())));
    applyingProvider_ = false;
    settings_.setTaskProvider(choice);
}

}  // namespace vesk
