/*
 * Turns the agents' JSONL logs into a sorted list of projects. A pass in run copies the cache,
 * scans the log files against it, probes each distinct working folder once, resolves repositories
 * and joins the results into records that ProjectAssembler groups. File reads and git lookups fan
 * out through parallelFor, and their results are merged afterwards on the calling thread. The
 * member a pass changes is cache_; its lock is held just to load or copy it at the start and to
 * replace it at the end, so the slow middle works on private copies.
 */
#include "core/sessions/session_discovery.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>

#include "core/files/private_files.h"
#include "core/localfile/local_file.h"
#include "core/localfile/path_normalizer.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using Entry = DiscoveryCache::Entry;
using GitEntry = DiscoveryCache::GitEntry;
using Outcome = SessionLogParser::Outcome;

// A log chosen by its name alone; scan later checks that it is a regular file.
struct Candidate {
    std::string path;
    AgentProvider provider;
};

// A log that must be looked into because the cache has no exact match. The attributes are taken
// before the file is read, so if it grows meanwhile, the stored size is the older one and the next
// pass notices the difference.
struct WorkItem {
    std::string path;
    AgentProvider provider;
    LocalFile::Attributes attributes;
    std::optional<Entry> previous;
};

// Names in a folder, hidden ones left out; nothing when it cannot be listed.
std::vector<std::pair<std::string, unsigned char>> listing(const std::string& folder) {
    std::vector<std::pair<std::string, unsigned char>> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        // This also drops "." and "..", without which walkCodex would recurse without end.
        if (entry->d_name[0] == '.') continue;
        names.emplace_back(entry->d_name, entry->d_type);
    }
    ::closedir(dir);
    return names;
}

