#pragma once
// The user's projects: discovered from the agents' session logs, extended by imported folders,
// described by the project index, kept current while the logs change. Lives on the main loop.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/async.h"
#include "core/base/published.h"
#include "core/gittool/git_tool.h"
#include "core/projects/session_log_watcher.h"
#include "core/routing/project_routing_catalog.h"
#include "core/sessions/records.h"
#include "core/sessions/session_discovery.h"

namespace vesk {

// What the library needs of the project index: descriptions of the given projects. Runs on a
// background thread and never fails.
class ProjectIndexing {
public:
    virtual ~ProjectIndexing() = default;
    virtual std::map<std::string, ProjectMetadata> update(const std::vector<AgentProject>& projects, Date now) = 0;
};

class ProjectLibrary {
public:
    static constexpr const char* kImportFailure = "Select an existing project folder.";
    static constexpr std::size_t kNormalizedPathLimit = 4096;

    // Without a storage file, "projects.json" in the support folder.
    ProjectLibrary(std::optional<std::filesystem::path> storageFile, std::filesystem::path homeDirectory,
                   std::vector<std::string> temporaryRoots, double watchDelay, std::optional<GitTool> git,
                   std::shared_ptr<ProjectIndexing> indexer = nullptr);
    ~ProjectLibrary();
    ProjectLibrary(const ProjectLibrary&) = delete;
    ProjectLibrary& operator=(const ProjectLibrary&) = delete;

    // Published only when they change.
    Published<std::vector<AgentProject>> projects;
    Published<std::set<std::string>> availableProjectIDs;
    Published<std::set<std::string>> blockedProjectIDs;
    Published<bool> isRefreshing{false};
    Published<std::optional<Date>> lastRefreshed;
    Published<std::optional<DiscoveryStats>> lastDiscovery;
    Published<bool> isIndexing{false};
    Published<std::optional<Date>> lastIndexed;
    Published<bool> isWatching{false};
    Published<std::optional<std::string>> error;
    // A stored imports file that could not be read (kept aside) or cannot be written.
    Published<std::optional<std::string>> storageError;
    // The router's catalogue of the current projects; dropped whenever the project list changes.
    std::optional<ProjectRoutingCatalog> cachedRoutingCatalog;

    std::size_t cachedPathCount() const { return normalizedPaths_.size(); }

    // Runs a discovery pass and an index update; `done` runs on the main loop once the pass
    // serving this call has finished. Calls made during a pass share one further pass.
    void refresh(std::function<void()> done = {});
    void startWatching();
    void stopWatching();

    // Adds a folder; throws AgentRuntimeError for a path that is no folder or cannot be a project
    // (`project_folders::refusal` says why), FileError when the
    // imports file cannot be written. Starts a refresh.
    std::optional<AgentProject> importDirectory(const std::string& folder);

    // The project whose folder or checkout holds the path (the longest match); cheap after the first call.
    std::optional<std::string> projectID(const std::string& path);

    // Up to `limit` bytes from the start of a local file, as UTF-8 with invalid bytes replaced.
    static std::optional<std::string> prefixText(const std::string& location, std::size_t limit,
                                                 const CancelToken* cancel = nullptr);

    const std::filesystem::path& storageFile() const { return storageFile_; }
    const std::filesystem::path& indexDirectory() const { return indexDirectory_; }
    const std::vector<ProjectImport>& imports() const { return imports_; }
    const SessionLogWatcher* watcher() const { return watcher_.get(); }

private:
    void performRefresh();
    void finishPass(SessionDiscovery::Result result);
    void apply(std::vector<AgentProject> found);
    void updateIndex();
    void finishIndex(std::map<std::string, ProjectMetadata> metadata);
    AgentProject importedProject(const ProjectImport& entry) const;

    std::filesystem::path storageFile_;
    std::filesystem::path supportDirectory_;
    std::filesystem::path homeDirectory_;
    std::filesystem::path indexDirectory_;
    double watchDelay_;
    std::shared_ptr<SessionDiscovery> discovery_;
    std::shared_ptr<ProjectIndexing> indexer_;
    std::vector<ProjectImport> imports_;
    bool importsWritable_ = true;
    std::map<std::string, ProjectMetadata> metadata_;
    std::unique_ptr<SessionLogWatcher> watcher_;
    bool wantsWatching_ = false;
    bool refreshRunning_ = false;
    bool refreshRequested_ = false;
    std::vector<std::function<void()>> refreshWaiters_;
    std::map<std::string, std::string> normalizedPaths_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace vesk
