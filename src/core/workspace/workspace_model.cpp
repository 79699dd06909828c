#include "core/workspace/workspace_model.h"

#include <algorithm>
#include <set>
#include <variant>

#include <glib.h>
#include <thread>

#include "core/addressbar/address_history.h"
#include "core/approvals/project_approvals.h"
#include "core/base/main_loop.h"
#include "core/composer/composer_model.h"
#include "core/desktop/desktop_folder.h"
#include "core/files/library_paths.h"
#include "core/gittool/git_tool.h"
#include "core/import/database_snapshot.h"
#include "core/memory/since_summary.h"
#include "core/pointing/drafts.h"
#include "core/projectindex/project_indexer.h"
#include "core/sessions/project_assembler.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/text/unicode.h"
#include "core/threadsscreen/thread_announcer.h"

namespace vesk {
namespace {

// Stands in where no web layer reads pages: every page counts as unread.
class UnreadPages : public ComparisonPages {
public:
    void readTab(const TabPointer&, Extracted done) override { done(std::nullopt); }
    std::unique_ptr<HiddenRead> readAddress(const std::string&, Extracted done) override {
        done(std::nullopt);
        return nullptr;
    }
    void backgroundLuminance(const TabPointer&, std::function<void(std::optional<double>)> done) override { done(std::nullopt); }
    void highlightSource(const TabPointer&, const std::string&, VeskRGBA, std::function<void()> done) override { done(); }
    void clearSource(const TabPointer&) override {}
};

std::filesystem::path draftsFolder(const WorkspaceModel::Options& options) {
    if (options.draftsDirectory) return *options.draftsDirectory;
    if (options.threadsDirectory) return options.threadsDirectory->parent_path() / "Drafts";
    return options.support / "Drafts";
}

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

std::unique_ptr<AgentRuntime> runtimeOf(WorkspaceModel::Options& options) {
    if (options.runtime) return std::move(options.runtime);
    return std::make_unique<AgentRuntime>(std::nullopt, std::nullopt, processEnvironment(), options.home,
                                          AgentRuntime::Discovery::whenBegun);
}

std::optional<std::filesystem::path> gitExecutable() {
    const auto& git = GitTool::shared();
    return git ? std::optional(git->executable) : std::nullopt;
}

void appendLine(std::string& text, const std::string& line) {
    if (!text.empty()) text += "\n";
    text += line;
}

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

std::string joinedContext(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += "\n\n";
        text += part;
    }
    return text;
}

std::string hostOf(const std::string& url) {
    std::string host;
    if (GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        if (const char* name = g_uri_get_host(uri)) host = name;
        g_uri_unref(uri);
    }
    return host;
}

// The composer's view of the dev servers.
class ComposerDevServers : public DevServerFacts {
public:
    explicit ComposerDevServers(DevServers& servers) : servers_(servers) {}
    void poll() override { servers_.poll(); }
    std::optional<std::string> projectID(const std::string& url) override {
        auto server = servers_.server(url);
        auto project = server ? servers_.project(*server) : std::nullopt;
        return project ? std::optional(project->path) : std::nullopt;
    }
    std::vector<std::string> routingFacts() override { return servers_.routingFacts(); }

private:
    DevServers& servers_;
};

constexpr const char* kWebsiteToolsOff =
    "Website tools are off for this request. If opening a website is necessary, tell the user to turn on Allow "
    "website clicks and typing and send the request again.";

}  // namespace

