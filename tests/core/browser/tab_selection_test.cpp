// The selection on its own: the mark follows the shown tab, and where the selection goes when a tab leaves.

#include "core/browser/tab_selection.h"
#include "window_fixture.h"

namespace vesk::testing {
namespace {

// Stands in for the window towards both the order and the selection. The members are built from
// top to bottom, so `order` must stay above `selection`, which is given a reference to it.
struct Parts : TabOrder::Host, TabSelection::Host {
    bool browsing = true;
    int moves = 0;
    Date clock = now();
    TabOrder order{*this};
    TabSelection selection{order, *this};
    std::map<std::string, TabPointer> named;

    explicit Parts(const std::vector<std::string>& names) {
        std::vector<TabPointer> list;
        for (const auto& name : names) {
            SavedTab record = SavedTab::fresh();
            record.title = name;
            record.url = "https://" + name + ".example/";
            list.push_back(named[name] = std::make_shared<BrowserTab>(record));
        }
        order.restore(list, {});
    }
    void orderChanged() override {}
    bool showsTabs() const override { return browsing; }
    // A fixed time, so the moment a tab was hidden can be compared exactly.
    Date hiddenTime() const override { return clock; }
    void selectionMoved() override { ++moves; }
};

TEST(TabSelection, TheMarkFollowsTheShownTabOnly) {
    Parts parts({"a", "b"});
    parts.selection.set(parts.named["a"]->id());
    EXPECT_EQ(parts.moves, 1);
    EXPECT_TRUE(parts.named["a"]->selection.isSelected.get());
    parts.selection.set(parts.named["a"]->id());
    EXPECT_EQ(parts.moves, 1) << "the same tab again is no move";

    parts.browsing = false;
    // The host's answer has changed but no tab was selected, so the mark has to be brought up to
    // date by a call. The selection survives this: active() is still a while shown() is null.
    parts.selection.updateMark(false);
    EXPECT_FALSE(parts.named["a"]->selection.isSelected.get());
    EXPECT_EQ(parts.named["a"]->hiddenSince, parts.clock) << "hidden since the other surface came";
    EXPECT_EQ(parts.selection.mark.tabID.get(), std::nullopt);
    EXPECT_EQ(parts.selection.shown(), nullptr);
    EXPECT_EQ(parts.selection.active(), parts.named["a"]);
}

TEST(TabSelection, ALeavingTabHandsTheSelectionOn) {
    struct Case {
        const char* name;
        const char* removed;
        bool preferOpener;
        const char* expected;
    };
    const Case cases[] = {
        {"to the next visible tab", "b", false, "c"},
        {"to the one before at the end, its opener not asked for", "c", false, "b"},
        {"to its opener when asked", "c", true, "a"},
    };
    for (const auto& each : cases) {
        Parts parts({"a", "b", "c"});
        parts.named["c"]->openerID = parts.named["a"]->id();
        parts.selection.set(parts.named[each.removed]->id());
        // Taken before the tab is removed, because its place among its neighbours can't be found
        // afterwards.
        const auto visible = parts.selection.visibleTabs();
        auto removed = parts.named[each.removed];
        auto rest = parts.order.tabs.get();
        std::erase(rest, removed);
        parts.order.setTabs(rest);
        // c is last, so without asking for the opener the answer is b, and with it a, although b
        // is nearer.
        EXPECT_EQ(parts.selection.next(removed, visible, each.preferOpener), parts.named[each.expected]->id())
            << each.name;
    }
}

}  // namespace
}  // namespace vesk::testing
