// Pins, manual groups, moves and folded groups.

#include "window_fixture.h"

namespace vesk::testing {
namespace {

// One row of a table: the window to build, the action to run on it and the layout that must come
// out. In `tabs` a star marks a pinned tab. `layout` reads pinned, then loose, then each group
// with its members, parted by bars, so "P x | a" means P and x are pinned and a is loose.
struct Step {
    const char* name;
    const char* tabs;
    std::vector<GroupMembers> groups;
    std::function<void(Window&)> act;
    const char* layout;
};

// Builds a new window for each row, so no row sees what an earlier one left behind. EXPECT_EQ does
// not end the test, so a failing row is reported under its name and the rest still run.
void runSteps(const std::vector<Step>& steps) {
    for (const auto& step : steps) {
        Window window(step.tabs, step.groups, "");
        step.act(window);
        EXPECT_EQ(window.layout(), step.layout) << step.name;
    }
}

// A group left without members goes away, so pinning x, the whole of G, leaves no G in the layout.
// A new group keeps the order of the ids it is given: [y, w] takes y out of A and w from the loose
// tabs, and "new: y w" stands right after A, where y came from. Regrouping z empties B, and the
// new group then comes before A.
TEST(TabGroups, PinsAndGroupsKeepTheirRules) {
    // Tabs that lose their pin or their group enter at the front of the loose ones, in the order
    // they had: P goes before a b, and t1 t2 before l1 l2. closeGroup differs from ungroup in that
    // the members leave the window. In the row with repeated ids, [a, P, b, a] gives a group of a
    // and b while P stays pinned.
    runSteps({
        {"pinning the last member ends the group", "P* a x", {{"G", {"x"}}}, [](Window& w) { w.model->togglePin(w.tab("x")); }, "P x | a"},
        {"unpinning makes the first loose tab", "P* a b", {}, [](Window& w) { w.model->togglePin(w.tab("P")); }, " | P a b"},
        {"a group of [y, w] goes after the anchor group", "w x y z", {{"A", {"x", "y"}}, {"B", {"z"}}},
         [](Window& w) { w.model->createGroup(std::string("new"), std::nullopt, {w.id("y"), w.id("w")}); }, " |  | A: x | new: y w | B: z"},
        {"grouping every member of B drops B and goes first", "w x y z", {{"A", {"x", "y"}}, {"B", {"z"}}},
         [](Window& w) { w.model->createGroup(std::string("new"), std::nullopt, {w.id("z")}); }, " | w | new: z | A: x y"},
        {"repeated ids count once; pinned ids are skipped", "P* a b", {},
         [](Window& w) { w.model->createGroup(std::nullopt, std::nullopt, {w.id("a"), w.id("P"), w.id("b"), w.id("a")}); },
         "P |  | New group: a b"},
        {"ungrouping puts members first among the loose tabs", "l1 l2 t1 t2", {{"G", {"t1", "t2"}}},
         [](Window& w) { w.model->ungroup(w.groupID("G")); }, " | t1 t2 l1 l2"},
        {"closing a group closes every member", "a x y z", {{"G", {"x", "y", "z"}}},
         [](Window& w) { w.model->closeGroup(w.groupID("G")); }, " | a"},
    });
}

TEST(TabGroups, CreatingWithOnlyPinnedOrForeignIdsChangesNothing) {
    Window window("P* a", {}, "a");
    // Read before the call, so the comparison below catches a bump of the revision even when the
    // layout itself looks the same.
    auto revision = window.model->layoutRevision.get();
    // Once the pinned P and the unknown id are skipped the list is empty. The caller then gets
    // nullopt, and no empty group is left in the window.
    EXPECT_EQ(window.model->createGroup(std::nullopt, std::nullopt, {window.id("P"), "no-such-tab"}), std::nullopt);
    EXPECT_EQ(window.model->layoutRevision.get(), revision);
    EXPECT_TRUE(window.model->manualGroups.get().empty());
}

TEST(TabGroups, NamesAreCleanedAndColoursTakenInTurn) {
    Window window("a b c d", {}, "a");
    // The outer spaces are dropped and the newline inside becomes a space, so a name stays on one
    // line.
    auto id = window.model->createGroup(std::string("  two\nwords  "), std::nullopt, {window.id("a")});
    EXPECT_EQ(window.model->manualGroups.get().front().name, "two words");
    // A name is cut at 60 characters: 70 go in and 60 are kept. Renaming cleans the name just as
    // creating does.
    window.model->renameGroup(*id, std::string(70, 'x'));
    EXPECT_EQ(window.model->manualGroups.get().front().name, std::string(60, 'x'));
    auto revision = window.model->layoutRevision.get();
    window.model->renameGroup(*id, "   ");
    // This is the name already stored after the cut, so it counts as unchanged. The blank name
    // before it is refused rather than replaced by a default.
    window.model->renameGroup(*id, std::string(60, 'x'));
    EXPECT_EQ(window.model->layoutRevision.get(), revision) << "blank or unchanged names change nothing";

    // Three groups leave pigments free, and the answer must be one that none of them holds.
    std::vector<ManualTabGroup> groups(3);
    groups[0].color = SealPigment::ultramarine;
    groups[1].color = SealPigment::madder;
    groups[2].color = SealPigment::cerulean;
    EXPECT_EQ(ManualTabGroup::nextColor(groups), SealPigment::cobaltTeal);
    groups.clear();
    // One group for each of the eight values 0 to 7, so no pigment is free and the choice has to
    // depend on the last group.
    for (int i = 0; i < 8; ++i) groups.push_back(ManualTabGroup{.color = static_cast<SealPigment>(i)});
    // The last group now holds value 6 and the one before it holds 7. The turn goes on from the
    // last group's colour, so the answer is value 7, although another group has it already.
    std::swap(groups[6].color, groups[7].color);
    EXPECT_EQ(ManualTabGroup::nextColor(groups), SealPigment::rawUmber) << "all used, the last one paynesGrey";
    // Swapped back, the last group holds value 7, the end of the turn, and the next colour wraps
    // round to the first. A window without groups starts at that same colour.
    std::swap(groups[6].color, groups[7].color);
    EXPECT_EQ(ManualTabGroup::nextColor(groups), SealPigment::ultramarine);
    EXPECT_EQ(ManualTabGroup::nextColor({}), SealPigment::ultramarine);
}

TEST(TabGroups, SavedGroupsAreRepaired) {
    // Groups are repaired in their saved order, and a tab belongs to the first group that claims
    // it. G1 loses P because P is pinned, and keeps a and b. G2 finds b taken and keeps c. The
    // third group has only an id without a tab and the fourth only c, which is taken, so both are
    // empty and dropped.
    Window window("P* a b c", {{"G1", {"P", "a", "b"}}, {"G2", {"b", "c"}}, {"\t", {"ghost"}}, {"\t", {"c"}}});
    EXPECT_EQ(window.layout(), "P |  | G1: a b | G2: c");
    // Both groups have a member here, so both survive and their names can be seen. A name of one
    // tab character falls back to "New group", while a lone newline is kept as it is, unlike the
    // newline in a name given to createGroup.
    Window names("a b", {{"\t", {"a"}}, {"\n", {"b"}}});
    ASSERT_EQ(names.model->manualGroups.get().size(), 2u);
    EXPECT_EQ(names.model->manualGroups.get()[0].name, "New group");
    EXPECT_EQ(names.model->manualGroups.get()[1].name, "\n");
}

// Loose and group positions name a gap in the list as it was before the move. In l1 l2 l3, moving
// l1 to 2 means the gap before l3 and gives l2 l1 l3, and 3 is the gap at the end. Pinned
// positions name the final index instead: A to 2 in A B C gives B C A. Mixing up the two rules
// puts a tab one place off when it moves to the right.
TEST(TabMoves, AmongPinnedLooseAndGrouped) {
    using D = TabDestination;
    // Positions out of range are clamped: 10 means the end, -4 the start, and 5 among no pinned
    // tabs is 0. A move to another section also drops the pin or the old group, but only if the
    // target exists: with a missing group P stays pinned. addTabs takes x out of x z before
    // appending, which gives z x y and not x twice.
    runSteps({
        {"loose to 2", "l1 l2 l3", {}, [](Window& w) { w.model->move(w.id("l1"), D::loose(2)); }, " | l2 l1 l3"},
        {"loose to 3", "l1 l2 l3", {}, [](Window& w) { w.model->move(w.id("l1"), D::loose(3)); }, " | l2 l3 l1"},
        {"loose to 10", "l1 l2 l3", {}, [](Window& w) { w.model->move(w.id("l1"), D::loose(10)); }, " | l2 l3 l1"},
        {"loose to -4", "l1 l2 l3", {}, [](Window& w) { w.model->move(w.id("l3"), D::loose(-4)); }, " | l3 l1 l2"},
        {"grouped to loose 0 ends a one-tab group", "a b x", {{"G", {"x"}}}, [](Window& w) { w.model->move(w.id("x"), D::loose(0)); }, " | x a b"},
        {"pinned to loose 1 is unpinned", "P* a b", {}, [](Window& w) { w.model->move(w.id("P"), D::loose(1)); }, " | a P b"},
        {"group a to 2", "a b c", {{"G", {"a", "b", "c"}}}, [](Window& w) { w.model->move(w.id("a"), D::group(w.groupID("G"), 2)); }, " |  | G: b a c"},
        {"group a to 3", "a b c", {{"G", {"a", "b", "c"}}}, [](Window& w) { w.model->move(w.id("a"), D::group(w.groupID("G"), 3)); }, " |  | G: b c a"},
        {"group a to 0", "a b c", {{"G", {"a", "b", "c"}}}, [](Window& w) { w.model->move(w.id("a"), D::group(w.groupID("G"), 0)); }, " |  | G: a b c"},
        {"from a one-tab group to another", "x y z", {{"A", {"x"}}, {"B", {"y", "z"}}},
         [](Window& w) { w.model->move(w.id("x"), D::group(w.groupID("B"), 1)); }, " |  | B: y x z"},
        {"pinned into a group is unpinned", "P* a b", {{"G", {"b"}}}, [](Window& w) { w.model->move(w.id("P"), D::group(w.groupID("G"), 0)); }, " | a | G: P b"},
        {"into a missing group nothing changes", "P* a", {}, [](Window& w) { w.model->move(w.id("P"), D::group("no-such-group", 0)); }, "P | a"},
        {"pinned A to 2", "A* B* C*", {}, [](Window& w) { w.model->move(w.id("A"), D::pinned(2)); }, "B C A | "},
        {"pinned A to 1", "A* B* C*", {}, [](Window& w) { w.model->move(w.id("A"), D::pinned(1)); }, "B A C | "},
        {"pinned A to 0", "A* B* C*", {}, [](Window& w) { w.model->move(w.id("A"), D::pinned(0)); }, "A B C | "},
        {"loose to pinned 0 with none pinned", "a b", {}, [](Window& w) { w.model->move(w.id("b"), D::pinned(0)); }, "b | a"},
        {"grouped to pinned leaves the group", "a x y", {{"G", {"x", "y"}}}, [](Window& w) { w.model->move(w.id("y"), D::pinned(5)); }, "y | a | G: x"},
        {"addTabs appends, moving a member to the end and skipping strangers", "x y z", {{"G", {"x", "z"}}},
         [](Window& w) { w.model->addTabs({w.id("x"), "no-such-tab", w.id("y")}, w.groupID("G")); }, " |  | G: z x y"},
        {"removeFromGroup on a loose tab does nothing", "a x", {{"G", {"x"}}}, [](Window& w) { w.model->removeFromGroup(w.id("a")); }, " | a | G: x"},
    });
}

TEST(TabMoves, GroupsReorderAndAnUnchangedOrderIsNoChange) {
    // `order` lists the group names from first to last after the move, with the group moved to
    // `position`.
    struct Case {
        const char* group;
        int position;
        const char* order;
    };
    // The position is the final index among the groups: G1 to 2 ends up third. -3 is clamped to 0.
    // G2 to 1 is where it already stands, so that row expects no change.
    const Case cases[] = {{"G1", 2, "G2 G3 G1"}, {"G3", 0, "G3 G1 G2"}, {"G2", 1, "G1 G2 G3"}, {"G2", -3, "G2 G1 G3"}};
    for (const auto& each : cases) {
        Window window("a b c", {{"G1", {"a"}}, {"G2", {"b"}}, {"G3", {"c"}}});
        auto revision = window.model->layoutRevision.get();
        window.model->moveGroup(window.groupID(each.group), each.position);
        std::string order;
        for (const auto& group : window.model->manualGroups.get()) order += (order.empty() ? "" : " ") + group.name;
        EXPECT_EQ(order, each.order);
        // Checks both directions at once: the revision stays the same exactly when the order does,
        // so a move that does something must also bump it.
        EXPECT_EQ(window.model->layoutRevision.get() == revision, std::string(each.order) == "G1 G2 G3");
    }
}

TEST(FoldedGroups, FoldOnlyOrdinaryTabsAndSelectAsClosingWould) {
    Window window("P* a b c -", {{"G", {"c"}}}, "b");
    auto browser = std::make_shared<AgentTabFeed>();
    std::string agentID = newUUID();
    browser->tabs.set({{agentID, "task", "https://agent.example/", "agent", nullptr}});
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    // Opened from c, the child joins c's group G, so G still has a member once c is folded away.
    auto child = window.model->openLink("https://d.example/", window.tab("c"), false);
    child->title.set("d");
    child->url.set("https://d.example/");
    // The list mixes the kinds that may not be folded, a pinned tab, an agent's tab and a blank
    // one, with c and b. The last two are given against the display order to show that the record
    // does not follow the order of the list.
    std::vector<std::string> ids{window.id("P"), agentID, window.id("-"), window.id("c"), window.id("b")};
    auto folded = window.model->foldAway(ids, "Reading", "two pages");
    ASSERT_TRUE(folded);
    ASSERT_EQ(window.model->foldedGroups.get().size(), 1u);
    const auto& record = window.model->foldedGroups.get().front();
    ASSERT_EQ(record.tabs.size(), 2u);
    EXPECT_EQ(record.tabs[0].title, "b") << "display order";
    EXPECT_EQ(record.tabs[1].title, "c");
    EXPECT_EQ(window.layout(), "P | agent a - | G: d") << "the group keeps only the child, whose opener is gone";
    EXPECT_EQ(child->openerID, std::nullopt);
    // The selected b leaves, the blank tab after it is not visible while unselected, and c leaves
    // too. The child d is the first one left in display order.
    EXPECT_EQ(window.selectedName(), "d") << "the next visible tab after b";

    // Taking one tab out of the record leaves the record standing with the other. c comes back at
    // the front of the loose tabs, not in G, although G is still there.
    window.model->restoreFolded(*folded, record.tabs[1].id);
    ASSERT_EQ(window.model->foldedGroups.get().size(), 1u);
    EXPECT_EQ(window.model->foldedGroups.get().front().tabs.size(), 1u);
    EXPECT_EQ(window.layout(), "P | c agent a - | G: d");
    window.model->restoreFolded(*folded);
    EXPECT_TRUE(window.model->foldedGroups.get().empty());
    EXPECT_EQ(window.layout(), "P | b c agent a - | G: d");
    EXPECT_EQ(window.selectedName(), "d") << "reopened tabs are not selected";
}

TEST(FoldedGroups, FoldingEverythingLeavesABlankTabAndRestoreRenumbersOpeners) {
    Window window("A B", {}, "A");
    auto child = window.model->openLink("https://c.example/", window.tab("A"), false);
    child->title.set("C");
    child->url.set("https://c.example/");
    std::vector<std::string> ids;
    // ids[0] is the old id of A, which is compared with the id A has after it is restored.
    for (const auto& each : window.model->tabs.get()) ids.push_back(each->id());
    auto folded = window.model->foldAway(ids, "all", "");
    // A window is not left without tabs: when the last ones are folded away, a blank tab takes
    // their place and the selection. It stays when the others return in front of it.
    EXPECT_EQ(window.layout(), " | -");
    EXPECT_EQ(window.selectedName(), "-");
    window.model->restoreFolded(*folded);
    auto a = window.tab("A");
    auto c = window.tab("C");
    ASSERT_TRUE(a && c);
    EXPECT_NE(a->id(), ids[0]);
    // The restored tabs have new ids, so C's opener has to be translated from A's old id to its
    // new one. Kept as it was, it would point to a tab that no longer exists.
    EXPECT_EQ(c->openerID, a->id());
    EXPECT_EQ(window.tab("B")->openerID, std::nullopt);
    EXPECT_EQ(window.layout(), " | A C B -");
}

TEST(FoldedGroups, AGroupFoldedInOneWindowReopensInAnother) {
    // Both windows are given this one session, and through it a group folded in the first shows up
    // in the second.
    auto shared = BrowserSession::make(BrowserSession::Contents{.file = {Window::unsavedSessionPath()}, .saves = false});
    Window first("a b", {}, "a", BrowsingMode::normal, shared);
    Window second("x", {}, "x", BrowsingMode::normal, shared);
    auto folded = first.model->foldAway({first.id("b")}, "later", "");
    ASSERT_EQ(second.model->foldedGroups.get().size(), 1u);
    // The tab opens in the window that asks for it, and the record disappears from both, so it
    // can't be reopened a second time from the first window.
    second.model->restoreFolded(*folded);
    EXPECT_EQ(second.layout(), " | b x");
    EXPECT_TRUE(first.model->foldedGroups.get().empty());
    auto revision = second.model->layoutRevision.get();
    second.model->discardFolded("no-such-group");
    second.model->restoreFolded("no-such-group");
    EXPECT_EQ(second.model->layoutRevision.get(), revision);
}

TEST(FoldedGroups, ReopenedRecordsAreNewTabsWithOpenersRenumberedAmongThem) {
    auto session =
        BrowserSession::make(BrowserSession::Contents{.file = {Window::unsavedSessionPath()}, .saves = false});
    FoldedGroups folded;
    folded.follow(*session);
    SavedTab parent = SavedTab::fresh(), child = SavedTab::fresh(), stray = SavedTab::fresh();
    parent.pinned = true;
    child.openerID = parent.id;
    // This opener is not among the folded tabs, so there is no new id to translate it to and it
    // has to be dropped on reopening.
    stray.openerID = "a tab left open";
    auto id = folded.fold({parent, child, stray}, "later", "three pages");
    ASSERT_EQ(folded.groups.get().size(), 1u);
    EXPECT_EQ(folded.groups.get()[0].summary, "three pages");

    // An unknown tab id gives an empty result and takes nothing out, as the calls below still find
    // all three tabs.
    EXPECT_FALSE(folded.reopen(id, "no-such-tab"));
    auto one = folded.reopen(id, stray.id);
    ASSERT_TRUE(one && one->size() == 1u);
    EXPECT_EQ((*one)[0].openerID, std::nullopt);
    // Without a tab id the rest of the group comes back, in the order it was folded. The pin set
    // on the parent is dropped and the child's opener follows the parent to its new id.
    auto rest = folded.reopen(id);
    ASSERT_TRUE(rest && rest->size() == 2u);
    EXPECT_NE((*rest)[0].id, parent.id);
    EXPECT_FALSE((*rest)[0].pinned);
    EXPECT_EQ((*rest)[1].openerID, (*rest)[0].id);
    EXPECT_TRUE(folded.groups.get().empty());
    // The group went with its last tab, so its id is now unknown to both reopen and discard, and
    // both report failure.
    EXPECT_FALSE(folded.reopen(id));
    EXPECT_FALSE(folded.discard(id));
}

}  // namespace
}  // namespace vesk::testing