WorkspaceModel::WorkspaceModel(Options options)
    : preferences(options.preferences ? *options.preferences : Preferences::shared()),
      settings(preferences),
      historyLibrary(options.support / "Library"),
      anywhere(options.support / "Anywhere"),
      library(libraryOf(options)),
      runtime(runtimeOf(options)),
      intelligence(*runtime, settings, std::nullopt),
      inputFilter(ModelInputFilter::shared()),
      threadStore(options.threadsDirectory.value_or(options.support / "Threads")),
      draftsDirectory(draftsFolder(options)),
      background(options.background),
      tabSleep(options.tabSleep ? options.tabSleep : TabSleepController::make(preferences, &vesk::now, nullptr, 60)),
      options_(std::move(options)),
      launcher_(*runtime),
      changes_(gitExecutable()),
      hub_(std::make_unique<AgentHub>(launcher_, threadStore, changes_, options_.support / "AgentAnalysis")) {
    // Pictures of earlier runs; a second process's recent ones stay.
    pointed_element_drafts::sweep(draftsDirectory, {}, 30);
    // Database copies of imports a kill ended.
    DatabaseSnapshot::removeStale((options_.support / "ImportCopies").string(), DatabaseSnapshot::abandonedAge, vesk::now());
    SensitivePageDetector::shared().remember(options_.support / "SensitiveSites.json");
    embeddings = std::make_shared<EmbeddingIndex>(historyLibrary.root() / "index" / "vectors", EmbeddingModels::automatic);
    history = std::make_unique<HistoryModel>(std::make_shared<HistoryStore>(historyLibrary), preferences,
                                             Calendar::current(), [] { return vesk::now(); }, embeddings);
    history->setClient(intelligence);
    // Without an agent ready, an update nobody asked for could only fail.
    history->agentReady = [this] { return intelligence_availability::of(*runtime) == IntelligenceAvailability::ready; };
    history->addressHistory = std::make_shared<AddressHistory>();
    kept = std::make_unique<KeptPassagesModel>(std::make_unique<KeptPassages>(historyLibrary.root()), inputFilter,
                                               preferences, Calendar::current());
    kept->history = history.get();
    since = std::make_unique<SinceVisitModel>(std::make_unique<PageFingerprints>(historyLibrary.root()), inputFilter,
                                              Calendar::current());
    since->history = history.get();
    since->client = &intelligence;
    since->availability = [this] { return intelligence_availability::of(*runtime); };
    since->prewarm = [this] { intelligence.prewarm(SinceSummary::kSchema, IntelligenceOperation::sinceSummary); };
    connectMemory();
    makeTabGroups();
    devServers = std::make_unique<DevServers>(
        options_.devServerMonitor ? options_.devServerMonitor : std::make_shared<DevServerMonitor>(),
        library->indexDirectory() / "devservers.json");
    devServers->home = options_.home.string();
    auto alive = life_.watch();
    observations_ += history->storageError.observe([this] {
        if (history->storageError.get()) error.set(history->storageError.get());
    });
    IntelligenceClient& routingClient = options_.routingClient ? *options_.routingClient : intelligence;
    router = std::make_unique<ProjectRouter>(routingClient, library->indexDirectory().parent_path(),
                                             [projects = library.get()] {
                                                 if (!projects->cachedRoutingCatalog) {
                                                     projects->cachedRoutingCatalog =
                                                         ProjectRoutingCatalog(projects->projects.get(), 200);
                                                 }
                                                 return *projects->cachedRoutingCatalog;
                                             });
    router->inputFilter = &inputFilter;
    router->anywhere = ProjectRouter::catchAllProject(anywhere.root());
    areas = std::make_unique<ProjectAreasModel>(intelligence, library->indexDirectory(), [this, alive] {
        if (alive.isOver() || !runtime) return ProjectAreasModel::Readiness::unavailable;
        return ProjectAreasModel::readiness(*runtime);
    });
    areas->inputFilter = &inputFilter;
    observations_ += areas->storageError.observe([this] {
        if (areas->storageError.get()) error.set(areas->storageError.get());
    });
    hub_->onStorageFailure = [this, alive](const std::string& message) {
        if (!alive.isOver()) error.set(message);
    };
    hub_->configureRequest = [this, alive](AgentRequest& request, const AgentThread& thread,
                                           const AgentTurnOptions& turn) {
        if (!alive.isOver()) configure(request, thread, turn);
    };
    router->dispatcher = [this, alive](const ProjectRouter::DispatchPlan& plan) -> std::string {
        if (alive.isOver()) throw AgentCancelledError();
        return dispatch(plan);
    };
    if (settings.taskProvider.get()) provider.set(*settings.taskProvider.get());
    observations_ += provider.observe([this] {
        if (!applyingProvider_) settings.setTaskProvider(provider.get());
    });
    observations_ += library->storageError.observe([this] {
        if (library->storageError.get()) error.set(library->storageError.get());
    });
    observations_ += runtime->providers.observe([this] { providersDidChange(); });
    providersDidChange();
}

