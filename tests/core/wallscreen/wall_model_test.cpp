// The wall model over a real window model: picking, held places, new groups, drags and drops.

#include <gtest/gtest.h>

#include "core/browser/window_fixture.h"
#include "core/wallscreen/tab_texts.h"
#include "core/wallscreen/wall_model.h"
#include "core/wallscreen/window_chrome.h"

namespace vesk::testing {
namespace {

using Kind = WallItem::Kind;

// Members are built in the order they are declared, so the window has to come before the wall that
// takes its model. The wall's clock reads `now` through `this`, so a Wall must stay where it was
// built, and time on that clock moves only when a test changes `now`.
struct Wall {
    Window window;
    WallModel wall;
    std::chrono::steady_clock::time_point now{};

    // In `tabs`, a star after a name pins that tab and "-" is a blank tab. Names listed in a group
    // are its members and leave the loose tabs.
    Wall(const std::string& tabs, const std::vector<GroupMembers>& groups = {}, const std::string& selected = "")
        : window(tabs, groups, selected), wall(window.model, [this] { return now; }) {
        // A wall of 256 whose list starts at y 186, as in the default window.
        wall.listFrame = {12, 186, 232, 600};
        // The plate covers y 8 to 132 and the launcher y 142 to 176, both above the list. The
        // points used by the drag tests are chosen against these numbers.
        wall.plateFrame = {8, 8, 240, 124};
        wall.launcherFrame = {8, 142, 240, 34};
    }

    // The list as names: "+" the new-tab row, "_" a gap, "|" a section end, "[G]" a header.
    std::string list() {
        // Changes to the window reach the items a little later, so the wait comes before the
        // reading. Several tests call list() just for this and ignore the string.
        settle();
        std::string out;
        for (const auto& item : wall.items.get()) {
            std::string word;
            switch (item.kind) {
                case Kind::newTab:
                    word = "+";
                    break;
                case Kind::gap:
                    word = "_";
                    break;
                case Kind::sectionEnd:
                    word = "|";
                    break;
                case Kind::groupHeader:
                    word = "[" + nameOfGroup(item.id) + "]";
                    break;
                case Kind::tab:
                    word = nameOf(window.model->tab(item.id));
                    break;
            }
            out += (out.empty() ? "" : " ") + word;
        }
        return out;
    }
    std::string nameOfGroup(const std::string& id) {
        for (const auto& group : window.model->manualGroups.get()) {
            if (group.id == id) return group.name;
        }
        // An id without a group shows up as "?" in the compared string, so the test fails with a
        // readable list.
        return "?";
    }
    // The names come in the window's tab order, not in the order they were picked. An id in the
    // picks whose tab is gone does not show here.
    std::string picked() {
        std::string out;
        for (const auto& tab : window.model->orderedTabs()) {
            if (wall.multiSelection.get().contains(tab->id())) out += (out.empty() ? "" : " ") + nameOf(tab);
        }
        return out;
    }
    // The y of the middle of item `index` in the wall's space.
    double middleOf(int index) {
        // Offsets count from the top of the list, so the list's own y is added. With "+ a b c |",
        // a is item 1 and its middle is 186 + 30 + 15 = 231. The index must be that of a present
        // item: the -1 that indexOf gives for a tab without a row would read outside the vectors.
        auto offsets = WallListLayout::offsets(wall.items.get());
        return wall.listFrame.y + offsets[static_cast<std::size_t>(index)] +
               wall.items.get()[static_cast<std::size_t>(index)].height() / 2;
    }
    int indexOf(const std::string& name) {
        const auto& items = wall.items.get();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].kind == Kind::tab && nameOf(window.model->tab(items[i].id)) == name)
                return static_cast<int>(i);
        }
        return -1;
    }
    // Starts a drag and moves it, but leaves it in flight, so the caller can look at the target
    // before calling endDrag. A tab without a row starts at y 100, which is on the plate. The
    // translation is worked out from the start, so it agrees with the location.
    void drag(const std::string& name, Point to) {
        int from = indexOf(name);
        Point start{100, from >= 0 ? middleOf(from) : 100};
        wall.beginDrag(WallModel::Drag::Subject::tab(window.id(name)), start, {0, 4});
        wall.updateDrag(to, {to.x - start.x, to.y - start.y});
    }
    static void settle() { spin(5); }
};

