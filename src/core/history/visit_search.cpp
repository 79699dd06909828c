/*
 * Runs two independent searches over the same query field and publishes their results, and keeps
 * the list of recent searches in step with the preferences. Word search reads on the store queue,
 * in one or two trips, and merges in the kept passages; search by description goes through the
 * agent. A new search cancels the one of its kind before it, and callbacks check their own cancel
 * mark before touching published state, so a late answer cannot replace a newer one.
 */
#include "core/history/visit_search.h"

#include <algorithm>

#include "core/history/store_outcome.h"
#include "core/history/store_queue.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// Saved lists are found under this key, so changing it would leave them unread.
constexpr const char* kRecentSearchesKey = "VeskHistoryRecentSearches";

// A visit that exists only in a result list, made from a kept passage whose visit is gone.
HistoryVisit passageVisit(const KeptMatch& kept) {
    HistoryVisit visit;
    // Keeping the visit's id lets several passages of one lost visit collapse into a single row; a
    // passage that never had one stands under its own id.
    visit.id = kept.visitID.value_or(kept.id);
    visit.url = kept.url;
    visit.title = kept.title;
    visit.visitedAt = kept.createdAt;
    visit.lastVisitedAt = kept.createdAt;
    visit.markSensitive(kept.sensitive);
    return visit;
}

}  // namespace

// Doubles as the duplicate test of the recent list. `describe` is not part of it, so a word search
// and a description with the same words replace each other.
std::string RecentHistorySearch::id() const { return unicode::lowercased(query); }

// The services hold references to the preferences, calendar and clock, which must therefore
// outlive this object. The recent list is loaded in the body because reading it needs `services_`
// in place.
VisitSearch::VisitSearch(Host& host, VisitSearchServices services) : host_(host), services_(std::move(services)) {
    recentSearches.set(readRecentSearches());
}

// Word search.

void VisitSearch::searchText() {
    std::string trimmed(unicode::trimmed(query.get()));
    // The running search is cancelled before the empty check, so emptying the field stops it as
    // well. Each search then gets a new flag, shared with its callbacks; reusing the old one would
    // revive a cancelled search.
    if (textTask_) *textTask_ = true;
    if (trimmed.empty()) return clearSearch();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    textTask_ = cancelled;
    auto failed = [this](const Outcome<std::vector<HistoryVisit>>& outcome) {
        host_.searchFailed("Couldn’t search History just now. Try again.", outcome.error, outcome.outOfSpace);
    };
    onStoreQueue(*services_.store, life_, guarded([trimmed, cancelled](HistoryStore& store) {
        return store.lexicalSearch(trimmed, kTextLimit, [cancelled] { return cancelled->load(); });
    }),
                 [this, trimmed, cancelled, failed](Outcome<std::vector<HistoryVisit>> outcome) {
                     // Cancellation is tested before failure, so a search that was replaced does
                     // not report an error for a query no longer wanted.
                     if (*cancelled) return;
                     if (outcome.failed()) return failed(outcome);
                     auto kept = keptMatches ? keptMatches(trimmed) : std::vector<KeptMatch>{};
                     auto results = std::move(*outcome.value);
                     // A passage can match although its visit is not among the results, for
                     // instance beyond `kTextLimit`. Those visits are collected here and fetched
                     // in a second trip to the store.
                     std::set<std::string> shown, missing;
                     for (const auto& visit : results) shown.insert(visit.id);
                     for (const auto& passage : kept) {
                         if (passage.visitID && !shown.count(*passage.visitID)) missing.insert(*passage.visitID);
                     }
                     // Holds copies because it may run after this callback has returned.
                     // `textQuery` is set last, when the results it names are already in place.
                     auto publish = [this, trimmed, kept, results](const std::map<std::string, HistoryVisit>& fetched) {
                         textResults.set(withKeptPassagesFirst(results, kept, fetched));
                         textQuery.set(trimmed);
                     };
                     if (missing.empty()) return publish({});
                     onStoreQueue(*services_.store, life_, guarded([missing, cancelled](HistoryStore& store) {
                         return store.visits(missing, [cancelled] { return cancelled->load(); });
                     }),
                                  [cancelled, failed, publish](Outcome<std::map<std::string, HistoryVisit>> fetched) {
                                      // The search may have been replaced during the second trip,
                                      // so the flag is tested again. If that trip fails, nothing
                                      // is published and the earlier results stay.
                                      if (*cancelled) return;
                                      if (fetched.failed())
                                          return failed({std::nullopt, fetched.error, fetched.outOfSpace});
                                      publish(*fetched.value);
                                  });
                 });
}

// For results A, B and passages of B, C and D, where C was fetched and D is gone, the order is B,
// C, D, A: passages first in their own order, then the results not yet shown.
std::vector<HistoryVisit> VisitSearch::withKeptPassagesFirst(std::vector<HistoryVisit> results,
                                                             const std::vector<KeptMatch>& kept,
                                                             const std::map<std::string, HistoryVisit>& fetched) const {
    if (kept.empty()) return results;
    // Points into `results`, so the visits are copied in the first loop and moved only in the last
    // one, when the map is no longer used.
    std::map<std::string, const HistoryVisit*> byID;
    for (const auto& visit : results) byID.try_emplace(visit.id, &visit);
    std::set<std::string> seen;
    std::vector<HistoryVisit> ordered;
    for (const auto& passage : kept) {
        HistoryVisit visit;
        auto listed = passage.visitID ? byID.find(*passage.visitID) : byID.end();
        auto stored = passage.visitID ? fetched.find(*passage.visitID) : fetched.end();
        if (listed != byID.end()) visit = *listed->second;
        else if (stored != fetched.end()) visit = stored->second;
        else visit = passageVisit(passage);
        if (seen.insert(visit.id).second) ordered.push_back(std::move(visit));
    }
    for (auto& visit : results) {
        if (seen.insert(visit.id).second) ordered.push_back(std::move(visit));
    }
    return ordered;
}

