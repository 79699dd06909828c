// The agents' tabs on their own: a change of the background browser's list is told once, with the
// selected mirror that leaves.

#include "core/browser/agent_tabs.h"
#include "window_fixture.h"

namespace vesk::testing {
namespace {

// One object hosts all three parts, without a window. The agents are built from the order and the
// selection, so they have to be declared after both.
struct Mirrors : TabOrder::Host, TabSelection::Host, AgentTabs::Host {
    TabOrder order{*this};
    TabSelection selection{order, *this};
    AgentTabs agents{order, selection, *this};
    std::vector<AgentTabs::Change> changes;
    int connected = 0;

    void orderChanged() override {}
    bool showsTabs() const override { return true; }
    Date hiddenTime() const override { return now(); }
    void selectionMoved() override {}
    void connect(const TabPointer&) override { ++connected; }
    void mirrorsChanged(AgentTabs::Change change) override {
        // The order gets the new tabs before the change is recorded, since the move below leaves
        // the change's lists in no state to be read.
        order.setTabs(change.tabs);
        changes.push_back(std::move(change));
    }
};

TEST(AgentTabs, OnTheirOwnAChangeIsToldOnceWithTheSelectedMirrorLeaving) {
    Mirrors mirrors;
    SavedTab own = SavedTab::fresh();
    own.title = "own";
    own.url = "https://own.example/";
    mirrors.order.restore({std::make_shared<BrowserTab>(own)}, {});
    auto browser = std::make_shared<AgentTabFeed>();
    const std::string one = newUUID(), two = newUUID();
    browser->tabs.set(
        {{one, "task", "https://one.example/", "one", nullptr}, {two, "task", "https://two.example/", "two", nullptr}});
    // Attaching reports the tabs already in the feed at once. The filter turns the second one
    // away, so a single mirror is connected.
    mirrors.agents.attach(browser, [&](const std::string& id) { return id != two; });
    ASSERT_EQ(mirrors.changes.size(), 1u);
    EXPECT_EQ(join(mirrors.order.tabs.get()), "one own") << "only the tabs it shows, before the loose tabs";
    EXPECT_EQ(mirrors.connected, 1);
    // Nothing was selected yet, so no selected mirror can leave.
    EXPECT_EQ(mirrors.changes[0].leaving, nullptr);

    browser->tabs.update([](auto&) {});
    EXPECT_EQ(mirrors.changes.size(), 1u) << "the same list is no change";

    // Only a selected mirror is handed over as leaving, so it has to be selected before its tab
    // closes.
    mirrors.selection.set(one);
    browser->close(one);
    ASSERT_EQ(mirrors.changes.size(), 2u);
    EXPECT_EQ(mirrors.changes[1].removed, std::set<std::string>{one});
    ASSERT_TRUE(mirrors.changes[1].leaving);
    EXPECT_EQ(mirrors.changes[1].leaving->id(), one);
    // By now the mirror is out of the order. The change still carries the earlier list, from which
    // a host can tell where the leaving tab stood.
    EXPECT_EQ(join(mirrors.changes[1].visible), "one own") << "the visible tabs from before the change";

    mirrors.agents.detach();
    // The new list differs from the last one followed, so an attached window would have had a
    // change to report.
    browser->tabs.set({{two, "task", "https://two.example/", "two", nullptr}});
    EXPECT_EQ(mirrors.changes.size(), 2u) << "a detached window follows no more";
}

}  // namespace
}  // namespace vesk::testing
