#include "core/wallscreen/wall_list_layout.h"

#include <algorithm>
#include <set>

namespace vesk {

namespace {

int positionIn(const std::vector<std::string>& ids, const std::string& id, int missing) {
    auto found = std::find(ids.begin(), ids.end(), id);
    return found == ids.end() ? missing : static_cast<int>(found - ids.begin());
}

const ManualTabGroup* groupNamed(const std::vector<ManualTabGroup>& groups, const std::string& id) {
    for (const auto& group : groups) {
        if (group.id == id) return &group;
    }
    return nullptr;
}

int groupPosition(const std::vector<ManualTabGroup>& groups, const std::string& id) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].id == id) return static_cast<int>(i);
    }
    return 0;
}

}  // namespace

bool operator==(const TabDestination& a, const TabDestination& b) {
    if (a.place.index() != b.place.index()) return false;
    if (auto* loose = std::get_if<TabDestination::Loose>(&a.place))
        return loose->index == std::get<TabDestination::Loose>(b.place).index;
    if (auto* pinned = std::get_if<TabDestination::Pinned>(&a.place))
        return pinned->index == std::get<TabDestination::Pinned>(b.place).index;
    const auto& group = std::get<TabDestination::Group>(a.place);
    const auto& other = std::get<TabDestination::Group>(b.place);
    return group.groupID == other.groupID && group.index == other.index;
}

bool WallDropTarget::operator==(const WallDropTarget& other) const {
    if (value.index() != other.value.index()) return false;
    return std::visit(
        [&](const auto& mine) -> bool {
            using T = std::decay_t<decltype(mine)>;
            const auto& theirs = std::get<T>(other.value);
            if constexpr (std::is_same_v<T, Insert>)
                return mine.destination == theirs.destination && mine.beforeItem == theirs.beforeItem;
            if constexpr (std::is_same_v<T, Onto>) return mine.tabID == theirs.tabID;
            if constexpr (std::is_same_v<T, Join>) return mine.groupID == theirs.groupID;
            if constexpr (std::is_same_v<T, Pin>) return mine.index == theirs.index;
            if constexpr (std::is_same_v<T, GroupOrder>)
                return mine.index == theirs.index && mine.beforeItem == theirs.beforeItem;
            return true;
        },
        value);
}

std::optional<int> WallDropTarget::beforeItem() const {
    if (auto* insert = std::get_if<Insert>(&value)) return insert->beforeItem;
    if (auto* order = std::get_if<GroupOrder>(&value)) return order->beforeItem;
    return std::nullopt;
}

double WallItem::height() const {
    switch (kind) {
        case Kind::groupHeader:
            return WallListLayout::headerHeight;
        case Kind::sectionEnd:
            return WallListLayout::sectionGap;
        case Kind::tab:
        case Kind::gap:
        case Kind::newTab:
            return WallListLayout::rowHeight;
    }
    return WallListLayout::rowHeight;
}

std::vector<WallItem> WallListLayout::items(const std::vector<TabState>& tabs,
                                            const std::vector<ManualTabGroup>& groups,
                                            const std::optional<std::string>& selected) {
    std::set<std::string> grouped;
    for (const auto& group : groups) grouped.insert(group.tabIDs.begin(), group.tabIDs.end());
    std::set<std::string> known;
    for (const auto& tab : tabs) known.insert(tab.id);

    std::vector<const TabState*> loose;
    for (const auto& tab : tabs) {
        if (!tab.pinned && !grouped.contains(tab.id)) loose.push_back(&tab);
    }
    bool selectedBlank = false;
    for (const auto* tab : loose)
        selectedBlank = selectedBlank || (selected && tab->id == *selected && tab->isEmptyStartTab);

    std::vector<WallItem> out;
    if (!selectedBlank) out.push_back(WallItem::newTab());
    for (const auto* tab : loose) {
        if (tab->isEmptyStartTab && !(selected && tab->id == *selected)) continue;
        out.push_back(WallItem::tab(tab->id));
    }
    if (!groups.empty() || !loose.empty()) out.push_back(WallItem::sectionEnd());
    for (const auto& group : groups) {
        std::vector<std::string> members;
        for (const auto& id : group.tabIDs) {
            if (known.contains(id)) members.push_back(id);
        }
        if (members.empty()) continue;
        out.push_back(WallItem::groupHeader(group.id));
        for (const auto& id : members) {
            if (group.collapsed && !(selected && id == *selected)) continue;
            out.push_back(WallItem::tab(id, group.id));
        }
        out.push_back(WallItem::sectionEnd(group.id));
    }
    return out;
}

std::vector<double> WallListLayout::offsets(const std::vector<WallItem>& items) {
    std::vector<double> out;
    out.reserve(items.size());
    double top = 0;
    for (const auto& item : items) {
        out.push_back(top);
        top += item.height();
    }
    return out;
}

double WallListLayout::contentHeight(const std::vector<WallItem>& items) {
    double total = 0;
    for (const auto& item : items) total += item.height();
    return total;
}

