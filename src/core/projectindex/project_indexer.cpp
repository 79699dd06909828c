/*
 * Finds out which project folders changed, re-reads those in parallel and publishes the combined
 * records. A pass loads the cache once, compares fingerprints, hands the stale paths to readStale,
 * merges the results, drops projects no longer listed, and then saves the cache and the index
 * documents. One mutex is held for the whole pass, because the cached map is read at its start and
 * replaced near its end. A lost or damaged cache costs only a full re-read.
 */
#include "core/projectindex/project_indexer.h"

#include <atomic>
#include <charconv>
#include <future>
#include <set>

#include <sys/stat.h>

#include <glib.h>

#include "core/files/private_files.h"
#include "core/localfile/background_io.h"
#include "core/localfile/local_file.h"
#include "core/projectindex/project_folder_reader.h"
#include "core/projectindex/project_index_document.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

constexpr const char* kCacheFile = "project-index.json";

// Uses lstat, so a symbolic link is described by its own time and size, not by those of its
// target. A whole-second time gets ".0" added: time 1700000000 and size 42 give "1700000000.0:42".
std::string statusItem(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "-";
    double modified = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, modified, std::chars_format::fixed);
    std::string item(text, error == std::errc() ? end : text);
    if (item.find('.') == std::string::npos) item += ".0";
    return item + ":" + std::to_string(static_cast<long long>(info.st_size));
}

// The repository folder of a checkout: ".git", or where a worktree's ".git" file points.
std::string gitFolder(const std::string& folder) {
    std::string git = folder + "/.git";
    if (LocalFile::folderAccess(git) == LocalFile::FolderAccess::folder) return git;
    auto file = LocalFile::open(git);
    // Without a usable ".git" the plain path is still returned; where nothing exists there, the
    // fingerprint simply holds "-" for its items.
    if (!file) return git;
    std::string text;
    if (auto bytes = file->read(0, 4096)) {
        // The result is a fresh allocation owned by this code, so it is copied into the string
        // before being freed.
        gchar* valid = g_utf8_make_valid(bytes->data(), static_cast<gssize>(bytes->size()));
        text = valid;
        g_free(valid);
    }
    // The 7 skips "gitdir:" itself. For folder "/w/a" the content "gitdir: ../b/.git/worktrees/a"
    // becomes "/w/a/../b/.git/worktrees/a", while an absolute value is used as it stands.
    auto marker = text.find("gitdir:");
    if (marker == std::string::npos) return git;
    std::string value(unicode::trimmed(std::string_view(text).substr(marker + 7)));
    return value.starts_with('/') ? value : folder + "/" + value;
}

}  // namespace

ProjectIndexer::ProjectIndexer(Configuration configuration) : configuration_(std::move(configuration)) {}

// Serves as the reader when the configuration names none. The indexedAt stamp is what pass later
// measures the record's age from.
ProjectMetadata ProjectIndexer::describe(const std::string& folder, const std::optional<GitTool>& git, Date now) {
    ProjectMetadata metadata = ProjectFolderReader::read(folder);
    metadata.indexedAt = now;
    if (git) metadata.git = gitSummary(folder, *git);
    return metadata;
}

// A folder's own time moves when entries are added, removed or renamed, not when an existing file
// is edited in place. Such edits are picked up through the age limit in pass.
std::string ProjectIndexer::fingerprint(const std::string& folder) {
    std::string git = gitFolder(folder);
    return statusItem(folder) + "|" + statusItem(git + "/HEAD") + "|" + statusItem(git + "/logs/HEAD") + "|" +
           statusItem(git + "/config");
}

