#include "core/browser/tab_selection.h"

#include <algorithm>

#include <glib.h>

#include "core/browser/tab_lists.h"

namespace vesk {
namespace {

using tab_lists::indexOf;

}  // namespace

TabSelection::TabSelection(const TabOrder& order, Host& host)
    : mediaClock([] { return static_cast<double>(g_get_monotonic_time()) / 1e6; }), order_(order), host_(host) {}

TabPointer TabSelection::active() const { return selected.get() ? order_.tab(*selected.get()) : nullptr; }

void TabSelection::write(SavedWindow& record) const {
    if (lastPersonal && tab_lists::savedIDs(record).contains(*lastPersonal)) {
        record.selected = lastPersonal;
    } else if (!record.tabs.empty()) {
        record.selected = record.tabs.front().id;
    }
}

TabPointer TabSelection::shown() const { return host_.showsTabs() ? active() : nullptr; }

std::vector<TabPointer> TabSelection::visibleTabs() const {
    const auto grouped = order_.groupedTabIDs();
    std::vector<TabPointer> out;
    for (const auto& each : order_.orderedTabs()) {
        if (!each->isEmptyStartTab() || each->id() == selected.get() || grouped.contains(each->id()))
            out.push_back(each);
    }
    return out;
}

void TabSelection::set(const std::optional<std::string>& id) {
    std::optional<std::string> old = selected.get();
    selected.set(id);
    if (auto chosen = active()) {
        chosen->lastActivatedAt = now();
        if (!chosen->agentOwner) lastPersonal = chosen->id();
    }
    if (old == id) return;
    double t = mediaClock();
    recent_.push_back(t);
    std::erase_if(recent_, [t](double time) { return t - time > 1.0; });
    updateMark(recent_.size() < 4);
    host_.selectionMoved();
}

void TabSelection::updateMark(bool animated) {
    TabPointer showing = shown();
    TabPointer before = marked_.lock();
    if (before && before == showing && showing->selection.isSelected.get()) return;
    mark.animation = animated && animation ? animation() : std::any{};
    if (before && before != showing) {
        before->selection.isSelected.set(false);
        before->hiddenSince = host_.hiddenTime();
    }
    if (showing) {
        if (!showing->selection.isSelected.get()) {
            showing->selection.isSelected.set(true);
            if (showing->reloadsWhenShown) showing->reloadAfterCrash();
            showing->presentNextSignIn();
        }
        showing->hiddenSince.reset();
        showing->selection.hasUnread.set(false);
        marked_ = showing;
    } else {
        marked_.reset();
    }
    mark.tabID.set(showing ? std::optional<std::string>(showing->id()) : std::nullopt);
}

TabPointer TabSelection::relative(int offset) const {
    auto list = visibleTabs();
    if (list.empty()) return nullptr;
    int n = static_cast<int>(list.size());
    int c = selected.get() ? std::max(indexOf(list, *selected.get()), 0) : 0;
    return list[static_cast<std::size_t>(((c + offset) % n + n) % n)];
}

TabPointer TabSelection::numbered(int number) const {
    auto list = visibleTabs();
    if (number < 1 || number > 9) return nullptr;
    int index = (number == 9 ? static_cast<int>(list.size()) : number) - 1;
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
}

std::optional<std::string> TabSelection::next(const TabPointer& removed, const std::vector<TabPointer>& list,
                                              bool preferOpener) const {
    auto isOpen = [&](const std::string& id) { return order_.tab(id) != nullptr; };
    if (preferOpener && removed->openerID && isOpen(*removed->openerID)) return removed->openerID;
    if (removed->agentOwner && lastPersonal && isOpen(*lastPersonal)) return lastPersonal;
    auto firstOf = [](const std::vector<TabPointer>& tabs) -> std::optional<std::string> {
        if (tabs.empty()) return std::nullopt;
        return tabs.front()->id();
    };
    int at = indexOf(list, removed->id());
    if (at < 0) {
        if (auto first = firstOf(visibleTabs())) return first;
        return firstOf(order_.tabs.get());
    }
    for (std::size_t i = static_cast<std::size_t>(at) + 1; i < list.size(); ++i) {
        if (isOpen(list[i]->id())) return list[i]->id();
    }
    for (int i = at - 1; i >= 0; --i) {
        if (isOpen(list[static_cast<std::size_t>(i)]->id())) return list[static_cast<std::size_t>(i)]->id();
    }
    return firstOf(order_.tabs.get());
}

}  // namespace vesk
