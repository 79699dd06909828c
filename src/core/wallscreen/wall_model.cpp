#include "core/wallscreen/wall_model.h"

#include <algorithm>
#include <cmath>

#include "core/base/identifiers.h"

namespace vesk {

WallModel::WallModel(std::shared_ptr<BrowserModel> browser, Clock clock)
    : browser_(std::move(browser)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {
    lastSelectedBlank_ = selectedIsBlank();
    rebuild(false);
    observations_ += browser_->layoutRevision.observe([this] { rebuildSoon(true); });
    observations_ += browser_->selected.observe([this] { selectionChanged(); });
    observations_ += browser_->tabsRevision.observe([this] { tabsChanged(); });
}

WallModel::~WallModel() { observations_.cut(); }

bool WallModel::selectedIsBlank() const {
    TabPointer tab = browser_->active();
    return tab && tab->isEmptyStartTab();
}

void WallModel::selectionChanged() {
    bool blank = selectedIsBlank();
    // A collapsed group shows its selected member, so every selection change may change the list.
    rebuildSoon(blank || lastSelectedBlank_);
    lastSelectedBlank_ = blank;
}

void WallModel::tabsChanged() {
    if (!lastSelectedBlank_ || !browser_->active() || selectedIsBlank()) return;
    lastSelectedBlank_ = false;
    rebuild(false);
}

void WallModel::rebuildSoon(bool animated) {
    pendingAnimated_ = pendingAnimated_ || animated;
    soon_.once(std::chrono::milliseconds(0), [this] {
        bool animate = pendingAnimated_;
        pendingAnimated_ = false;
        rebuild(animate);
    });
}

void WallModel::rebuild(bool animated) { refresh(animated && !items.get().empty() && !drag.get()); }

void WallModel::refresh(bool animated) {
    std::vector<WallListLayout::TabState> states;
    for (const auto& tab : browser_->tabs.get())
        states.push_back({tab->id(), tab->pinned.get(), tab->isEmptyStartTab()});
    auto built = WallListLayout::items(states, browser_->manualGroups.get(), browser_->selected.get());
    for (const auto& gap : gaps_) {
        auto at = built.begin();
        if (gap.after) {
            auto found = std::find(built.begin(), built.end(), *gap.after);
            if (found != built.end()) at = found + 1;
        }
        built.insert(at, WallItem::gap(gap.id));
    }
    if (built != items.get()) {
        itemsChangeAnimated = animated;
        items.set(std::move(built));
        itemsChangeAnimated = false;
    }
    std::vector<std::string> pinned;
    for (const auto& tab : browser_->pinnedTabs()) pinned.push_back(tab->id());
    pins.set(std::move(pinned));
    std::set<std::string> kept;
    for (const auto& id : multiSelection.get()) {
        if (browser_->tab(id)) kept.insert(id);
    }
    multiSelection.set(std::move(kept));
}

std::vector<std::string> WallModel::rowTabIDs() const {
    std::vector<std::string> out;
    for (const auto& item : items.get()) {
        if (item.kind == WallItem::Kind::tab) out.push_back(item.id);
    }
    return out;
}

void WallModel::pressRow(const TabPointer& tab, RowModifiers modifiers) {
    if (!tab) return;
    if (modifiers.control) {
        auto picked = multiSelection.get();
        TabPointer selected = browser_->active();
        if (picked.empty() && selected && selected != tab && selected->id() != tab->id() && !selected->pinned.get()) {
            picked.insert(selected->id());
        }
        if (!picked.erase(tab->id())) picked.insert(tab->id());
        multiSelection.set(std::move(picked));
        return;
    }
    if (modifiers.shift) {
        auto rows = rowTabIDs();
        auto anchor = browser_->selected.get();
        if (!anchor) return;
        auto from = std::find(rows.begin(), rows.end(), *anchor);
        auto to = std::find(rows.begin(), rows.end(), tab->id());
        if (from == rows.end() || to == rows.end()) return;
        if (from > to) std::swap(from, to);
        multiSelection.set(std::set<std::string>(from, to + 1));
        return;
    }
    if (!multiSelection.get().empty()) multiSelection.set({});
    browser_->select(tab);
}

void WallModel::clearMultiSelection() { multiSelection.set({}); }

void WallModel::closeInPlace(const TabPointer& tab) {
    if (!tab) return;
    const auto& list = items.get();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].kind != WallItem::Kind::tab || list[i].id != tab->id()) continue;
        gaps_.push_back({newUUID(), i == 0 ? std::nullopt : std::optional<WallItem>(list[i - 1])});
        holdingPlaces.set(true);
        break;
    }
    browser_->close(tab, false);
}

void WallModel::pointerInList(bool inside) {
    pointerInList_ = inside;
    release_.cancel();
    if (inside || gaps_.empty()) return;
    release_.once(kReleaseDelay, [this] {
        if (pointerInList_) return;
        gaps_.clear();
        holdingPlaces.set(false);
        // The rows below close up together, in one disclosure.
        refresh(true);
    });
}

std::vector<std::string> WallModel::tabsForNewGroup(const TabPointer& including) const {
    std::vector<std::string> out;
    for (const auto& id : rowTabIDs()) {
        if (multiSelection.get().contains(id)) out.push_back(id);
    }
    if (including && std::find(out.begin(), out.end(), including->id()) == out.end()) return {including->id()};
    if (out.empty()) {
        TabPointer selected = browser_->active();
        if (selected && !selected->pinned.get()) out.push_back(selected->id());
    }
    return out;
}

std::optional<std::string> WallModel::newGroup(const TabPointer& including) {
    auto made = browser_->createGroup(std::nullopt, std::nullopt, tabsForNewGroup(including));
    if (!made) return std::nullopt;
    multiSelection.set({});
    renamingGroupID.set(*made);
    return made;
}