TEST(WallModel, BuildsAndFollowsTheWindow) {
    Wall one("A");
    EXPECT_EQ(one.list(), "+ A |");
    EXPECT_TRUE(one.wall.pins.get().empty());

    Wall wall("P* a b -", {}, "a");
    EXPECT_EQ(wall.list(), "+ a b |");
    EXPECT_EQ(wall.wall.pins.get(), std::vector<std::string>{wall.window.id("P")});
    auto blank = wall.window.tab("-");
    wall.window.model->select(blank);
    EXPECT_EQ(wall.list(), "a b - |") << "a selected blank tab replaces the new-tab row";
    // Empty until the items change. The check for false below therefore also fails if no change
    // was announced at all.
    std::optional<bool> disclosed;
    auto seen = wall.wall.items.observe([&] { disclosed = wall.wall.itemsChangeAnimated; });
    blank->url.set("https://typed.example/");
    blank->title.set("typed");
    wall.window.model->tabsRevision.set(wall.window.model->tabsRevision.get() + 1);
    EXPECT_EQ(wall.list(), "+ a b typed |") << "a blank tab that gets a page brings the row back";
    EXPECT_EQ(disclosed, false) << "at once";
    // The observer writes to a local that goes out of scope before the wall does, so the link is
    // cut first.
    seen.disconnect();
}

TEST(WallModel, PressesPickAndSelect) {
    struct Case {
        const char* name;
        const char* tabs;
        const char* selected;
        std::vector<std::pair<std::string, RowModifiers>> presses;
        const char* picked;
        const char* selectedAfter;
    };
    // The first flag is ctrl and the second is shift.
    RowModifiers ctrl{true, false}, shift{false, true}, plain{}, both{true, true};
    const std::vector<Case> cases = {
        {"ctrl adds the selected tab first", "A B C", "A", {{"B", ctrl}}, "A B", "A"},
        {"a second ctrl-click removes", "A B C", "A", {{"B", ctrl}, {"B", ctrl}}, "A", "A"},
        {"a pinned selected tab is not added", "A* B C", "A", {{"B", ctrl}}, "B", "A"},
        {"ctrl with shift acts as ctrl", "A B C", "A", {{"C", both}}, "A C", "A"},
        {"shift picks the run from the selected row", "A B C D E", "A", {{"D", shift}}, "A B C D", "A"},
        {"shift upwards", "A B C D E", "D", {{"B", shift}}, "B C D", "D"},
        {"shift from a pinned selected tab changes nothing", "P* A B", "P", {{"B", shift}}, "", "P"},
        {"a plain press empties the picks and selects",
         "A B C D",
         "A",
         {{"B", ctrl}, {"C", ctrl}, {"D", plain}},
         "",
         "D"},
    };
    // Each case gets its own wall, so no picks carry over. Just the plain press moves the
    // selection; ctrl and shift change the picks alone. With A selected, ctrl on B gives "A B",
    // and ctrl on B again takes B out but leaves A picked.
    for (const auto& c : cases) {
        Wall wall(c.tabs, {}, c.selected);
        wall.list();
        for (const auto& [name, modifiers] : c.presses) wall.wall.pressRow(wall.window.tab(name), modifiers);
        EXPECT_EQ(wall.picked(), c.picked) << c.name;
        EXPECT_EQ(wall.window.selectedName(), c.selectedAfter) << c.name;
    }
}

TEST(WallModel, ClosedRowsHoldTheirPlaceUntilThePointerLeaves) {
    Wall wall("a b c d", {}, "a");
    // The pointer has to be in the list before the row closes, since its leaving is what later
    // starts the closing up.
    wall.wall.pointerInList(true);
    wall.wall.closeInPlace(wall.window.tab("b"));
    EXPECT_EQ(wall.list(), "+ a _ c d |");
    EXPECT_TRUE(wall.wall.holdingPlaces.get());
    wall.wall.closeInPlace(wall.window.tab("c"));
    EXPECT_EQ(wall.list(), "+ a _ _ d |") << "the next row's gap follows the first";

    // The pointer is away for 150 ms, then the wait of 500 ms runs past the 0.4 s delay. Gaps that
    // are still there show that coming back stopped the countdown instead of just preceding its
    // end.
    wall.wall.pointerInList(false);
    spin(150);
    wall.wall.pointerInList(true);
    spin(500);
    EXPECT_EQ(wall.list(), "+ a _ _ d |") << "coming back within 0.4 s keeps the gaps";

    wall.wall.pointerInList(false);
    // The delay runs in real time, so the test polls for the end with a limit of 2000 ms and does
    // not count on an exact moment.
    EXPECT_TRUE(runUntil([&] { return !wall.wall.holdingPlaces.get(); }, 2000));
    EXPECT_EQ(wall.list(), "+ a d |");

    // This close goes straight to the window model and not through closeInPlace, and the pointer
    // is outside the list by now.
    wall.window.model->close(wall.window.tab("d"));
    EXPECT_EQ(wall.list(), "+ a |") << "a tab closed elsewhere leaves no gap";
}

