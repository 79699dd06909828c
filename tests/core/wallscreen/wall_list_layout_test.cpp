// The wall's item list, its geometry and the drop targets of dragged tabs and groups.

#include <gtest/gtest.h>

#include "core/wallscreen/wall_list_layout.h"

namespace vesk {
namespace {

using L = WallListLayout;
using Item = WallItem;

L::TabState tab(const std::string& id, bool pinned = false, bool blank = false) { return {id, pinned, blank}; }

ManualTabGroup group(const std::string& id, std::vector<std::string> members, bool collapsed = false) {
    ManualTabGroup made;
    made.id = id;
    made.tabIDs = std::move(members);
    made.collapsed = collapsed;
    return made;
}

// The destination is a place in the order of the tabs, while `before` is the row of the item list
// that the drop lands in front of. A drop past the last row carries the list's size.
WallDropTarget insert(TabDestination destination, int before) { return {WallDropTarget::Insert{destination, before}}; }
WallDropTarget onto(const std::string& id) { return {WallDropTarget::Onto{id}}; }
WallDropTarget join(const std::string& id) { return {WallDropTarget::Join{id}}; }

// Each case compares the whole list, order included. The end of the loose section is there even
// without a loose tab, as the group of missing tabs shows, but not when there are neither tabs nor
// groups. A group with no existing member gets neither a header nor an end.
TEST(WallListLayout, ItemsFromTabsAndGroups) {
    struct Case {
        const char* name;
        std::vector<L::TabState> tabs;
        std::vector<ManualTabGroup> groups;
        std::optional<std::string> selected;
        std::vector<Item> items;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, std::nullopt, {Item::newTab()}},
        {"one loose tab", {tab("A")}, {}, std::nullopt, {Item::newTab(), Item::tab("A"), Item::sectionEnd()}},
        {"a selected blank tab takes the new-tab row's place",
         {tab("A"), tab("B", false, true)},
         {},
         "B",
         {Item::tab("A"), Item::tab("B"), Item::sectionEnd()}},
        {"an unselected blank tab is hidden",
         {tab("A"), tab("B", false, true)},
         {},
         "A",
         {Item::newTab(), Item::tab("A"), Item::sectionEnd()}},
        {"pinned tabs are never loose rows; group members show even when pinned",
         {tab("P", true), tab("Q", true)},
         {group("G", {"Q"})},
         std::nullopt,
         {Item::newTab(), Item::sectionEnd(), Item::groupHeader("G"), Item::tab("Q", "G"), Item::sectionEnd("G")}},
        {"a collapsed group shows only its selected member",
         {tab("a"), tab("b"), tab("c")},
         {group("G", {"a", "b", "c"}, true)},
         "b",
         {Item::newTab(), Item::sectionEnd(), Item::groupHeader("G"), Item::tab("b", "G"), Item::sectionEnd("G")}},
        {"a collapsed group without the selection",
         {tab("a"), tab("b")},
         {group("G", {"a", "b"}, true)},
         std::nullopt,
         {Item::newTab(), Item::sectionEnd(), Item::groupHeader("G"), Item::sectionEnd("G")}},
        {"a group of missing tabs makes nothing",
         {},
         {group("G", {"ghost"})},
         std::nullopt,
         {Item::newTab(), Item::sectionEnd()}},
    };
    for (const auto& c : cases) EXPECT_EQ(L::items(c.tabs, c.groups, c.selected), c.items) << c.name;
}

TEST(WallListLayout, OffsetsAndHits) {
    std::vector<Item> items = {Item::newTab(), Item::tab("A"), Item::sectionEnd()};
    // The new-tab row and a tab row are 30 high and a section end is 6, so the starts are 0, 30
    // and 60 and the content is 66 high.
    EXPECT_EQ(L::offsets(items), (std::vector<double>{0, 30, 60}));
    EXPECT_EQ(L::contentHeight(items), 66);
    EXPECT_TRUE(L::offsets({}).empty());
    EXPECT_EQ(L::contentHeight({}), 0);
    // Hits run from 0 up to, but not including, the content height. At y 45 the point is 15 into
    // the second row, which starts at 30 and is 30 high, hence index 1 and fraction 0.5.
    auto top = L::hit(items, 0);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->index, 0);
    EXPECT_EQ(top->fraction, 0);
    auto middle = L::hit(items, 45);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->index, 1);
    EXPECT_DOUBLE_EQ(middle->fraction, 0.5);
    EXPECT_FALSE(L::hit(items, 66));
    EXPECT_FALSE(L::hit(items, 100));
    EXPECT_FALSE(L::hit(items, -1));
}