std::vector<std::string> WallModel::tabsForCompare(const TabPointer& including) const {
    const auto& picked = multiSelection.get();
    if (!including || !picked.contains(including->id())) return {};
    std::vector<std::string> out;
    for (const auto& tab : browser_->orderedTabs()) {
        if (picked.contains(tab->id()) && !tab->url.get().empty() && !tab->agentOwner) out.push_back(tab->id());
    }
    return out;
}

void WallModel::noteScroll() { hoverSuppressedUntil_ = clock_() + kHoverPauseAfterScroll; }

bool WallModel::hoverSuppressed() const { return clock_() < hoverSuppressedUntil_; }

// Dragging.

void WallModel::beginDrag(const Drag::Subject& subject, Point location, Size translation) {
    const auto& list = items.get();
    std::optional<int> origin;
    bool fromPlate = false;
    auto kind = subject.kind == Drag::Subject::Kind::group ? WallItem::Kind::groupHeader : WallItem::Kind::tab;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].kind == kind && list[i].id == subject.id) {
            origin = static_cast<int>(i);
            break;
        }
    }
    if (!origin && subject.kind == Drag::Subject::Kind::tab) {
        const auto& pinned = pins.get();
        if (std::find(pinned.begin(), pinned.end(), subject.id) != pinned.end()) {
            origin = static_cast<int>(list.size());
            fromPlate = true;
        }
    }
    if (!origin) return;
    drag.set(Drag{subject, *origin, fromPlate, location, translation, std::nullopt});
    updateDrag(location, translation);
}

void WallModel::updateDrag(Point location, Size translation) {
    if (!drag.get()) return;
    Drag next = *drag.get();
    next.location = location;
    next.translation = translation;
    next.target = targetOf(next);
    drag.set(std::move(next));
}

std::optional<WallDropTarget> WallModel::targetOf(const Drag& current) const {
    double y = current.location.y - listFrame.y + scrollOffset;
    if (current.subject.kind == Drag::Subject::Kind::group) {
        return WallListLayout::groupDropTarget(current.subject.id, y, items.get(), browser_->manualGroups.get());
    }
    if (plateFrame.insetBy(-4, -4).contains(current.location)) {
        return WallDropTarget{WallDropTarget::Pin{pinSlot(current.location, current.subject.id)}};
    }
    if (launcherFrame.contains(current.location)) return WallDropTarget{WallDropTarget::Launcher{}};
    if (current.location.x >= listFrame.x - 12 && current.location.x <= listFrame.maxX() + 12) {
        std::vector<std::string> loose;
        for (const auto& tab : browser_->looseTabs()) loose.push_back(tab->id());
        return WallListLayout::dropTarget(current.subject.id, y, items.get(), loose, browser_->manualGroups.get());
    }
    return std::nullopt;
}

int WallModel::pinSlot(Point location, const std::string& dragged) const {
    int others = 0;
    for (const auto& id : pins.get()) others += id != dragged;
    double pitch = (plateFrame.width - 34) * 0.25 + 6;
    int column = std::clamp(static_cast<int>(std::trunc((location.x - plateFrame.x - 8 + 3) / pitch)), 0, 3);
    int rows = others > 3 ? 2 : 1;
    double top = plateFrame.maxY() - 8 - 34.0 * rows - 6.0 * (rows - 1);
    int row = std::clamp(static_cast<int>(std::trunc((location.y - top + 3) / 40)), 0, rows - 1);
    return std::min(row * 4 + column, others);
}

std::optional<int> WallModel::landingIndex() const {
    if (!drag.get() || !drag.get()->target) return std::nullopt;
    return drag.get()->target->beforeItem();
}

void WallModel::endDrag(bool commit) {
    if (!drag.get()) return;
    Drag ended = *drag.get();
    drag.set(std::nullopt);
    if (!commit || !ended.target) return;
    apply(ended.subject, *ended.target, ended.fromPlate);
    rebuild(false);
}

bool WallModel::cancelDragOnEscape() {
    if (!drag.get()) return false;
    endDrag(false);
    return true;
}

void WallModel::apply(const Drag::Subject& subject, const WallDropTarget& target, bool fromPlate) {
    BrowserModel& browser = *browser_;
    if (subject.kind == Drag::Subject::Kind::group) {
        if (auto* order = std::get_if<WallDropTarget::GroupOrder>(&target.value))
            browser.moveGroup(subject.id, order->index);
        return;
    }
    const std::string& t = subject.id;
    if (auto* insert = std::get_if<WallDropTarget::Insert>(&target.value)) {
        browser.move(t, insert->destination);
    } else if (auto* onto = std::get_if<WallDropTarget::Onto>(&target.value)) {
        for (const auto& group : browser.manualGroups.get()) {
            auto found = std::find(group.tabIDs.begin(), group.tabIDs.end(), onto->tabID);
            if (found == group.tabIDs.end()) continue;
            int position = static_cast<int>(found - group.tabIDs.begin());
            browser.move(t, TabDestination::group(group.id, position + 1));
            return;
        }
        if (fromPlate) browser.move(t, TabDestination::loose(0));
        if (auto made = browser.createGroup(std::nullopt, std::nullopt, {onto->tabID, t})) renamingGroupID.set(*made);
    } else if (auto* join = std::get_if<WallDropTarget::Join>(&target.value)) {
        browser.move(t, TabDestination::group(join->groupID, 0));
    } else if (auto* pin = std::get_if<WallDropTarget::Pin>(&target.value)) {
        browser.move(t, TabDestination::pinned(pin->index));
    } else if (target.isLauncher()) {
        if (TabPointer tab = browser.tab(t); tab && onLauncherDrop) onLauncherDrop(tab);
    }
}

}  // namespace vesk