// Some file systems report DT_UNKNOWN, and then lstat decides. A symbolic link is not followed in
// either case, so a link to a parent folder cannot send walkCodex round in a loop.
bool isFolderEntry(const std::string& path, unsigned char type) {
    if (type == DT_DIR) return true;
    if (type != DT_UNKNOWN) return false;
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void walkCodex(const std::string& folder, std::vector<Candidate>& out) {
    for (const auto& [name, type] : listing(folder)) {
        std::string path = folder + "/" + name;
        if (name.size() > 6 && name.ends_with(".jsonl")) out.push_back({path, AgentProvider::codex});
        // This is not an else branch: a folder whose own name ends in ".jsonl" is both listed and
        // walked, and scan drops the folder itself as not regular.
        if (isFolderEntry(path, type)) walkCodex(path, out);
    }
}

// Codex logs may lie at any depth below "sessions", while Claude logs are taken from exactly one
// folder below the root. The type of a project entry needs no check, because listing gives nothing
// for a plain file.
std::vector<Candidate> candidates(const fs::path& codexRoot, const fs::path& claudeRoot) {
    std::vector<Candidate> out;
    walkCodex((codexRoot / "sessions").string(), out);
    std::string claude = claudeRoot.string();
    for (const auto& [project, type] : listing(claude)) {
        std::string folder = claude + "/" + project;
        for (const auto& [name, fileType] : listing(folder)) {
            if (name.ends_with(".jsonl")) out.push_back({folder + "/" + name, AgentProvider::claude});
        }
    }
    return out;
}

// Reads one new or changed log; nothing when it cannot be read.
std::optional<std::pair<Entry, bool>> readLog(const WorkItem& item) {
    Entry entry{item.provider, item.attributes.size, item.attributes.modified, item.attributes.inode, {}, {}};
    const auto& previous = item.previous;
    // A file with the same inode that has not shrunk is taken as appended to, so its header still
    // holds. A header without a first message is not kept, because the message may be in the new
    // bytes. A smaller file, another inode or another provider leads to a full parse below.
    if (previous && previous->provider == item.provider && previous->inode == item.attributes.inode &&
        item.attributes.size >= previous->size && previous->header && !previous->header->firstMessage.empty()) {
        entry.header = previous->header;
        entry.titles = previous->titles;
        if (item.provider == AgentProvider::claude) {
            // Reads the added bytes, but no more than the tail window. If the window were 500
            // bytes, growth from 1,000 to 1,200 would start at max(1,000, 700) = 1,000, and growth
            // to 2,000 at 1,500. When just the modification time changed, start equals the size
            // and nothing is read.
            std::int64_t start = std::max(previous->size, item.attributes.size - SessionLogParser::kClaudeTailBytes);
            if (start < item.attributes.size) {
                auto found = SessionLogParser::claudeTitles(item.path, start, item.attributes.size);
                SessionLogTitles titles = previous->titles.value_or(SessionLogTitles{});
                // Each kind of title is replaced on its own; a kind absent from the new bytes
                // keeps its cached value.
                if (found.custom) titles.custom = found.custom;
                if (found.generated) titles.generated = found.generated;
                if (found.summary) titles.summary = found.summary;
                entry.titles = titles.isEmpty() ? std::nullopt : std::optional(titles);
            }
        }
        return std::pair{entry, true};
    }
    Outcome outcome = item.provider == AgentProvider::claude ? SessionLogParser::claude(item.path)
                                                             : SessionLogParser::codex(item.path);
    // With no entry the file also leaves the cache, so the next pass tries it again. A file that
    // is no conversation does get an entry, without a header, and is then not reopened until it
    // changes.
    if (outcome.kind == Outcome::Kind::unreadable) return std::nullopt;
    if (outcome.kind == Outcome::Kind::session) {
        entry.header = outcome.header;
        if (!outcome.titles.isEmpty()) entry.titles = outcome.titles;
    }
    return std::pair{entry, false};
}

// Runs `body(i)` for every index on up to `width` threads at once, the calling one included.
// Threads that cannot be started leave their share to the others.
template <class Body>
void parallelFor(std::size_t count, std::size_t width, Body body) {
    // Indexes are handed out one at a time, so a thread with short items takes more of them. The
    // body runs on several threads at once and must not throw, since an exception leaving a
    // std::thread ends the process.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) body(i);
    };
    std::vector<std::thread> helpers;
    // Counting starts at 1 because the calling thread does a share: 3 items at width 8 start 2
    // helpers, and 0 or 1 item starts none.
    for (std::size_t t = 1; t < std::min(count, width); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    // The helpers use next and body from this stack frame, so they must finish before it goes
    // away.
    for (auto& thread : helpers) thread.join();
}

// hardware_concurrency may return 0 when the number is not known; the result is then 2.
std::size_t readingWidth() { return std::max(2u, std::thread::hardware_concurrency()); }

// "/a/b" gives "/a", and "/a" gives "/", which is its own parent. The climb in probe therefore has
// to stop by its own test.
std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows symbolic links, unlike isFolderEntry.
bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Json encodeEntry(const Entry& entry) {
    Json json{{"inode", entry.inode}, {"modified", entry.modified}, {"provider", std::string(rawValue(entry.provider))},
              {"size", entry.size}};
    if (entry.header) json["header"] = toJson(*entry.header);
    if (entry.titles) json["titles"] = toJson(*entry.titles);
    return json;
}

// Throws on a wrong shape; load catches that and gives up the whole cache. A missing header or
// titles member is valid and means the same as null, matching what encodeEntry leaves out.
Entry decodeEntry(const Json& json) {
    Entry entry;
    auto provider = agentProvider(json.at("provider").get<std::string>());
    if (!provider) throw std::invalid_argument("unknown provider");
    entry.provider = *provider;
    // Checked by hand because get would quietly turn a number such as 1.5 into 1.
    if (!json.at("size").is_number_integer() || !json.at("inode").is_number_integer() ||
        !json.at("modified").is_number())
        throw std::invalid_argument("file attributes");
    entry.size = json.at("size").get<std::int64_t>();
    entry.inode = json.at("inode").get<std::uint64_t>();
    entry.modified = json.at("modified").get<double>();
    if (auto it = json.find("header"); it != json.end() && !it->is_null()) entry.header = sessionLogHeaderFromJson(*it);
    if (auto it = json.find("titles"); it != json.end() && !it->is_null()) entry.titles = sessionLogTitlesFromJson(*it);
    return entry;
}

}  // namespace

