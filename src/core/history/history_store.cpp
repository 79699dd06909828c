#include "core/history/history_store.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/files/private_files.h"
#include "core/grouping/tab_clustering.h"
#include "core/history/day_headlines.h"
#include "core/history/history_text.h"
#include "core/site/address.h"
#include "core/text/graphemes.h"

namespace vesk {
namespace {

namespace archive = history_archive;
using tab_clustering::normalizeURL;

constexpr std::size_t kAddressLimit = 16384;
constexpr std::size_t kTitleLimit = 1000;
constexpr std::size_t kExcerptLimit = 8000;
constexpr double kDay = 86400;
constexpr double kFileReach = 88200;  // a UTC day plus the folding window
constexpr std::size_t kImportThreads = 6;

Date wholeSecond(Date date) { return dateFromUnixSeconds(std::floor(unixSeconds(date))); }

bool isWebAddress(const std::string& url) {
    if (plainWebAddress(url)) return true;
    auto parts = parseAddress(url);
    return parts && (parts->scheme == "http" || parts->scheme == "https") && parts->host && !parts->host->empty();
}

std::string lowerHost(const std::string& url) {
    auto parts = parseAddress(url);
    if (!parts || !parts->host) return {};
    gchar* down = g_ascii_strdown(parts->host->c_str(), -1);
    std::string host(down);
    g_free(down);
    return host;
}

bool coversHost(const std::string& host, const std::string& site) {
    return !host.empty() && (host == site || (host.size() > site.size() && host.ends_with(site) &&
                                              host[host.size() - site.size() - 1] == '.'));
}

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

std::string readWhole(const std::filesystem::path& file) {
    std::string bytes;
    bytes.resize(readInto(file, bytes).size());
    return bytes;
}

void sortByVisit(std::vector<HistoryVisit>& visits) {
    std::stable_sort(visits.begin(), visits.end(),
                     [](const HistoryVisit& a, const HistoryVisit& b) { return a.visitedAt < b.visitedAt; });
}

std::string dayOf(const std::string& name) { return name.substr(0, 10); }

// A visit as an import tells it from one stored already: its address and whole second.
struct ExactVisit {
    std::string_view url;
    std::int64_t second = 0;

    static ExactVisit of(std::string_view url, Date at) { return {url, std::int64_t(std::floor(unixSeconds(at)))}; }
    bool operator==(const ExactVisit&) const = default;
    struct Hash {
        std::size_t operator()(const ExactVisit& visit) const {
            return std::hash<std::string_view>{}(visit.url) ^
                   std::hash<std::int64_t>{}(visit.second) * 0x9E3779B97F4A7C15ULL;
        }
    };
};

std::optional<Date> utcDayStart(const std::string& name) {
    if (!archive::isFileName(name)) return std::nullopt;
    return parseISO8601(name.substr(0, 10) + "T00:00:00Z");
}

}  // namespace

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
    struct Hit {
        HistoryVisit visit;
        int score;
    };
    auto ranksBefore = [](const Hit& a, const Hit& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.visit.visitedAt > b.visit.visitedAt;
    };
    std::vector<Hit> hits;
    std::string buffer;
    for (const auto& name : archiveNames()) {
        if (cancelled && cancelled()) throw HistoryCancelled();
        std::vector<HistoryVisit> day;
        auto current = stamp(name);
        if (!current) continue;
        if (const Shard* shard = cached(name, current)) {
            day = matcher.matching(shard->visits);
        } else {
            day = matcher.matching(readInto(path(name), buffer));
        }
        sortByVisit(day);
        std::vector<Hit> found;
        for (auto& visit : day) {
            int score = matcher.score(visit);
            if (score > 0) found.push_back({std::move(visit), score});
        }
        if (found.empty()) continue;  // still in order and within the limit
        // The held hits stay ahead of new ones they tie with, as one stable sort of both would keep them.
        std::stable_sort(found.begin(), found.end(), ranksBefore);
        if (found.size() > std::size_t(limit)) found.resize(std::size_t(limit));
        std::vector<Hit> merged;
        merged.reserve(hits.size() + found.size());
        std::merge(std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()),
                   std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()),
                   std::back_inserter(merged), ranksBefore);
        if (merged.size() > std::size_t(limit)) merged.resize(std::size_t(limit));
        hits = std::move(merged);
    }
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

