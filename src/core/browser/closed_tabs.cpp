/*
 * Keeps the closed tabs oldest first and publishes their summaries in the opposite order. Adding
 * or taking a tab copies the entries, edits the copy and hands it to set, which replaces the
 * entries and rebuilds the summaries, so the two stay in step. Taking from an empty stack gives
 * nothing and publishes nothing.
 */
#include "core/browser/closed_tabs.h"

#include "core/base/identifiers.h"

namespace vesk {

SavedTab ClosedTab::reopened() const {
    SavedTab record = saved;
    record.id = newUUID();
    record.createdAt.reset();
    record.lastActivatedAt.reset();
    record.urlChangedAt.reset();
    return record;
}

void ClosedTabs::push(ClosedTab entry) {
    auto next = entries_;
    next.push_back(std::move(entry));
    set(next);
    // A push onto 50 entries makes 51, so the front one, the oldest, is dropped.
    if (next.size() > kLimit) {
        next.erase(next.begin());
        set(std::move(next));
    }
}

std::optional<ClosedTab> ClosedTabs::takeLast() {
    if (entries_.empty()) return std::nullopt;
    auto next = entries_;
    ClosedTab entry = next.back();
    next.pop_back();
    set(std::move(next));
    return entry;
}

std::optional<ClosedTab> ClosedTabs::take(const std::string& entryID) {
    // Goes from the newest entry down; the decrement sits in the test so that the unsigned index
    // can reach 0 and still end the loop.
    for (std::size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].entryID != entryID) continue;
        auto next = entries_;
        ClosedTab entry = next[i];
        next.erase(next.begin() + static_cast<long>(i));
        set(std::move(next));
        return entry;
    }
    return std::nullopt;
}

std::optional<Date> ClosedTabs::lastClosedAt() const {
    if (entries_.empty()) return std::nullopt;
    return entries_.back().closedAt;
}

void ClosedTabs::set(std::vector<ClosedTab> next) {
    entries_ = std::move(next);
    std::vector<ClosedTabSummary> list;
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        list.push_back({entry->entryID, entry->saved.title, entry->saved.url, entry->closedAt});
    }
    summaries.set(std::move(list));
}

}  // namespace vesk