TEST(WallModel, NewGroupsAndPickedTabsFollowTheWindow) {
    Wall pinned("P* a", {}, "P");
    // A null tab means the selected one, which here is pinned.
    EXPECT_EQ(pinned.wall.newGroup(nullptr), std::nullopt) << "a pinned selected tab makes no group";
    EXPECT_FALSE(pinned.wall.renamingGroupID.get());

    Wall wall("a b c", {}, "a");
    wall.list();
    auto made = wall.wall.newGroup(nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(wall.wall.renamingGroupID.get(), made);
    // A layout reads as pinned tabs, loose tabs, then the groups with their members. Nothing is
    // pinned here, so the string begins with a space.
    EXPECT_EQ(wall.window.layout(), " | b c | New group: a");

    wall.wall.pressRow(wall.window.tab("b"), {true, false});
    wall.wall.pressRow(wall.window.tab("c"), {true, false});
    // The names are in display order: a is now in a group, and groups come after the loose tabs.
    EXPECT_EQ(wall.picked(), "b c a") << "the selected tab joins the picks first";
    // Here a is the selected tab and already picked, so ctrl takes it out and does not add it
    // again.
    wall.wall.pressRow(wall.window.tab("a"), {true, false});
    EXPECT_EQ(wall.picked(), "b c");
    EXPECT_EQ(wall.wall.tabsForNewGroup(wall.window.tab("a")), std::vector<std::string>{wall.window.id("a")})
        << "a tab outside the picks stands alone";
    wall.window.model->close(wall.window.tab("c"));
    wall.list();
    EXPECT_EQ(wall.picked(), "b") << "closed tabs leave the picks";
}

TEST(WallModel, ComparableTabsAreThePickedPagesInDisplayOrder) {
    Wall wall("P* a b - c", {{"G", {"c"}}}, "a");
    wall.list();
    // The picks are set directly so that they can mix a pinned, a grouped, a loose and a blank
    // tab. The blank one drops out as it has no page, and a drops out once an agent owns it. P
    // comes before c because pinned tabs are displayed before groups.
    wall.wall.multiSelection.set({wall.window.id("P"), wall.window.id("c"), wall.window.id("a"), wall.window.id("-")});
    wall.window.tab("a")->agentOwner = "agent-1";
    EXPECT_EQ(wall.wall.tabsForCompare(wall.window.tab("c")),
              (std::vector<std::string>{wall.window.id("P"), wall.window.id("c")}));
    EXPECT_TRUE(wall.wall.tabsForCompare(wall.window.tab("b")).empty()) << "b is not picked";
}

TEST(WallModel, DropsApplyTheirTargets) {
    // The list: + a b c | [G] x y |   (rows 30, from y 186 in the wall)
    struct Case {
        const char* name;
        std::string dragged;
        // A function rather than a fixed point, because the rows can be measured only once the
        // case has its own wall.
        std::function<Point(Wall&)> to;
        const char* layout;
    };
    const std::vector<Case> cases = {
        {"onto a loose tab groups both, target first", "a",
         [](Wall& w) {
             // The middle of a loose row is between its two quarters, so this lands onto c. The
             // new group then stands before G.
             return Point{100, w.middleOf(w.indexOf("c"))};
         },
         "P | b | New group: c a | G: x y"},
        {"onto a group's tab lands after it", "a",
         [](Wall& w) {
             return Point{100, w.middleOf(w.indexOf("x"))};
         },
         "P | b c | G: x a y"},
        {"between rows inserts", "c",
         [](Wall& w) {
             // Row a starts at 216 and its middle is at 231, so this is y 218. That is 2/30 into
             // the row, in the upper quarter, which inserts before a.
             return Point{100, w.middleOf(w.indexOf("a")) - 13};
         },
         "P | c a b | G: x y"},
        {"12 points beside the list still targets it", "c",
         [](Wall& w) {
             // The list's right edge is at 12 + 232 = 244, so x 256 is the last whole point that
             // still counts. One more, in the next case, has no target.
             return Point{12 + 232 + 12, w.middleOf(w.indexOf("a")) - 13};
         },
         "P | c a b | G: x y"},
        {"further beside changes nothing", "c",
         [](Wall& w) {
             return Point{12 + 232 + 13, w.middleOf(w.indexOf("a")) - 13};
         },
         "P | a b c | G: x y"},
        {"onto the plate pins at the slot", "b",
         [](Wall&) {
             // Well inside the plate and past the first pin's column, so b takes slot 1, behind P.
             return Point{80, 120};
         },
         "P b | a c | G: x y"},
        {"within 4 points outside the plate still pins", "b",
         [](Wall&) {
             // The plate's left edge is at 8, so this is 3 points outside it. Being left of the
             // first pin gives slot 0, before P.
             return Point{5, 120};
         },
         "b P | a c | G: x y"},
        {"a header joins as first member", "a",
         [](Wall& w) {
             // The middle of x is 15 below the end of its header, so 20 higher is 5 above that
             // end. The point is in the header's lower part, which joins the group.
             return Point{100, w.middleOf(w.indexOf("x")) - 20};
         },
         "P | b c | G: a x y"},
    };
    for (const auto& c : cases) {
        Wall wall("P* a b c x y", {{"G", {"x", "y"}}}, "a");
        wall.list();
        wall.drag(c.dragged, c.to(wall));
        // True applies the target. The drag is cleared even when there is no target, as in the
        // case further beside the list.
        wall.wall.endDrag(true);
        EXPECT_EQ(wall.window.layout(), c.layout) << c.name;
        EXPECT_FALSE(wall.wall.drag.get()) << c.name;
    }
}

TEST(WallModel, DragLifecycle) {
    Wall wall("P* a b c", {}, "a");
    wall.list();
    wall.wall.beginDrag(WallModel::Drag::Subject::tab("no-such-tab"), {100, 200}, {0, 4});
    EXPECT_FALSE(wall.wall.drag.get()) << "a tab without a row or pin starts no drag";

    wall.drag("a", {100, wall.middleOf(wall.indexOf("c"))});
    ASSERT_TRUE(wall.wall.drag.get());
    int changes = 0;
    auto counting = wall.wall.drag.observe([&] { ++changes; });
    // The same location and translation are passed again, so nothing about the drag differs and
    // its observers must not be called.
    wall.wall.updateDrag(wall.wall.drag.get()->location, wall.wall.drag.get()->translation);
    EXPECT_EQ(changes, 0) << "a pointer that stays put wakes nobody";
    counting.disconnect();
    // The result tells whether Escape was used up by a drag. The drag is dropped without applying
    // its target, so a keeps its place although it was over c.
    EXPECT_TRUE(wall.wall.cancelDragOnEscape());
    EXPECT_FALSE(wall.wall.drag.get());
    EXPECT_FALSE(wall.wall.cancelDragOnEscape()) << "without a drag Escape goes on";
    EXPECT_EQ(wall.window.layout(), "P | a b c");

    wall.wall.multiSelection.set({wall.window.id("a"), wall.window.id("b"), wall.window.id("c")});
    // 13 below the middle is 28/30 into c, in its lower quarter, so the landing row is the one
    // after c.
    wall.drag("a", {100, wall.middleOf(wall.indexOf("c")) + 13});
    EXPECT_EQ(wall.wall.landingIndex(), wall.indexOf("c") + 1);
    wall.wall.endDrag(true);
    EXPECT_EQ(wall.window.layout(), "P | b c a") << "only the dragged tab moves";
    EXPECT_EQ(wall.picked(), "b c a") << "and the picks stay";

    int launched = 0;
    // The point below is inside the launcher's frame. The target shows at once, but the hook runs
    // on release, and just once.
    wall.wall.onLauncherDrop = [&](const TabPointer&) { ++launched; };
    wall.drag("b", {100, 150});
    EXPECT_TRUE(wall.wall.drag.get()->target->isLauncher());
    wall.wall.endDrag(true);
    EXPECT_EQ(launched, 1);
}

TEST(WallModel, ListChangesDiscloseExceptDuringADrag) {
    Wall wall("a b c d", {}, "a");
    wall.list();
    // One entry for each change of the items. The flag describes the change being announced, so it
    // must be set before the observers run, and it is read inside the callback.
    std::vector<bool> disclosed;
    auto seen = wall.wall.items.observe([&] { disclosed.push_back(wall.wall.itemsChangeAnimated); });
    wall.window.model->close(wall.window.tab("d"));
    wall.list();
    EXPECT_EQ(disclosed, std::vector<bool>{true}) << "a tab closed elsewhere";

    wall.drag("a", {100, wall.middleOf(wall.indexOf("c"))});
    wall.window.model->close(wall.window.tab("c"));
    wall.list();
    // The entry before this one was true, so the check also fails if closing c announced nothing.
    EXPECT_EQ(disclosed.back(), false) << "never during a drag";
    // False ends the drag without applying its target, so the order stays as it was for the steps
    // below.
    wall.wall.endDrag(false);

    wall.wall.pointerInList(true);
    wall.wall.closeInPlace(wall.window.tab("b"));
    wall.list();
    // Forgets the entry from closing b in place, so that just the closing up is counted.
    disclosed.clear();
    wall.wall.pointerInList(false);
    EXPECT_TRUE(runUntil([&] { return !wall.wall.holdingPlaces.get(); }, 2000));
    EXPECT_EQ(disclosed, std::vector<bool>{true}) << "the held places close up in one disclosure";
    seen.disconnect();
}

TEST(WallModel, GroupsDragAmongGroups) {
    // + a | [G] x |G [H] y |H
    Wall wall("a x y", {{"G", {"x"}}, {"H", {"y"}}}, "a");
    wall.list();
    auto header = [&](const std::string& name) {
        const auto& items = wall.wall.items.get();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].kind == Kind::groupHeader && items[i].id == wall.window.groupID(name))
                return static_cast<int>(i);
        }
        return -1;
    };
    auto group = [&](const std::string& name) { return WallModel::Drag::Subject::group(wall.window.groupID(name)); };
    wall.wall.beginDrag(WallModel::Drag::Subject::group("no-such-group"), {100, 200}, {0, 4});
    EXPECT_FALSE(wall.wall.drag.get()) << "a group without a header starts no drag";

    // Measured once and used for both drags, which works because the first one is released without
    // a move and leaves the rows alone.
    Point start{100, wall.middleOf(header("G"))};
    wall.wall.beginDrag(group("G"), start, {0, 4});
    ASSERT_TRUE(wall.wall.drag.get());
    EXPECT_EQ(wall.wall.drag.get()->originIndex, header("G"));
    wall.wall.endDrag(true);
    EXPECT_EQ(wall.window.layout(), " | a | G: x | H: y") << "released where it stands";

    wall.wall.beginDrag(group("G"), start, {0, 4});
    // The header of H is 28 high, so one point below its middle is enough to pass it. A tab at x
    // 300 would be beyond the 12 points allowed beside the list, but for a group just the height
    // counts. G lands after the last row, so the landing index is the list's size.
    wall.wall.updateDrag({300, wall.middleOf(header("H")) + 1}, {200, 60});
    EXPECT_EQ(wall.wall.landingIndex(), static_cast<int>(wall.wall.items.get().size()))
        << "wherever the pointer is across";
    wall.wall.endDrag(true);
    EXPECT_EQ(wall.window.layout(), " | a | H: y | G: x");
}

