#pragma once
// Keeps a description of every project folder and the agent-readable index current. Each pass
// fingerprints the available folders (the folder and its repository's HEAD, reflog and config),
// re-reads only those that changed or grew old (at most 4 at once), caches the records in
// "project-index.json" and rewrites the index documents. Passes run on the background pool, one at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/gittool/git_tool.h"
#include "core/projects/project_library.h"
#include "core/sessions/records.h"

namespace vesk {

class ProjectIndexer : public ProjectIndexing {
public:
    struct Configuration {
        std::optional<std::filesystem::path> cacheDirectory;
        std::optional<std::filesystem::path> outputDirectory;
        std::optional<GitTool> git;
        double ttl = 1800;
        std::size_t maxProjects = 400;
        // How one stale folder is read; `describe` when none.
        std::function<ProjectMetadata(const std::string& folder, Date now)> reader;
    };
    struct Entry {
        ProjectMetadata metadata;
        std::string fingerprint;
        bool operator==(const Entry&) const = default;
    };
    struct Result {
        std::map<std::string, ProjectMetadata> metadata;
        std::size_t rebuilt = 0;
    };

    static constexpr std::size_t kParallelReads = 4;
    static constexpr double kGitTimeout = 3;

    explicit ProjectIndexer(Configuration configuration);

    // Blocking; never fails.
    Result pass(const std::vector<AgentProject>& projects, Date now);
    std::map<std::string, ProjectMetadata> update(const std::vector<AgentProject>& projects, Date now) override {
        return pass(projects, now).metadata;
    }

    // One folder's record stamped `now`, with git facts when a git is given.
    static ProjectMetadata describe(const std::string& folder, const std::optional<GitTool>& git, Date now);
    // "<mtime>:<size>" of the folder, HEAD, logs/HEAD and config, joined by "|"; "-" for a missing item.
    static std::string fingerprint(const std::string& folder);
    // Branch, remote, recent commits and the 30-day count; none outside a repository or when git hangs.
    static std::optional<GitSummary> gitSummary(const std::string& folder, const GitTool& git);
    // The address without password (and without user and query for http and https).
    static std::string sanitizedRemote(const std::string& address);

    static std::string encodeCache(const std::map<std::string, Entry>& entries);
    // Nothing for an unreadable, damaged or other-version file.
    static std::optional<std::map<std::string, Entry>> decodeCache(const std::string& text);

private:
    std::map<std::string, ProjectMetadata> readStale(const std::vector<std::string>& paths, Date now) const;

    Configuration configuration_;
    std::mutex mutex_;
    std::optional<std::map<std::string, Entry>> cache_;
};

}  // namespace vesk