// Removal.

void HistoryStore::deleteArchive(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::remove(path(name), error) && error && error != std::errc::no_such_file_or_directory)
        throw FileError(error.value(), path(name));
    forget(name);
}

std::set<std::string> HistoryStore::filterArchive(const std::string& name,
                                                  const std::function<bool(const HistoryVisit&)>& removing) {
    auto current = stamp(name);
    if (!current) return {};
    Shard shard;
    if (const Shard* known = cached(name, current)) shard = *known;
    else shard = readShard(name, current);
    std::set<std::string> removed;
    std::vector<HistoryVisit> kept;
    for (auto& visit : shard.visits) {
        if (removing(visit)) removed.insert(visit.id);
        else kept.push_back(std::move(visit));
    }
    if (removed.empty()) return removed;
    shard.visits = std::move(kept);
    shard.latest.reset();
    // Lines that could not be read stay; the file goes only when nothing is left.
    if (shard.visits.empty() && shard.skipped.empty()) {
        deleteArchive(name);
        return removed;
    }
    rewrite(shard, name);
    shard.latest = latestRows(shard.visits);
    store(std::move(shard), name);
    dayCounts_.erase(name);
    return removed;
}

void HistoryStore::filterInto(HistoryRemoval& removal, const std::string& name,
                              const std::function<bool(const HistoryVisit&)>& removing) {
    try {
        auto ids = filterArchive(name, removing);
        removal.ids.insert(ids.begin(), ids.end());
    } catch (const std::exception& error) {
        removal.problems.push_back(dayOf(name) + ": " + error.what());
    }
}

bool HistoryStore::mentions(const std::string& name, const std::string& needle) {
    if (cached(name, stamp(name))) return true;
    try {
        std::string bytes = readWhole(path(name));
        for (auto& c : bytes) c = g_ascii_tolower(c);
        return bytes.find(needle) != std::string::npos;
    } catch (const std::exception&) {
        return true;  // the filter meets the failure and reports it
    }
}

HistoryRemoval HistoryStore::removeAll() {
    HistoryRemoval removal;
    // Also the files of years past 9999 or before 1, which earlier imports wrote and nothing reads.
    for (const auto& name : archiveNames(archive::isAnyYearFileName)) {
        try {
            for (const auto& visit : records(name)) removal.ids.insert(visit.id);
        } catch (const std::exception&) {
        }
        deleteArchive(name);
    }
    removal.visits = std::int64_t(removal.ids.size());
    removal.timelines = deleteTimelines([](const std::string&) { return true; });
    return removal;
}

std::set<std::string> HistoryStore::hostsVisitedSince(Date since) {
    prepare();
    std::string first = archive::fileName(since - std::chrono::duration<double>(kFileReach));
    std::set<std::string> hosts;
    for (const auto& name : archiveNames()) {
        if (name < first) continue;
        for (const auto& visit : loadShard(name, false).visits) {
            if (visit.visitedAt < since && visit.lastVisitedAt < since) continue;
            if (auto parts = parseAddress(visit.url); parts && parts->host && !parts->host->empty())
                hosts.insert(*parts->host);
        }
    }
    return hosts;
}

HistoryRemoval HistoryStore::removeVisits(std::optional<Date> since, const Calendar& calendar) {
    prepare();
    if (!since) return removeAll();
    std::string first = archive::fileName(*since - std::chrono::duration<double>(kFileReach));
    HistoryRemoval removal;
    for (const auto& name : archiveNames()) {
        if (name < first) continue;
        filterInto(removal, name, [&](const HistoryVisit& visit) {
            return visit.visitedAt >= *since || visit.lastVisitedAt >= *since;
        });
    }
    removal.visits = std::int64_t(removal.ids.size());
    std::string from = calendar.dayKey(*since - std::chrono::duration<double>(2 * kDay));
    removal.timelines = pruneTimelines(removal.ids, [&](const std::string& key) { return key >= from; });
    return removal;
}