void WorkspaceModel::providersDidChange() {
    applyAutomaticProvider();
    // The areas see the new statuses once the publishing call has finished.
    main_loop::post([this, alive = life_.watch()] {
        if (!alive.isOver()) areas->indexDidUpdate();
    });
}

void WorkspaceModel::makeTabGroups() {
    TabGroupingCoordinator::Options grouping;
    grouping.file = options_.groupingFile.value_or(options_.support / "Intelligence" / "tab-groups.json");
    grouping.idleInterval = kGroupingIdleInterval;
    grouping.inputIdleTime = options_.inputIdleTime;
    grouping.inputFilter = &inputFilter;
    tabGroups = std::make_unique<TabGroupingCoordinator>(intelligence, preferences, std::move(grouping));
    if (tabGroups->loadProblem()) error.set(tabGroups->loadProblem());
}

std::optional<std::string> WorkspaceModel::makeTabGroup(const std::string& aiGroupID, BrowserModel& window) {
    const auto& groups = tabGroups->groups.get();
    auto group = std::find_if(groups.begin(), groups.end(), [&](const TabGroup& g) { return g.id == aiGroupID; });
    if (group == groups.end()) return std::nullopt;
    std::vector<std::string> members;
    for (const auto& tab : window.orderedTabs()) {
        if (std::find(group->tabIDs.begin(), group->tabIDs.end(), tab->id()) != group->tabIDs.end()) {
            members.push_back(tab->id());
        }
    }
    return window.createGroup(group->name, std::nullopt, members);
}

void WorkspaceModel::applyAutomaticProvider() {
    if (settings.taskProvider.get() || targetThreadID.get() || router->isRouting()) return;
    AgentProvider resolved = IntelligenceSettings::resolve(std::nullopt, AgentProvider::codex, runtime->readyProviders(),
                                                           runtime->installedProviders());
    if (resolved == provider.get()) return;
    applyingProvider_ = true;
    provider.set(resolved);
    applyingProvider_ = false;
}

WorkspaceModel::~WorkspaceModel() {
    comparisons_.reset();
    composer_.reset();
    life_.end();
    observations_.cut();
}

std::vector<std::shared_ptr<BrowserModel>> WorkspaceModel::browsers() const {
    std::vector<std::shared_ptr<BrowserModel>> live;
    for (const auto& weak : windows_) {
        if (auto window = weak.lock()) live.push_back(window);
    }
    return live;
}

bool WorkspaceModel::isLive(const BrowserModel* window) const {
    for (const auto& live : browsers()) {
        if (live.get() == window) return true;
    }
    return false;
}

void WorkspaceModel::pruneWindows() {
    std::erase_if(windows_, [](const auto& weak) { return weak.expired(); });
}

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
        window->onVisit = [this, alive](const PageVisit& visit) {
            if (!alive.isOver()) history->record(visit);
        };
        window->onForeground = [this, alive](const std::string& tabID, const std::string& url, double seconds) {
            if (!alive.isOver()) history->recordForeground(tabID, url, seconds);
        };
        std::weak_ptr<BrowserModel> shown = window;
        observations_ += window->surface.observe([this, alive, shown] {
            auto live = shown.lock();
            if (alive.isOver() || !live || live->surface.get() != BrowserSurface::history) return;
            history->opened();
        });
        if (background) {
            std::weak_ptr<BrowserModel> weakWindow = window;
            window->attachBackgroundBrowser(background, [this, alive, weakWindow](const std::string& tabID) {
                auto attached = weakWindow.lock();
                if (alive.isOver() || !attached) return false;
                return agentTabWindow(tabID) == attached;
            });
        }
    }
    // The since section's linked time opens History on that day in the front window.
    since->openHistoryDay = [this, alive](Date day, const std::optional<std::string>&) {
        if (alive.isOver()) return;
        auto target = frontBrowser.lock();
        if (!target) {
            auto live = browsers();
            if (live.empty()) return;
            target = live.back();
        }
        history->select(day);
        target->setSurface(BrowserSurface::history);
    };
    tabGroups->attach(kept);
    for (const auto& window : kept) {
        tabSleep->attach(window);
        this->kept->attach(window);
        since->attach(window);
        observations_ += window->tabs.observe([this, alive] {
            if (!alive.isOver()) forgetClosedTabs();
        });
    }
}

