#pragma once
// The tabs of one window in their order: pinned tabs first, then loose tabs, then each manual
// group, with the pins, groups and moves that change it. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/base/published.h"
#include "core/browser/browser_tab.h"

namespace vesk {

// Where a moved tab goes; positions count from 0.
struct TabDestination {
    struct Loose {
        int index;
    };
    struct Group {
        std::string groupID;
        int index;
    };
    struct Pinned {
        int index;
    };
    std::variant<Loose, Group, Pinned> place;

    static TabDestination loose(int index) { return {Loose{index}}; }
    static TabDestination group(std::string groupID, int index) { return {Group{std::move(groupID), index}}; }
    static TabDestination pinned(int index) { return {Pinned{index}}; }
};

// Where a tab stood, to put it back there.
struct TabPosition {
    int orderedIndex = 0;
    std::optional<std::string> groupID;
    int indexInGroup = 0;
    int looseIndex = 0;
};

class TabOrder {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // The user changed the order or the groups: the window keeps it.
        virtual void orderChanged() = 0;
    };

    explicit TabOrder(Host& host) : host_(host) {}
    TabOrder(const TabOrder&) = delete;
    TabOrder& operator=(const TabOrder&) = delete;

    Published<std::vector<TabPointer>> tabs;
    Published<std::vector<ManualTabGroup>> manualGroups;
    // Raised on every change of `tabs` or `manualGroups`.
    Published<std::int64_t> layoutRevision{0};

    // Lists computed on every read.
    TabPointer tab(const std::string& id) const;
    std::vector<TabPointer> pinnedTabs() const;
    std::vector<TabPointer> looseTabs() const;
    std::vector<TabPointer> orderedTabs() const;
    std::set<std::string> groupedTabIDs() const;
    // The index of the first tab of `list` that is neither pinned nor grouped.
    int firstLooseIndex(const std::vector<TabPointer>& list) const;
    // The only tab of the window's own, agents' tabs aside.
    bool isLastOwnTab(const TabPointer& tab) const;
    // The ordered tabs among `ids` that can fold away: not pinned, not an agent's, with an address.
    std::vector<TabPointer> foldable(const std::vector<std::string>& ids) const;
    // The window's record keeps the user's own tabs, source views aside, and their groups.
    void write(SavedWindow& record) const;
    TabPosition positionOf(const std::string& tabID) const;

    void setTabs(std::vector<TabPointer> next);
    void setGroups(std::vector<ManualTabGroup> next);
    // A saved window's tabs and its groups, repaired.
    void restore(std::vector<TabPointer> restored, const std::vector<ManualTabGroup>& groups);

    // After its opener and the tabs the opener opened before it, in the opener's group when it has one.
    void place(TabPointer tab, const TabPointer& opener);
    void insertLoose(TabPointer tab, int index);
    void insertFirstLoose(const std::vector<TabPointer>& added);
    // Among the pinned tabs, in its group while the group stands, else among the loose tabs.
    void insertAt(TabPointer tab, const TabPosition& position);
    // A tab from another window, after the pinned tabs when pinned, else first among the loose; the
    // loose empty start tabs not in a split give way.
    void adopt(TabPointer tab, const std::function<bool(const std::string& id)>& inSplit);
    // Before the tab `beforeID`, or first among the loose tabs when it is gone.
    void insertBefore(TabPointer tab, const std::string& beforeID);
    // Takes the tabs out of the list and their groups; tabs they opened forget their opener.
    void remove(const std::set<std::string>& ids);
    void removeFromGroups(const std::set<std::string>& ids);

    // Pins and manual groups.
    void togglePin(TabPointer tab);
    std::optional<std::string> createGroup(const std::optional<std::string>& name, std::optional<SealPigment> color,
                                           const std::vector<std::string>& tabIDs);
    void renameGroup(const std::string& groupID, const std::string& name);
    void setGroupColor(const std::string& groupID, SealPigment color);
    void setGroupCollapsed(const std::string& groupID, bool collapsed);
    void toggleGroupCollapsed(const std::string& groupID);
    void ungroup(const std::string& groupID);
    // The group's members, in order.
    std::vector<std::string> membersOf(const std::string& groupID) const;
    static std::vector<ManualTabGroup> validGroups(const std::vector<ManualTabGroup>& groups,
                                                   const std::vector<TabPointer>& tabs);

    // Moving tabs and groups.
    void move(const std::string& tabID, const TabDestination& destination);
    void moveGroup(const std::string& groupID, int position);
    void addTabs(const std::vector<std::string>& tabIDs, const std::string& groupID);
    void removeFromGroup(const std::string& tabID);

private:
    void raiseLayout() { layoutRevision.set(layoutRevision.get() + 1); }
    void commit();
    // Sets the group's list when `change` changed the group.
    void changeGroup(const std::string& groupID, const std::function<bool(ManualTabGroup&)>& change);
    int insertionIndex(const TabPointer& opener) const;

    Host& host_;
};

}  // namespace vesk