std::optional<WallListLayout::Hit> WallListLayout::hit(const std::vector<WallItem>& items, double y) {
    if (y < 0) return std::nullopt;
    double top = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        double height = items[i].height();
        if (y < top + height) return Hit{static_cast<int>(i), (y - top) / height};
        top += height;
    }
    return std::nullopt;
}

WallDropTarget WallListLayout::insertion(int index, const std::vector<WallItem>& items,
                                         const std::vector<std::string>& looseOrder,
                                         const std::vector<ManualTabGroup>& groups) {
    auto insert = [index](TabDestination destination) {
        return WallDropTarget{WallDropTarget::Insert{destination, index}};
    };
    int looseCount = static_cast<int>(looseOrder.size());
    auto inGroup = [&](const std::string& group, const std::string& id, int missing) {
        const ManualTabGroup* found = groupNamed(groups, group);
        return found ? positionIn(found->tabIDs, id, missing) : missing;
    };
    if (index < static_cast<int>(items.size())) {
        const WallItem& below = items[static_cast<std::size_t>(index)];
        if (below.kind == WallItem::Kind::tab) {
            if (!below.group) return insert(TabDestination::loose(positionIn(looseOrder, below.id, looseCount)));
            return insert(TabDestination::group(*below.group, inGroup(*below.group, below.id, 0)));
        }
    }
    if (index <= 0) return insert(TabDestination::loose(looseCount));
    const WallItem& above = items[static_cast<std::size_t>(index - 1)];
    switch (above.kind) {
        case WallItem::Kind::groupHeader:
            return insert(TabDestination::group(above.id, 0));
        case WallItem::Kind::tab:
            if (!above.group) return insert(TabDestination::loose(positionIn(looseOrder, above.id, looseCount) + 1));
            return insert(TabDestination::group(*above.group, inGroup(*above.group, above.id, 0) + 1));
        case WallItem::Kind::sectionEnd: {
            if (above.id.empty()) return insert(TabDestination::loose(looseCount));
            const ManualTabGroup* group = groupNamed(groups, above.id);
            return insert(TabDestination::group(above.id, group ? static_cast<int>(group->tabIDs.size()) : 0));
        }
        case WallItem::Kind::gap:
            return insert(TabDestination::loose(looseCount));
        case WallItem::Kind::newTab:
            return insert(TabDestination::loose(0));
    }
    return insert(TabDestination::loose(looseCount));
}

std::optional<WallDropTarget> WallListLayout::dropTarget(const std::string& dragging, double y,
                                                         const std::vector<WallItem>& items,
                                                         const std::vector<std::string>& looseOrder,
                                                         const std::vector<ManualTabGroup>& groups) {
    auto found = hit(items, y);
    if (!found) {
        if (y < 0) return std::nullopt;
        return insertion(static_cast<int>(items.size()), items, looseOrder, groups);
    }
    int i = found->index;
    double f = found->fraction;
    const WallItem& item = items[static_cast<std::size_t>(i)];
    switch (item.kind) {
        case WallItem::Kind::newTab:
            return WallDropTarget{WallDropTarget::Insert{TabDestination::loose(0), i + 1}};
        case WallItem::Kind::sectionEnd:
        case WallItem::Kind::gap:
            return insertion(i, items, looseOrder, groups);
        case WallItem::Kind::groupHeader:
            if (f < 0.25) return insertion(i, items, looseOrder, groups);
            return WallDropTarget{WallDropTarget::Join{item.id}};
        case WallItem::Kind::tab:
            break;
    }
    if (item.id == dragging) return std::nullopt;
    if (f < 0.25) return insertion(i, items, looseOrder, groups);
    if (f > 0.75) return insertion(i + 1, items, looseOrder, groups);
    if (item.group) {
        const ManualTabGroup* group = groupNamed(groups, *item.group);
        if (group && std::find(group->tabIDs.begin(), group->tabIDs.end(), dragging) != group->tabIDs.end()) {
            return insertion(f < 0.5 ? i : i + 1, items, looseOrder, groups);
        }
    }
    return WallDropTarget{WallDropTarget::Onto{item.id}};
}

std::optional<WallDropTarget> WallListLayout::groupDropTarget(const std::string& dragging, double y,
                                                              const std::vector<WallItem>& items,
                                                              const std::vector<ManualTabGroup>& groups) {
    auto tops = offsets(items);
    int count = static_cast<int>(items.size());
    auto nextHeader = [&](int from) {
        for (int j = from; j < count; ++j) {
            if (items[static_cast<std::size_t>(j)].kind == WallItem::Kind::groupHeader) return j;
        }
        return count;
    };
    int candidate = 0;
    int line = nextHeader(0);
    for (int i = 0; i < count; ++i) {
        const WallItem& item = items[static_cast<std::size_t>(i)];
        if (item.kind != WallItem::Kind::groupHeader) continue;
        if (y > tops[static_cast<std::size_t>(i)] + headerHeight / 2) {
            candidate = groupPosition(groups, item.id) + 1;
            line = nextHeader(i + 1);
        }
    }
    int from = groupPosition(groups, dragging);
    int landing = from < candidate ? candidate - 1 : candidate;
    if (landing == from) return std::nullopt;
    return WallDropTarget{WallDropTarget::GroupOrder{landing, line}};
}

}  // namespace vesk