HistoryRemoval HistoryStore::removeVisitsBefore(Date cutoff, const Calendar& calendar) {
    prepare();
    HistoryRemoval removal;
    std::set<std::string> boundary;
    for (const auto& name : archiveNames()) {
        auto start = utcDayStart(name);
        if (!start) continue;
        if (*start + std::chrono::duration<double>(kFileReach) <= cutoff) {
            try {
                for (const auto& visit : records(name)) removal.ids.insert(visit.id);
            } catch (const std::exception&) {
            }
            deleteArchive(name);
        } else if (*start < cutoff) {
            HistoryRemoval file;
            filterInto(file, name, [&](const HistoryVisit& visit) { return visit.lastVisitedAt < cutoff; });
            boundary.insert(file.ids.begin(), file.ids.end());
            removal.problems.insert(removal.problems.end(), file.problems.begin(), file.problems.end());
        } else {
            break;
        }
    }
    removal.ids.insert(boundary.begin(), boundary.end());
    removal.visits = std::int64_t(removal.ids.size());
    std::string key = calendar.dayKey(cutoff);
    removal.timelines = deleteTimelines([&](const std::string& each) { return each < key; }) +
                        pruneTimelines(boundary, [&](const std::string& each) { return each >= key; });
    return removal;
}

HistoryRemoval HistoryStore::removeVisits(const std::string& site) {
    prepare();
    gchar* down = g_ascii_strdown(site.c_str(), -1);
    std::string needle(down);
    g_free(down);
    HistoryRemoval removal;
    for (const auto& name : archiveNames()) {
        if (!mentions(name, needle)) continue;
        filterInto(removal, name, [&](const HistoryVisit& visit) { return coversHost(lowerHost(visit.url), needle); });
    }
    removal.visits = std::int64_t(removal.ids.size());
    removal.timelines = pruneTimelines(removal.ids, [](const std::string&) { return true; });
    return removal;
}

HistoryStore::AddressRemoval HistoryStore::removeVisitsOfAddress(const std::string& address) {
    prepare();
    std::string target = normalizeURL(address);
    std::string needle = lowerHost(address);
    if (needle.empty()) {
        gchar* down = g_ascii_strdown(address.c_str(), -1);
        needle = down;
        g_free(down);
    }
    AddressRemoval result;
    for (const auto& name : archiveNames()) {
        if (!mentions(name, needle)) continue;
        try {
            std::vector<HistoryVisit> matched;
            for (const auto& visit : records(name)) {
                if (normalizeURL(visit.url) == target) matched.push_back(visit);
            }
            if (matched.empty()) continue;
            auto ids = filterArchive(name, [&](const HistoryVisit& visit) { return normalizeURL(visit.url) == target; });
            for (auto& visit : matched) {
                if (!ids.count(visit.id)) continue;
                result.removal.ids.insert(visit.id);
                result.visits.push_back(std::move(visit));
            }
        } catch (const std::exception& error) {
            result.removal.problems.push_back(dayOf(name) + ": " + error.what());
        }
    }
    result.removal.visits = std::int64_t(result.visits.size());
    result.removal.timelines = pruneTimelines(result.removal.ids, [](const std::string&) { return true; });
    return result;
}

HistoryStore::AddressRemoval HistoryStore::removeVisit(const HistoryVisit& visit) {
    prepare();
    AddressRemoval result;
    std::string name = archive::fileName(visit.visitedAt);
    std::optional<HistoryVisit> stored;
    for (const auto& each : records(name)) {
        if (each.id == visit.id) stored = each;
    }
    if (!stored) return result;
    result.removal.ids = filterArchive(name, [&](const HistoryVisit& each) { return each.id == visit.id; });
    if (result.removal.ids.empty()) return result;
    result.visits.push_back(std::move(*stored));
    result.removal.visits = 1;
    result.removal.timelines = pruneTimelines(result.removal.ids, [](const std::string&) { return true; });
    return result;
}

