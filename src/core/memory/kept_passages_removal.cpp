// Removal with undo, history purges, withholding of sensitive sites, and finding passages.
#include "core/memory/kept_passages_model.h"

#include <algorithm>

#include "core/historyscreen/history_day_layout.h"
#include "core/site/address.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// Counts the terms that occur in the quote, not how often: "cat" and "dog" in "Cat, catalogue"
// give 1. Only the quote is lowercased here, so the terms must come in lower case.
int matches(const KeptPassage& passage, const std::vector<std::string>& terms) {
    std::string quote = unicode::lowercased(passage.quote);
    return static_cast<int>(std::count_if(terms.begin(), terms.end(),
                                          [&](const std::string& term) { return quote.find(term) != std::string::npos; }));
}

std::set<std::string> idsOf(const std::vector<KeptPassage>& list) {
    std::set<std::string> ids;
    for (const auto& passage : list) ids.insert(passage.id);
    return ids;
}

}  // namespace

// The whole passage is captured, because after `removeIDs` the model no longer holds it and
// `restore` needs all of it for the undo.
void KeptPassagesModel::remove(const KeptPassage& passage, std::function<void()> done) {
    auto alive = life_.watch();
    removeIDs({passage.id}, [this, alive, passage, done] {
        if (!alive.isOver() && notifyUndo) {
            notifyUndo("Removed a kept passage", alive.guard([this, passage] { restore(passage); }));
        }
        if (done) done();
    });
}

// Changes the list in memory first, then the store, then the tabs that show the pages concerned.
// An empty set ends at once without touching the store.
void KeptPassagesModel::removeIDs(const std::set<std::string>& ids, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    if (ids.empty()) return finish();
    std::set<std::string> pages;
    auto list = passages.get();
    // Addresses are gathered before the erase, while the passages are still there. This local
    // `pages` hides the member of the same name.
    for (const auto& passage : list) {
        if (ids.contains(passage.id)) pages.insert(passage.url);
    }
    std::erase_if(list, [&](const KeptPassage& passage) { return ids.contains(passage.id); });
    setPassages(std::move(list));
    if (today.get() && ids.contains(today.get()->id)) today.set(std::nullopt);
    onStore([ids](KeptPassages& store) { store.remove(ids); },
            [this, pages, finish](const std::string& failure) {
                if (!failure.empty()) storageError.set("Couldn’t remove the passage. " + failure);
                // Counts down the refreshes, one per address: with two, the second to end calls
                // `finish`. With no address nothing would count down, hence the early call.
                auto remaining = std::make_shared<std::size_t>(pages.size());
                if (pages.empty()) return finish();
                for (const auto& page : pages) {
                    refreshTabs(page, [remaining, finish] {
                        if (--*remaining == 0) finish();
                    });
                }
            });
}

// Applies removals first, then additions, in memory and in the store alike, so a passage named in
// both ends up present. A passage with a known id replaces the one in place; others go to the end.
void KeptPassagesModel::mergeSynced(std::vector<KeptPassage> putting, const std::set<std::string>& removing) {
    if (putting.empty() && removing.empty()) return;
    std::set<std::string> pages;
    auto list = passages.get();
    std::erase_if(list, [&](const KeptPassage& passage) {
        if (!removing.contains(passage.id)) return false;
        pages.insert(passage.url);
        return true;
    });
    for (const auto& passage : putting) {
        pages.insert(passage.url);
        auto same =
            std::find_if(list.begin(), list.end(), [&](const KeptPassage& each) { return each.id == passage.id; });
        if (same != list.end()) *same = passage;
        else list.push_back(passage);
    }
    setPassages(std::move(list));
    if (today.get() && removing.contains(today.get()->id)) today.set(std::nullopt);
    onStore(
        [putting = std::move(putting), removing](KeptPassages& store) {
            if (!removing.empty()) store.remove(removing);
            for (const auto& passage : putting) store.restore(passage);
        },
        [this, pages](const std::string& failure) {
            if (!failure.empty()) storageError.set("Couldn’t save the passages from your other machines. " + failure);
            for (const auto& page : pages) refreshTabs(page, [] {});
        });
}

// Writes to the store before the list changes, so a failed write leaves the list as it was. The id
// is looked up again afterwards, as another call may have put the passage back in the meantime.
void KeptPassagesModel::restore(const KeptPassage& passage, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    for (const auto& existing : passages.get()) {
        if (existing.id == passage.id) return finish();
    }
    onStore([passage](KeptPassages& store) { store.restore(passage); },
            [this, passage, finish](const std::string& failure) {
                if (!failure.empty()) {
                    storageError.set("Couldn’t save the passage. " + failure);
                    return finish();
                }
                for (const auto& existing : passages.get()) {
                    if (existing.id == passage.id) return finish();
                }
                auto list = passages.get();
                list.insert(list.begin(), passage);
                setPassages(std::move(list));
                refreshTabs(passage.url, [this, finish] {
                    followToday();
                    finish();
                });
            });
}

