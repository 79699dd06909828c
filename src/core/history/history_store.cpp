/*
 * Keeps visits in day files named after the time of the first visit. A line stays in its file when
 * later visits fold into it, so a search by last visit must also look in earlier files. The cached
 * shards of files_ pair a day's visits with an index of the latest row per address. Writers change
 * the disk before the cached shard, or put the shard back if the write fails, so memory does not
 * run ahead of the file. Search, import and removal work on the same files_. Nothing here locks,
 * so calls must come one at a time.
 */
#include "core/history/history_store.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/base/identifiers.h"
#include "core/files/private_files.h"
#include "core/grouping/tab_clustering.h"
#include "core/history/history_store_common.h"
#include "core/site/address.h"
#include "core/text/graphemes.h"

namespace vesk {

using namespace history_store_common;

namespace {

namespace archive = history_archive;
using tab_clustering::normalizeURL;

constexpr std::size_t kExcerptLimit = 8000;

}  // namespace

// The initialisers of files_ and summaries_ read their folders from library_, so library_ must
// stay declared before them.
HistoryStore::HistoryStore(VeskLibrary library) : library_(std::move(library)) {}

std::string HistoryStore::storedAddress(const std::string& url, bool sensitive) {
    // The qualified name is needed: unqualified, this would call the member itself without end.
    return history_store_common::storedAddress(url, sensitive);
}

void HistoryStore::prepare() {
    // The flag is set last, so a preparation that throws is tried again by the next operation.
    if (prepared_) return;
    library_.prepare();
    private_files::removeStaleTemporariesIn(folder());
    private_files::removeStaleTemporariesIn(summaries_.folder());
    prepared_ = true;
}

// Recording.

HistoryVisit HistoryStore::append(const Visit& request) {
    if (!isWebAddress(request.url)) throw HistoryStoreError::invalidURL();
    prepare();
    Date time = wholeSecond(request.visitedAt);
    std::string address(graphemes::prefix(storedAddress(request.url, request.sensitive), kAddressLimit));
    // A sensitive revisit still folds into the line of the same address with its query.
    std::vector<std::string> keys{normalizeURL(std::string(graphemes::prefix(storedAddress(request.url, false), kAddressLimit)))};
    // A sensitive visit to /a?q=1 looks first for the line of /a?q=1, left by an ordinary visit,
    // then for the line of /a, left by an earlier sensitive one. An ordinary visit has just the
    // first key.
    if (request.sensitive && normalizeURL(address) != keys[0]) keys.push_back(normalizeURL(address));
    // The key of the address as this visit would store it, under which a new row is indexed. It
    // refers into the vector, so it must be taken after the last push_back.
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
    // Shortly after a change of file, the line to fold into may still be in the file before.
    if (auto before = archive::fileName(time - std::chrono::duration<double>(kFoldWindow)); before != candidates[0])
        candidates.push_back(before);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        DayFiles::Shard* shard = nullptr;
        try {
            shard = &files_.load(candidates[c], true);
        } catch (...) {
            // A new line would go into the first file, so that one must load. The earlier file
            // only offers a chance to fold, and its failure is passed over.
            if (c == 0) throw;
            continue;
        }
        auto found = shard->latest->end();
        for (const auto& each : keys) {
            if (found == shard->latest->end()) found = shard->latest->find(each);
        }
        if (found == shard->latest->end()) continue;
        HistoryVisit& earlier = shard->visits[found->second];
        // The distance is absolute because visits can arrive out of order; one slightly older than
        // the line folds too.
        double distance = std::abs(unixSeconds(earlier.lastVisitedAt) - unixSeconds(time));
        // An agent's visit and a person's do not fold together, so each line stays of one kind.
        bool sameKind = (earlier.transition == VisitTransition::agent) == isAgent;
        if (distance > kFoldWindow || !sameKind) continue;
        HistoryVisit& folded = earlier;
        // The cached row is edited in place before the file is written; this copy puts it back if
        // the write fails.
        const HistoryVisit before = earlier;
        folded.visitCount += 1;
        // A late arrival with an older time must not move the last visit back.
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
            files_.rewrite(*shard, candidates[c]);
        } catch (...) {
            earlier = before;
            throw;
        }
        // Removing the query changes the address the row is indexed under. Without a rebuild the
        // index would keep the old key.
        if (folded.url != before.url) shard->latest = DayFiles::latestRows(shard->visits);
        files_.use(candidates[c]);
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
    DayFiles::Shard& shard = files_.load(name, true);
    // The file comes first: if the append throws, the cached shard still matches the disk.
    files_.append(visit, name);
    shard.visits.push_back(visit);
    std::size_t count = shard.visits.size();
    // Rows are kept in visit order. If 10:00 and 10:05 are stored and 10:02 arrives late, sorting
    // puts it in row 1 and moves 10:05 to row 2, so the whole index is rebuilt. In the usual case
    // only the new last row is entered.
    if (count >= 2 && shard.visits[count - 2].visitedAt > visit.visitedAt) {
        sortByVisit(shard.visits);
        shard.latest = DayFiles::latestRows(shard.visits);
    } else if (shard.latest) {
        (*shard.latest)[key] = count - 1;
    }
    // The append changed the file, so the shard takes the new stamp; with the old one it would
    // look out of date.
    shard.stamp = files_.stamp(name);
    return visit;
}