TEST(WallListLayout, TabDropTargets) {
    // newTab(0) a(30) b(60) end(90) header G(96) x(124) y(154) endG(184); content 190.
    std::vector<ManualTabGroup> groups = {group("G", {"x", "y"})};
    // The loose list still holds the dragged tab, and destinations count it too: a dropped behind
    // b is loose(2), not loose(1).
    std::vector<std::string> loose = {"a", "b"};
    auto items = L::items({tab("a"), tab("b"), tab("x"), tab("y")}, groups, std::nullopt);
    // The expected rows below go up to 8, the list's size, so a list of another length ends the
    // test here.
    ASSERT_EQ(items.size(), 8u);
    struct Case {
        const char* name;
        std::string dragging;
        double y;
        std::optional<WallDropTarget> target;
    };
    const std::vector<Case> cases = {
        {"above the list", "a", -1, std::nullopt},
        {"below the list ends the last group", "a", 500, insert(TabDestination::group("G", 2), 8)},
        {"anywhere on the new-tab row makes it the first loose tab", "b", 25, insert(TabDestination::loose(0), 1)},
        {"upper quarter of a loose row inserts before it", "a", 61, insert(TabDestination::loose(1), 2)},
        {"lower quarter inserts after it", "a", 89, insert(TabDestination::loose(2), 3)},
        {"exactly a quarter is onto the row", "a", 67.5, onto("b")},
        {"exactly three quarters is onto the row", "a", 82.5, onto("b")},
        {"the dragged tab's own row targets nothing", "b", 75, std::nullopt},
        {"the loose section's end", "x", 92, insert(TabDestination::loose(2), 3)},
        {"upper quarter of a header ends the loose tabs", "a", 97, insert(TabDestination::loose(2), 4)},
        {"the rest of a header joins the group", "a", 110, join("G")},
        {"middle of another group's row", "a", 139, onto("x")},
        {"own group's row before its middle inserts before", "y", 134, insert(TabDestination::group("G", 0), 5)},
        {"own group's row at its middle inserts after", "y", 139, insert(TabDestination::group("G", 1), 6)},
        {"the group's end", "a", 186, insert(TabDestination::group("G", 2), 7)},
    };
    // A loose row has a quarter at each end for inserting and the half between for landing onto
    // it. A row of the dragged tab's own group is split at its middle instead. At y 61 the point
    // is 1/30 into b, so the drop goes before b; at y 134 it is 10/30 into x, past a quarter but
    // above the middle, so y still goes before x.
    for (const auto& c : cases) EXPECT_EQ(L::dropTarget(c.dragging, c.y, items, loose, groups), c.target) << c.name;

    // These three rows are 66 high, so 500 is past the end. The dragged b has no row of its own
    // here and still gets a target.
    auto plain = L::items({tab("a")}, {}, std::nullopt);
    EXPECT_EQ(L::dropTarget("b", 500, plain, {"a"}, {}), insert(TabDestination::loose(1), 3))
        << "no groups: the end of the loose tabs";
}

TEST(WallListLayout, GroupDropTargets) {
    // newTab(0) a(30) end(60) G(66) x(94) endG(124) H(130) y(158) endH(188).
    std::vector<ManualTabGroup> groups = {group("G", {"x"}), group("H", {"y"})};
    // Headers are 28 high, so their middles are at 80 for G and 144 for H. At 145 G has passed H
    // and gets place 1, counted without G itself. The second number is a row of the list as it
    // stands: 9 is its size and 3 is the header of G. A place equal to the present one gives no
    // target.
    auto items = L::items({tab("a"), tab("x"), tab("y")}, groups, std::nullopt);
    EXPECT_EQ(L::groupDropTarget("G", 10, items, groups), std::nullopt) << "above every header's middle: stays";
    EXPECT_EQ(L::groupDropTarget("G", 145, items, groups), (WallDropTarget{WallDropTarget::GroupOrder{1, 9}}));
    EXPECT_EQ(L::groupDropTarget("H", 10, items, groups), (WallDropTarget{WallDropTarget::GroupOrder{0, 3}}));
    EXPECT_EQ(L::groupDropTarget("H", 145, items, groups), std::nullopt);
}

}  // namespace
}  // namespace vesk
