/*
 * Runs a search in two steps, a count of the matches and then the selection of one, and publishes
 * the result as the status. A call to find waits for a short pause before run, while findNext
 * steps on from the last status or falls back to run. The page answers later, so each new search
 * and each hide raises generation_, and an answer that carries an older number is dropped.
 */
#include "core/browser/find_in_page.h"

#include <algorithm>
#include <chrono>

#include "core/base/identifiers.h"

namespace vesk {
namespace {

constexpr auto kFindPause = std::chrono::milliseconds(120);
constexpr int kMatchCap = 9999;

}  // namespace

FindInPage::FindInPage(Host& host) : focus(newUUID()), host_(host) {}

void FindInPage::show() {
    shown.set(true);
    focus.set(newUUID());
    searchAgainAfterLoads();
}

void FindInPage::hide() {
    // A search through findNext can leave a status while the bar is hidden, so a status alone is
    // reason enough to clear the page's marks.
    if (shown.get() || status.get()) {
        if (auto target = host_.findTarget()) target->endFind();
    }
    ++generation_;
    delay_.cancel();
    refresh_.cut();
    shown.set(false);
    status.set(std::nullopt);
}

void FindInPage::searchAgainAfterLoads() {
    refresh_.cut();
    auto target = host_.findTarget();
    if (!target) return;
    std::weak_ptr<BrowserTab> weakTab = target;
    refresh_ += target->loading.observe(life_.guard([this, weakTab, lastLoading = target->loading.get()]() mutable {
        auto watched = weakTab.lock();
        if (!watched) return;
        bool loading = watched->loading.get();
        // Only the change from loading to idle gets past these checks, so one finished load brings
        // one new search.
        if (loading == lastLoading) return;
        lastLoading = loading;
        if (loading) return;
        if (shown.get() && host_.findTarget() == watched && status.get()) find(status.get()->query);
    }));
}

void FindInPage::find(const std::string& query) {
    query_ = query;
    std::uint64_t generation = ++generation_;
    delay_.cancel();
    auto target = host_.findTarget();
    if (query.empty() || !target) {
        status.set(std::nullopt);
        return;
    }
    delay_.once(kFindPause, [this, generation, query, target] {
        if (generation == generation_) run(query, target);
    });
}

void FindInPage::run(const std::string& query, const TabPointer& tab) {
    std::uint64_t generation = generation_;
    FindOptions chosen = options.get();
    tab->countMatches(query, chosen, life_.guard([this, generation, query, tab, chosen](int count) {
        if (generation != generation_) return;
        tab->findMatch(query, chosen, false, life_.guard([this, generation, query, tab, count](bool found) {
            if (generation != generation_ || host_.findTarget() != tab) return;
            // The selection decides: found with a count of 0 still shows 1 match, and not found
            // shows 0 whatever the count was.
            int matches = found ? std::max(std::min(count, kMatchCap), 1) : 0;
            status.set(FindStatus{query, matches, found ? 1 : 0, count > kMatchCap - 1});
        }));
    }));
}

void FindInPage::findNext(const std::string& query, bool backwards) {
    auto target = host_.findTarget();
    if (query.empty() || !target) return;
    query_ = query;
    auto last = status.get();
    std::uint64_t generation = ++generation_;
    delay_.cancel();
    if (!last || last->query != query || last->matches <= 0) {
        run(query, target);
        return;
    }
    target->findMatch(
        query, options.get(), backwards, life_.guard([this, generation, s = *last, backwards](bool found) {
            if (generation != generation_) return;
            if (!status.get() || status.get()->query != s.query) return;
            if (!found) {
                status.set(FindStatus{s.query, 0, 0, false});
                return;
            }
            FindStatus next = s;
            // Positions run from 1 to matches and wrap around: with 5 matches, back from 1 gives
            // (1 + 5 - 2) % 5 + 1 = 5, and forward from 5 gives 5 % 5 + 1 = 1. The division needs
            // matches above 0, which the check before the call ensures.
            next.current = backwards ? ((s.current + s.matches - 2) % s.matches) + 1 : (s.current % s.matches) + 1;
            status.set(next);
        }));
}

void FindInPage::findAgain(bool backwards) {
    if (!shown.get()) {
        shown.set(true);
        searchAgainAfterLoads();
    }
    if (!query_.empty()) {
        findNext(query_, backwards);
    } else {
        focus.set(newUUID());
    }
}

void FindInPage::setOptions(FindOptions next) {
    if (next == options.get()) return;
    options.set(next);
    if (shown.get() && !query_.empty()) find(query_);
}

}  // namespace vesk