std::vector<HistoryVisit> HistoryStore::editFile(const std::string& name, bool addressesChange,
                                                const std::function<bool(HistoryVisit&)>& edit) {
    if (!files_.stamp(name)) return {};
    DayFiles::Shard* shard = nullptr;
    try {
        shard = &files_.load(name, true);
    } catch (const std::exception&) {
        // A day that cannot be loaded counts as unchanged, so the caller's other days still get
        // their edits.
        return {};
    }
    // Edits go to a copy, which replaces the cached shard only after the rewrite succeeds.
    DayFiles::Shard changed = *shard;
    std::vector<HistoryVisit> edited;
    for (auto& visit : changed.visits) {
        // The callback must return true for every change it makes: if it returns false for all
        // visits, the file is not written and the changes are dropped with the copy.
        if (edit(visit)) edited.push_back(visit);
    }
    if (edited.empty()) return edited;
    files_.rewrite(changed, name);
    if (addressesChange) changed.latest = DayFiles::latestRows(changed.visits);
    files_.keep(std::move(changed), name);
    return edited;
}

std::vector<HistoryVisit> HistoryStore::markSensitive(const SiteOrigin& origin, Date since, Date until) {
    prepare();
    // Stored times went through wholeSecond when recorded, so the bound is rounded the same way;
    // otherwise a visit in the same second could fall before it.
    Date start = wholeSecond(since);
    std::vector<std::string> names;
    // append folds a visit only into its own file or the one a fold window earlier, so starting
    // one window back reaches every line revisited since. The extra day at the end covers the last
    // file: from Monday 23:00 to Wednesday 01:00 the steps are Monday, Tuesday and Wednesday
    // 23:00, and the last would be missed without it.
    for (Date date = start - std::chrono::duration<double>(kFoldWindow);
         date <= until + std::chrono::duration<double>(kDay); date += std::chrono::duration<double>(kDay)) {
        auto name = archive::fileName(date);
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    std::vector<HistoryVisit> marked;
    for (const auto& name : names) {
        auto ofFile = editFile(name, true, [&](HistoryVisit& visit) {
            // Lines already sensitive are skipped, so a repeated call rewrites nothing.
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
        // Grouping by file gives one rewrite per day however many visits it holds. visitedAt must
        // be the line's first visit, since it names the file; an id not found there is ignored.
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

std::vector<HistoryVisit> HistoryStore::visits(Date day, const Calendar& calendar) {
    prepare();
    auto interval = calendar.dayInterval(day);
    // File names do not depend on the calendar, so a local day may span two files. The end is
    // exclusive, hence the millisecond taken off; the set drops the second name when both are the
    // same.
    std::set<std::string> names{archive::fileName(interval.start),
                                archive::fileName(interval.end - std::chrono::duration<double>(0.001))};
    std::vector<HistoryVisit> result;
    for (const auto& name : names) {
        for (const auto& visit : files_.load(name, false).visits) {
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
    auto names = files_.names();
    // Goes from the last name back and stops once every id is found, so recent visits cost few
    // reads.
    for (auto name = names.rbegin(); name != names.rend() && !remaining.empty(); ++name) {
        if (cancelled && cancelled()) throw HistoryCancelled();
        std::vector<HistoryVisit> visits;
        if (const DayFiles::Shard* shard = files_.cached(*name, files_.stamp(*name))) {
            visits = shard->visits;
        } else {
            std::string bytes = readWhole(files_.path(*name));
            // A plain search of the bytes avoids decoding files that mention none of the ids. A
            // match may lie in another field, so the ids are compared again after decoding.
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

std::vector<HistoryDay> HistoryStore::storedDays(const Calendar& calendar, const Cancelled& cancelled) {
    prepare();
    std::map<Date, std::int64_t> totals;
    for (const auto& name : files_.names()) {
        if (cancelled && cancelled()) throw HistoryCancelled();
        auto current = files_.stamp(name);
        // The file may have gone since the names were listed.
        if (!current) continue;
        // Counts are summed because one local day may come from two files: 3 visits in one and 4
        // in the other give 7.
        for (const auto& [day, count] : files_.dayCounts(name, *current, calendar)) totals[day] += count;
    }
    std::vector<HistoryDay> days;
    for (auto entry = totals.rbegin(); entry != totals.rend(); ++entry) days.push_back({entry->first, entry->second});
    return days;
}

std::set<std::string> HistoryStore::hostsVisitedSince(Date since) {
    prepare();
    // A line revisited after `since` can sit in an earlier file, so reading starts kFileReach
    // before it. Names are compared as text, which relies on their sorting by date.
    std::string first = archive::fileName(since - std::chrono::duration<double>(kFileReach));
    std::set<std::string> hosts;
    for (const auto& name : files_.names()) {
        if (name < first) continue;
        for (const auto& visit : files_.load(name, false).visits) {
            if (visit.visitedAt < since && visit.lastVisitedAt < since) continue;
            if (auto parts = parseAddress(visit.url); parts && parts->host && !parts->host->empty())
                hosts.insert(*parts->host);
        }
    }
    return hosts;
}

// Searching.

std::vector<HistoryVisit> HistoryStore::lexicalSearch(const std::string& query, int limit, const Cancelled& cancelled) {
    prepare();
    return search_.words(query, limit, cancelled);
}

std::vector<AddressIndexRow> HistoryStore::addressRows(const Cancelled& cancelled) {
    prepare();
    return search_.addressRows(cancelled);
}

// Removal.

HistoryRemoval HistoryStore::removeVisits(std::optional<Date> since, const Calendar& calendar) {
    prepare();
    return remover_.removeSince(since, calendar);
}

HistoryRemoval HistoryStore::removeVisitsBefore(Date cutoff, const Calendar& calendar) {
    prepare();
    return remover_.removeBefore(cutoff, calendar);
}

HistoryRemoval HistoryStore::removeVisits(const std::string& site) {
    prepare();
    return remover_.removeSite(site);
}

HistoryStore::AddressRemoval HistoryStore::removeVisitsOfAddress(const std::string& address) {
    prepare();
    return remover_.removeAddress(address);
}

HistoryStore::AddressRemoval HistoryStore::removeVisit(const HistoryVisit& visit) {
    prepare();
    return remover_.removeVisit(visit);
}

HistoryRemoval HistoryStore::removeDay(Date day, const Calendar& calendar) {
    prepare();
    return remover_.removeDay(day, calendar);
}

void HistoryStore::restoreVisits(const std::vector<HistoryVisit>& visits) {
    prepare();
    std::map<std::string, std::vector<HistoryVisit>> groups;
    for (const auto& visit : visits) groups[archive::fileName(visit.visitedAt)].push_back(visit);
    for (auto& [name, group] : groups) {
        DayFiles::Shard shard = files_.load(name, false);
        std::unordered_set<std::string> present;
        for (const auto& visit : shard.visits) present.insert(visit.id);
        bool added = false;
        for (auto& visit : group) {
            // A visit whose id is already stored is left as it is, and an id given twice is added
            // once, so restoring again changes nothing.
            if (present.insert(visit.id).second) {
                shard.visits.push_back(std::move(visit));
                added = true;
            }
        }
        if (!added) continue;
        sortByVisit(shard.visits);
        private_files::createFolder(folder());
        files_.rewriteAndKeep(std::move(shard), name);
    }
}

HistoryRemoval HistoryStore::mergeSynced(SyncedVisits visits) {
    prepare();
    std::map<std::string, std::vector<HistoryVisit>> putting;
    for (auto& visit : visits.putting) putting[archive::fileName(visit.visitedAt)].push_back(std::move(visit));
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
            // A failing day is reported and the remaining days are still merged.
            removal.problems.push_back(dayOf(name) + ": " + error.what());
        }
    }
    removal.visits = std::int64_t(removal.ids.size());
    // Timelines are pruned once, after all days, with the ids collected from each.
    if (!removal.ids.empty())
        removal.timelines = summaries_.prune(removal.ids, [](const std::string&) { return true; });
    return removal;
}

bool HistoryStore::mergeSyncedDay(const std::string& name, std::vector<HistoryVisit> putting,
                                  const std::set<std::string>& removing, std::set<std::string>& removed) {
    // Names in the removing part come from the batch as given; one that is not a day file name is
    // ignored before any file is loaded.
    if (!archive::isFileName(name)) return false;
    DayFiles::Shard shard = files_.load(name, false);
    bool changed = false;
    std::erase_if(shard.visits, [&](const HistoryVisit& visit) {
        if (!removing.contains(visit.id)) return false;
        removed.insert(visit.id);
        return changed = true;
    });
    // Built after the removals, which shift the rows. Added visits are entered too, so a second
    // one with the same id replaces the first instead of doubling it.
    std::unordered_map<std::string, std::size_t> byID;
    for (std::size_t index = 0; index < shard.visits.size(); ++index) byID.emplace(shard.visits[index].id, index);
    for (auto& visit : putting) {
        // Removal wins when an id is in both parts.
        if (removing.contains(visit.id)) continue;
        auto found = byID.find(visit.id);
        if (found == byID.end()) {
            byID.emplace(visit.id, shard.visits.size());
            shard.visits.push_back(std::move(visit));
        } else if (shard.visits[found->second] != visit) {
            shard.visits[found->second] = std::move(visit);
        } else {
            // An identical visit is no change, so merging the same batch twice does not rewrite
            // the file.
            continue;
        }
        changed = true;
    }
    if (!changed) return false;
    // A file without visits is deleted only if it has no skipped lines either, as these would be
    // lost with it.
    if (shard.visits.empty() && shard.skipped.empty()) {
        files_.remove(name);
        return true;
    }
    sortByVisit(shard.visits);
    private_files::createFolder(folder());
    files_.rewriteAndKeep(std::move(shard), name);
    files_.forgetCounts(name);
    return true;
}

// Day summaries.

std::optional<DaySummary> HistoryStore::daySummary(Date day, const Calendar& calendar) {
    prepare();
    return summaries_.read(day, calendar);
}

void HistoryStore::saveDaySummary(const DaySummary& summary) {
    prepare();
    summaries_.save(summary);
}

void HistoryStore::saveTimelinePart(DaySummary summary) {
    prepare();
    summaries_.saveTimelinePart(std::move(summary));
}

bool HistoryStore::saveHeadline(Date day, const Calendar& calendar, const DayHeadline& headline) {
    prepare();
    return summaries_.saveHeadline(day, calendar, headline);
}

// Import.

HistoryImportBatch HistoryStore::importVisits(const std::vector<ImportedVisit>& visits, const std::string& source,
                                              const Calendar& calendar) {
    // Preparation uses no state of the store, so a caller can do it ahead, outside the queue, and
    // pass the result to the other overload.
    return importVisits(prepareImport(visits), source, calendar);
}

HistoryImportBatch HistoryStore::importVisits(PreparedImport prepared, const std::string& source,
                                              const Calendar& calendar) {
    prepare();
    return import_.merge(std::move(prepared), source, calendar);
}

}  // namespace vesk
