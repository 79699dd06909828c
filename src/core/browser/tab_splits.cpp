// Split view: two tabs of a window side by side in its card.

#include <algorithm>
#include <unordered_set>

#include "core/base/identifiers.h"
#include "core/browser/browser_model.h"
#include "core/browser/tab_lists.h"

namespace vesk {

std::vector<TabSplit> BrowserModel::validSplits(const std::vector<TabSplit>& candidates) const {
    std::unordered_set<std::string> used;
    std::vector<TabSplit> out;
    for (TabSplit split : candidates) {
        auto leading = tab(split.leading), trailing = tab(split.trailing);
        if (!leading || !trailing || leading == trailing || leading->agentOwner || trailing->agentOwner) continue;
        if (used.contains(split.leading) || used.contains(split.trailing)) continue;
        used.insert(split.leading);
        used.insert(split.trailing);
        split.ratio = TabSplit::clampRatio(split.ratio);
        out.push_back(std::move(split));
    }
    return out;
}

std::optional<TabSplit> BrowserModel::splitOf(const std::string& tabID) const {
    for (const auto& split : splits.get()) {
        if (split.holds(tabID) && tab(split.leading) && tab(split.trailing)) return split;
    }
    return std::nullopt;
}

bool BrowserModel::canOpenInSplit(const TabPointer& tab) const {
    auto shown = active();
    if (!tab || !shown || !this->tab(tab->id()) || tab->agentOwner || shown->agentOwner) return false;
    return !splitOf(tab->id()) && !splitOf(shown->id());
}

void BrowserModel::openInSplit(TabPointer tab) {
    if (!canOpenInSplit(tab)) return;
    auto shown = active();
    TabPointer beside = tab;
    if (tab == shown) {
        beside = freshTab(shown->id());
        connect(beside);
        place(beside, shown);
    }
    auto next = splits.get();
    next.push_back({shown->id(), beside->id(), 0.5});
    setSplits(std::move(next));
    select(beside);
    if (beside->isEmptyStartTab()) focusStart.set(newUUID());
    requestSave();
}

void BrowserModel::separate(const std::string& tabID) {
    auto next = splits.get();
    auto before = next.size();
    std::erase_if(next, [&](const TabSplit& split) { return split.holds(tabID); });
    if (next.size() == before) return;
    setSplits(std::move(next));
    requestSave();
}

void BrowserModel::toggleSplitView() {
    auto shown = active();
    if (!shown) return;
    if (splitOf(shown->id())) return separate(shown->id());
    setSurface(BrowserSurface::browse);
    openInSplit(shown);
}

void BrowserModel::setSplitRatio(const std::string& tabID, double ratio) {
    auto next = splits.get();
    for (auto& split : next) {
        if (!split.holds(tabID)) continue;
        double clamped = TabSplit::clampRatio(ratio);
        if (clamped == split.ratio) return;
        split.ratio = clamped;
        splits.set(std::move(next));
        requestSave();
        return;
    }
}

void BrowserModel::setSplits(std::vector<TabSplit> next) {
    splits.set(validSplits(next));
    showsSplit.set(selected.get() && splitOf(*selected.get()));
    updateShownPartner();
}

void BrowserModel::updateShownPartner() {
    TabPointer partner;
    if (auto shown = surface.get() == BrowserSurface::browse ? active() : nullptr) {
        if (auto split = splitOf(shown->id())) partner = tab(split->partner(shown->id()));
    }
    TabPointer before = shownPartner_.lock();
    if (before == partner) return;
    if (before && !before->selection.isSelected.get()) before->hiddenSince = sleepClock();
    if (partner) partner->hiddenSince.reset();
    shownPartner_ = partner;
}

}  // namespace vesk
