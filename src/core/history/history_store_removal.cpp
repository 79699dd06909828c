// Removing visits from the day files and keeping the day summaries and timelines in step.

#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include <glib.h>

#include "core/files/private_files.h"
#include "core/grouping/tab_clustering.h"
#include "core/history/day_headlines.h"
#include "core/history/history_store.h"
#include "core/history/history_store_common.h"
#include "core/site/address.h"

namespace vesk {

using namespace history_store_common;

namespace {

namespace archive = history_archive;
using tab_clustering::normalizeURL;

// Empty when the address does not parse or has no host, which coversHost takes as no match.
std::string lowerHost(const std::string& url) {
    auto parts = parseAddress(url);
    if (!parts || !parts->host) return {};
    gchar* down = g_ascii_strdown(parts->host->c_str(), -1);
    std::string host(down);
    g_free(down);
    return host;
}

// True for the site itself and its subdomains. The dot is checked so that a shared ending is not
// enough: for site example.org (11), x.example.org (13) has its dot at 13 - 11 - 1 = 1, while
// anexample.org has an n there.
bool coversHost(const std::string& host, const std::string& site) {
    return !host.empty() && (host == site || (host.size() > site.size() && host.ends_with(site) &&
                                              host[host.size() - site.size() - 1] == '.'));
}

std::optional<Date> utcDayStart(const std::string& name) {
    if (!archive::isFileName(name)) return std::nullopt;
    return parseISO8601(name.substr(0, 10) + "T00:00:00Z");
}

}  // namespace

// A file that is already gone counts as deleted. Any other failure throws before forget is
// reached.
void HistoryStore::deleteArchive(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::remove(path(name), error) && error && error != std::errc::no_such_file_or_directory)
        throw FileError(error.value(), path(name));
    forget(name);
}

// Returns the ids taken out; an empty set means the file was missing or held no match, and nothing
// was written. Failures are thrown, so a caller that wants to go on with other days goes through
// filterInto or catches them itself.
std::set<std::string> HistoryStore::filterArchive(const std::string& name,
                                                  const std::function<bool(const HistoryVisit&)>& removing) {
    auto current = stamp(name);
    if (!current) return {};
    Shard shard;
    // This is a copy because the loop below moves visits out of the shard, even when it ends up
    // removing none, and the cached shard must stay whole.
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
    // latest is derived from the visits, so the old rows go now and are worked out again from the
    // kept ones.
    shard.latest.reset();
    // Lines that could not be read stay; the file goes only when nothing is left.
    if (shard.visits.empty() && shard.skipped.empty()) {
        deleteArchive(name);
        return removed;
    }
    // The file is written before the cache is updated: if rewrite throws, the shorter shard is
    // never stored as if it were on disk.
    rewrite(shard, name);
    shard.latest = latestRows(shard.visits);
    store(std::move(shard), name);
    dayCounts_.erase(name);
    return removed;
}

// One failing day does not stop the others. Its error becomes a problem line that starts with the
// date, and since ids are added only after filterArchive returns, a day that throws adds none.
void HistoryStore::filterInto(HistoryRemoval& removal, const std::string& name,
                              const std::function<bool(const HistoryVisit&)>& removing) {
    try {
        auto ids = filterArchive(name, removing);
        removal.ids.insert(ids.begin(), ids.end());
    } catch (const std::exception& error) {
        removal.problems.push_back(dayOf(name) + ": " + error.what());
    }
}

// A quick test before any line is decoded: false only when the file was read and its lowered bytes
// lack the needle, so true still means each visit must be checked. Only the file's bytes are
// lowered here; the needle must come in lower case.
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

// Relies on the caller having run prepare, as removeVisits does. A failed deletion throws and ends
// the removal there.
HistoryRemoval HistoryStore::removeAll() {
    HistoryRemoval removal;
    // Also the files of years past 9999 or before 1, which earlier imports wrote and nothing reads.
    for (const auto& name : archiveNames(archive::isAnyYearFileName)) {
        try {
            // A file that cannot be read is still deleted below; its ids are just missing from the
            // result.
            for (const auto& visit : records(name)) removal.ids.insert(visit.id);
        } catch (const std::exception&) {}
        deleteArchive(name);
    }
    removal.visits = std::int64_t(removal.ids.size());
    removal.timelines = deleteTimelines([](const std::string&) { return true; });
    return removal;
}