void WorkspaceModel::connectMemory() {
    auto alive = life_.watch();
    history->keptMatches = [this, alive](const std::string& query) {
        std::vector<KeptMatch> matches;
        if (alive.isOver() || !kept) return matches;
        for (const auto& passage : kept->search(query)) {
            matches.push_back({passage.id, passage.visitID, passage.url, passage.title, passage.createdAt, passage.isSensitive()});
        }
        return matches;
    };
    history->purgeHandlers.push_back([this, alive](const HistoryPurge& purge, std::function<void()> finished) {
        if (alive.isOver() || !kept) return finished();
        SinceVisitModel* pagesMemory = since.get();
        if (const auto* day = std::get_if<HistoryPurge::Day>(&purge.value)) {
            auto versions = [pagesMemory, day = *day, finished] { pagesMemory->removeVersions(day.visits, day.interval, finished); };
            if (day->keptPassages) {
                kept->removePassages(day->visits, day->interval, versions);
            } else {
                versions();
            }
        } else if (const auto* from = std::get_if<HistoryPurge::Since>(&purge.value)) {
            kept->removePassages(from->date, [pagesMemory, date = from->date, finished] { pagesMemory->removeVersions(date, finished); });
        } else if (const auto* before = std::get_if<HistoryPurge::Before>(&purge.value)) {
            pagesMemory->removeVersionsBefore(before->cutoff, finished);
        } else if (const auto* site = std::get_if<HistoryPurge::Site>(&purge.value)) {
            kept->removePassagesOfSite(site->site, [pagesMemory, key = site->site, finished] { pagesMemory->removePages(key, finished); });
        }
    });
    observations_ += since->storageError.observe([this] {
        if (since->storageError.get()) error.set(since->storageError.get());
    });
    observations_ += kept->storageError.observe([this] {
        if (kept->storageError.get()) error.set(kept->storageError.get());
    });
}

void WorkspaceModel::forgetClosedTabs() {
    std::set<std::string> ids;
    for (const auto& window : browsers()) {
        for (const auto& tab : window->tabs.get()) ids.insert(tab->id());
    }
    kept->forgetClosedTabs(ids);
}

std::shared_ptr<BrowserModel> WorkspaceModel::agentTabWindow(const std::string& tabID) {
    auto live = browsers();
    if (auto found = agentTabWindows_.find(tabID); found != agentTabWindows_.end()) {
        for (const auto& window : live) {
            if (window.get() == found->second) return window;
        }
    }
    auto home = frontBrowser.lock();
    if (!home && !live.empty()) home = live.back();
    if (!home) return nullptr;
    agentTabWindows_[tabID] = home.get();
    return home;
}

void WorkspaceModel::disconnect(const std::shared_ptr<BrowserModel>& window, const std::shared_ptr<BrowserModel>& next) {
    if (!window) return;
    bool wasFront = window->isFrontWindow;
    window->isFrontWindow = false;
    if (wasFront) window->updateForeground();
    std::erase_if(windows_, [&](const auto& weak) {
        auto live = weak.lock();
        return !live || live == window;
    });
    window->onForeground = nullptr;
    window->onVisit = nullptr;
    tabGroups->detach(window);
    tabSleep->detach(window);
    forgetClosedTabs();
    since->detach(window);
    if (frontBrowser.lock() == window) {
        frontBrowser.reset();
        if (next) {
            focus(next, nullptr);
        } else if (auto live = browsers(); !live.empty()) {
            focus(live.back(), nullptr);
        }
    }
    window->detachBackgroundBrowser();
    if (background) {
        const auto& agentTabs = background->tabs.get();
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
    TrayRows(WorkspaceModel& workspace) : workspace_(workspace), workspaceLife_(workspace.lifetime()) {}
    void refresh() override {
        if (!workspaceLife_.isOver()) workspace_.tray().refresh();
    }
    std::optional<int> rowIndex(const std::string& threadID) override {
        return workspaceLife_.isOver() ? std::nullopt : workspace_.tray().rowIndex(threadID);
    }

private:
    WorkspaceModel& workspace_;
    Lifetime::Watch workspaceLife_;
};

}  // namespace

