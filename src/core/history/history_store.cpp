#include "core/history/history_store.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/files/private_files.h"
#include "core/grouping/tab_clustering.h"
#include "core/history/history_store_common.h"
#include "core/history/history_text.h"
#include "core/site/address.h"
#include "core/text/graphemes.h"

namespace vesk {

using namespace history_store_common;

namespace {

namespace archive = history_archive;
using tab_clustering::normalizeURL;

constexpr std::size_t kExcerptLimit = 8000;

// Reads the whole file into `buffer`, which keeps its room for the next file: the bytes are read
// once, straight into place. The view lasts until the buffer is used again.
std::string_view readInto(const std::filesystem::path& file, std::string& buffer) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(errno, file);
    struct stat info {};
    std::size_t expected = ::fstat(fd, &info) == 0 && info.st_size > 0 ? std::size_t(info.st_size) : 0;
    // A byte past the size seen, so the end of the file shows without growing.
    if (buffer.size() < expected + 1) buffer.resize(std::max(expected + 1, std::size_t(1) << 16));
    std::size_t length = 0;
    for (;;) {
        if (length == buffer.size()) buffer.resize(buffer.size() * 2);
        ssize_t got = ::read(fd, buffer.data() + length, buffer.size() - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int code = errno;
            ::close(fd);
            throw FileError(code, file);
        }
        if (got == 0) break;
        length += std::size_t(got);
    }
    ::close(fd);
    return {buffer.data(), length};
}

}  // namespace

std::string history_store_common::readWhole(const std::filesystem::path& file) {
    std::string bytes;
    bytes.resize(readInto(file, bytes).size());
    return bytes;
}

HistoryStore::HistoryStore(VeskLibrary library) : library_(std::move(library)) {}

std::string HistoryStore::storedAddress(const std::string& url, bool sensitive) {
    // Without user info there is nothing to take out but the query.
    if (!sensitive && plainWebAddress(url)) return url;
    GUri* uri = g_uri_parse(url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
    if (!uri) return url;
    bool hasUser = g_uri_get_user(uri) || g_uri_get_password(uri) || g_uri_get_auth_params(uri);
    bool hasQuery = g_uri_get_query(uri) || g_uri_get_fragment(uri);
    std::string result = url;
    if (hasUser || (sensitive && hasQuery)) {
        GUri* rebuilt = g_uri_build(GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), g_uri_get_scheme(uri), nullptr,
                                    g_uri_get_host(uri), g_uri_get_port(uri), g_uri_get_path(uri),
                                    sensitive ? nullptr : g_uri_get_query(uri), sensitive ? nullptr : g_uri_get_fragment(uri));
        gchar* text = g_uri_to_string(rebuilt);
        if (text) result = text;
        g_free(text);
        g_uri_unref(rebuilt);
    }
    g_uri_unref(uri);
    return result;
}

std::map<std::string, std::size_t> HistoryStore::latestRows(const std::vector<HistoryVisit>& visits) {
    std::map<std::string, std::size_t> rows;
    for (std::size_t i = 0; i < visits.size(); ++i) {
        if (!visits[i].source) rows[normalizeURL(visits[i].url)] = i;
    }
    return rows;
}

// The cache.

void HistoryStore::prepare() {
    if (prepared_) return;
    library_.prepare();
    private_files::removeStaleTemporariesIn(folder());
    private_files::removeStaleTemporariesIn(library_.root() / "index" / "days");
    prepared_ = true;
}