std::set<std::string> HistoryStore::hostsVisitedSince(Date since) {
    prepare();
    // Names start with the date, so comparing them as text compares days. A visit is filed under
    // visitedAt, but lastVisitedAt may fall on the next day, so the search starts earlier: for
    // 00:10 UTC on the 5th, 24.5 hours back is 23:40 on the 3rd.
    std::string first = archive::fileName(since - std::chrono::duration<double>(kFileReach));
    std::set<std::string> hosts;
    for (const auto& name : archiveNames()) {
        if (name < first) continue;
        for (const auto& visit : loadShard(name, false).visits) {
            // Either time is enough: a visit begun at 23:50 and last seen at 00:10 counts for a
            // start at midnight.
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
    // Day keys follow the calendar while files follow UTC, and a removed visit may have begun
    // before the given time, hence two days of margin. Too wide a range costs only reading, since
    // pruneTimelines changes only summaries that hold a removed id.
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
        // A file goes whole only when no visit in it can reach the cutoff. With a cutoff at 00:00
        // on the 10th, the file of the 8th reaches 00:30 on the 9th and is deleted; that of the
        // 9th reaches 00:30 on the 10th and is filtered instead.
        if (*start + std::chrono::duration<double>(kFileReach) <= cutoff) {
            try {
                for (const auto& visit : records(name)) removal.ids.insert(visit.id);
            } catch (const std::exception&) {}
            deleteArchive(name);
        } else if (*start < cutoff) {
            // Gathered apart from the ids of deleted files, because only the ids of filtered files
            // are looked for in the summaries that stay.
            HistoryRemoval file;
            filterInto(file, name, [&](const HistoryVisit& visit) { return visit.lastVisitedAt < cutoff; });
            boundary.insert(file.ids.begin(), file.ids.end());
            removal.problems.insert(removal.problems.end(), file.problems.begin(), file.problems.end());
        } else {
            // This relies on archiveNames giving the names in ascending order: once a file starts
            // at or after the cutoff, so do the rest.
            break;
        }
    }
    removal.ids.insert(boundary.begin(), boundary.end());
    removal.visits = std::int64_t(removal.ids.size());
    std::string key = calendar.dayKey(cutoff);
    // Summaries of days before the cutoff's own day are deleted whole; that day and later ones
    // only lose the boundary ids.
    removal.timelines = deleteTimelines([&](const std::string& each) { return each < key; }) +
                        pruneTimelines(boundary, [&](const std::string& each) { return each >= key; });
    return removal;
}

HistoryRemoval HistoryStore::removeVisits(const std::string& site) {
    prepare();
    // mentions and coversHost both compare against lower-case text, so the site is lowered once
    // here.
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

// Addresses that normalise to the same text are removed together. The removed visits are returned
// whole, in the form restoreVisits takes to put them back.
HistoryStore::AddressRemoval HistoryStore::removeVisitsOfAddress(const std::string& address) {
    prepare();
    std::string target = normalizeURL(address);
    std::string needle = lowerHost(address);
    // An address without a host is looked for as a whole, in lower case.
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
            // The matches are copied before filtering, since filterArchive gives back ids only.
            for (const auto& visit : records(name)) {
                if (normalizeURL(visit.url) == target) matched.push_back(visit);
            }
            if (matched.empty()) continue;
            auto ids =
                filterArchive(name, [&](const HistoryVisit& visit) { return normalizeURL(visit.url) == target; });
            for (auto& visit : matched) {
                // The day is gone through twice, so only visits that filterArchive really took out
                // are reported.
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

// Looks only in the file that visitedAt leads to, so the visit must carry the time it is stored
// under. The id alone decides the match, and the stored copy is returned rather than the argument.
// The result is empty when the id is not found.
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

// Puts visits back into the files their visitedAt leads to. An id already there keeps its stored
// visit, so restoring twice adds nothing the second time. Summaries are not touched.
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
            // The insert also catches an id that comes twice in the group: the first one is kept.
            if (present.insert(visit.id).second) {
                shard.visits.push_back(std::move(visit));
                added = true;
            }
        }
        if (!added) continue;
        // New visits were appended at the end, whatever their time; the stable sort moves them
        // into place and keeps the order of equal times.
        sortByVisit(shard.visits);
        private_files::createFolder(folder());
        rewrite(shard, name);
        shard.latest = latestRows(shard.visits);
        store(std::move(shard), name);
    }
}

HistoryRemoval HistoryStore::mergeSynced(SyncedVisits visits) {
    prepare();
    std::map<std::string, std::vector<HistoryVisit>> putting;
    for (auto& visit : visits.putting) putting[archive::fileName(visit.visitedAt)].push_back(std::move(visit));
    // The days of both lists are joined, so a day with visits to put and to remove is loaded and
    // written once.
    std::set<std::string> names;
    for (const auto& [name, group] : putting) names.insert(name);
    for (const auto& [name, ids] : visits.removing) names.insert(name);
    HistoryRemoval removal;
    static const std::set<std::string> none;
    for (const auto& name : names) {
        auto put = putting.find(name);
        auto gone = visits.removing.find(name);
        try {
            mergeSyncedDay(name, put == putting.end() ? std::vector<HistoryVisit>{} : std::move(put->second),
                           gone == visits.removing.end() ? none : gone->second, removal.ids);
        } catch (const std::exception& error) {
            removal.problems.push_back(dayOf(name) + ": " + error.what());
        }
    }
    removal.visits = std::int64_t(removal.ids.size());
    if (!removal.ids.empty()) removal.timelines = pruneTimelines(removal.ids, [](const std::string&) { return true; });
    return removal;
}

// Applies the removals first, then the visits to put, and tells whether the day changed. An id in
// both lists ends up removed.
bool HistoryStore::mergeSyncedDay(const std::string& name, std::vector<HistoryVisit> putting,
                                  const std::set<std::string>& removing, std::set<std::string>& removed) {
    if (!archive::isFileName(name)) return false;
    Shard shard = loadShard(name, false);
    bool changed = false;
    std::erase_if(shard.visits, [&](const HistoryVisit& visit) {
        if (!removing.contains(visit.id)) return false;
        removed.insert(visit.id);
        // The assignment yields true, which drops the visit and marks the day as changed in one
        // step.
        return changed = true;
    });
    std::unordered_map<std::string, std::size_t> byID;
    // Built after the erasing, which shifts positions. Should an id repeat, emplace keeps the
    // first index.
    for (std::size_t index = 0; index < shard.visits.size(); ++index) byID.emplace(shard.visits[index].id, index);
    for (auto& visit : putting) {
        if (removing.contains(visit.id)) continue;
        auto found = byID.find(visit.id);
        if (found == byID.end()) {
            // The size before the push is the index the visit will get: 3 when three are there. It
            // is noted while visit.id is still intact, and a later entry with the same id then
            // replaces this one.
            byID.emplace(visit.id, shard.visits.size());
            shard.visits.push_back(std::move(visit));
        } else if (shard.visits[found->second] != visit) {
            shard.visits[found->second] = std::move(visit);
        } else {
            continue;
        }
        changed = true;
    }
    // Visits equal to the stored ones change nothing, so the file is left unwritten.
    if (!changed) return false;
    if (shard.visits.empty() && shard.skipped.empty()) {
        deleteArchive(name);
        return true;
    }
    // A replacement may carry another visitedAt, so the order can change even when nothing was
    // added.
    sortByVisit(shard.visits);
    private_files::createFolder(folder());
    rewrite(shard, name);
    shard.latest = latestRows(shard.visits);
    store(std::move(shard), name);
    dayCounts_.erase(name);
    return true;
}

HistoryRemoval HistoryStore::removeDay(Date day, const Calendar& calendar) {
    prepare();
    auto interval = calendar.dayInterval(day);
    // A local day can span two UTC files: at UTC+2 the 5th runs from 22:00 on the 4th to 22:00 on
    // the 5th. The end is exclusive, so a millisecond comes off; in UTC both names are then the
    // same and the set holds one.
    std::set<std::string> names{archive::fileName(interval.start),
                                archive::fileName(interval.end - std::chrono::duration<double>(0.001))};
    HistoryRemoval removal;
    for (const auto& name : names) {
        auto ids = filterArchive(name, [&](const HistoryVisit& visit) {
            // Only the start decides: a visit begun the day before stays, even if it was last seen
            // on this day.
            return visit.visitedAt >= interval.start && visit.visitedAt < interval.end;
        });
        removal.ids.insert(ids.begin(), ids.end());
    }
    removal.visits = std::int64_t(removal.ids.size());
    std::string key = calendar.dayKey(interval.start);
    deleteTimelines([&](const std::string& each) { return each == key; });
    // Counting from about noon keeps clear of midnight, where a day of 23 or 25 hours could lead
    // to the wrong date.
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

// Replaces the episodes but keeps a headline already stored, which wins over the one passed in.
// Without a stored one, the passed summary is saved as it is.
void HistoryStore::saveTimelinePart(DaySummary summary) {
    prepare();
    if (auto bytes = private_files::read(summaryPath(summary.day))) {
        if (auto stored = DaySummary::decode(*bytes); stored && stored->headline) summary.headline = stored->headline;
    }
    saveDaySummary(summary);
}

bool HistoryStore::saveHeadline(Date day, const Calendar& calendar, const DayHeadline& headline) {
    auto summary = daySummary(day, calendar);
    // The headline is taken only if its signature is that of the episodes stored now. If they have
    // changed since it was made, nothing is written.
    if (!summary || day_headlines::signature(summary->episodes) != headline.signature) return false;
    summary->headline = headline;
    saveDaySummary(*summary);
    return true;
}

std::vector<std::string> HistoryStore::timelineKeys() {
    std::vector<std::string> keys;
    std::error_code error;
    // With an error code given, a folder that cannot be opened yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(library_.root() / "index" / "days", error)) {
        auto name = entry.path().filename().string();
        // Ten characters of date and five of .json make 15; names of another length are passed
        // over.
        if (name.size() == 15 && name.ends_with(".json")) keys.push_back(name.substr(0, 10));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Takes the ids out of the summaries whose day key passes the test and returns how many files were
// rewritten or deleted. A write that fails is left out of the count, and the next day follows.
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
            // A summary that does not decode cannot be pruned, so its raw bytes are searched and
            // the file is deleted whole if it holds one of the ids.
            bool mentions = std::any_of(removing.begin(), removing.end(),
                                        [&](const std::string& id) { return bytes->find(id) != std::string::npos; });
            if (mentions && std::filesystem::remove(summaryPath(key), error)) ++changed;
            continue;
        }
        // An episode keeps the pages that stay; one left with none goes.
        bool pruned = false;
        // The |= evaluates its right side each time, so later episodes are pruned too; a
        // short-circuiting || would stop at the first change.
        for (auto& episode : summary->episodes)
            pruned |=
                std::erase_if(episode.visitIDs, [&](const std::string& id) { return removing.count(id) > 0; }) > 0;
        if (!pruned) continue;
        std::erase_if(summary->episodes, [](const TimelineEpisode& episode) { return episode.visitIDs.empty(); });
        try {
            // A summary with no episodes left is deleted rather than saved empty, its headline
            // with it.
            if (summary->episodes.empty()) {
                if (std::filesystem::remove(summaryPath(key), error)) ++changed;
            } else {
                private_files::write(summary->encoded(), summaryPath(key));
                ++changed;
            }
        } catch (const std::exception&) {}
    }
    return changed;
}

int HistoryStore::deleteTimelines(const std::function<bool(const std::string&)>& where) {
    int deleted = 0;
    for (const auto& key : timelineKeys()) {
        std::error_code error;
        // remove returns false for a file that is already gone or cannot be deleted, so only files
        // deleted here are counted.
        if (where(key) && std::filesystem::remove(summaryPath(key), error)) ++deleted;
    }
    return deleted;
}

}  // namespace vesk
