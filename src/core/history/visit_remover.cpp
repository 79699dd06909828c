/*
 * Takes visits out of the day files first and out of the day summaries after, because pruning a
 * summary needs the ids that the file step really removed. A removal narrows the day files by name
 * or by a text scan, passes a predicate to the shared filter, and gathers the ids in a set. That
 * set then goes to the summaries. File names follow the UTC day while summary keys follow the
 * calendar's local day, so the two are matched with margins, not one to one.
 */
#include "core/history/visit_remover.h"

#include <algorithm>

#include <glib.h>

#include "core/grouping/tab_clustering.h"
#include "core/history/history_store_common.h"
#include "core/site/address.h"

namespace vesk {

using namespace history_store_common;

namespace {

namespace archive = history_archive;
using tab_clustering::normalizeURL;

// Lowers ASCII letters and leaves other bytes alone, so UTF-8 text stays intact. The -1 tells GLib
// to read up to the terminating zero, and the returned buffer is ours to free.
std::string lowerASCII(const std::string& text) {
    gchar* down = g_ascii_strdown(text.c_str(), -1);
    std::string lower(down);
    g_free(down);
    return lower;
}

// An address that does not parse or has no host gives an empty string, which `coversHost` rejects,
// so such visits never match a site.
std::string lowerHost(const std::string& url) {
    auto parts = parseAddress(url);
    if (!parts || !parts->host) return {};
    return lowerASCII(*parts->host);
}

// The dot check keeps lookalike names out. For site "example.com" (11 characters),
// "news.example.com" (16) has '.' at index 16 - 11 - 1 = 4 and matches, while "badexample.com"
// (14) has 'd' at index 2 and does not. Both arguments must be lower-cased already.
bool coversHost(const std::string& host, const std::string& site) {
    return !host.empty() && (host == site || (host.size() > site.size() && host.ends_with(site) &&
                                              host[host.size() - site.size() - 1] == '.'));
}

// The first ten characters of a day file's name are its date, so adding midnight with Z gives the
// instant the file's UTC day begins. Any other name gives nothing.
std::optional<Date> utcDayStart(const std::string& name) {
    if (!archive::isFileName(name)) return std::nullopt;
    return parseISO8601(name.substr(0, 10) + "T00:00:00Z");
}

bool anyDay(const std::string&) { return true; }

}  // namespace

// Works on its own copy of the shard even when it is cached, because the loop below moves visits
// out and a failed write must not leave the cached shard half emptied. A file without a stamp
// counts as holding nothing.
std::set<std::string> VisitRemover::filter(const std::string& name, const Removing& removing) {
    auto current = files_.stamp(name);
    if (!current) return {};
    DayFiles::Shard shard;
    if (const DayFiles::Shard* known = files_.cached(name, current)) shard = *known;
    else shard = files_.read(name, current);
    std::set<std::string> removed;
    std::vector<HistoryVisit> kept;
    for (auto& visit : shard.visits) {
        if (removing(visit)) removed.insert(visit.id);
        else kept.push_back(std::move(visit));
    }
    // Nothing picked means no write at all. The visits were already moved into `kept`, so the
    // local shard is spent here and is simply dropped.
    if (removed.empty()) return removed;
    shard.visits = std::move(kept);
    shard.latest.reset();
    // Lines that could not be read stay; the file goes only when nothing is left.
    if (shard.visits.empty() && shard.skipped.empty()) {
        files_.remove(name);
        return removed;
    }
    files_.rewriteAndKeep(std::move(shard), name);
    files_.forgetCounts(name);
    return removed;
}

// The ids are added after `filter` has returned, so a file that throws contributes none and its
// visits are not pruned from the summaries while they are still stored.
void VisitRemover::filterInto(HistoryRemoval& removal, const std::string& name, const Removing& removing) {
    try {
        auto ids = filter(name, removing);
        removal.ids.insert(ids.begin(), ids.end());
    } catch (const std::exception& error) {
        removal.problems.push_back(dayOf(name) + ": " + error.what());
    }
}

// A cheap test that spares parsing a file which cannot match. It may say yes wrongly, since the
// text can sit in a title or a path, so callers still check the visits themselves. A file already
// cached is passed straight on, as filtering it needs no read. The needle must be in lower case,
// because the bytes are lowered before the search.
bool VisitRemover::mentions(const std::string& name, const std::string& needle) {
    if (files_.cached(name, files_.stamp(name))) return true;
    try {
        std::string bytes = readWhole(files_.path(name));
        for (auto& c : bytes) c = g_ascii_tolower(c);
        return bytes.find(needle) != std::string::npos;
    } catch (const std::exception&) {
        return true;  // the filter meets the failure and reports it
    }
}

// Reading serves just to learn the ids; when it fails the file is deleted all the same and adds
// none.
void VisitRemover::removeFile(const std::string& name, std::set<std::string>& ids) {
    try {
        for (const auto& visit : files_.records(name)) ids.insert(visit.id);
    } catch (const std::exception&) {}
    files_.remove(name);
}

HistoryRemoval VisitRemover::removeAll() {
    HistoryRemoval removal;
    // Also the files of years past 9999 or before 1, which earlier imports wrote and nothing reads.
    for (const auto& name : files_.names(archive::isAnyYearFileName)) removeFile(name, removal.ids);
    removal.visits = std::int64_t(removal.ids.size());
    removal.timelines = summaries_.remove(anyDay);
    return removal;
}

// Names begin with the date, so comparing them as strings compares days. The start is moved back
// by `kFileReach` because a visit lies in the file of its first time, while a revisit may have
// pushed `lastVisitedAt` past `since`.
HistoryRemoval VisitRemover::removeSince(std::optional<Date> since, const Calendar& calendar) {
    if (!since) return removeAll();
    std::string first = archive::fileName(*since - std::chrono::duration<double>(kFileReach));
    HistoryRemoval removal;
    for (const auto& name : files_.names()) {
        if (name < first) continue;
        filterInto(removal, name, [&](const HistoryVisit& visit) {
            return visit.visitedAt >= *since || visit.lastVisitedAt >= *since;
        });
    }
    removal.visits = std::int64_t(removal.ids.size());
    // Removed visits may have begun before `since`, so summaries from two days earlier are pruned
    // too. Older ones are not looked at.
    std::string from = calendar.dayKey(*since - std::chrono::duration<double>(2 * kDay));
    removal.timelines = summaries_.prune(removal.ids, [&](const std::string& key) { return key >= from; });
    return removal;
}

HistoryRemoval VisitRemover::removeBefore(Date cutoff, const Calendar& calendar) {
    HistoryRemoval removal;
    std::set<std::string> boundary;
    // Three cases by the file's start: far enough before the cutoff that the whole file goes,
    // begun before it so that visits are picked one by one, or at or after it. The last case ends
    // the loop, which relies on the names coming in ascending order.
    for (const auto& name : files_.names()) {
        auto start = utcDayStart(name);
        if (!start) continue;
        if (*start + std::chrono::duration<double>(kFileReach) <= cutoff) {
            removeFile(name, removal.ids);
        } else if (*start < cutoff) {
            // Filtered into a separate removal so that the ids from files straddling the cutoff
            // stay apart in `boundary`; these are the ones pruned from the summaries that remain.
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
    // The two calls cover separate keys, so no summary is counted twice. With a cutoff on
    // 2024-05-10, the summary of 2024-05-09 is removed whole and that of 2024-05-10 just loses the
    // boundary visits.
    removal.timelines = summaries_.remove([&](const std::string& each) { return each < key; }) +
                        summaries_.prune(boundary, [&](const std::string& each) { return each >= key; });
    return removal;
}

HistoryRemoval VisitRemover::removeSite(const std::string& site) {
    std::string needle = lowerASCII(site);
    HistoryRemoval removal;
    for (const auto& name : files_.names()) {
        if (!mentions(name, needle)) continue;
        filterInto(removal, name, [&](const HistoryVisit& visit) { return coversHost(lowerHost(visit.url), needle); });
    }
    removal.visits = std::int64_t(removal.ids.size());
    removal.timelines = summaries_.prune(removal.ids, anyDay);
    return removal;
}

// Visits are compared by normalised address, but the raw file text may spell the address
// differently, so the quick scan looks for the host alone. An address without a host is searched
// for as a whole.
VisitRemover::AddressRemoval VisitRemover::removeAddress(const std::string& address) {
    std::string target = normalizeURL(address);
    std::string needle = lowerHost(address);
    if (needle.empty()) needle = lowerASCII(address);
    AddressRemoval result;
    for (const auto& name : files_.names()) {
        if (!mentions(name, needle)) continue;
        try {
            // Copies are taken before filtering, since `filter` answers ids alone and the records
            // are gone afterwards. Just the copies whose id it reports are handed back.
            std::vector<HistoryVisit> matched;
            for (const auto& visit : files_.records(name)) {
                if (normalizeURL(visit.url) == target) matched.push_back(visit);
            }
            if (matched.empty()) continue;
            auto ids = filter(name, [&](const HistoryVisit& visit) { return normalizeURL(visit.url) == target; });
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
    result.removal.timelines = summaries_.prune(result.removal.ids, anyDay);
    return result;
}

// The day file is found from `visitedAt`, so the caller's visit must carry the time it was stored
// under. The stored record is returned, not the argument, which may be out of date.
VisitRemover::AddressRemoval VisitRemover::removeVisit(const HistoryVisit& visit) {
    AddressRemoval result;
    std::string name = archive::fileName(visit.visitedAt);
    std::optional<HistoryVisit> stored;
    for (const auto& each : files_.records(name)) {
        if (each.id == visit.id) stored = each;
    }
    if (!stored) return result;
    result.removal.ids = filter(name, [&](const HistoryVisit& each) { return each.id == visit.id; });
    if (result.removal.ids.empty()) return result;
    result.visits.push_back(std::move(*stored));
    result.removal.visits = 1;
    result.removal.timelines = summaries_.prune(result.removal.ids, anyDay);
    return result;
}

HistoryRemoval VisitRemover::removeDay(Date day, const Calendar& calendar) {
    // A local day can overlap two UTC files. At UTC+2, 10 May runs from 22:00Z on the 9th to
    // 22:00Z on the 10th. The end is exclusive, so a millisecond is taken off; in UTC itself both
    // names are then equal and the set holds one.
    auto interval = calendar.dayInterval(day);
    std::set<std::string> names{archive::fileName(interval.start),
                                archive::fileName(interval.end - std::chrono::duration<double>(0.001))};
    HistoryRemoval removal;
    for (const auto& name : names) {
        // Judged by the first time alone: a visit made on an earlier day and revisited on this one
        // stays.
        auto ids = filter(name, [&](const HistoryVisit& visit) {
            return visit.visitedAt >= interval.start && visit.visitedAt < interval.end;
        });
        removal.ids.insert(ids.begin(), ids.end());
    }
    removal.visits = std::int64_t(removal.ids.size());
    std::string key = calendar.dayKey(interval.start);
    summaries_.remove([&](const std::string& each) { return each == key; });
    // Steps from about noon, so a day lengthened or shortened by a clock change cannot push the
    // result onto the wrong date.
    std::set<std::string> neighbours{calendar.dayKey(calendar.addingDays(interval.start + std::chrono::hours(12), -1)),
                                     calendar.dayKey(calendar.addingDays(interval.start + std::chrono::hours(12), 1))};
    summaries_.prune(removal.ids, [&](const std::string& each) { return neighbours.count(each) > 0; });
    return removal;
}

}  // namespace vesk