// Either reason is enough: kept within the interval, both ends included, or tied to one of the
// visits. A passage from a named visit therefore counts even if it was kept outside the interval.
std::vector<KeptPassage> KeptPassagesModel::passagesIn(const std::set<std::string>& visits,
                                                       Calendar::Interval keptDuring) const {
    std::vector<KeptPassage> out;
    for (const auto& passage : passages.get()) {
        bool during = passage.createdAt >= keptDuring.start && passage.createdAt <= keptDuring.end;
        if (during || (passage.visitID && visits.contains(*passage.visitID))) out.push_back(passage);
    }
    return out;
}

void KeptPassagesModel::removePassages(const std::set<std::string>& visits, Calendar::Interval keptDuring,
                                       std::function<void()> done) {
    removeIDs(idsOf(passagesIn(visits, keptDuring)), std::move(done));
}

// Without `since` every passage goes; with it, those kept at that moment or later.
void KeptPassagesModel::removePassages(std::optional<Date> since, std::function<void()> done) {
    std::set<std::string> ids;
    for (const auto& passage : passages.get()) {
        if (!since || passage.createdAt >= *since) ids.insert(passage.id);
    }
    removeIDs(ids, std::move(done));
}

// Takes the site itself and its subdomains. The added dot matters: for "b.c", host "a.b.c" matches
// while "ab.c" does not. Passages whose address has no host are left.
void KeptPassagesModel::removePassagesOfSite(const std::string& site, std::function<void()> done) {
    std::string wanted = unicode::lowercased(site);
    std::set<std::string> ids;
    for (const auto& passage : passages.get()) {
        auto parts = parseAddress(passage.url);
        if (!parts || !parts->host || parts->host->empty()) continue;
        std::string host = unicode::lowercased(*parts->host);
        if (host == wanted || host.ends_with("." + wanted)) ids.insert(passage.id);
    }
    removeIDs(ids, std::move(done));
}

// Marks passages of exactly this origin as sensitive if they were kept since `sessionStart_`;
// older ones stay as they are. The changed copies are collected apart because `list` is moved into
// `setPassages`, while the store gets only those that changed.
void KeptPassagesModel::withhold(const SiteOrigin& origin) {
    std::vector<KeptPassage> copies;
    auto list = passages.get();
    for (auto& passage : list) {
        if (passage.isSensitive() || passage.createdAt < sessionStart_) continue;
        auto site = SiteOrigin::fromURL(passage.url);
        if (!site || *site != origin) continue;
        passage.sensitive = true;
        copies.push_back(passage);
    }
    if (copies.empty()) return;
    setPassages(std::move(list));
    if (today.get() && idsOf(copies).contains(today.get()->id)) today.set(std::nullopt);
    onStore([copies](KeptPassages& store) { store.update(copies); },
            [this](const std::string& failure) {
                if (!failure.empty()) storageError.set("Couldn’t move passages from a sign-in page. " + failure);
            });
}

// The lookup uses the normalized address, and an empty or unknown address gives an empty list.
std::vector<KeptPassage> KeptPassagesModel::passagesOn(const std::string& address) const {
    if (address.empty()) return {};
    auto found = byURL_.find(KeptPassages::normalizedURL(address));
    return found == byURL_.end() ? std::vector<KeptPassage>{} : found->second;
}

std::vector<KeptPassage> KeptPassagesModel::passagesForVisit(const std::string& visitID) const {
    auto found = byVisit_.find(visitID);
    return found == byVisit_.end() ? std::vector<KeptPassage>{} : found->second;
}

// Ranks by the number of terms found, then newest first, so an old passage with two terms comes
// before a new one with one. Full ties keep the order of `passages`.
std::vector<KeptPassage> KeptPassagesModel::search(const std::string& query) const {
    std::vector<std::string> terms;
    for (const auto& term : HistoryDayLayout::terms(query)) terms.push_back(unicode::lowercased(term));
    if (terms.empty()) return {};
    std::vector<std::pair<int, KeptPassage>> hits;
    for (const auto& passage : passages.get()) {
        if (int count = matches(passage, terms); count > 0) hits.emplace_back(count, passage);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second.createdAt > b.second.createdAt;
    });
    std::vector<KeptPassage> out;
    for (auto& [count, passage] : hits) out.push_back(std::move(passage));
    return out;
}

// Picks the passage that matches the most terms, the newest among equals: counts 0, 2 and 2 give
// the later of the last two. If the visit has no passages, one whose own id equals the visit's id
// is looked for.
std::optional<KeptPassage> KeptPassagesModel::excerpt(const HistoryVisit& visit, const std::vector<std::string>& terms) const {
    auto candidates = passagesForVisit(visit.id);
    if (candidates.empty()) {
        for (const auto& passage : passages.get()) {
            if (passage.id == visit.id) candidates.push_back(passage);
        }
    }
    std::vector<std::string> lowered;
    for (const auto& term : terms) lowered.push_back(unicode::lowercased(term));
    std::optional<KeptPassage> best;
    // Starts below zero so that the first candidate is taken even with no match, and `best` holds
    // a value before its date is compared.
    int bestCount = -1;
    for (const auto& candidate : candidates) {
        int count = matches(candidate, lowered);
        if (count > bestCount || (count == bestCount && candidate.createdAt > best->createdAt)) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

}  // namespace vesk