std::optional<HistoryStore::Stamp> HistoryStore::stamp(const std::string& name) const {
    struct stat info {};
    if (::stat(path(name).c_str(), &info) != 0) return std::nullopt;
    return Stamp{std::int64_t(info.st_size), std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

const HistoryStore::Shard* HistoryStore::cached(const std::string& name, const std::optional<Stamp>& current) const {
    auto found = shards_.find(name);
    return found != shards_.end() && found->second.stamp == current ? &found->second : nullptr;
}

HistoryStore::Shard HistoryStore::readShard(const std::string& name, const std::optional<Stamp>& current) {
    Shard shard;
    if (!current) return shard;
    auto day = archive::decode(readWhole(path(name)));
    report(name, day.skipped);
    shard.visits = std::move(day.visits);
    shard.skipped = std::move(day.skipped);
    shard.stamp = current;
    return shard;
}

HistoryStore::Shard& HistoryStore::loadShard(const std::string& name, bool indexed) {
    auto current = stamp(name);
    if (!cached(name, current)) store(readShard(name, current), name);
    else use(name);
    Shard& shard = shards_[name];
    if (indexed && !shard.latest) shard.latest = latestRows(shard.visits);
    return shard;
}

void HistoryStore::store(Shard shard, const std::string& name) {
    shards_[name] = std::move(shard);
    use(name);
}

void HistoryStore::use(const std::string& name) {
    std::erase(shardUse_, name);
    shardUse_.push_back(name);
    while (shardUse_.size() > kCachedFiles) {
        shards_.erase(shardUse_.front());
        shardUse_.erase(shardUse_.begin());
    }
}

void HistoryStore::forget(const std::string& name) {
    shards_.erase(name);
    std::erase(shardUse_, name);
    dayCounts_.erase(name);
    writtenRows_.erase(name);
}

void HistoryStore::report(const std::string& name, const std::vector<SkippedLine>& skipped) {
    if (skipped.empty() || !reported_.insert(name).second) return;
    if (onDamagedFile) onDamagedFile(HistoryStoreError::corruptArchive(name, skipped.front().record).what());
}

// Writing.

void HistoryStore::appendLine(const HistoryVisit& visit, const std::string& name) {
    private_files::createFolder(folder());
    auto file = path(name);
    int fd = private_files::openForWriting(file, O_RDWR | O_APPEND | O_CREAT);
    auto fail = [&](int code, off_t restore) {
        if (restore >= 0 && ftruncate(fd, restore) != 0) { /* the next append starts a new line anyway */ }
        ::close(fd);
        throw FileError(code, file);
    };
    struct stat info {};
    if (fstat(fd, &info) != 0) fail(errno, -1);
    std::string bytes;
    if (info.st_size > 0) {
        char last = 0;
        if (pread(fd, &last, 1, info.st_size - 1) != 1 || last != '\n') bytes = "\n";
    }
    bytes += archive::jsonLine(visit) + "\n";
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t done = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR) continue;
        // A line cut short is taken back, so readers never meet half a visit.
        if (done < 0) fail(errno, info.st_size);
        written += std::size_t(done);
    }
    if (fsync(fd) != 0) fail(errno, info.st_size);
    ::close(fd);
}

void HistoryStore::rewrite(Shard& shard, const std::string& name) {
    private_files::write(archive::encode(shard.visits, shard.skipped), path(name));
    shard.stamp = stamp(name);
}

// Recording.

HistoryVisit HistoryStore::append(const Visit& request) {
    if (!isWebAddress(request.url)) throw HistoryStoreError::invalidURL();
    prepare();
    Date time = wholeSecond(request.visitedAt);
    std::string address(graphemes::prefix(storedAddress(request.url, request.sensitive), kAddressLimit));
    // A sensitive revisit still folds into the line of the same address with its query.
    std::vector<std::string> keys{normalizeURL(std::string(graphemes::prefix(storedAddress(request.url, false), kAddressLimit)))};
    if (request.sensitive && normalizeURL(address) != keys[0]) keys.push_back(normalizeURL(address));
    const std::string& key = keys.back();
    std::string title(graphemes::prefix(request.title, kTitleLimit));
    std::string excerpt;
    if (!request.sensitive) {
        std::string text = request.text;
        std::erase(text, '\0');
        excerpt = graphemes::prefix(text, kExcerptLimit);
    }
    bool isAgent = request.transition == VisitTransition::agent;

    std::vector<std::string> candidates{archive::fileName(time)};
    if (auto before = archive::fileName(time - std::chrono::duration<double>(kFoldWindow)); before != candidates[0])
        candidates.push_back(before);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        Shard* shard = nullptr;
        try {
            shard = &loadShard(candidates[c], true);
        } catch (...) {
            if (c == 0) throw;
            continue;
        }
        auto found = shard->latest->end();
        for (const auto& each : keys) {
            if (found == shard->latest->end()) found = shard->latest->find(each);
        }
        if (found == shard->latest->end()) continue;
        HistoryVisit& earlier = shard->visits[found->second];
        double distance = std::abs(unixSeconds(earlier.lastVisitedAt) - unixSeconds(time));
        bool sameKind = (earlier.transition == VisitTransition::agent) == isAgent;
        if (distance > kFoldWindow || !sameKind) continue;
        HistoryVisit& folded = earlier;
        const HistoryVisit before = earlier;
        folded.visitCount += 1;
        folded.lastVisitedAt = std::max(folded.lastVisitedAt, time);
        if (!title.empty()) folded.title = title;
        if (request.sensitive) {
            folded.textExcerpt.clear();
            folded.sensitive = true;
            folded.url = storedAddress(folded.url, true);
        } else if (!excerpt.empty()) {
            folded.textExcerpt = excerpt;
        }
        try {
            rewrite(*shard, candidates[c]);
        } catch (...) {
            earlier = before;
            throw;
        }
        if (folded.url != before.url) shard->latest = latestRows(shard->visits);
        use(candidates[c]);
        return folded;
    }

    HistoryVisit visit;
    visit.id = newUUID();
    visit.url = address;
    visit.title = title;
    visit.textExcerpt = excerpt;
    visit.visitedAt = time;
    visit.lastVisitedAt = time;
    visit.tabID = request.tabID;
    visit.openerTabID = request.openerTabID;
    visit.transition = request.transition;
    visit.markSensitive(request.sensitive);

    const std::string& name = candidates[0];
    Shard& shard = loadShard(name, true);
    appendLine(visit, name);
    shard.visits.push_back(visit);
    std::size_t count = shard.visits.size();
    if (count >= 2 && shard.visits[count - 2].visitedAt > visit.visitedAt) {
        sortByVisit(shard.visits);
        shard.latest = latestRows(shard.visits);
    } else if (shard.latest) {
        (*shard.latest)[key] = count - 1;
    }
    shard.stamp = stamp(name);
    return visit;
}

