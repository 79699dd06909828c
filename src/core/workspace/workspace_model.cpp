#include "core/workspace/workspace_model.h"

#include <algorithm>

#include <glib.h>
#include <thread>

#include "core/base/main_loop.h"
#include "core/gittool/git_tool.h"
#include "core/sessions/project_assembler.h"

namespace vesk {
namespace {

std::filesystem::path draftsFolder(const WorkspaceModel::Options& options) {
    if (options.draftsDirectory) return *options.draftsDirectory;
    if (options.threadsDirectory) return options.threadsDirectory->parent_path() / "Drafts";
    return options.support / "Drafts";
}

// Removes the element pictures left by earlier runs, off the main thread.
void sweepDrafts(const std::filesystem::path& folder) {
    std::thread([folder] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::error_code ignored;
            if (entry.is_directory(ignored)) std::filesystem::remove_all(entry.path(), ignored);
        }
    }).detach();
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

constexpr const char* kWebsiteToolsOff =
    "Website tools are off for this request. If opening a website is necessary, tell the user to turn on Allow "
    "website clicks and typing and send the request again.";

}  // namespace

WorkspaceModel::WorkspaceModel(Options options)
    : preferences(options.preferences ? *options.preferences : Preferences::shared()),
      settings(preferences),
      historyLibrary(options.support / "Library"),
      anywhere(options.support / "Anywhere"),
      library(std::make_unique<ProjectLibrary>(std::nullopt, options.home, ProjectPathFilter::temporaryRoots(), 2.0,
                                               GitTool::shared())),
      runtime(runtimeOf(options)),
      intelligence(*runtime, settings, std::nullopt),
      threadStore(options.threadsDirectory.value_or(options.support / "Threads")),
      draftsDirectory(draftsFolder(options)),
      background(options.background),
      tabSleep(options.tabSleep ? options.tabSleep : TabSleepController::make(preferences, &vesk::now, nullptr, 60)),
      options_(std::move(options)),
      launcher_(*runtime),
      changes_(gitExecutable()),
      hub_(std::make_unique<AgentHub>(launcher_, threadStore, changes_, options_.support / "AgentAnalysis")) {
    sweepDrafts(draftsDirectory);
    SensitivePageDetector::shared().remember(options_.support / "SensitiveSites.json");
    history = std::make_unique<HistoryModel>(std::make_shared<HistoryStore>(historyLibrary), preferences,
                                             Calendar::current(), [] { return vesk::now(); });
    history->setClient(intelligence);
    std::weak_ptr<bool> alive = alive_;
    observations_.push_back(history->storageError.observe([this] {
        if (history->storageError.get()) error.set(history->storageError.get());
    }));
    hub_->onStorageFailure = [this, alive](const std::string& message) {
        if (!alive.expired()) error.set(message);
    };
    hub_->configureRequest = [this, alive](AgentRequest& request, const AgentThread& thread,
                                           const AgentTurnOptions& turn) {
        if (!alive.expired()) configure(request, thread, turn);
    };
    if (settings.taskProvider.get()) provider.set(*settings.taskProvider.get());
    observations_.push_back(provider.observe([this] {
        if (!applyingProvider_) settings.setTaskProvider(provider.get());
    }));
    observations_.push_back(library->storageError.observe([this] {
        if (library->storageError.get()) error.set(library->storageError.get());
    }));
    observations_.push_back(runtime->providers.observe([this] { applyAutomaticProvider(); }));
    applyAutomaticProvider();
}

void WorkspaceModel::applyAutomaticProvider() {
    if (settings.taskProvider.get() || targetThreadID.get()) return;
    AgentProvider resolved = IntelligenceSettings::resolve(std::nullopt, AgentProvider::codex, runtime->readyProviders(),
                                                           runtime->installedProviders());
    if (resolved == provider.get()) return;
    applyingProvider_ = true;
    provider.set(resolved);
    applyingProvider_ = false;
}

WorkspaceModel::~WorkspaceModel() {
    *alive_ = false;
    for (auto& connection : observations_) connection.disconnect();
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
    std::weak_ptr<bool> alive = alive_;
    for (const auto& window : kept) {
        windows_.push_back(window);
        window->onVisit = [this, alive](const PageVisit& visit) {
            if (!alive.expired()) history->record(visit);
        };
        window->onForeground = [this, alive](const std::string& tabID, const std::string& url, double seconds) {
            if (!alive.expired()) history->recordForeground(tabID, url, seconds);
        };
        std::weak_ptr<BrowserModel> shown = window;
        observations_.push_back(window->surface.observe([this, alive, shown] {
            auto live = shown.lock();
            if (!alive.expired() && live && live->surface.get() == BrowserSurface::history) history->opened();
        }));
        if (background) {
            std::weak_ptr<BrowserModel> weakWindow = window;
            window->attachBackgroundBrowser(background, [this, alive, weakWindow](const std::string& tabID) {
                auto shown = weakWindow.lock();
                if (alive.expired() || !shown) return false;
                return agentTabWindow(tabID) == shown;
            });
        }
    }
    for (const auto& window : kept) tabSleep->attach(window);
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
    tabSleep->detach(window);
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

void WorkspaceModel::focus(const std::shared_ptr<BrowserModel>& window, ToastCenter*) {
    if (!window || window->mode() == BrowsingMode::private_) return;
    auto front = frontBrowser.lock();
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
    std::weak_ptr<bool> alive = alive_;
    observations_.push_back(AppActivity::shared().becameActive.connect([this, alive] {
        if (!alive.expired()) checkAgentsAgain(now());
    }));
    hub_->load();
    history->start();
    if (!options_.startsLibrary) return;
    ProjectLibrary* projects = library.get();
    projects->refresh([alive, projects] {
        if (!alive.expired()) projects->startWatching();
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
    history->shutdown();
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
    if (project && anywhere.contains(thread.projectPath)) request.anywhere = true;

    bool interact = turn.allowWebsiteInteraction;
    bool carriesPage = thread.kind == AgentThread::Kind::page ||
                       std::any_of(thread.turns.begin(), thread.turns.end(),
                                   [](const AgentTurn& each) { return each.attachment && !each.attachment->empty(); });
    if (!interact && carriesPage) {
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
    if (thread.comparison) {
        const Json* tabs = json::member(*thread.comparison, "tabs");
        return "Compare " + std::to_string(tabs && tabs->is_array() ? tabs->size() : 0);
    }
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

void WorkspaceModel::showThread(const std::string& threadID, bool focusReply) {
    if (!hub_->thread(threadID)) return;
    hub_->selectedThreadID.set(threadID);
    if (auto front = frontBrowser.lock()) {
        front->threadsPanelVisible.set(true);
    } else {
        threadsPanelWithoutWindow = true;
    }
    if (focusReply) replyFocus.set(threadID);
}

void WorkspaceModel::continueThread(const std::string& threadID) {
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

const AgentThread* WorkspaceModel::targetThread() const {
    return targetThreadID.get() ? hub_->thread(*targetThreadID.get()) : nullptr;
}

void WorkspaceModel::chooseProject(const std::optional<AgentProject>& project) {
    targetProjectID.set(project ? std::optional(project->path) : std::nullopt);
    targetThreadID.set(std::nullopt);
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
