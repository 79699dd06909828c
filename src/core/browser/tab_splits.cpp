/*
 * Keeps the list of tab pairs free of pairs that cannot be shown, and derives from it whether the
 * selected tab is in a pair and which tab is the partner of the shown one. Adding and separating
 * go through set, which filters the list with valid and then runs followSelection, and that in
 * turn runs followShownTab. setRatio publishes the list directly, since a new ratio changes
 * neither the pairs nor the partner.
 */
#include "core/browser/tab_splits.h"

#include <unordered_set>

#include "core/browser/tab_lists.h"

namespace vesk {

std::vector<TabSplit> TabSplits::valid(const std::vector<TabSplit>& candidates) const {
    std::unordered_set<std::string> used;
    std::vector<TabSplit> out;
    for (TabSplit split : candidates) {
        auto leading = order_.tab(split.leading), trailing = order_.tab(split.trailing);
        if (!leading || !trailing || leading == trailing || leading->agentOwner || trailing->agentOwner) continue;
        // The earlier pair wins: of A|B followed by B|C, the second is dropped because B is
        // already used.
        if (used.contains(split.leading) || used.contains(split.trailing)) continue;
        used.insert(split.leading);
        used.insert(split.trailing);
        split.ratio = TabSplit::clampRatio(split.ratio);
        out.push_back(std::move(split));
    }
    return out;
}

void TabSplits::write(SavedWindow& record) const {
    // Reads the tabs the record already holds, so the tabs have to be written into it before the
    // splits.
    const auto kept = tab_lists::savedIDs(record);
    std::vector<TabSplit> shown;
    for (const auto& split : valid(splits.get())) {
        if (kept.contains(split.leading) && kept.contains(split.trailing)) shown.push_back(split);
    }
    if (!shown.empty()) record.splits = std::move(shown);
}

std::optional<TabSplit> TabSplits::splitOf(const std::string& tabID) const {
    for (const auto& split : splits.get()) {
        // The tabs are looked up again because one can leave the window while its pair is still in
        // the list.
        if (split.holds(tabID) && order_.tab(split.leading) && order_.tab(split.trailing)) return split;
    }
    return std::nullopt;
}

void TabSplits::add(TabSplit split) {
    auto next = splits.get();
    next.push_back(std::move(split));
    set(std::move(next));
}

void TabSplits::separate(const std::string& tabID) {
    auto next = splits.get();
    auto before = next.size();
    std::erase_if(next, [&](const TabSplit& split) { return split.holds(tabID); });
    if (next.size() == before) return;
    set(std::move(next));
    host_.splitsChanged();
}

void TabSplits::setRatio(const std::string& tabID, double ratio) {
    auto next = splits.get();
    for (auto& split : next) {
        if (!split.holds(tabID)) continue;
        double clamped = TabSplit::clampRatio(ratio);
        // A ratio pushed further past the limit clamps to the value already held, and nothing is
        // published or saved for it.
        if (clamped == split.ratio) return;
        split.ratio = clamped;
        splits.set(std::move(next));
        host_.splitsChanged();
        return;
    }
}

void TabSplits::set(std::vector<TabSplit> next) {
    splits.set(valid(next));
    followSelection();
}

void TabSplits::followSelection() {
    const auto& selected = selection_.selected.get();
    showsSplit.set(selected && splitOf(*selected));
    followShownTab();
}

void TabSplits::followShownTab() {
    TabPointer partner;
    if (auto shown = selection_.shown()) {
        if (auto split = splitOf(shown->id())) partner = order_.tab(split->partner(shown->id()));
    }
    TabPointer before = shownPartner_.lock();
    if (before == partner) return;
    // When the selection crosses from A to B inside A|B, the old partner B is now the marked tab
    // and still in sight, so it gets no hidden time.
    if (before && !before->selection.isSelected.get()) before->hiddenSince = host_.hiddenTime();
    if (partner) partner->hiddenSince.reset();
    shownPartner_ = partner;
}

}  // namespace vesk