ComposerModel& WorkspaceModel::composer() {
    if (!composer_) {
        composer_ = std::make_unique<ComposerModel>(*this, preferences, [] { return vesk::now(); });
        composer_->tray = std::make_shared<TrayRows>(*this);
        composer_->devServers = std::make_shared<ComposerDevServers>(*devServers);
    }
    return *composer_;
}

AtWorkModel& WorkspaceModel::tray() {
    if (!tray_) {
        AtWorkModel::Announcer announcer{ThreadAnnouncer::text, ThreadAnnouncer::post};
        tray_ = std::make_unique<AtWorkModel>(
            *hub_, [this](const AgentThread& thread) { return destinationName(thread); }, [] { return vesk::now(); },
            announcer);
    }
    return *tray_;
}

const SealBook& WorkspaceModel::projectSeals() {
    static const std::vector<AgentProject> none;
    const std::vector<AgentProject>& projects = library ? library->projects.get() : none;
    std::map<std::string, std::string> colours = areas ? areas->file.get().colors : std::map<std::string, std::string>{};
    std::vector<std::pair<std::string, std::string>> named;
    named.reserve(projects.size());
    for (const auto& project : projects) named.emplace_back(project.path, project.name);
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
    if (!comparisonPages_) comparisonPages_ = options_.comparisonPages ? options_.comparisonPages : std::make_shared<UnreadPages>();
    TabComparisonModel::Services services{
        .hub = *hub_,
        .client = intelligence,
        .inputFilter = inputFilter,
        .pages = *comparisonPages_,
        .availability = [this] { return intelligence_availability::of(*runtime); },
        .provider = [this] { return intelligence.provider(); },
        .showThreadsPanel =
            [this] {
                if (auto front = frontBrowser.lock()) front->threadsPanelVisible.set(true);
                else threadsPanelWithoutWindow = true;
            },
        .focusColor = options_.focusColor ? options_.focusColor : [](bool) { return VeskRGBA{}; },
    };
    comparisons_ = std::make_unique<TabComparisonModel>(std::move(services));
    return *comparisons_;
}

void WorkspaceModel::focus(const std::shared_ptr<BrowserModel>& window, ToastCenter* toasts) {
    if (!window || window->mode() == BrowsingMode::private_) return;
    since->focus(window);
    auto front = frontBrowser.lock();
    if (front != window && composerOverlay.isPresented.get()) composer().dismiss(false);
    if (!front && threadsPanelWithoutWindow) {
        window->threadsPanelVisible.set(true);
        threadsPanelWithoutWindow = false;
    }
    bool wasFront = front == window;
    frontBrowser = window;
    for (const auto& live : browsers()) {
        bool isFront = live == window;
        if (live->isFrontWindow != isFront) {
            live->isFrontWindow = isFront;
            live->updateForeground();
        }
    }
    composer().attach(window, toasts);
    devServers->attach(window, library.get());
    if (!wasFront) frontDidChange.emit();
}

void WorkspaceModel::prepare(const std::shared_ptr<BrowserModel>& window) {
    if (!window || window->mode() == BrowsingMode::private_) return;
    connect({window});
    if (!frontBrowser.lock()) focus(window, nullptr);
}

void WorkspaceModel::start() {
    if (started_) return;
    started_ = true;
    lastAgentCheck_ = now();
    runtime->beginDiscovery();
    runtime->refreshAuthentication();
    auto alive = life_.watch();
    observations_ += AppActivity::shared().becameActive.connect([this, alive] {
        if (!alive.isOver()) checkAgentsAgain(now());
    });
    hub_->load();
    history->start();
    kept->start();
    since->start();
    areas->attach(*library);
    if (!options_.startsLibrary) return;
    ProjectLibrary* projects = library.get();
    projects->refresh([alive, projects] {
        if (!alive.isOver()) projects->startWatching();
    });
    std::thread([folder = anywhere] {
        try {
            const auto& git = GitTool::shared();
            folder.prepare(git ? std::optional(git->executable) : std::nullopt);
        } catch (const std::exception&) {
            // Prepared again when a task is sent there.
        }
    }).detach();
}