void VisitSearch::clearSearch() {
    if (textTask_) *textTask_ = true;
    if (aiTask_) std::exchange(aiTask_, nullptr)->cancel();
    query.set("");
    textResults.set({});
    textQuery.set(std::nullopt);
    aiMatches.set({});
    aiSearch.set({});
}

// Search by description.

void VisitSearch::findWithAI() {
    // An empty query changes nothing here, unlike in word search, where it clears everything.
    std::string trimmed(unicode::trimmed(query.get()));
    if (trimmed.empty() || !intelligence_) return;
    if (aiTask_) aiTask_->cancel();
    aiMatches.set({});
    // Set before the agent is called, so an answer given straight away is not overwritten by the
    // searching state.
    aiSearch.set({AISearch::State::searching, trimmed, {}});
    auto task = std::make_shared<AgentTask>();
    aiTask_ = task;
    auto life = life_.watch();
    task->setCall(intelligence_->findPages(
        trimmed, services_.store, kDescribedLimit, services_.now(), services_.calendar,
        [this, life, task, trimmed](std::vector<HistoryMatch> matches) {
            // The lifetime is tested first: once it is over, `this` must not be touched. The task
            // is the one captured at the start, not `aiTask_`, which may by then belong to a newer
            // search.
            if (life.isOver() || task->cancelled()) return;
            aiMatches.set(std::move(matches));
            aiSearch.set({AISearch::State::done, trimmed, {}});
        },
        [this, life, task, trimmed](std::string message) {
            if (life.isOver() || task->cancelled()) return;
            aiSearch.set({AISearch::State::failed, trimmed, std::move(message)});
        }));
}

void VisitSearch::stop() {
    if (textTask_) *textTask_ = true;
    cancelAISearch();
}

void VisitSearch::cancelAISearch() {
    if (aiTask_) std::exchange(aiTask_, nullptr)->cancel();
    // Only a search still running falls back to idle; a finished or failed one keeps its state and
    // message.
    if (aiSearch.get().state == AISearch::State::searching) aiSearch.set({});
}

void VisitSearch::retryAISearch() {
    if (aiSearch.get().state != AISearch::State::failed) return;
    // The field may have been edited since the failure, so the failed query is put back before
    // searching again.
    query.set(aiSearch.get().query);
    findWithAI();
}

// Swaps records in place, so order and length stay as they are, and changed visits not in the list
// are ignored. If an id occurs twice in `changed`, the later one wins.
void VisitSearch::replace(const std::vector<HistoryVisit>& changed) {
    if (changed.empty()) return;
    std::map<std::string, const HistoryVisit*> byID;
    for (const auto& visit : changed) byID[visit.id] = &visit;
    textResults.update([&](std::vector<HistoryVisit>& list) {
        for (auto& shown : list) {
            if (auto found = byID.find(shown.id); found != byID.end()) shown = *found->second;
        }
    });
}

void VisitSearch::drop(const std::set<std::string>& ids) {
    textResults.update([&](std::vector<HistoryVisit>& list) {
        std::erase_if(list, [&](const HistoryVisit& v) { return ids.count(v.id) > 0; });
    });
}

// Recent searches.

void VisitSearch::rememberSearch(const std::string& text, bool describe) {
    std::string trimmed(unicode::trimmed(text));
    if (trimmed.empty()) return;
    RecentHistorySearch search{trimmed, describe, services_.now()};
    auto list = recentSearches.get();
    // Removing the earlier entry first moves a repeated search to the front: with "b", "a" stored,
    // remembering "A" gives "A", "b". A seventh distinct search pushes out the last one.
    std::erase_if(list, [&](const RecentHistorySearch& each) { return each.id() == search.id(); });
    list.insert(list.begin(), search);
    if (list.size() > kRecentSearches) list.resize(kRecentSearches);
    recentSearches.set(std::move(list));
    saveRecentSearches();
}

void VisitSearch::forgetSearch(const RecentHistorySearch& search) {
    auto list = recentSearches.get();
    std::erase_if(list, [&](const RecentHistorySearch& each) { return each.id() == search.id(); });
    recentSearches.set(std::move(list));
    saveRecentSearches();
}

// Writes the whole list each time; field names and the date's unit must match what
// `readRecentSearches` expects.
void VisitSearch::saveRecentSearches() {
    Json list = Json::array();
    for (const auto& search : recentSearches.get())
        list.push_back(
            {{"query", search.query}, {"describe", search.describe}, {"date", secondsSince2001(search.date)}});
    services_.preferences.setJson(kRecentSearchesKey, std::move(list));
}

std::vector<RecentHistorySearch> VisitSearch::readRecentSearches() const {
    Json stored = services_.preferences.get<Json>(kRecentSearchesKey, Json());
    if (!stored.is_array()) return {};
    std::vector<RecentHistorySearch> list;
    for (const auto& each : stored) {
        auto text = json::optionalString(each, "query");
        auto describe = json::optionalBoolean(each, "describe");
        auto date = json::optionalNumber(each, "date");
        // One entry with a missing field discards the whole list, not just that entry. A missing
        // key ends the same way, as the null default is not an array.
        if (!text || !describe || !date) return {};
        list.push_back({*text, *describe, dateFromSecondsSince2001(*date)});
    }
    return list;
}

}  // namespace vesk
