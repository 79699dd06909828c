// Placement, selection, closing and reopening in one window.

#include "window_fixture.h"

namespace vesk::testing {
namespace {

TEST(TabOrder, DisplayOrderIsPinnedThenLooseThenGroups) {
    // The group lists d before c while the window lists c first, and the group's own order wins.
    // "ghost" matches no tab and is left out.
    Window window("c a P* d b", {{"G", {"d", "c", "ghost"}}}, "a");
    EXPECT_EQ(join(window.model->orderedTabs()), "P a b d c");
    EXPECT_EQ(window.layout(), "P | a b | G: d c");
}

TEST(TabOrder, BlankStartTabsAreVisibleOnlyWhenSelectedOrGrouped) {
    // With a selected, neither blank tab is visible. Selecting the one at index 1 shows that one
    // only, at its own place between a and b, and the other stays hidden.
    Window window("a - b -", {{"G", {"b"}}}, "a");
    EXPECT_EQ(join(window.model->visibleTabs()), "a b");
    window.model->select(window.model->tabs.get()[1]);
    EXPECT_EQ(join(window.model->visibleTabs()), "a - b");
}

// One window and the links opened in it, one after another, before the layout is compared.
struct PlacementCase {
    const char* name;
    const char* tabs;
    std::vector<GroupMembers> groups;
    // Each step opens a link in a new tab named `child` from the tab named `opener`.
    std::vector<std::pair<std::string, std::string>> opens;
    const char* layout;
};

// A link goes after its opener and after the unbroken run of that opener's children. With A C1 G
// C2 B, G being a child of C1, a new child of A passes C1 and stops at G, which gives A C1 C3 G C2
// B. A pinned opener can't have a loose tab next to it, so the link becomes the first loose one.
// In a group the same run is counted inside the group.
TEST(TabOrder, LinksArePlacedAfterTheirOpener) {
    const PlacementCase cases[] = {
        {"children line up after the opener", "A B", {}, {{"A", "C1"}, {"A", "C2"}}, " | A C1 C2 B"},
        {"a grandchild stops the run", "A B", {}, {{"A", "C1"}, {"A", "C2"}, {"C1", "G"}, {"A", "C3"}}, " | A C1 C3 G C2 B"},
        {"from a pinned tab it becomes the first loose tab", "P* A B", {}, {{"P", "L"}}, "P | L A B"},
        {"from a grouped tab it joins the group", "A x y", {{"G", {"y", "x"}}}, {{"y", "c1"}, {"y", "c2"}}, " | A | G: y c1 c2 x"},
        {"from an opener that has left it goes last", "A B", {}, {}, " | A B"},
    };
    for (const auto& each : cases) {
        Window window(each.tabs, each.groups, "A");
        for (const auto& [opener, child] : each.opens) {
            auto created = window.model->openLink("https://" + child + ".example/", window.tab(opener), false);
            // The tab is looked up and shown by its title, so it needs one before a later step can
            // name it as an opener, as C1 is for G.
            created->title.set(child);
            created->url.set("https://" + child + ".example/");
        }
        EXPECT_EQ(window.layout(), each.layout) << each.name;
        EXPECT_EQ(window.selectedName(), "A") << each.name << ": opening in the background keeps the selection";
    }
}

TEST(TabOrder, ForegroundLinkIsSelectedAndLoadsAsLink) {
    Window window("A B", {}, "A");
    auto created = window.model->openLink("https://c.example/", window.tab("A"), true);
    EXPECT_EQ(window.model->selected.get(), created->id());
    // Has to stop the test if no page was made, because the next line reads through the pointer.
    ASSERT_TRUE(window.pages.count(created->id()));
    // The whole list is compared, so a second load of the same address would fail as well.
    EXPECT_EQ(window.pages[created->id()]->loads, std::vector<std::string>{"https://c.example/"});
}

TEST(TabOrder, NewTabReusesTheIdleBlankTab) {
    Window window("P* a - b", {}, "b");
    // The blank tab between a and b is idle, so it is moved to the front of the loose tabs and
    // selected, and no second one is made.
    window.model->newTab();
    EXPECT_EQ(window.layout(), "P | - a b");
    EXPECT_EQ(window.selectedName(), "-");
    auto blank = window.model->active();
    // With the blank tab already selected, newTab has nothing to move or select. The changed token
    // is the one sign that it was called again, so only its being different is checked.
    auto token = window.model->focusStart.get();
    window.model->newTab();
    EXPECT_EQ(window.model->active(), blank);
    EXPECT_NE(window.model->focusStart.get(), token);
    EXPECT_EQ(window.model->tabs.get().size(), 4u);

    // Here the blank tab is a member of G. Reusing it would pull it out of the group or open the
    // new tab inside it, so a third tab is made.
    Window grouped("a -", {{"G", {"-"}}}, "a");
    grouped.model->newTab();
    EXPECT_EQ(grouped.model->tabs.get().size(), 3u) << "a blank tab inside a group is never reused";
}

TEST(TabOrder, NewTabWithTextNavigatesTheSelectedBlankTab) {
    Window window("a -", {}, "a");
    window.model->select(window.model->tabs.get()[1]);
    // The text goes to the blank tab that is already selected, so the count stays at two. An
    // address without a scheme is loaded with https in front.
    window.model->newTab(std::string("example.com"));
    EXPECT_EQ(window.model->tabs.get().size(), 2u);
    EXPECT_EQ(window.pages[window.model->active()->id()]->loads, std::vector<std::string>{"https://example.com"});
}

// One start and one way of moving the selection. `number` decides which call is made, so a row
// can't test the number 0.
struct SelectCase {
    const char* tabs;
    const char* selected;
    int number;   // selectNumber when non-zero
    int offset;   // selectRelative otherwise
    const char* expected;
};

TEST(TabOrder, SelectionByNumberAndOffset) {
    // Offsets wrap round the visible tabs: from a, 4 steps in three tabs land on index 4 mod 3 =
    // 1, which is b, and from b, -5 gives 1 - 5 = -4, which wraps to 2, c. Number 9 means the last
    // tab however many there are, while 5 among three tabs, 10 and -1 change nothing. A hidden
    // blank tab has no number, so in "a - b c" number 2 is b.
    const SelectCase cases[] = {
        {"a b c", "c", 0, 1, "a"},   {"a b c", "a", 0, -1, "c"}, {"a b c", "b", 0, 1, "c"},
        {"a b c", "a", 0, 4, "b"},   {"a b c", "b", 0, -5, "c"}, {"a b c", "a", 9, 0, "c"},
        {"a b c", "a", 2, 0, "b"},   {"a b c", "a", 5, 0, "a"},  {"a b c", "b", 10, 0, "b"},
        {"a b c", "b", -1, 0, "b"},  {"a - b c", "a", 2, 0, "b"},
    };
    for (const auto& each : cases) {
        Window window(each.tabs, {}, each.selected);
        if (each.number) {
            window.model->selectNumber(each.number);
        } else {
            window.model->selectRelative(each.offset);
        }
        EXPECT_EQ(window.selectedName(), each.expected) << each.tabs << " from " << each.selected << " number " << each.number
                                                         << " offset " << each.offset;
    }
}

TEST(TabOrder, RelativeSelectionWithoutAVisibleSelectionCountsFromTheFirst) {
    Window window("a b c", {}, "a");
    // Puts in an id that no tab has. The offset is then counted from index 0, so 1 leads to b.
    window.model->setSelected(std::string("no-such-tab"));
    window.model->selectRelative(1);
    EXPECT_EQ(window.selectedName(), "b");
}

// `closes` are closed in turn in the same window, and the selection is read once after the last of
// them.
struct CloseCase {
    const char* name;
    const char* tabs;
    std::vector<GroupMembers> groups;
    const char* selected;
    std::vector<const char*> closes;
    bool preferOpener;
    const char* expectedSelection;
};

TEST(TabClosing, SelectionAfterClose) {
    // Closing b selects c, and closing c next finds nothing after it and goes back to a. The
    // neighbour is found in display order, across sections too: after pinned P comes the loose a,
    // and in G, listed as y x, closing y selects x. Closing the only tab puts a blank one in its
    // place, so there is always a tab to select.
    const CloseCase cases[] = {
        {"the neighbour after wins", "a b c", {}, "b", {"b"}, false, "c"},
        {"then the one before", "a b c", {}, "b", {"b", "c"}, false, "a"},
        {"closing the last tab opens a blank one", "a", {}, "a", {"a"}, false, "-"},
        {"an unselected close keeps the selection", "a b c", {}, "a", {"c"}, false, "a"},
        {"grouped tabs follow the display order", "a x y", {{"G", {"y", "x"}}}, "y", {"y"}, false, "x"},
        {"walks from a pinned tab into the loose ones", "P* a", {}, "P", {"P"}, false, "a"},
    };
    for (const auto& each : cases) {
        Window window(each.tabs, each.groups, each.selected);
        for (const auto* name : each.closes) window.model->close(window.tab(name), each.preferOpener);
        EXPECT_EQ(window.selectedName(), each.expectedSelection) << each.name;
        EXPECT_FALSE(window.model->tabs.get().empty()) << each.name;
    }
}

TEST(TabClosing, APageClosingItselfReturnsToItsOpener) {
    Window window("A B C", {}, "A");
    auto child = window.model->openLink("https://child.example/", window.tab("A"), true);
    child->title.set("child");
    child->url.set("https://child.example/");
    EXPECT_EQ(window.layout(), " | A child B C");
    window.model->select(child);
    // A request from the page takes the path that prefers the opener. The neighbour after the
    // child is B, so a selection of A shows that the opener was chosen and not just the nearest
    // tab.
    child->closeRequested();
    EXPECT_EQ(window.selectedName(), "A") << "the page's own close request prefers the opener";

    auto second = window.model->openLink("https://second.example/", window.tab("A"), true);
    second->title.set("second");
    // The same layout with false for the opener, where B, the tab after, wins over A.
    window.model->close(second, false);
    EXPECT_EQ(window.selectedName(), "B") << "the close button takes the neighbour";
}

TEST(TabClosing, ChildrenOfAClosedTabLoseTheirOpener) {
    Window window("A B", {}, "A");
    auto child = window.model->openLink("https://child.example/", window.tab("A"), false);
    window.model->close(window.tab("A"));
    // The child outlives its opener, so the id it holds has to be cleared or it would name a tab
    // that is gone.
    EXPECT_EQ(child->openerID, std::nullopt);
}

TEST(TabClosing, StackKeepsFiftyTabsWithAddressesNewestFirst) {
    Window window("a - b", {}, "a");
    window.model->close(window.model->tabs.get()[1]);
    EXPECT_EQ(window.model->closedTabCount(), 0) << "a blank tab is not recorded";
    auto source = window.tab("b");
    // Marks an ordinary tab as a source view, which has an address and yet must not take up a
    // place among the closed tabs.
    source->isSourceView = true;
    window.model->close(source);
    EXPECT_EQ(window.model->closedTabCount(), 0) << "a source view is not recorded";
    // One more than the stack holds: page0 to page50 are closed in turn, and the 51st pushes out
    // page0, the oldest. That leaves page50 at the front and page1 at the back.
    for (int i = 0; i < 51; ++i) {
        auto created = window.model->openLink("https://page" + std::to_string(i) + ".example/", window.tab("a"), false);
        created->url.set("https://page" + std::to_string(i) + ".example/");
        created->title.set("page" + std::to_string(i));
        window.model->close(created);
    }
    EXPECT_EQ(window.model->closedTabCount(), 50);
    ASSERT_EQ(window.model->recentlyClosed.get().size(), 50u);
    EXPECT_EQ(window.model->recentlyClosed.get().front().title, "page50");
    EXPECT_EQ(window.model->recentlyClosed.get().back().title, "page1");
}

// Some tabs are closed, the window may change, and the tab closed last is reopened. `layout` is
// what must come out.
struct ReopenCase {
    const char* name;
    const char* tabs;
    std::vector<GroupMembers> groups;
    std::vector<const char*> closes;
    // Runs between the closes and the reopen.
    std::function<void(Window&)> meanwhile;
    const char* layout;
};

TEST(TabClosing, ReopenedTabReturnsToItsOldPlace) {
    // A tab returns to its section and index, as far as they still exist. z was at 2 in x y z, and
    // with only x left it goes to the end. y's group is gone, so it becomes loose at 0, and its
    // index 1 in the group is not used. Q was pinned second, and still is when R has lost its pin.
    // b was loose at 1, but with a pinned no loose tab is left, so it goes to the end.
    const ReopenCase cases[] = {
        {"grouped, at its old index", "a x y z", {{"G", {"x", "y", "z"}}}, {"y"}, nullptr, " | a | G: x y z"},
        {"grouped, clamped to the group's end", "a x y z", {{"G", {"x", "y", "z"}}}, {"z"},
         [](Window& w) { w.model->removeFromGroup(w.id("y")); }, " | y a | G: x z"},
        {"group dissolved: back among the loose tabs at its old loose index", "a b x y", {{"G", {"x", "y"}}}, {"y"},
         [](Window& w) { w.model->ungroup(w.groupID("G")); }, " | y x a b"},
        {"pinned second of three", "P* Q* R* a", {}, {"Q"}, nullptr, "P Q R | a"},
        {"pinned with one pinned left: last pinned", "P* Q* R* a", {}, {"Q"},
         [](Window& w) { w.model->togglePin(w.tab("R")); }, "P Q | R a"},
        {"loose at its loose index", "P* a b c", {}, {"b"}, nullptr, "P | a b c"},
        {"loose, past the end: at the end of the tabs", "a b c", {{"G", {"c"}}}, {"b"},
         [](Window& w) { w.model->togglePin(w.tab("a")); }, "a | b | G: c"},
    };
    for (const auto& each : cases) {
        Window window(each.tabs, each.groups, "a");
        for (const auto* name : each.closes) window.model->close(window.tab(name));
        // Rows without a change in between pass nullptr, and calling an empty std::function
        // throws.
        if (each.meanwhile) each.meanwhile(window);
        auto before = window.model->tabs.get().size();
        window.model->reopenClosedTab();
        EXPECT_EQ(window.layout(), each.layout) << each.name;
        EXPECT_EQ(window.model->tabs.get().size(), before + 1) << each.name;
        // The last name closed is the newest entry, and that is the one reopened when no entry is
        // named.
        EXPECT_EQ(window.selectedName(), each.closes.back()) << each.name << ": the reopened tab is selected";
    }
}

TEST(TabClosing, ReopenedTabIsANewTabAndLosesAGoneOpener) {
    Window window("A B", {}, "A");
    auto child = window.model->openLink("https://child.example/", window.tab("A"), false);
    child->url.set("https://child.example/");
    child->title.set("child");
    // A copy, to be compared with the id of the reopened tab after the first one is closed.
    const std::string oldID = child->id();
    window.model->close(child);
    window.model->close(window.tab("A"));
    auto entry = window.model->recentlyClosed.get().back().id;  // the child's entry
    // Names the older entry, so A's newer one is skipped and remains, which is the count of 1
    // below. A is still closed at this point, so the child comes back without an opener.
    window.model->reopenClosedTab(entry);
    auto reopened = window.tab("child");
    ASSERT_TRUE(reopened);
    EXPECT_NE(reopened->id(), oldID);
    EXPECT_EQ(reopened->openerID, std::nullopt);
    EXPECT_EQ(window.model->closedTabCount(), 1);
    window.model->reopenClosedTab("no-such-entry");
    EXPECT_EQ(window.model->closedTabCount(), 1);
}

TEST(TabClosing, ReopenedAndRestoredTabsShowTheirPagesBackAndForwardList) {
    // The length is given because a plain C string would end at the zero byte after "back".
    // Together with the 0xff byte this shows that the list is carried as bytes and not as text.
    const std::string history("back\0forward\xff", 14);  // the engine's bytes, any byte
    Window window("a b", {}, "a");
    window.page("b")->history = history;
    window.model->close(window.tab("b"));
    window.model->reopenClosedTab();
    // Makes sure the reopened tab has a page, as the list can only be given back to a page.
    window.tab("b")->materialize(true);
    auto reopened = window.pages[window.id("b")];
    EXPECT_EQ(reopened->restored, std::vector<std::string>{history}) << "reopened";
    EXPECT_TRUE(reopened->loads.empty()) << "the list shows its page; no second load";

    // The session file keeps the list of the live page; a restart shows it again.
    reopened->history = history + "+";
    BrowserModel::Options options;
    options.preferences = &Window::preferences();
    options.session = window.session;
    // Goes through the written text and back rather than handing over the snapshot, so bytes that
    // aren't valid text have to survive the JSON as well.
    options.restoring = savedWindowFromJson(Json::parse(toJson(window.model->windowSnapshot()).dump()));
    std::shared_ptr<FakePage> page;
    // Keeps hold of the page last made, so the test can look at it. `page` is declared before the
    // model and so outlives it, which the capture by reference needs.
    options.pageViews = [&](BrowserTab&) { return page = std::make_shared<FakePage>(); };
    auto restarted = BrowserModel::make(std::move(options));
    auto tab = restarted->tabs.get().back();
    // Read before the tab has a page. A window saved again in this state must not lose the list,
    // so it has to come from the saved record.
    EXPECT_EQ(tab->saved().sessionState, history + "+") << "kept while the restored tab has no page";
    tab->materialize(true);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->restored, std::vector<std::string>{history + "+"}) << "restored after a restart";
}

TEST(TabClosing, LastTabCountsOnlyTheUsersOwnTabs) {
    Window window("a", {}, "a");
    auto browser = std::make_shared<AgentTabFeed>();
    browser->tabs.set({{newUUID(), "task", "https://agent.example/", "agent", nullptr}});
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    // The agent's tab is in the window too, but a is still the user's only tab. The new tab below
    // is a second one and changes the answer.
    EXPECT_TRUE(window.model->isLastTab(window.tab("a")));
    window.model->newTab();
    EXPECT_FALSE(window.model->isLastTab(window.tab("a")));
}

// The order on its own: what it keeps for the window and what it only rearranges.
struct KeptOrders : TabOrder::Host {
    int kept = 0;
    // Counts the requests to keep the order, so that each step can be checked for exactly one.
    void orderChanged() override { ++kept; }
};

TEST(TabOrder, OnItsOwnItAsksToKeepOnlyTheUsersChanges) {
    KeptOrders host;
    // Holds a reference to the host, which therefore has to be declared first and outlive it.
    TabOrder order(host);
    std::map<std::string, TabPointer> named;
    for (const char* name : {"a", "b", "c", "d"}) {
        SavedTab record = SavedTab::fresh();
        record.title = name;
        record.url = std::string("https://") + name + ".example/";
        named[name] = std::make_shared<BrowserTab>(record);
    }
    auto layout = [&] {
        std::string out = join(order.pinnedTabs()) + " | " + join(order.looseTabs());
        for (const auto& group : order.manualGroups.get()) {
            out += " | " + group.name + ":";
            for (const auto& id : group.tabIDs) out += " " + order.tab(id)->title.get();
        }
        return out;
    };
    // The group is saved with an id that has no tab. It is dropped and c stays.
    order.restore({named["a"], named["b"], named["c"]},
                  {{.id = "G", .name = "G", .tabIDs = {"no-such-tab", named["c"]->id()}}});
    EXPECT_EQ(layout(), " | a b | G: c");
    // The opener is set before placing. It is also what `remove` has to clear at the end of the
    // test.
    named["d"]->openerID = named["a"]->id();
    order.place(named["d"], named["a"]);
    EXPECT_EQ(layout(), " | a d b | G: c");
    EXPECT_EQ(host.kept, 0) << "restoring and placing are the window's to keep";

    struct Step {
        const char* name;
        std::function<void()> act;
        const char* layout;
    };
    // The steps share one order, and each starts from the layout the step before it left, so they
    // can't be moved about. "ungroup" still uses the id G, because renaming changed only the name.
    const Step steps[] = {
        {"pin", [&] { order.togglePin(named["b"]); }, "b | a d | G: c"},
        {"move into a group", [&] { order.move(named["d"]->id(), TabDestination::group("G", 0)); }, "b | a | G: d c"},
        {"rename", [&] { order.renameGroup("G", "Work"); }, "b | a | Work: d c"},
        {"ungroup", [&] { order.ungroup("G"); }, "b | d c a"},
    };
    int kept = 0;
    for (const auto& step : steps) {
        auto revision = order.layoutRevision.get();
        step.act();
        EXPECT_EQ(layout(), step.layout) << step.name;
        // Exactly one request for each step: a second one, or none, would put the two counts apart
        // from here on.
        EXPECT_EQ(host.kept, ++kept) << step.name;
        EXPECT_GT(order.layoutRevision.get(), revision) << step.name;
    }

    order.remove({named["a"]->id()});
    EXPECT_EQ(layout(), "b | d c");
    EXPECT_EQ(named["d"]->openerID, std::nullopt) << "a tab forgets the opener that left";
    // Removing a tab changes the order but does not ask the host to keep it, like restoring and
    // placing.
    EXPECT_EQ(host.kept, kept);
}

}  // namespace
}  // namespace vesk::testing