std::vector<HistoryVisit> HistoryStore::editFile(const std::string& name, bool addressesChange,
                                                const std::function<bool(HistoryVisit&)>& edit) {
    if (!stamp(name)) return {};
    Shard* shard = nullptr;
    try {
        shard = &loadShard(name, true);
    } catch (const std::exception&) {
        return {};
    }
    Shard changed = *shard;
    std::vector<HistoryVisit> edited;
    for (auto& visit : changed.visits) {
        if (edit(visit)) edited.push_back(visit);
    }
    if (edited.empty()) return edited;
    rewrite(changed, name);
    if (addressesChange) changed.latest = latestRows(changed.visits);
    store(std::move(changed), name);
    return edited;
}

std::vector<HistoryVisit> HistoryStore::markSensitive(const SiteOrigin& origin, Date since, Date until) {
    prepare();
    Date start = wholeSecond(since);
    std::vector<std::string> names;
    for (Date date = start - std::chrono::duration<double>(kFoldWindow);
         date <= until + std::chrono::duration<double>(kDay); date += std::chrono::duration<double>(kDay)) {
        auto name = archive::fileName(date);
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    std::vector<HistoryVisit> marked;
    for (const auto& name : names) {
        auto ofFile = editFile(name, true, [&](HistoryVisit& visit) {
            if (visit.lastVisitedAt < start || visit.isSensitive() || SiteOrigin::fromURL(visit.url) != origin) return false;
            visit.textExcerpt.clear();
            visit.sensitive = true;
            visit.url = storedAddress(visit.url, true);
            return true;
        });
        marked.insert(marked.end(), ofFile.begin(), ofFile.end());
    }
    return marked;
}

std::vector<HistoryVisit> HistoryStore::addForeground(const std::map<std::string, Foreground>& entries) {
    prepare();
    std::map<std::string, std::map<std::string, std::int64_t>> groups;
    for (const auto& [id, entry] : entries) {
        if (entry.seconds >= 1) groups[archive::fileName(entry.visitedAt)][id] += entry.seconds;
    }
    std::vector<HistoryVisit> changedVisits;
    for (const auto& [name, seconds] : groups) {
        auto ofFile = editFile(name, false, [&](HistoryVisit& visit) {
            auto found = seconds.find(visit.id);
            if (found == seconds.end()) return false;
            visit.foregroundSeconds = visit.foregroundSeconds.value_or(0) + found->second;
            return true;
        });
        changedVisits.insert(changedVisits.end(), ofFile.begin(), ofFile.end());
    }
    return changedVisits;
}

// Reading.

std::vector<std::string> HistoryStore::archiveNames(bool (*named)(std::string_view)) {
    std::vector<std::string> names;
    std::error_code missing;
    if (!std::filesystem::is_directory(folder(), missing)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        auto name = entry.path().filename().string();
        if (named(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<HistoryVisit> HistoryStore::records(const std::string& name) {
    if (!archive::isFileName(name)) throw HistoryStoreError::invalidArchiveName();
    auto current = stamp(name);
    if (!current) return {};
    if (const Shard* shard = cached(name, current)) return shard->visits;
    return readShard(name, current).visits;
}

std::vector<HistoryVisit> HistoryStore::visits(Date day, const Calendar& calendar) {
    prepare();
    auto interval = calendar.dayInterval(day);
    std::set<std::string> names{archive::fileName(interval.start),
                                archive::fileName(interval.end - std::chrono::duration<double>(0.001))};
    std::vector<HistoryVisit> result;
    for (const auto& name : names) {
        for (const auto& visit : loadShard(name, false).visits) {
            if (visit.visitedAt >= interval.start && visit.visitedAt < interval.end) result.push_back(visit);
        }
    }
    sortByVisit(result);
    return result;
}

std::map<std::string, HistoryVisit> HistoryStore::visits(const std::set<std::string>& ids, const Cancelled& cancelled) {
    prepare();
    std::set<std::string> remaining;
    for (const auto& id : ids) remaining.insert(normalizedUUID(id).value_or(id));
    std::map<std::string, HistoryVisit> found;
    auto names = archiveNames();
    for (auto name = names.rbegin(); name != names.rend() && !remaining.empty(); ++name) {
        if (cancelled && cancelled()) throw HistoryCancelled();
        std::vector<HistoryVisit> visits;
        if (const Shard* shard = cached(*name, stamp(*name))) {
            visits = shard->visits;
        } else {
            std::string bytes = readWhole(path(*name));
            bool mentioned = std::any_of(remaining.begin(), remaining.end(),
                                         [&](const std::string& id) { return bytes.find(id) != std::string::npos; });
            if (!mentioned) continue;
            try {
                visits = archive::decode(bytes, cancelled).visits;
            } catch (const HistoryCancelled&) {
                continue;
            }
        }
        for (auto& visit : visits) {
            if (remaining.erase(visit.id)) found.emplace(visit.id, std::move(visit));
        }
    }
    return found;
}

std::map<Date, std::int64_t> HistoryStore::countDays(const std::vector<HistoryVisit>& visits,
                                                     const Calendar& calendar) const {
    std::map<Date, std::int64_t> counts;
    DayLookup days(calendar);
    for (const auto& visit : visits) counts[days.startOfDay(visit.visitedAt)] += 1;
    return counts;
}

std::vector<HistoryDay> HistoryStore::storedDays(const Calendar& calendar, const Cancelled& cancelled) {
    prepare();
    std::map<Date, std::int64_t> totals;
    for (const auto& name : archiveNames()) {
        if (cancelled && cancelled()) throw HistoryCancelled();
        auto current = stamp(name);
        if (!current) continue;
        std::map<Date, std::int64_t> counts;
        if (const Shard* shard = cached(name, current)) {
            counts = countDays(shard->visits, calendar);
        } else if (auto known = dayCounts_.find(name);
                   known != dayCounts_.end() && known->second.calendar == calendar && known->second.stamp == *current) {
            counts = known->second.counts;
        } else {
            counts = countDays(records(name), calendar);
            dayCounts_[name] = {calendar, *current, counts};
        }
        for (const auto& [day, count] : counts) totals[day] += count;
    }
    std::vector<HistoryDay> days;
    for (auto entry = totals.rbegin(); entry != totals.rend(); ++entry) days.push_back({entry->first, entry->second});
    return days;
}

// Searching.

std::vector<HistoryVisit> HistoryStore::lexicalSearch(const std::string& query, int limit, const Cancelled& cancelled) {
    prepare();
    auto words = history_text::words(query);
    if (words.empty() || limit < 1) return {};
    history_text::Matcher matcher(std::move(words));
    // Ties keep the earlier file's hits ahead, and within a file the earlier visit's: the order one
    // search file after file would give, whichever file is merged first.
    struct Hit {
        HistoryVisit visit;
        int score;
        std::size_t file;
        std::size_t place;  // among the file's hits
    };
    auto ranksBefore = [](const Hit& a, const Hit& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.visit.visitedAt != b.visit.visitedAt) return a.visit.visitedAt > b.visit.visitedAt;
        return a.file != b.file ? a.file < b.file : a.place < b.place;
    };
    // Read buffers, one for each thread reading at once, kept for the files after.
    std::mutex buffersMutex;
    std::vector<std::string> buffers;
    auto borrow = [&] {
        std::lock_guard lock(buffersMutex);
        if (buffers.empty()) return std::string();
        std::string buffer = std::move(buffers.back());
        buffers.pop_back();
        return buffer;
    };
    auto giveBack = [&](std::string buffer) {
        std::lock_guard lock(buffersMutex);
        buffers.push_back(std::move(buffer));
    };
    // One file's best hits, in the order they rank. The caller's `cancelled` is asked once for each
    // file, by one thread at a time, and not again once it said yes.
    std::mutex askMutex;
    bool gaveUp = false;
    auto search = [&](const std::string& name, std::size_t file) {
        std::vector<Hit> found;
        if (cancelled) {
            std::lock_guard lock(askMutex);
            if (gaveUp || cancelled()) {
                gaveUp = true;
                throw HistoryCancelled();
            }
        }
        std::vector<HistoryVisit> day;
        auto current = stamp(name);
        if (!current) return found;
        if (const Shard* shard = cached(name, current)) {
            day = matcher.matching(shard->visits);
        } else {
            std::string buffer = borrow();
            day = matcher.matching(readInto(path(name), buffer));
            giveBack(std::move(buffer));
        }
        sortByVisit(day);
        for (auto& visit : day) {
            int score = matcher.score(visit);
            std::size_t place = found.size();
            if (score > 0) found.push_back({std::move(visit), score, file, place});
        }
        std::sort(found.begin(), found.end(), ranksBefore);
        if (found.size() > std::size_t(limit)) found.resize(std::size_t(limit));
        return found;
    };
    // Files are searched side by side, each file's hits merged into the best ones as soon as it is
    // done: no more than the limit is held for each thread.
    auto names = archiveNames();
    std::vector<Hit> hits;
    std::mutex mergeMutex;
    std::atomic<bool> stopped = false;  // by a file that threw
    pool_.forEach(names.size(), [&](std::size_t i) {
        if (stopped) return;
        std::vector<Hit> found;
        try {
            found = search(names[i], i);
        } catch (...) {
            stopped = true;
            throw;
        }
        if (found.empty()) return;
        std::vector<Hit> both;
        std::lock_guard lock(mergeMutex);
        both.reserve(hits.size() + found.size());
        std::merge(std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()),
                   std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()),
                   std::back_inserter(both), ranksBefore);
        if (both.size() > std::size_t(limit)) both.resize(std::size_t(limit));
        hits = std::move(both);
    });
    std::vector<HistoryVisit> result;
    for (auto& hit : hits) result.push_back(std::move(hit.visit));
    return result;
}

std::vector<AddressIndexRow> HistoryStore::addressRows(const Cancelled& cancelled) {
    prepare();
    std::vector<AddressIndexRow> rows;
    // Rows an import kept are most of a fresh library's: room for them at once.
    std::size_t kept = 0;
    for (const auto& [name, written] : writtenRows_) kept += written.rows.size();
    rows.reserve(kept);
    for (const auto& name : archiveNames()) {
        if (cancelled && cancelled()) throw HistoryCancelled();
        auto current = stamp(name);
        auto written = writtenRows_.extract(name);
        if (!written.empty() && written.mapped().stamp == current) {
            rows.insert(rows.end(), std::make_move_iterator(written.mapped().rows.begin()),
                        std::make_move_iterator(written.mapped().rows.end()));
            continue;
        }
        if (const Shard* shard = cached(name, current)) {
            for (const auto& visit : shard->visits) rows.push_back(AddressIndexRow::of(visit));
            continue;
        }
        std::string bytes;
        try {
            bytes = readWhole(path(name));
        } catch (const std::exception&) {
            continue;
        }
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = std::min(bytes.find('\n', start), bytes.size());
            if (end > start) {
                if (auto object = json::parseMembers(std::string_view(bytes).substr(start, end - start), AddressIndexRow::keys)) {
                    if (auto row = AddressIndexRow::decode(*object)) rows.push_back(std::move(*row));
                }
            }
            start = end + 1;
        }
    }
    return rows;
}

}  // namespace vesk