DiscoveryCache DiscoveryCache::load(const std::optional<fs::path>& file) {
    if (!file) return {};
    auto text = private_files::read(*file);
    if (!text) return {};
    auto json = json::parse(*text);
    if (!json || !json->is_object()) return {};
    try {
        DiscoveryCache cache;
        cache.version = json->at("version").get<int>();
        // Tested before the other members are touched, as another version may lay them out
        // differently. The empty cache returned instead makes the next scan parse each log afresh.
        if (cache.version != 2) return {};
        const Json& files = json->at("files");
        const Json& git = json->at("git");
        if (!files.is_object() || !git.is_object()) return {};
        // One bad entry discards the lot, including those already decoded. That costs a slower
        // pass but loses no session, since the logs themselves are the source.
        for (const auto& [path, entry] : files.items()) cache.files.emplace(path, decodeEntry(entry));
        for (const auto& [folder, entry] : git.items()) {
            GitEntry value;
            if (!entry.at("checkedAt").is_number()) return {};
            value.checkedAt = dateFromSecondsSince2001(entry.at("checkedAt").get<double>());
            if (auto it = entry.find("location"); it != entry.end() && !it->is_null()) value.location = it->get<GitLocation>();
            cache.git.emplace(folder, std::move(value));
        }
        return cache;
    } catch (const std::exception&) {
        return {};
    }
}

std::string DiscoveryCache::encode() const {
    Json files = Json::object(), gitEntries = Json::object();
    for (const auto& [path, entry] : this->files) files[path] = encodeEntry(entry);
    for (const auto& [folder, entry] : git) {
        // Counted from 2001, whereas an entry's modified time is counted from 1970; load has to
        // use the matching conversion for each.
        Json value{{"checkedAt", secondsSince2001(entry.checkedAt)}};
        if (entry.location) value["location"] = *entry.location;
        gitEntries[folder] = std::move(value);
    }
    return json::dump(Json{{"files", std::move(files)}, {"git", std::move(gitEntries)}, {"version", version}});
}

// Sorts the found logs into those the cache answers for and those to be read, then reads the
// latter in parallel.
SessionDiscovery::Scan SessionDiscovery::scan(const fs::path& codexRoot, const fs::path& claudeRoot,
                                              const std::map<std::string, Entry>& cached) {
    Scan result;
    std::vector<WorkItem> work;
    for (auto& candidate : candidates(codexRoot, claudeRoot)) {
        auto attributes = LocalFile::attributes(candidate.path);
        if (!attributes || !attributes->isRegular) continue;
        ++result.stats.files;
        auto it = cached.find(candidate.path);
        // Provider, inode, size and time must all match for the file to stay unopened. The inode
        // catches a file replaced under the same path by one of equal size and time.
        if (it != cached.end() && it->second.provider == candidate.provider && it->second.inode == attributes->inode &&
            it->second.size == attributes->size && it->second.modified == attributes->modified) {
            result.entries.emplace(candidate.path, it->second);
            ++result.stats.reused;
            continue;
        }
        std::optional<Entry> previous;
        // Passed on even when it belongs to a different inode or provider; readLog decides whether
        // it can be used.
        if (it != cached.end()) previous = it->second;
        work.push_back({std::move(candidate.path), candidate.provider, *attributes, std::move(previous)});
    }

    // Each iteration writes only its own slot.
    std::vector<std::optional<std::pair<Entry, bool>>> results(work.size());
    // parallelFor returns after its threads are joined, so the loop below sees finished slots and
    // can fill the map without a lock.
    parallelFor(work.size(), readingWidth(), [&](std::size_t i) { results[i] = readLog(work[i]); });
    for (std::size_t i = 0; i < work.size(); ++i) {
        // An unreadable log stays counted in files alone: of 10 files with 7 reused, 2 parsed and
        // 1 unreadable, the other counters add up to 9.
        if (!results[i]) continue;
        result.entries.emplace(work[i].path, results[i]->first);
        ++(results[i]->second ? result.stats.appended : result.stats.parsed);
    }
    result.threadNames = SessionLogParser::codexThreadNames((codexRoot / "session_index.jsonl").string());
    return result;
}

// Finds out whether a working folder exists and which folder git should be asked about. The root
// and the home folder get no gitDirectory, so git is not run for them.
SessionDiscovery::Probe SessionDiscovery::probe(const std::string& folder, const ProjectPathFilter& filter) {
    Probe probe;
    probe.path = PathNormalizer::normalize(folder);
    const std::string& home = filter.home;
    bool isFolder = LocalFile::folderAccess(probe.path) == LocalFile::FolderAccess::folder;
    if (probe.path == "/" || PathNormalizer::composed(probe.path) == PathNormalizer::composed(home)) {
        probe.exists = isFolder;
        return probe;
    }
    if (isFolder) {
        probe.exists = true;
        probe.gitDirectory = probe.path;
        return probe;
    }
    // For a folder that is gone, climbs to the nearest existing parent strictly inside home. With
    // home "/home/u" and "/home/u/code/app/old" missing along with "app", the result is
    // "/home/u/code", while exists stays false. A folder outside home ends the climb at once,
    // without a gitDirectory.
    for (std::string candidate = parentOf(probe.path);; candidate = parentOf(candidate)) {
        if (PathNormalizer::composed(candidate) == PathNormalizer::composed(home) ||
            !PathNormalizer::contains(home, candidate))
            break;
        if (isDirectory(candidate)) {
            probe.gitDirectory = candidate;
            break;
        }
    }
    return probe;
}