TEST(WallModel, ThePlateWinsAndALauncherWithoutAHookTakesNothing) {
    Wall wall("a b c", {}, "a");
    wall.list();
    // Both frames now cover the same area, so the point below is in both and the order in which
    // they are tried decides.
    wall.wall.launcherFrame = wall.wall.plateFrame;
    wall.drag("b", {100, 100});
    EXPECT_TRUE(wall.wall.drag.get()->target->isPin()) << "the plate before the launcher";
    wall.wall.endDrag(false);

    wall.wall.launcherFrame = {8, 142, 240, 34};
    wall.drag("b", {100, 150});
    EXPECT_TRUE(wall.wall.drag.get()->target->isLauncher());
    // No onLauncherDrop is set here. The launcher is still the target, but the release neither
    // calls anything nor moves b.
    wall.wall.endDrag(true);
    EXPECT_EQ(wall.window.layout(), " | a b c");
}

TEST(WallModel, WhatTheWallArrangedSurvivesARestart) {
    TempFolder folder;
    SessionFile file{folder / "session.json"};
    std::string before;
    {
        // All of the first run lives in this block, so the second wall has just the saved file to
        // build from.
        auto session = BrowserSession::load(file);
        Window window("P* a b c d", {}, "a", BrowsingMode::normal, session);
        WallModel wall(window.model);
        wall.listFrame = {12, 186, 232, 600};
        wall.plateFrame = {8, 8, 240, 124};
        // 15 is half of a tab row. A tab without a row gives -100, which is above the list and the
        // plate.
        auto rowMiddle = [&](const std::string& name) {
            auto offsets = WallListLayout::offsets(wall.items.get());
            const auto& items = wall.items.get();
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (items[i].kind == Kind::tab && items[i].id == window.id(name))
                    return wall.listFrame.y + offsets[i] + 15;
            }
            return -100.0;
        };
        auto drop = [&](const std::string& name, Point at) {
            wall.beginDrag(WallModel::Drag::Subject::tab(window.id(name)), {100, rowMiddle(name)}, {0, 4});
            // The translation stays at zero and the drops still land, since the target comes from
            // the location.
            wall.updateDrag(at, {0, 0});
            wall.endDrag(true);
            // The rows have to be rebuilt before the next call to rowMiddle, as each drop moves
            // the tabs that the following point is measured from.
            spin(5);
        };
        drop("c", {100, rowMiddle("a")});       // onto a loose tab: a new group of a and c
        drop("d", {100, rowMiddle("b") - 13});  // between rows: before b
        // Far to the right on the plate, but P is the one other pin, so the slot is held at 1.
        drop("b", {200, 100});                  // onto the plate: pinned after P
        before = window.layout();
        // If the drops already went wrong, the restart has nothing useful to compare, so the test
        // stops.
        ASSERT_EQ(before, "P b | d | New group: a c");
        // The session asks this function for the windows when it saves, so save() must run while
        // the window is alive.
        session->windows = [&] { return std::vector<SavedWindow>{window.model->windowSnapshot()}; };
        session->save();
    }
    auto restarted = BrowserSession::load(file);
    // Also guards the front() below, which needs at least one saved window.
    ASSERT_EQ(restarted->savedWindows().size(), 1u);
    BrowserModel::Options options;
    options.preferences = &Window::preferences();
    options.session = restarted;
    options.restoring = restarted->savedWindows().front();
    auto model = BrowserModel::make(std::move(options));
    WallModel wall(model);
    EXPECT_EQ(join(model->pinnedTabs()) + " | " + join(model->looseTabs()), "P b | d");
    ASSERT_EQ(model->manualGroups.get().size(), 1u);
    EXPECT_EQ(model->manualGroups.get().front().name, "New group");
    std::string rows;
    // Tabs are written by name, a group header as "[" and the other kinds as ".".
    for (const auto& item : wall.items.get())
        rows += item.kind == Kind::tab ? nameOf(model->tab(item.id)) : item.kind == Kind::groupHeader ? "[" : ".";
    EXPECT_EQ(rows, ".d.[ac.") << "the new-tab row, d, the loose end, the group's header, a, c and its end";
}