void HistoryStore::restoreVisits(const std::vector<HistoryVisit>& visits) {
    prepare();
    std::map<std::string, std::vector<HistoryVisit>> groups;
    for (const auto& visit : visits) groups[archive::fileName(visit.visitedAt)].push_back(visit);
    for (auto& [name, group] : groups) {
        Shard shard = loadShard(name, false);
        std::unordered_set<std::string> present;
        for (const auto& visit : shard.visits) present.insert(visit.id);
        bool added = false;
        for (auto& visit : group) {
            if (present.insert(visit.id).second) {
                shard.visits.push_back(std::move(visit));
                added = true;
            }
        }
        if (!added) continue;
        sortByVisit(shard.visits);
        private_files::createFolder(folder());
        rewrite(shard, name);
        shard.latest = latestRows(shard.visits);
        store(std::move(shard), name);
    }
}

HistoryRemoval HistoryStore::removeDay(Date day, const Calendar& calendar) {
    prepare();
    auto interval = calendar.dayInterval(day);
    std::set<std::string> names{archive::fileName(interval.start),
                                archive::fileName(interval.end - std::chrono::duration<double>(0.001))};
    HistoryRemoval removal;
    for (const auto& name : names) {
        auto ids = filterArchive(name, [&](const HistoryVisit& visit) {
            return visit.visitedAt >= interval.start && visit.visitedAt < interval.end;
        });
        removal.ids.insert(ids.begin(), ids.end());
    }
    removal.visits = std::int64_t(removal.ids.size());
    std::string key = calendar.dayKey(interval.start);
    deleteTimelines([&](const std::string& each) { return each == key; });
    std::set<std::string> neighbours{calendar.dayKey(calendar.addingDays(interval.start + std::chrono::hours(12), -1)),
                                     calendar.dayKey(calendar.addingDays(interval.start + std::chrono::hours(12), 1))};
    pruneTimelines(removal.ids, [&](const std::string& each) { return neighbours.count(each) > 0; });
    return removal;
}

// Day summaries.

std::optional<DaySummary> HistoryStore::daySummary(Date day, const Calendar& calendar) {
    prepare();
    auto bytes = private_files::read(summaryPath(calendar.dayKey(day)));
    return bytes ? DaySummary::decode(*bytes) : std::nullopt;
}

void HistoryStore::saveDaySummary(const DaySummary& summary) {
    prepare();
    private_files::write(summary.encoded(), summaryPath(summary.day));
}

void HistoryStore::saveTimelinePart(DaySummary summary) {
    prepare();
    if (auto bytes = private_files::read(summaryPath(summary.day))) {
        if (auto stored = DaySummary::decode(*bytes); stored && stored->headline) summary.headline = stored->headline;
    }
    saveDaySummary(summary);
}

bool HistoryStore::saveHeadline(Date day, const Calendar& calendar, const DayHeadline& headline) {
    auto summary = daySummary(day, calendar);
    if (!summary || day_headlines::signature(summary->episodes) != headline.signature) return false;
    summary->headline = headline;
    saveDaySummary(*summary);
    return true;
}