void WorkspaceModel::checkAgentsAgain(Date at) {
    auto ready = runtime->readyProviders();
    if (ready.contains(provider.get())) return;
    if (std::chrono::duration<double>(at - lastAgentCheck_).count() < kAgentCheckSpacing) return;
    lastAgentCheck_ = at;
    runtime->refreshAuthentication();
}

void WorkspaceModel::shutdown() {
    router->cancel();
    composer().shutdown();
    if (comparisons_) comparisons_->cancelAll();
    history->shutdown();
    tabGroups->shutdown();
    since->shutdown();
    areas->cancelTasks();
    areas->flush();
    devServers->shutdown();
    tabSleep->stop();
    hub_->shutdown();
    runtime->cancelAll();
    runtime->classifierPool.discard();
    if (options_.stopBackground) options_.stopBackground();
    library->stopWatching();
}

void WorkspaceModel::configure(AgentRequest& request, const AgentThread& thread, const AgentTurnOptions& turn) {
    const ModelCatalog& catalog = runtime->catalog.get();
    request.model = settings.taskModel(request.provider, catalog);
    request.effort = settings.taskEffort(request.provider, request.model, catalog);
    bool project = thread.kind == AgentThread::Kind::project;
    if (project && request.provider == AgentProvider::claude) {
        auto granted = ProjectApprovals(preferences).grant(thread.projectPath).arguments();
        request.additionalArguments.insert(request.additionalArguments.end(), granted.begin(), granted.end());
    }
    if (project) {
        if (auto line = devServers->instruction(thread.projectPath)) appendLine(request.additionalInstructions, *line);
    }
    if (project && anywhere.contains(thread.projectPath)) request.anywhere = true;

    bool interact = turn.allowWebsiteInteraction;
    if (!interact && thread.carriesPageContent()) {
        appendLine(request.additionalInstructions, kWebsiteToolsOff);
        return;
    }
    auto helper = options_.browserTools ? options_.browserTools->helper() : std::nullopt;
    if (!helper) {
        request.notice = "Website tools are off for this task.";
        return;
    }
    std::string agentName = request.provider == AgentProvider::claude ? "Claude Code" : "Codex";
    auto connection = options_.browserTools->connect(destinationName(thread), agentName,
                                                     project ? std::optional(thread.projectPath) : std::nullopt,
                                                     interact, *helper);
    const auto& arguments =
        request.provider == AgentProvider::claude ? connection.claudeArguments : connection.codexArguments;
    request.additionalArguments.insert(request.additionalArguments.end(), arguments.begin(), arguments.end());
    appendLine(request.additionalInstructions, connection.instructions);
    std::shared_ptr<BrowserTools> tools = options_.browserTools;
    std::string id = connection.id;
    request.onFinish = [previous = std::move(request.onFinish), tools, id] {
        if (previous) previous();
        tools->revoke(id);
    };
    request.onLaunch = [previous = std::move(request.onLaunch), tools, id](std::int32_t processID) {
        if (previous) previous(processID);
        if (processID > 1) tools->setRootProcess(processID, id);
    };
}

