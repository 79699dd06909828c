#include "core/workspace/workspace_model.h"

#include <algorithm>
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

}  // namespace

WorkspaceModel::WorkspaceModel(Options options)
    : preferences(options.preferences ? *options.preferences : Preferences::shared()),
      settings(preferences),
      historyLibrary(options.support / "Library"),
      anywhere(options.support / "Anywhere"),
      library(std::make_unique<ProjectLibrary>(std::nullopt, options.home, ProjectPathFilter::temporaryRoots(), 2.0,
                                               GitTool::shared())),
      threadStore(options.threadsDirectory.value_or(options.support / "Threads")),
      draftsDirectory(draftsFolder(options)),
      background(options.background),
      options_(std::move(options)) {
    sweepDrafts(draftsDirectory);
    if (settings.taskProvider.get()) provider.set(*settings.taskProvider.get());
    observations_.push_back(provider.observe([this] {
        if (!applyingProvider_) settings.setTaskProvider(provider.get());
    }));
    observations_.push_back(library->storageError.observe([this] {
        if (library->storageError.get()) error.set(library->storageError.get());
    }));
}

WorkspaceModel::~WorkspaceModel() {
    *alive_ = false;
    for (auto& connection : observations_) connection.disconnect();
    for (auto& [window, connection] : tabsObservations_) connection.disconnect();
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
        if (background) {
            std::weak_ptr<BrowserModel> weakWindow = window;
            window->attachBackgroundBrowser(background, [this, alive, weakWindow](const std::string& tabID) {
                auto shown = weakWindow.lock();
                if (alive.expired() || !shown) return false;
                return agentTabWindow(tabID) == shown;
            });
        }
        tabsObservations_[window.get()].disconnect();
        tabsObservations_[window.get()] = window->tabs.observe([] {
            // Per-tab memory of the history and kept passages is forgotten here once they land.
        });
    }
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
    if (auto found = tabsObservations_.find(window.get()); found != tabsObservations_.end()) {
        found->second.disconnect();
        tabsObservations_.erase(found);
    }
    window->onForeground = nullptr;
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
    start();
}

void WorkspaceModel::start() {
    if (started_) return;
    started_ = true;
    if (!options_.startsLibrary) return;
    ProjectLibrary* projects = library.get();
    std::weak_ptr<bool> alive = alive_;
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

void WorkspaceModel::shutdown() {
    threadStore.flush();
    if (options_.stopBackground) options_.stopBackground();
    library->stopWatching();
}

std::string WorkspaceModel::destinationName(const AgentThread& thread) {
    if (thread.kind == AgentThread::Kind::page) {
        if (thread.page && !thread.page->title.empty()) return thread.page->title;
        return "Question";
    }
    if (anywhere.contains(thread.projectPath)) return "Anywhere";
    if (auto id = library->projectID(thread.projectPath)) {
        for (const auto& project : library->projects.get()) {
            if (project.path == *id) return project.name;
        }
    }
    return std::filesystem::path(thread.projectPath).filename().string();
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
    provider.set(choice.value_or(IntelligenceSettings::resolve(settings.taskProvider.get(), AgentProvider::codex, {}, {})));
    applyingProvider_ = false;
    settings.setTaskProvider(choice);
}

}  // namespace vesk
