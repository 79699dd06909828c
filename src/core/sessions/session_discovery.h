#pragma once
// One discovery pass: lists the agents' session logs, reuses what the cache knows of unchanged
// files, reads new and changed ones, finds each working folder's repository and assembles projects.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/gittool/git_tool.h"
#include "core/sessions/project_assembler.h"
#include "core/sessions/records.h"
#include "core/sessions/session_log_parser.h"

namespace vesk {

struct DiscoveryStats {
    int files = 0;      // regular log files found
    int parsed = 0;     // read in full
    int appended = 0;   // grown files whose cached header was kept
    int reused = 0;     // unchanged files taken from the cache unopened
    int gitLookups = 0;
    int sessions = 0;
    int projects = 0;
    double duration = 0;  // seconds
    std::vector<std::string> blockedPaths;  // project folders refused for lack of permission
    std::vector<std::string> leftOutFolders;  // session folders that may not become projects, sorted
    bool operator==(const DiscoveryStats&) const = default;
};

// What the last pass learned; "Intelligence/discovery-cache.json".
struct DiscoveryCache {
    struct Entry {
        AgentProvider provider = AgentProvider::codex;
        std::int64_t size = 0;
        double modified = 0;  // seconds since 1970
        std::uint64_t inode = 0;
        std::optional<SessionLogHeader> header;
        std::optional<SessionLogTitles> titles;
        bool operator==(const Entry&) const = default;
    };
    struct GitEntry {
        std::optional<GitLocation> location;  // none: in no repository, or the lookup failed
        Date checkedAt;
        bool operator==(const GitEntry&) const = default;
    };

    int version = 2;
    std::map<std::string, Entry> files;
    std::map<std::string, GitEntry> git;

    // The empty cache on any trouble: no file, unreadable, wrong shape, another version.
    static DiscoveryCache load(const std::optional<std::filesystem::path>& file);
    // Compact JSON with sorted keys; equal caches give equal bytes.
    std::string encode() const;
};

class SessionDiscovery {
public:
    struct Configuration {
        std::filesystem::path home;
        std::optional<std::filesystem::path> cacheDirectory;  // none: memory only
        ProjectPathFilter filter;
        std::optional<GitTool> git;  // none: no repository is looked up
        double gitTTL = 21600;
        double notRepositoryTTL = 3600;
    };

    struct Probe {
        std::string path;  // normal form
        bool exists = false;
        std::optional<std::string> gitDirectory;  // the folder to ask git about
    };

    struct Scan {
        std::map<std::string, DiscoveryCache::Entry> entries;
        std::map<std::string, std::string> threadNames;
        DiscoveryStats stats;
    };

    struct Result {
        std::vector<AgentProject> projects;
        DiscoveryStats stats;
    };

    static constexpr const char* kCacheFileName = "discovery-cache.json";
    static constexpr int kMaxGitLookups = 8;

    explicit SessionDiscovery(Configuration configuration) : configuration_(std::move(configuration)) {}

    // Blocks: call off the main loop. Never throws; returns what it could find.
    Result run(const std::vector<ProjectImport>& imports);

    static Scan scan(const std::filesystem::path& codexRoot, const std::filesystem::path& claudeRoot,
                     const std::map<std::string, DiscoveryCache::Entry>& cached);
    static Probe probe(const std::string& folder, const ProjectPathFilter& filter);
    // At most eight git processes at a time; folders in no repository are left out.
    static std::map<std::string, GitLocation> locate(const std::vector<std::string>& folders, const GitTool& git);

    const Configuration& configuration() const { return configuration_; }

private:
    struct GitPass {
        std::map<std::string, DiscoveryCache::GitEntry> entries;  // what the cache keeps
        std::map<std::string, GitLocation> located;
        int lookups = 0;
    };
    GitPass resolveGit(const std::set<std::string>& repositoryFolders,
                       const std::map<std::string, DiscoveryCache::GitEntry>& cached);
    static std::vector<ProjectAssembler::Record> records(const Scan& scan, const std::map<std::string, Probe>& probes,
                                                         const std::map<std::string, GitLocation>& located);
    static std::vector<std::string> markAvailability(std::vector<AgentProject>& projects);

    Configuration configuration_;
    std::mutex mutex_;  // guards cache_
    std::optional<DiscoveryCache> cache_;
};

}  // namespace vesk