std::string WorkspaceModel::destinationName(const AgentThread& thread) {
    if (thread.comparison) return "Compare " + std::to_string(thread.comparison->tabs.size());
    if (thread.kind == AgentThread::Kind::page) {
        std::string host;
        if (thread.page) {
            if (gchar* found = g_uri_parse_scheme(thread.page->url.c_str())) {
                g_free(found);
                if (GUri* uri = g_uri_parse(thread.page->url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
                    if (const char* name = g_uri_get_host(uri)) host = name;
                    g_uri_unref(uri);
                }
            }
        }
        return host.empty() ? "Question" : host;
    }
    if (anywhere.contains(thread.projectPath)) return "Anywhere";
    if (auto id = library->projectID(thread.projectPath)) {
        for (const auto& project : library->projects.get()) {
            if (project.path == *id) return project.name;
        }
    }
    return std::filesystem::path(thread.projectPath).filename().string();
}

std::string WorkspaceModel::dispatch(const ProjectRouter::DispatchPlan& plan) {
    AgentProvider chosen = plan.request.provider;
    if (plan.project && plan.project->path == anywhere.root().string()) {
        anywhere.prepare(gitExecutable());
        chosen = AnywhereWorkspace::provider(chosen, runtime->readyProviders());
    }
    auto page = inputFilter.page(plan.page, ModelInputSite::taskContext);
    std::string block = inputFilter.pageBlock(page, ModelInputSite::taskContext);
    AgentHub::Destination destination =
        plan.project ? AgentHub::Destination::inProject(plan.project->path)
                     : AgentHub::Destination::aboutPage(page && !page->url.empty()
                                                            ? std::optional(PageReference{page->url, page->title})
                                                            : std::nullopt);
    std::optional<std::string> label = plan.request.contextLabel;
    if (!label && !block.empty() && page) label = contextLabel(*page);
    if (block.empty() && plan.request.extraContext.empty()) label.reset();

    AgentTurnOptions options;
    options.access = plan.access;
    options.context =
        joinedContext({block, plan.request.extraContext, plan.request.reading ? plan.request.reading->block : ""});
    options.contextLabel = label;
    options.note = plan.routing.note();
    options.routing = plan.routing;
    options.instructions = plan.instructions;
    options.allowWebsiteInteraction = plan.request.allowWebsiteInteraction;
    options.images = plan.request.images;
    options.reading = plan.request.reading;
    std::string threadID = hub_->startThread(destination, chosen, plan.request.text, options, plan.title);

    if (plan.project && plan.request.access == AgentAccess::projectWrite && plan.access == AgentAccess::readOnly) {
        access.set(AgentAccess::readOnly);
    }
    targetThreadID.set(threadID);
    hub_->selectedThreadID.set(threadID);
    targetProjectID.set(std::nullopt);
    allowWebsiteInteraction.set(false);
    return threadID;
}

std::string WorkspaceModel::contextLabel(const PageContext& page) {
    std::string name = !page.title.empty() ? page.title : hostOf(page.url);
    if (name.empty()) name = "This page";
    return (page.selection.empty() ? "This page · " : "Selected text · ") + name;
}

void WorkspaceModel::prepareRouting() {
    if (targetThread()) return;
    if (const auto& target = targetProjectID.get()) {
        for (const auto& project : library->projects.get()) {
            if (project.path == *target) return;
        }
    }
    intelligence.prewarm(std::string(RouteDecision::kSchema), IntelligenceOperation::routing);
}

bool WorkspaceModel::canChangeDestination(const std::string& threadID) const {
    const auto* dispatched = std::get_if<ProjectRouter::Dispatched>(&router->state.get());
    if (!dispatched || dispatched->threadID != threadID) return false;
    const AgentThread* thread = hub_->thread(threadID);
    return thread && thread->turns.size() == 1;
}

void WorkspaceModel::changeDestination(std::string threadID) {
    if (!canChangeDestination(threadID)) return;
    hub_->stop(threadID);
    if (targetThreadID.get() == threadID) targetThreadID.set(std::nullopt);
    revealThreadsPanel();
    router->changeDestination();
}

void WorkspaceModel::sendToAnotherProject(std::string threadID) {
    if (!canChangeDestination(threadID)) return;
    std::string text = hub_->thread(threadID)->turns.front().prompt;
    changeDestination(threadID);
    if (const auto& pending = router->pending()) text = pending->request.text;
    composer().summon(ComposerModel::Origin::resend(text));
}

void WorkspaceModel::revealThreadsPanel() {
    if (auto front = frontBrowser.lock()) {
        front->threadsPanelVisible.set(true);
    } else {
        threadsPanelWithoutWindow = true;
    }
}

void WorkspaceModel::showThread(std::string threadID, bool focusReply) {
    if (!hub_->thread(threadID)) return;
    hub_->selectedThreadID.set(threadID);
    revealThreadsPanel();
    if (focusReply) threadsUI.replyFocus.set(threadID);
}

void WorkspaceModel::continueThread(std::string threadID) {
    if (!hub_->thread(threadID)) return;
    hub_->selectedThreadID.set(threadID);
    targetThreadID.set(threadID);
}

int WorkspaceModel::deleteThreads(std::optional<Date> since) {
    int count = hub_->deleteThreads(since);
    if (targetThreadID.get() && !hub_->thread(*targetThreadID.get())) targetThreadID.set(std::nullopt);
    return count;
}

std::vector<AgentThread> WorkspaceModel::threads(const AgentProject& project) {
    std::vector<AgentThread> list;
    bool isAnywhere = project.path == anywhere.root().string();
    for (const auto& thread : hub_->threads.get()) {
        if (thread.kind != AgentThread::Kind::project) continue;
        bool belongs = isAnywhere ? anywhere.contains(thread.projectPath)
                                  : library->projectID(thread.projectPath) == project.path;
        if (belongs) list.push_back(thread);
    }
    return list;
}

void WorkspaceModel::stopFocusedTask() {
    auto focused = hub_->selectedThreadID.get() ? hub_->selectedThreadID.get() : targetThreadID.get();
    if (focused && hub_->busyThreadIDs.get().contains(*focused)) hub_->stop(*focused);
}

bool WorkspaceModel::openInTerminal(const AgentProject& project) {
    return desktop_folder::openTerminal(project.path);
}

std::optional<AgentProject> WorkspaceModel::importProject(const std::string& folder) {
    try {
        return library->importDirectory(folder);
    } catch (const std::exception& failure) {
        error.set(failure.what());
        return std::nullopt;
    }
}

const AgentThread* WorkspaceModel::targetThread() const {
    return targetThreadID.get() ? hub_->thread(*targetThreadID.get()) : nullptr;
}

void WorkspaceModel::chooseProject(const std::optional<AgentProject>& project) {
    targetProjectID.set(project ? std::optional(project->path) : std::nullopt);
    targetThreadID.set(std::nullopt);
}

void WorkspaceModel::clickProject(const AgentProject& project) {
    bool typed = composer().text.get().find_first_not_of(" \t\r\n\v\f") != std::string::npos;
    if (typed && !targetThread()) {
        composer().choose(project);
        return;
    }
    openProject(project);
}

void WorkspaceModel::openProject(const AgentProject& project) {
    auto threads = this->threads(project);
    std::optional<std::string> chosen;
    const AgentSession* session = project.sessions.empty() ? nullptr : &project.sessions.front();
    if (!threads.empty() && (!session || threads.front().updatedAt >= session->modifiedAt)) {
        chosen = threads.front().id;
    } else if (session) {
        chosen = hub_->open(*session, project.path);
    }
    if (chosen) hub_->selectedThreadID.set(*chosen);
    if (auto window = composer().browser()) {
        threadsUI.openFullThread(chosen, project.path, *window);
        return;
    }
    if (!chosen) {
        newTask(project);
        return;
    }
    continueThread(*chosen);
    revealThreadsPanel();
}

void WorkspaceModel::newTask(const AgentProject& project) {
    targetThreadID.set(std::nullopt);
    chooseProject(project);
    composer().choose(project);
}

void WorkspaceModel::sendTyped(const AgentProject& project) {
    if (unicode::trimmed(composer().text.get()).empty()) {
        newTask(project);
        return;
    }
    targetThreadID.set(std::nullopt);
    composer().choose(project);
    composer().send(false);
}

void WorkspaceModel::toggleThreadsPanel() {
    if (auto front = frontBrowser.lock()) {
        front->threadsPanelVisible.set(!front->threadsPanelVisible.get());
    } else {
        threadsPanelWithoutWindow = !threadsPanelWithoutWindow;
    }
}

void WorkspaceModel::setTaskProvider(std::optional<AgentProvider> choice) {
    settings.setTaskProvider(choice);
    applyingProvider_ = true;
    provider.set(choice.value_or(IntelligenceSettings::resolve(settings.taskProvider.get(), AgentProvider::codex,
                                                               runtime->readyProviders(), runtime->installedProviders())));
    applyingProvider_ = false;
    settings.setTaskProvider(choice);
}

}  // namespace vesk