std::vector<std::string> HistoryStore::timelineKeys() {
    std::vector<std::string> keys;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(library_.root() / "index" / "days", error)) {
        auto name = entry.path().filename().string();
        if (name.size() == 15 && name.ends_with(".json")) keys.push_back(name.substr(0, 10));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

int HistoryStore::pruneTimelines(const std::set<std::string>& removing,
                                 const std::function<bool(const std::string&)>& where) {
    if (removing.empty()) return 0;
    int changed = 0;
    for (const auto& key : timelineKeys()) {
        if (!where(key)) continue;
        auto bytes = private_files::read(summaryPath(key));
        if (!bytes) continue;
        auto summary = DaySummary::decode(*bytes);
        std::error_code error;
        if (!summary) {
            bool mentions = std::any_of(removing.begin(), removing.end(),
                                        [&](const std::string& id) { return bytes->find(id) != std::string::npos; });
            if (mentions && std::filesystem::remove(summaryPath(key), error)) ++changed;
            continue;
        }
        auto before = summary->episodes.size();
        std::erase_if(summary->episodes, [&](const TimelineEpisode& episode) {
            return std::any_of(episode.visitIDs.begin(), episode.visitIDs.end(),
                               [&](const std::string& id) { return removing.count(id) > 0; });
        });
        if (summary->episodes.size() == before) continue;
        try {
            if (summary->episodes.empty()) {
                if (std::filesystem::remove(summaryPath(key), error)) ++changed;
            } else {
                private_files::write(summary->encoded(), summaryPath(key));
                ++changed;
            }
        } catch (const std::exception&) {
        }
    }
    return changed;
}

int HistoryStore::deleteTimelines(const std::function<bool(const std::string&)>& where) {
    int deleted = 0;
    for (const auto& key : timelineKeys()) {
        std::error_code error;
        if (where(key) && std::filesystem::remove(summaryPath(key), error)) ++deleted;
    }
    return deleted;
}

// Import.

namespace {

// Runs `work` for each index below `count` on up to kImportThreads threads, this one among them.
template <class Work>
void inParallel(std::size_t count, const Work& work) {
    std::atomic<std::size_t> next = 0;
    auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < std::min(count, kImportThreads); ++i) threads.emplace_back(run);
    run();
    for (auto& thread : threads) thread.join();
}

}  // namespace

PreparedImport HistoryStore::prepareImport(const std::vector<ImportedVisit>& visits) { return prepared(visits); }

PreparedImport HistoryStore::prepareImport(std::vector<ImportedVisit>&& visits) { return prepared(visits); }

template <class Visits>
PreparedImport HistoryStore::prepared(Visits& visits) {
    constexpr bool taking = !std::is_const_v<Visits>;
    // The common plain address is split once for the check, the stored form and the key.
    auto cut = [](auto& visit) -> std::optional<PreparedImport::Visit> {
        auto plain = plainWebAddress(visit.url);
        if ((!plain && !isWebAddress(visit.url)) || !archive::hasDay(visit.visitedAt)) return std::nullopt;
        bool whole = plain && visit.url.size() <= kAddressLimit;
        // The split views the address, so its key is made before the address may move.
        std::string key = whole ? tab_clustering::normalizePlainURL(*plain) : std::string();
        std::string url;
        if (!whole) url = std::string(graphemes::prefix(storedAddress(visit.url, false), kAddressLimit));
        else if constexpr (taking) url = std::move(visit.url);
        else url = visit.url;
        std::string title;
        if constexpr (taking) {
            if (visit.title.size() <= kTitleLimit) title = std::move(visit.title);
            else title = std::string(graphemes::prefix(visit.title, kTitleLimit));
        } else {
            title = std::string(graphemes::prefix(visit.title, kTitleLimit));
        }
        ImportedVisit made{std::move(url), std::move(title), wholeSecond(visit.visitedAt), visit.transition};
        if (!whole) key = normalizeURL(made.url);
        return PreparedImport::Visit{std::move(made), std::move(key)};
    };
    // Each visit is cut on its own, in runs side by side; then they are grouped in order.
    constexpr std::size_t kRun = 2048;
    std::vector<std::optional<PreparedImport::Visit>> made(visits.size());
    inParallel((visits.size() + kRun - 1) / kRun, [&](std::size_t run) {
        for (std::size_t at = run * kRun; at < std::min(visits.size(), (run + 1) * kRun); ++at)
            made[at] = cut(visits[at]);
    });
    PreparedImport prepared;
    // Visits come mostly in order: a file's name is made once per run of its day.
    std::optional<double> utcDay;
    std::vector<PreparedImport::Visit>* group = nullptr;
    auto dayOf = [](const ImportedVisit& visit) {
        return std::floor(unixSeconds(wholeSecond(visit.visitedAt)) / kDay);
    };
    for (std::size_t at = 0; at < made.size(); ++at) {
        if (!made[at]) {
            prepared.skipped += 1;
            continue;
        }
        Date visitedAt = made[at]->visit.visitedAt;
        double day = std::floor(unixSeconds(visitedAt) / kDay);
        if (!group || utcDay != day) {
            group = &prepared.days[archive::fileName(visitedAt)];
            utcDay = day;
            // Room at once for the run of this day's visits that follows.
            if (group->empty()) {
                std::size_t end = at + 1;
                while (end < visits.size() && dayOf(visits[end]) == day) ++end;
                group->reserve(end - at);
            }
        }
        group->push_back(std::move(*made[at]));
    }
    return prepared;
}