TEST(WallModel, PinnedTabFromThePlateOntoALooseTab) {
    Wall wall("P* a b", {}, "a");
    wall.list();
    wall.wall.beginDrag(WallModel::Drag::Subject::tab(wall.window.id("P")), {30, 110}, {0, 4});
    ASSERT_TRUE(wall.wall.drag.get());
    EXPECT_TRUE(wall.wall.drag.get()->fromPlate);
    // A pinned tab has no row to start from, so the origin is the list's size, which matches no
    // row.
    EXPECT_EQ(wall.wall.drag.get()->originIndex, static_cast<int>(wall.wall.items.get().size()));
    wall.wall.updateDrag({100, wall.middleOf(wall.indexOf("b"))}, {70, 100});
    wall.wall.endDrag(true);
    // The drop takes P out of the pins, and the tab it was dropped onto comes first in the group.
    // The new group goes straight into renaming, like one made by newGroup.
    EXPECT_EQ(wall.window.layout(), " | a | New group: b P");
    EXPECT_TRUE(wall.wall.renamingGroupID.get());
}

TEST(WallModel, PinSlotsOnThePlate) {
    Wall three("P* Q* R* a");
    three.list();
    // Plate (8, 8, 240, 124): pitch 57.5; one row from y 82.
    EXPECT_EQ(three.wall.pinSlot({20, 100}, three.window.id("a")), 0);
    // The pins start 8 inside the plate, so the third begins at 8 + 8 + 2 × 57.5 = 131. The point
    // is in the gap just before it and already counts as slot 2.
    EXPECT_EQ(three.wall.pinSlot({130, 100}, three.window.id("a")), 2);
    EXPECT_EQ(three.wall.pinSlot({240, 100}, three.window.id("a")), 3) << "right of the last pin: the slot after it";
    // P is itself one of the three pins, so the others are Q and R and the last slot is 2.
    EXPECT_EQ(three.wall.pinSlot({240, 100}, three.window.id("P")), 2) << "at most the number of other pins";
    Wall four("P* Q* R* S* a");
    four.list();
    // With four others the dragged tab would be a fifth tile, and four fit in a row. The point is
    // in the first column of the second row, so the slot is 4 + 0.
    EXPECT_EQ(four.wall.pinSlot({20, 125}, four.window.id("a")), 4) << "four others: two rows";
}

