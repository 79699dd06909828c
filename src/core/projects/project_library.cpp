#include "core/projects/project_library.h"

#include <algorithm>

#include <glib.h>
#include <unicode/unistr.h>

#include "core/files/library_paths.h"
#include "core/files/private_files.h"
#include "core/files/project_folders.h"
#include "core/localfile/background_io.h"
#include "core/localfile/local_file.h"
#include "core/localfile/path_normalizer.h"
#include "core/records/agent_types.h"
#include "core/sessions/imports_file.h"

namespace vesk {

namespace fs = std::filesystem;
namespace paths = PathNormalizer;

ProjectLibrary::ProjectLibrary(std::optional<fs::path> storageFile, fs::path homeDirectory,
                               std::vector<std::string> temporaryRoots, double watchDelay, std::optional<GitTool> git,
                               std::shared_ptr<ProjectIndexing> indexer)
    : storageFile_(storageFile.value_or(library_paths::support() / "projects.json")),
      supportDirectory_(storageFile_.parent_path()),
      homeDirectory_(std::move(homeDirectory)),
      indexDirectory_(supportDirectory_ / "Library" / "projects"),
      watchDelay_(watchDelay),
      indexer_(std::move(indexer)) {
    SessionDiscovery::Configuration configuration;
    configuration.home = homeDirectory_;
    configuration.cacheDirectory = supportDirectory_ / "Intelligence";
    configuration.filter = ProjectPathFilter::standard(
        homeDirectory_.string(), {supportDirectory_.string(), library_paths::support().string()}, temporaryRoots);
    configuration.git = std::move(git);
    discovery_ = std::make_shared<SessionDiscovery>(std::move(configuration));

    private_files::removeStaleTemporaries({storageFile_});
    private_files::removeStaleTemporariesIn(indexDirectory_);
    auto loaded = imports_file::load(storageFile_);
    imports_ = std::move(loaded.imports);
    importsWritable_ = loaded.writable;
    storageError.set(loaded.problem);
    projects.observe([this] { cachedRoutingCatalog.reset(); });
}

ProjectLibrary::~ProjectLibrary() { stopWatching(); }

void ProjectLibrary::refresh(std::function<void()> done) {
    if (done) refreshWaiters_.push_back(std::move(done));
    if (refreshRunning_) {
        refreshRequested_ = true;
        return;
    }
    refreshRunning_ = true;
    performRefresh();
}

void ProjectLibrary::performRefresh() {
    refreshRequested_ = false;
    isRefreshing.update([](bool& value) { value = true; });
    error.update([](auto& value) { value.reset(); });
    std::weak_ptr<int> alive = life_;
    BackgroundIO::run([discovery = discovery_, imports = imports_] { return discovery->run(imports); },
                      [this, alive](SessionDiscovery::Result result) {
                          if (alive.lock()) finishPass(std::move(result));
                      });
}

void ProjectLibrary::finishPass(SessionDiscovery::Result result) {
    apply(std::move(result.projects));
    std::set<std::string> blocked(result.stats.blockedPaths.begin(), result.stats.blockedPaths.end());
    lastDiscovery.update([&](auto& value) { value = std::move(result.stats); });
    blockedProjectIDs.set(std::move(blocked));
    lastRefreshed.update([](auto& value) { value = now(); });
    isRefreshing.update([](bool& value) { value = false; });
    if (wantsWatching_) startWatching();
    updateIndex();
}

AgentProject ProjectLibrary::importedProject(const ProjectImport& entry) const {
    AgentProject project;
    project.path = entry.path;
    project.name = paths::lastComponent(entry.path);
    project.modifiedAt = entry.importedAt.value_or(distantPast());
    project.firstActivity = entry.importedAt;
    project.importedAt = entry.importedAt;
    project.isImported = true;
    project.isAvailable = true;
    return project;
}

void ProjectLibrary::apply(std::vector<AgentProject> found) {
    std::set<std::string> known;
    for (const auto& project : found) known.insert(paths::composed(project.path));
    for (const auto& entry : imports_) {
        if (known.insert(paths::composed(entry.path)).second) found.push_back(importedProject(entry));
    }
    for (auto& project : found) {
        auto it = metadata_.find(project.path);
        project.metadata = it == metadata_.end() ? std::nullopt : std::optional(it->second);
        // Kept from an earlier version, an import or a session log: listed, never indexed or routed to.
        if (project_folders::refusal(project.path, homeDirectory_.string())) project.isAvailable = false;
    }
    ProjectAssembler::sortProjects(found);
    std::set<std::string> available;
    for (const auto& project : found) {
        if (project.isAvailable) available.insert(project.path);
    }
    projects.set(std::move(found));
    availableProjectIDs.set(std::move(available));
}

void ProjectLibrary::updateIndex() {
    isIndexing.update([](bool& value) { value = true; });
    if (!indexer_) {
        finishIndex({});
        return;
    }
    std::weak_ptr<int> alive = life_;
    BackgroundIO::run([indexer = indexer_, list = projects.get()] { return indexer->update(list, now()); },
                      [this, alive](std::map<std::string, ProjectMetadata> metadata) {
                          if (alive.lock()) finishIndex(std::move(metadata));
                      });
}

void ProjectLibrary::finishIndex(std::map<std::string, ProjectMetadata> metadata) {
    metadata_ = std::move(metadata);
    auto list = projects.get();
    for (auto& project : list) {
        auto it = metadata_.find(project.path);
        project.metadata = it == metadata_.end() ? std::nullopt : std::optional(it->second);
    }
    projects.set(std::move(list));
    lastIndexed.update([](auto& value) { value = now(); });
    isIndexing.update([](bool& value) { value = false; });

    if (refreshRequested_) {
        performRefresh();
        return;
    }
    refreshRunning_ = false;
    auto waiters = std::move(refreshWaiters_);
    refreshWaiters_.clear();
    for (auto& waiter : waiters) waiter();
}

void ProjectLibrary::startWatching() {
    wantsWatching_ = true;
    std::string codexRoot = paths::normalize((homeDirectory_ / ".codex").string());
    std::string claudeRoot = paths::normalize((homeDirectory_ / ".claude" / "projects").string());
    std::vector<std::string> roots;
    for (const auto& root : {codexRoot, claudeRoot}) {
        if (LocalFile::folderAccess(root) == LocalFile::FolderAccess::folder) roots.push_back(root);
    }
    if (watcher_ && watcher_->roots() == roots) return;
    watcher_.reset();
    std::weak_ptr<int> alive = life_;
    auto watcher = std::make_unique<SessionLogWatcher>(
        roots, watchDelay_, std::nullopt,
        [codexRoot, claudeRoot](const std::string& path) {
            return SessionLogWatcher::isSessionLog(path, codexRoot, claudeRoot);
        },
        [this, alive] {
            main_loop::post([this, alive] {
                if (alive.lock()) refresh();
            });
        });
    if (watcher->start()) watcher_ = std::move(watcher);
    isWatching.set(watcher_ != nullptr);
}

void ProjectLibrary::stopWatching() {
    wantsWatching_ = false;
    watcher_.reset();
    isWatching.set(false);
}

std::optional<AgentProject> ProjectLibrary::importDirectory(const std::string& folder) {
    std::string path = paths::normalize(folder);
    if (LocalFile::folderAccess(path) != LocalFile::FolderAccess::folder) throw AgentRuntimeError(kImportFailure);
    if (auto refusal = project_folders::refusal(path, homeDirectory_.string())) throw AgentRuntimeError(*refusal);
    if (!importsWritable_) throw AgentRuntimeError(storageError.get().value_or(kImportFailure));
    Date current = now();
    auto listedHere = [&](const std::string& each) {
        return std::any_of(imports_.begin(), imports_.end(), [&](const ProjectImport& entry) {
            return paths::composed(entry.path) == paths::composed(each);
        });
    };
    // Another profile's instance may have added folders to the file since it was read.
    if (auto text = private_files::read(storageFile_)) {
        for (auto& stored : imports_file::parse(*text).value_or(std::vector<ProjectImport>{})) {
            if (!listedHere(stored.path)) imports_.push_back(std::move(stored));
        }
    }
    if (!listedHere(path)) imports_.push_back({path, current});
    private_files::write(imports_file::encode(imports_), storageFile_);

    auto listed = [&] {
        const auto& list = projects.get();
        return std::find_if(list.begin(), list.end(), [&](const AgentProject& project) {
            return paths::composed(project.path) == paths::composed(path);
        });
    };
    if (listed() == projects.get().end()) {
        AgentProject project = importedProject({path, current});
        auto list = projects.get();
        list.insert(list.begin(), project);
        projects.set(list);
        ProjectAssembler::sortProjects(list);
        projects.set(std::move(list));
    }
    availableProjectIDs.update([&](auto& ids) { ids.insert(path); });
    main_loop::post([this, alive = std::weak_ptr<int>(life_)] {
        if (alive.lock()) refresh();
    });
    auto found = listed();
    if (found == projects.get().end()) return std::nullopt;
    return *found;
}

std::optional<std::string> ProjectLibrary::projectID(const std::string& path) {
    std::string normal;
    if (auto it = normalizedPaths_.find(path); it != normalizedPaths_.end()) {
        normal = it->second;
    } else {
        normal = paths::normalize(path);
        // Bounded: views ask about many paths over a long session.
        if (normalizedPaths_.size() >= kNormalizedPathLimit) normalizedPaths_.clear();
        normalizedPaths_.emplace(path, normal);
    }
    const AgentProject* winner = nullptr;
    std::size_t longest = 0;
    for (const auto& project : projects.get()) {
        auto consider = [&](const std::string& candidate) {
            if (!paths::contains(candidate, normal)) return;
            std::size_t length = paths::composed(candidate).size();
            if (!winner || length > longest) {
                winner = &project;
                longest = length;
            }
        };
        consider(project.path);
        for (const auto& checkout : project.checkouts) consider(checkout);
    }
    if (!winner) return std::nullopt;
    return winner->path;
}

std::optional<std::string> ProjectLibrary::prefixText(const std::string& location, std::size_t limit,
                                                      const CancelToken* cancel) {
    std::string path = location;
    if (location.starts_with("file://")) {
        gchar* converted = g_filename_from_uri(location.c_str(), nullptr, nullptr);
        if (!converted) return std::nullopt;
        path = converted;
        g_free(converted);
    }
    if (!path.starts_with('/') || limit == 0 || (cancel && cancel->isCancelled())) return std::nullopt;
    auto file = LocalFile::open(path);
    if (!file) return std::nullopt;
    auto bytes = file->read(0, static_cast<std::int64_t>(limit));
    if (!bytes || (cancel && cancel->isCancelled())) return std::nullopt;
    std::string text;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes->data(), static_cast<int32_t>(bytes->size()))).toUTF8String(text);
    return text;
}

}  // namespace vesk