std::map<std::string, GitLocation> SessionDiscovery::locate(const std::vector<std::string>& folders,
                                                            const GitTool& git) {
    std::vector<std::optional<GitLocation>> answers(folders.size());
    // The one GitTool is shared by up to kMaxGitLookups threads, so its location call has to allow
    // concurrent use.
    parallelFor(folders.size(), kMaxGitLookups, [&](std::size_t i) { answers[i] = git.location(folders[i]); });
    std::map<std::string, GitLocation> located;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (answers[i]) located.emplace(folders[i], *answers[i]);
    }
    return located;
}

// The repository of each folder: from the cache while it is fresh, else asked of git. Entries of
// folders no longer seen are dropped.
SessionDiscovery::GitPass SessionDiscovery::resolveGit(const std::set<std::string>& repositoryFolders,
                                                       const std::map<std::string, GitEntry>& cached) {
    GitPass pass;
    // Starting from a copy keeps the checkedAt of entries that are still fresh; a lookup
    // overwrites its own entry with a new time.
    pass.entries = cached;
    std::vector<std::string> lookups;
    Date current = now();
    for (const auto& folder : repositoryFolders) {
        auto it = cached.find(folder);
        if (it == cached.end()) {
            lookups.push_back(folder);
            continue;
        }
        const GitEntry& entry = it->second;
        double age = unixSeconds(current) - unixSeconds(entry.checkedAt);
        // A found repository is trusted for longer than an absence. With the default values, an
        // age of 7,200 seconds keeps a location (limit 21,600) but asks again about a folder
        // without one (limit 3,600). A fresh absence needs neither a lookup nor a place in
        // located.
        double ttl = entry.location ? configuration_.gitTTL : configuration_.notRepositoryTTL;
        if (age >= ttl) {
            lookups.push_back(folder);
        } else if (entry.location) {
            // Even a fresh location is tested on disk, because the repository may have been moved
            // or deleted since.
            if (isDirectory(entry.location->toplevel)) {
                pass.located.emplace(folder, *entry.location);
            } else {
                lookups.push_back(folder);
            }
        }
    }
    // Without a git tool, expired entries remain in the cache but do not reach located.
    if (configuration_.git && !lookups.empty()) {
        auto found = locate(lookups, *configuration_.git);
        Date checked = now();
        for (const auto& folder : lookups) {
            auto it = found.find(folder);
            std::optional<GitLocation> location;
            if (it != found.end()) location = it->second;
            // An absent answer is stored too, so the folder is not asked about again until its
            // shorter limit has passed.
            pass.entries[folder] = GitEntry{location, checked};
            if (location) pass.located[folder] = *location;
        }
        pass.lookups = static_cast<int>(lookups.size());
    }
    std::erase_if(pass.entries, [&](const auto& item) { return !repositoryFolders.contains(item.first); });
    return pass;
}