TEST(WallModel, HoverPausesAfterScrolling) {
    Wall wall("a");
    // The clock still stands at its zero point. A wall that has not been scrolled must not be
    // taken for one that scrolled just now.
    EXPECT_FALSE(wall.wall.hoverSuppressed());
    wall.wall.noteScroll();
    EXPECT_TRUE(wall.wall.hoverSuppressed());
    // The test's own clock is moved forward, so the pause ends without any waiting.
    wall.now += std::chrono::milliseconds(121);
    EXPECT_FALSE(wall.wall.hoverSuppressed());
}

TEST(WindowChrome, MirrorsTheWindowAndPins) {
    Wall wall("P* a b", {}, "a");
    wall.list();
    WindowChrome chrome(*wall.window.model, wall.wall, nullptr, nullptr);
    EXPECT_EQ(chrome.pinCount.get(), 1);
    int changes = 0;
    auto links = chrome.observe([&] { ++changes; });
    wall.window.model->setTabLayout(TabLayout::vertical);
    EXPECT_EQ(changes, 0) << "the same tab layout publishes nothing";
    wall.window.model->setSidebarVisible(false);
    EXPECT_FALSE(chrome.wallVisible.get());
    wall.drag("b", {20, 120});
    // The count is 2 only while the drag has its target on the plate. Dropping the drag unapplied
    // brings it back to 1.
    EXPECT_EQ(chrome.pinCount.get(), 2) << "a tab over a pin slot makes room for one more pin";
    wall.wall.endDrag(false);
    EXPECT_EQ(chrome.pinCount.get(), 1);
    wall.window.model->threadsPanelVisible.set(true);
    EXPECT_TRUE(chrome.threadsOpen.get());
    for (auto& link : links) link.disconnect();

    Window privateWindow("a", {}, "a", BrowsingMode::private_);
    // The panel is on before the chrome is built, and then goes off and on again. This covers both
    // the value taken at the start and the one that follows a change.
    privateWindow.model->threadsPanelVisible.set(true);
    WallModel privateWall(privateWindow.model);
    WindowChrome privateChrome(*privateWindow.model, privateWall, nullptr, nullptr);
    privateWindow.model->threadsPanelVisible.set(false);
    privateWindow.model->threadsPanelVisible.set(true);
    EXPECT_FALSE(privateChrome.threadsOpen.get()) << "a private window never opens the threads panel";
}