HistoryImportBatch HistoryStore::importVisits(const std::vector<ImportedVisit>& visits, const std::string& source,
                                              const Calendar& calendar) {
    return importVisits(prepareImport(visits), source, calendar);
}

HistoryImportBatch HistoryStore::importVisits(PreparedImport prepared, const std::string& source,
                                              const Calendar& calendar) {
    prepare();
    HistoryImportBatch result;
    result.skipped = prepared.skipped;
    DayLookup days(calendar);
    auto problem = [&](const std::string& name, const std::exception& error) {
        result.problems.push_back(dayOf(name) + ": " + error.what());
    };
    std::vector<MergedDay> merged;
    std::vector<std::vector<PreparedImport::Visit>*> imported;
    for (auto& [name, group] : prepared.days) {
        try {
            merged.push_back(takeShard(name));
            imported.push_back(&group);
        } catch (const std::exception& error) {
            problem(name, error);
        }
    }
    // Each day's file is its own: a few threads merge and write them side by side, then they are kept in order.
    inParallel(merged.size(),
               [&](std::size_t i) { mergeImported(merged[i], std::move(*imported[i]), source, calendar); });
    auto writes = [](const MergedDay& day) { return day.changed && !day.failure; };
    if (std::any_of(merged.begin(), merged.end(), writes)) {
        private_files::createFolder(folder());
        inParallel(merged.size(), [&](std::size_t i) {
            if (writes(merged[i])) writeMerged(merged[i]);
        });
    }
    for (auto& day : merged) {
        result.alreadyImported += day.alreadyImported;
        if (!day.changed && !day.failure) store(std::move(day.shard), day.name);
    }
    for (auto& day : merged) {
        if (!day.changed && !day.failure) continue;
        if (!day.failure) {
            keepMerged(std::move(day), days, result);
            continue;
        }
        try {
            std::rethrow_exception(day.failure);
        } catch (const std::exception& error) {
            problem(day.name, error);
        }
    }
    // Problems of reading and of writing, in the order of their days.
    std::stable_sort(result.problems.begin(), result.problems.end(),
                     [](const std::string& a, const std::string& b) { return a.substr(0, 10) < b.substr(0, 10); });
    return result;
}

HistoryStore::MergedDay HistoryStore::takeShard(const std::string& name) {
    // Taken out of the cache: until its file is written the merged shard is not what the file holds.
    MergedDay day{name, std::move(loadShard(name, false))};
    shards_.erase(name);
    std::erase(shardUse_, name);
    return day;
}

