#include "core/history/visit_import.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "core/base/identifiers.h"
#include "core/files/private_files.h"
#include "core/grouping/tab_clustering.h"
#include "core/history/history_store_common.h"
#include "core/text/graphemes.h"

namespace vesk {

using namespace history_store_common;

namespace {

namespace archive = history_archive;
using tab_clustering::normalizeURL;

constexpr std::size_t kImportThreads = 6;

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

PreparedImport VisitImport::prepare(const std::vector<ImportedVisit>& visits) { return prepared(visits); }

PreparedImport VisitImport::prepare(std::vector<ImportedVisit>&& visits) { return prepared(visits); }

template <class Visits>
PreparedImport VisitImport::prepared(Visits& visits) {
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

HistoryImportBatch VisitImport::merge(PreparedImport prepared, const std::string& source, const Calendar& calendar) {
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
            // Out of the cache: until its file is written the merged shard is not what the file holds.
            merged.push_back({name, files_.take(name)});
            imported.push_back(&group);
        } catch (const std::exception& error) {
            problem(name, error);
        }
    }
    // Each day's file is its own: a few threads merge and write them side by side, each day written as
    // soon as it is merged, then they are kept in order. A day without a file always changes, so the
    // folder is made only where a file is written or is there already.
    if (!merged.empty()) private_files::createFolder(files_.folder());
    inParallel(merged.size(), [&](std::size_t i) {
        mergeDay(merged[i], std::move(*imported[i]), source, calendar);
        if (merged[i].changed && !merged[i].failure) write(merged[i]);
    });
    for (auto& day : merged) {
        result.alreadyImported += day.alreadyImported;
        if (!day.changed && !day.failure) files_.keep(std::move(day.shard), day.name);
    }
    for (auto& day : merged) {
        if (!day.changed && !day.failure) continue;
        if (!day.failure) {
            keep(std::move(day), days, result);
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

void VisitImport::mergeDay(MergedDay& day, std::vector<PreparedImport::Visit> visits, const std::string& source,
                           const Calendar& calendar) try {
    DayFiles::Shard& shard = day.shard;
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

void VisitImport::write(MergedDay& day) const {
    try {
        auto& visits = day.shard.visits;
        if (!std::is_sorted(visits.begin(), visits.end(),
                            [](const HistoryVisit& a, const HistoryVisit& b) { return a.visitedAt < b.visitedAt; }))
            sortByVisit(visits);
        private_files::write(archive::encode(visits, day.shard.skipped), files_.path(day.name));
        day.shard.stamp = files_.stamp(day.name);
        day.rows.reserve(visits.size());
        for (const auto& visit : visits) day.rows.push_back(AddressIndexRow::of(visit));
    } catch (...) {
        day.failure = std::current_exception();
    }
}

void VisitImport::keep(MergedDay day, DayLookup& days, HistoryImportBatch& result) {
    // Counted only once the file holds them, so a failed write adds nothing.
    result.folded += day.folds;
    for (const auto& [date, count] : day.added) {
        result.days[date] += count;
        result.added += count;
    }
    DayFiles::Shard& shard = day.shard;
    if (shard.stamp) {
        // The next listing of days and the next index build find this file done already.
        files_.keepCounts(day.name, days.calendar(), *shard.stamp, DayFiles::countDays(shard.visits, days.calendar()));
        files_.keepRows(day.name, *shard.stamp, std::move(day.rows));
    }
    shard.latest = DayFiles::latestRows(shard.visits);
    files_.keep(std::move(shard), day.name);
}

}  // namespace vesk