TEST(WindowChrome, WidePanelForComparisonsOfMoreThanTwoTabs) {
    auto thread = [](const std::string& id, int tabs) {
        AgentThread made;
        made.id = id;
        // Zero tabs leave the comparison empty. The loop below then does not run, so the empty
        // optional is not reached into.
        if (tabs > 0) made.comparison = Comparison{};
        for (int i = 0; i < tabs; ++i)
            made.comparison->tabs.push_back({.ref = "T" + std::to_string(i + 1), .url = "https://x.example/"});
        return made;
    };
    std::vector<AgentThread> threads = {thread("three", 3), thread("plain", 0), thread("two", 2)};
    // Without a selection the first thread decides, and its three tabs are more than two. An id
    // that matches no thread gives false and does not fall back to the first.
    EXPECT_TRUE(WindowChrome::isWide(threads, std::nullopt)) << "nothing selected: the first thread";
    EXPECT_FALSE(WindowChrome::isWide(threads, std::string("plain")));
    EXPECT_FALSE(WindowChrome::isWide(threads, std::string("two")));
    EXPECT_FALSE(WindowChrome::isWide(threads, std::string("missing")));
}

// Makes a tab one an agent drives for thread-7, through an agent tab that may carry a name.
void driven(BrowserTab& tab, std::optional<std::string> agentName) {
    // The owner on the tab gives the thread in the sentence, and the agent tab gives the agent's
    // name. Without a name the sentence says "an agent".
    tab.agentOwner = "thread-7";
    BackgroundAgentTab agentTab;
    agentTab.id = tab.id();
    agentTab.owner = "thread-7";
    agentTab.agentName = std::move(agentName);
    tab.agentTab.set(agentTab);
}