void HistoryStore::mergeImported(MergedDay& day, std::vector<PreparedImport::Visit> visits, const std::string& source,
                                 const Calendar& calendar) try {
    Shard& shard = day.shard;
    // Keys view the addresses where they stay: the shard has room for every visit added, and the
    // imported visits are sorted before their keys are taken.
    shard.visits.reserve(shard.visits.size() + visits.size());
    std::unordered_set<ExactVisit, ExactVisit::Hash> exact;
    std::unordered_map<std::string_view, std::vector<std::size_t>> ofAddress;
    std::vector<std::string> storedKeys;
    exact.reserve(shard.visits.size() + visits.size());
    ofAddress.reserve(visits.size());
    storedKeys.reserve(shard.visits.size());
    for (std::size_t i = 0; i < shard.visits.size(); ++i) {
        const auto& visit = shard.visits[i];
        exact.insert(ExactVisit::of(visit.url, visit.visitedAt));
        if (visit.source != source) continue;
        storedKeys.push_back(normalizeURL(visit.url));
        ofAddress[storedKeys.back()].push_back(i);
    }
    auto byVisit = [](const PreparedImport::Visit& a, const PreparedImport::Visit& b) {
        return a.visit.visitedAt < b.visit.visitedAt;
    };
    if (!std::is_sorted(visits.begin(), visits.end(), byVisit)) std::stable_sort(visits.begin(), visits.end(), byVisit);
    auto ids = newUUIDs(visits.size());
    DayLookup days(calendar);
    for (std::size_t v = 0; v < visits.size(); ++v) {
        auto& visit = visits[v].visit;
        Date t = visit.visitedAt;
        if (exact.contains(ExactVisit::of(visit.url, t))) {
            day.alreadyImported += 1;
            continue;
        }
        auto& positions = ofAddress[visits[v].key];
        bool spanned = std::any_of(positions.begin(), positions.end(), [&](std::size_t i) {
            return shard.visits[i].visitedAt <= t && shard.visits[i].lastVisitedAt >= t;
        });
        if (spanned) {
            day.alreadyImported += 1;
            continue;
        }
        std::optional<std::size_t> into;
        for (std::size_t i : positions) {
            double gap = unixSeconds(t) - unixSeconds(shard.visits[i].lastVisitedAt);
            if (gap <= 0 || gap > kFoldWindow) continue;
            if (!into || shard.visits[i].lastVisitedAt > shard.visits[*into].lastVisitedAt) into = i;
        }
        day.changed = true;
        if (into) {
            auto& folded = shard.visits[*into];
            folded.visitCount += 1;
            folded.lastVisitedAt = t;
            if (!visit.title.empty()) folded.title = visit.title;
            day.folds += 1;
            continue;
        }
        HistoryVisit fresh;
        fresh.id = std::move(ids[v]);
        fresh.url = std::move(visit.url);
        fresh.title = std::move(visit.title);
        fresh.visitedAt = t;
        fresh.lastVisitedAt = t;
        fresh.transition = visit.transition;
        fresh.source = source;
        positions.push_back(shard.visits.size());
        shard.visits.push_back(std::move(fresh));
        exact.insert(ExactVisit::of(shard.visits.back().url, t));
        day.added[days.startOfDay(t)] += 1;
    }
} catch (...) {
    day.failure = std::current_exception();
}

void HistoryStore::writeMerged(MergedDay& day) const {
    try {
        auto& visits = day.shard.visits;
        if (!std::is_sorted(visits.begin(), visits.end(),
                            [](const HistoryVisit& a, const HistoryVisit& b) { return a.visitedAt < b.visitedAt; }))
            sortByVisit(visits);
        private_files::write(archive::encode(visits, day.shard.skipped), path(day.name));
        day.shard.stamp = stamp(day.name);
        day.rows.reserve(visits.size());
        for (const auto& visit : visits) day.rows.push_back(AddressIndexRow::of(visit));
    } catch (...) {
        day.failure = std::current_exception();
    }
}

void HistoryStore::keepMerged(MergedDay day, DayLookup& days, HistoryImportBatch& result) {
    // Counted only once the file holds them, so a failed write adds nothing.
    result.folded += day.folds;
    for (const auto& [date, count] : day.added) {
        result.days[date] += count;
        result.added += count;
    }
    Shard& shard = day.shard;
    if (shard.stamp) {
        // The next listing of days and the next index build find this file done already.
        dayCounts_[day.name] = {days.calendar(), *shard.stamp, countDays(shard.visits, days.calendar())};
        writtenRows_[day.name] = {*shard.stamp, std::move(day.rows)};
    }
    shard.latest = latestRows(shard.visits);
    store(std::move(shard), day.name);
}

}  // namespace vesk
