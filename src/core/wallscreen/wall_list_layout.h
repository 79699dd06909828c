#pragma once
// The wall's tab list as plain values: the items built from the window's tabs and manual groups
// (the new-tab row, loose tabs, each group's header, rows and closing gap), their heights and
// offsets, the item under a position, and where a dragged tab or group would land. Positions are
// in the list's content coordinates (0 at the first item's top, downwards, scrolling ignored).

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/browser/browser_model.h"

namespace vesk {

struct WallItem {
    enum class Kind { tab, groupHeader, sectionEnd, gap, newTab };
    Kind kind = Kind::newTab;
    // The tab's id for `tab`, the group's for `groupHeader` and a group's `sectionEnd`, the gap's
    // id for `gap`; empty for `newTab` and the loose tabs' `sectionEnd`.
    std::string id;
    // The group a `tab` row is listed under; none for a loose tab.
    std::optional<std::string> group;

    bool operator==(const WallItem&) const = default;
    double height() const;

    static WallItem tab(std::string id, std::optional<std::string> group = std::nullopt) {
        return {Kind::tab, std::move(id), std::move(group)};
    }
    static WallItem groupHeader(std::string id) { return {Kind::groupHeader, std::move(id), std::nullopt}; }
    static WallItem sectionEnd(std::optional<std::string> group = std::nullopt) {
        return {Kind::sectionEnd, group.value_or(""), std::nullopt};
    }
    static WallItem gap(std::string id) { return {Kind::gap, std::move(id), std::nullopt}; }
    static WallItem newTab() { return {}; }
};

// Where a dragged tab or group would land.
struct WallDropTarget {
    struct Insert {
        TabDestination destination;
        int beforeItem;
    };
    struct Onto {
        std::string tabID;
    };
    struct Join {
        std::string groupID;
    };
    struct Pin {
        int index;
    };
    struct GroupOrder {
        int index;
        int beforeItem;
    };
    struct Launcher {};
    std::variant<Insert, Onto, Join, Pin, GroupOrder, Launcher> value;

    bool operator==(const WallDropTarget& other) const;
    // The item index the drop line is drawn before, for insertions and group moves.
    std::optional<int> beforeItem() const;
    bool isPin() const { return std::holds_alternative<Pin>(value); }
    bool isLauncher() const { return std::holds_alternative<Launcher>(value); }
};

bool operator==(const TabDestination& a, const TabDestination& b);

struct WallListLayout {
    static constexpr double rowHeight = 30;
    static constexpr double headerHeight = 28;
    static constexpr double sectionGap = 6;
    static constexpr double dragThreshold = 4;

    struct TabState {
        std::string id;
        bool pinned = false;
        bool isEmptyStartTab = false;
        bool operator==(const TabState&) const = default;
    };

    struct Hit {
        int index;
        double fraction;
    };

    static std::vector<WallItem> items(const std::vector<TabState>& tabs, const std::vector<ManualTabGroup>& groups,
                                       const std::optional<std::string>& selected);
    static std::vector<double> offsets(const std::vector<WallItem>& items);
    static double contentHeight(const std::vector<WallItem>& items);
    static std::optional<Hit> hit(const std::vector<WallItem>& items, double y);
    static std::optional<WallDropTarget> dropTarget(const std::string& dragging, double y,
                                                    const std::vector<WallItem>& items,
                                                    const std::vector<std::string>& looseOrder,
                                                    const std::vector<ManualTabGroup>& groups);
    static std::optional<WallDropTarget> groupDropTarget(const std::string& dragging, double y,
                                                         const std::vector<WallItem>& items,
                                                         const std::vector<ManualTabGroup>& groups);
    // The insertion before item `index` (0 to the number of items).
    static WallDropTarget insertion(int index, const std::vector<WallItem>& items,
                                    const std::vector<std::string>& looseOrder,
                                    const std::vector<ManualTabGroup>& groups);
};

}  // namespace vesk