TEST(TabTexts, StateSentence) {
    Window window("a b");
    auto tab = window.tab("a");
    struct Case {
        const char* name;
        std::function<void(BrowserTab&)> set;
        bool selected;
        const char* sentence;
    };
    const std::vector<Case> cases = {
        {"nothing to say", [](BrowserTab&) {}, false, ""},
        {"loading and playing",
         [](BrowserTab& t) {
             t.loading.set(true);
             t.isPlayingAudio.set(true);
         },
         true, "Loading, Playing sound"},
        {"a crash wins over loading",
         [](BrowserTab& t) {
             t.loading.set(true);
             t.pageFailure.set(PageFailure{.crashed = true});
         },
         false, "Page stopped"},
        {"muted and playing",
         [](BrowserTab& t) {
             t.isPlayingAudio.set(true);
             t.audioMuted.set(true);
         },
         false, "Muted"},
        {"muted, not playing", [](BrowserTab& t) { t.audioMuted.set(true); }, false, ""},
        {"asleep unless selected", [](BrowserTab& t) { t.isDiscarded.set(true); }, false, "Asleep"},
        {"asleep but selected", [](BrowserTab& t) { t.isDiscarded.set(true); }, true, ""},
        {"unread", [](BrowserTab& t) { t.selection.hasUnread.set(true); }, false, "Changed since you looked"},
        {"an agent's tab without its agent tab", [](BrowserTab& t) { t.agentOwner = "thread-7"; }, false,
         "Opened by an agent for thread-7"},
        {"an agent's tab names its agent", [](BrowserTab& t) { driven(t, "Codex"); }, false,
         "Opened by Codex for thread-7"},
        {"an agent tab without a name", [](BrowserTab& t) { driven(t, std::nullopt); }, false,
         "Opened by an agent for thread-7"},
    };
    // The setters leave their state on the tab, so each case works on a new window.
    for (const auto& c : cases) {
        Window fresh("a");
        auto each = fresh.tab("a");
        c.set(*each);
        EXPECT_EQ(tab_texts::accessibilityState(*each, c.selected), c.sentence) << c.name;
    }
    tab->loading.set(true);
    // The given text comes first and the tab's state follows after a comma.
    EXPECT_EQ(tab_texts::accessibilityValue(*tab, std::string("Picked for a new group")),
              "Picked for a new group, Loading");
    Window blank("-");
    EXPECT_EQ(tab_texts::title(*blank.model->tabs.get().front()), "New tab");
    EXPECT_EQ(tab_texts::tooltip(*blank.model->tabs.get().front()), "New tab");
    driven(*tab, "Claude Code");
    // The tab is still loading from above, but the tooltip holds just the title and the line about
    // the agent.
    EXPECT_EQ(tab_texts::tooltip(*tab), "a\nOpened by Claude Code for thread-7");
}

}  // namespace
}  // namespace vesk::testing