// The version written here must match the one decodeCache accepts. Invalid UTF-8, possible in
// paths, is replaced during the dump instead of throwing.
std::string ProjectIndexer::encodeCache(const std::map<std::string, Entry>& entries) {
    Json file{{"version", 1}, {"entries", Json::object()}};
    for (const auto& [path, entry] : entries) {
        file["entries"][path] = Json{{"metadata", toJson(entry.metadata, DateCoding::secondsSince2001)},
                                     {"fingerprint", entry.fingerprint}};
    }
    return file.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::map<std::string, ProjectIndexer::Entry>> ProjectIndexer::decodeCache(const std::string& text) {
    // With exceptions switched off, a syntax error comes back as a discarded value, tested on the
    // next line. Missing keys and wrong types below do throw, and a single bad entry rejects the
    // whole cache.
    Json file = Json::parse(text, nullptr, false);
    if (file.is_discarded() || !file.is_object()) return std::nullopt;
    try {
        if (!file.at("version").is_number_integer() || file.at("version").get<std::int64_t>() != 1) return std::nullopt;
        std::map<std::string, Entry> entries;
        for (const auto& [path, entry] : file.at("entries").items()) {
            entries[path] = Entry{projectMetadataFromJson(entry.at("metadata"), DateCoding::secondsSince2001),
                                  entry.at("fingerprint").get<std::string>()};
        }
        return entries;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::map<std::string, ProjectMetadata> ProjectIndexer::readStale(const std::vector<std::string>& paths, Date now) const {
    std::vector<std::optional<ProjectMetadata>> records(paths.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // fetch_add hands each index to one worker only, and the vector is never resized, so the
        // slots need no lock. Ten paths start four workers that share them; two paths start two.
        for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
            records[i] = configuration_.reader ? configuration_.reader(paths[i], now)
                                               : describe(paths[i], configuration_.git, now);
        }
        return true;
    };
    std::vector<std::future<bool>> workers;
    for (std::size_t i = 0; i < kParallelReads && i < paths.size(); ++i) workers.push_back(BackgroundIO::async(worker));
    // The workers refer to locals of this method, and the slots may be read only once all have
    // finished.
    for (auto& each : workers) each.get();
    std::map<std::string, ProjectMetadata> fresh;
    for (std::size_t i = 0; i < paths.size(); ++i) fresh[paths[i]] = std::move(*records[i]);
    return fresh;
}

ProjectIndexer::Result ProjectIndexer::pass(const std::vector<AgentProject>& projects, Date now) {
    std::lock_guard lock(mutex_);
    std::optional<std::filesystem::path> cacheFile;
    if (configuration_.cacheDirectory) cacheFile = *configuration_.cacheDirectory / kCacheFile;
    // The file is consulted only while nothing is in memory; later passes rely on the map they
    // kept.
    if (!cache_) {
        std::optional<std::string> text = cacheFile ? private_files::read(*cacheFile) : std::nullopt;
        cache_ = (text ? decodeCache(*text) : std::nullopt).value_or(std::map<std::string, Entry>{});
    }
    const std::map<std::string, Entry> old = *cache_;

    std::map<std::string, std::string> fingerprints;
    std::vector<std::string> stale;
    for (const auto& project : projects) {
        // An unavailable folder is not read again, but it still counts as listed below, so its
        // last known record survives.
        if (!project.isAvailable) continue;
        std::string print = fingerprint(project.path);
        auto entry = old.find(project.path);
        // Stale means unknown, changed or too old. With the default ttl, an age of exactly 1800 is
        // still current.
        if (entry == old.end() || entry->second.fingerprint != print ||
            (now - entry->second.metadata.indexedAt).count() > configuration_.ttl) {
            stale.push_back(project.path);
        }
        // This fingerprint was taken before the folder is read. A change that lands during the
        // read therefore differs from the stored value and triggers another read next time.
        fingerprints[project.path] = std::move(print);
    }

    auto fresh = readStale(stale, now);
    std::map<std::string, Entry> entries = old;
    for (auto& [path, metadata] : fresh) entries[path] = Entry{std::move(metadata), fingerprints[path]};
    std::set<std::string> listed;
    for (const auto& project : projects) listed.insert(project.path);
    std::erase_if(entries, [&](const auto& item) { return !listed.contains(item.first); });
    // Memory is updated before the file, so a failed save does not lose this pass's work.
    cache_ = entries;

    Result result;
    result.rebuilt = fresh.size();
    for (const auto& [path, entry] : entries) result.metadata[path] = entry.metadata;

    if (entries != old && cacheFile) {
        try {
            private_files::writeIfChanged(encodeCache(entries), *cacheFile);
        } catch (const std::exception&) {
            // Written again at the next change.
        }
    }
    if (configuration_.outputDirectory) {
        std::vector<AgentProject> documents;
        // The cap applies to the documents alone and keeps the front of the list; the returned
        // metadata still covers the rest.
        for (std::size_t i = 0; i < projects.size() && i < configuration_.maxProjects; ++i) {
            AgentProject project = projects[i];
            // Replaces the metadata on a copy, leaving the caller's list untouched. A project
            // without a record keeps what it came with.
            if (auto found = result.metadata.find(project.path); found != result.metadata.end()) {
                project.metadata = found->second;
            }
            documents.push_back(std::move(project));
        }
        ProjectIndexDocument::write(documents, *configuration_.outputDirectory);
    }
    return result;
}

}  // namespace vesk