// One record per session whose folder was probed, with its repository where known.
std::vector<ProjectAssembler::Record> SessionDiscovery::records(const Scan& scan,
                                                                const std::map<std::string, Probe>& probes,
                                                                const std::map<std::string, GitLocation>& located) {
    std::vector<ProjectAssembler::Record> records;
    for (const auto& [path, entry] : scan.entries) {
        if (!entry.header) continue;
        // Probes are keyed by the cwd exactly as the log spells it, while the record below
        // receives the normalized path.
        auto found = probes.find(entry.header->cwd);
        if (found == probes.end()) continue;
        std::optional<std::string> threadName;
        if (entry.provider == AgentProvider::codex) {
            if (auto name = scan.threadNames.find(entry.header->sessionID); name != scan.threadNames.end()) {
                threadName = name->second;
            }
        }
        ProjectAssembler::Record record;
        record.session = ProjectAssembler::session(entry.provider, *entry.header, entry.titles.value_or(SessionLogTitles{}),
                                                   threadName, dateFromUnixSeconds(entry.modified), path);
        record.cwd = found->second.path;
        record.cwdExists = found->second.exists;
        if (found->second.gitDirectory) {
            if (auto location = located.find(*found->second.gitDirectory); location != located.end()) {
                record.location = location->second;
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Marks which projects' folders exist; a project with no sessions takes its folder's time. Returns
// the folders the user may not read.
std::vector<std::string> SessionDiscovery::markAvailability(std::vector<AgentProject>& projects) {
    std::vector<std::string> blocked;
    for (auto& project : projects) {
        struct stat info {};
        bool found = ::stat(project.path.c_str(), &info) == 0;
        // errno is saved at once, before a later call can change it. Permission errors are
        // reported as blocked; a folder that is simply missing is just marked unavailable.
        int error = found ? 0 : errno;
        project.isAvailable = found && S_ISDIR(info.st_mode);
        if (!found && (error == EPERM || error == EACCES)) blocked.push_back(project.path);
        if (found && project.sessions.empty() && !project.importedAt) {
            // For example, 1,000 seconds and 500,000,000 nanoseconds give 1,000.5.
            Date modified = dateFromUnixSeconds(static_cast<double>(info.st_mtim.tv_nsec) / 1e9 +
                                                static_cast<double>(info.st_mtim.tv_sec));
            project.modifiedAt = modified;
            project.firstActivity = modified;
        }
    }
    return blocked;
}

SessionDiscovery::Result SessionDiscovery::run(const std::vector<ProjectImport>& imports) {
    auto started = std::chrono::steady_clock::now();
    std::optional<fs::path> cacheFile;
    if (configuration_.cacheDirectory) cacheFile = *configuration_.cacheDirectory / kCacheFileName;

    DiscoveryCache starting;
    {
        std::lock_guard lock(mutex_);
        // The disk is read on the first pass alone; afterwards the copy in memory counts, even if
        // the file is changed.
        if (!cache_) cache_ = DiscoveryCache::load(cacheFile);
        starting = *cache_;
    }

    // The class name is needed here because the new variable scan already hides the function of
    // that name; the same holds for records below.
    Scan scan = SessionDiscovery::scan(configuration_.home / ".codex", configuration_.home / ".claude/projects",
                                       starting.files);

    std::map<std::string, Probe> probes;
    for (const auto& [path, entry] : scan.entries) {
        if (entry.header && !probes.contains(entry.header->cwd)) {
            probes.emplace(entry.header->cwd, probe(entry.header->cwd, configuration_.filter));
        }
    }
    std::set<std::string> repositoryFolders;
    // Several working folders can lead to one repository folder, and the set makes git answer for
    // it once.
    for (const auto& [cwd, found] : probes) {
        if (found.gitDirectory) repositoryFolders.insert(*found.gitDirectory);
    }

    GitPass git = resolveGit(repositoryFolders, starting.git);
    std::vector<ProjectAssembler::Record> records = SessionDiscovery::records(scan, probes, git.located);
    std::vector<std::string> leftOut;
    auto projects = ProjectAssembler::assemble(records, configuration_.filter, imports, &leftOut);

    std::vector<std::string> blocked = markAvailability(projects);
    // Must follow markAvailability, which can still change a project's dates.
    ProjectAssembler::sortProjects(projects);

    // Built from this pass alone, so logs that have been deleted drop out of the cache.
    DiscoveryCache next;
    next.files = scan.entries;
    next.git = git.entries;
    if (cacheFile && (next.files != starting.files || next.git != starting.git)) {
        try {
            private_files::writeIfChanged(next.encode(), *cacheFile);
        } catch (const std::exception&) {
            // A later pass that changes the cache tries again.
        }
    }
    {
        // Runs that overlap each work from their own copy, and the one that finishes last decides
        // what is kept.
        std::lock_guard lock(mutex_);
        cache_ = std::move(next);
    }

    Result result{std::move(projects), scan.stats};
    result.stats.gitLookups = git.lookups;
    result.stats.sessions = static_cast<int>(records.size());
    // Counted from result because the local vector has been moved from.
    result.stats.projects = static_cast<int>(result.projects.size());
    result.stats.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.stats.blockedPaths = std::move(blocked);
    result.stats.leftOutFolders = std::move(leftOut);
    return result;
}

}  // namespace vesk
