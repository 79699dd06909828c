// The seals of tasks at work in the band (four in a row) and the rail (three in a column): their
// tooltips and spoken labels, a click that opens the task's thread in the threads panel, and rows
// that change while the rings turn.

#include <gtest/gtest.h>

#include "core/atwork/at_work_wording.h"
#include "core/threads/hub_fakes.h"
#include "ui/band/band_view.h"
#include "ui/rail/rail_view.h"
#include "ui/rail/task_seals.h"
#include "wall_fixture.h"

namespace vesk::testing {
namespace {

// Puts five hand-made running rows into a real at-work model over a hub with fake backends, then
// lets a rail and a band window show that one model. The first test follows rows to seals, a
// seal's click to the hub's selected thread, and shorter row lists back to the seals; the second
// checks the mapping from row state to seal state without a window. Members are built top to
// bottom, so the hub finds its store and fakes ready and is destroyed before them.
struct Tray {
    Tray() {
        // Load and first refresh come before the rows are set, since a later refresh from the
        // empty hub could replace them.
        hub.load();
        runUntil([&] { return hub.isLoaded.get(); });
        EXPECT_TRUE(runUntilIdle());  // the model's first refresh of the empty hub
        std::vector<AtWorkRow> rows;
        // Five rows exceed both limits, so the counts of 3 and 4 below show the cap and not the
        // number of tasks.
        for (int i = 0; i < 5; ++i) {
            AtWorkRow row;
            row.id = "T" + std::to_string(i);
            row.projectName = "shop";
            row.title = "Task " + std::to_string(i);
            row.state = AtWorkRow::State::runningWith("Running ls");
            row.startedAt = vesk::now();
            row.agent = AgentProvider::claude;
            rows.push_back(row);
        }
        model.rows.set(rows);
    }
    TempFolder temp;
    AgentThreadStore store{temp / "Threads"};
    FakeLauncher launcher;
    FakeChanges changes;
    AgentHub hub{launcher, store, changes, temp / "AgentAnalysis"};
    AtWorkModel model{hub, [](const AgentThread&) { return std::string("shop"); }};
    Lifetime alive;
};

TEST(TaskSeals, BandShowsFourRailThreeAndASealOpensItsThread) {
    Tray tray;
    Root rail("a b", 900, 700);
    rail.root->setTray(tray.model, tray.hub, tray.alive.watch());
    ASSERT_TRUE(rail.root->railView().seals());
    EXPECT_TRUE(runUntil([&] { return rail.root->railView().seals()->seals().size() == 3; }));

    Root band("a b", 1400, 700);
    band.window.model->setTabLayout(TabLayout::horizontal);
    ASSERT_TRUE(band.laidOut([](const WindowLayout& layout) { return layout.wall == WindowLayout::Wall::band; }));
    band.root->setTray(tray.model, tray.hub, tray.alive.watch());
    ASSERT_TRUE(band.root->bandView().seals());
    // Asserted, not expected: front() on an empty list would be undefined.
    ASSERT_TRUE(runUntil([&] { return band.root->bandView().seals()->seals().size() == 4; }));
    Gtk::Button* first = band.root->bandView().seals()->seals().front();
    // A GTK button ignores activation until it is realized, and emits its click a moment later,
    // hence the wait after activate() too.
    ASSERT_TRUE(runUntil([&] { return first->get_mapped(); }));
    EXPECT_EQ(first->get_tooltip_text(), "shop · Task 0 · Claude Code · Running ls");
    first->activate();
    EXPECT_TRUE(runUntil([&] { return tray.hub.selectedThreadID.get() == std::optional<std::string>("T0"); }));
    EXPECT_TRUE(band.window.model->threadsPanelVisible.get());

    // In the focused window the seals' rings turn on every frame; changes still reach the seals.
    xdotoolOn(band, "");
    // Without this wait the rows could change before the window is active, leaving the case of
    // turning rings untested.
    ASSERT_TRUE(runUntil([&] { return band.host.is_active(); }));
    tray.model.rows.update([](std::vector<AtWorkRow>& rows) { rows.resize(2); });
    EXPECT_TRUE(runUntil([&] { return band.root->bandView().seals()->seals().size() == 2; }));
    tray.model.rows.set({});
    EXPECT_TRUE(runUntil([&] { return !band.root->bandView().seals()->get_visible(); })) << "no tasks, no room";
}

TEST(TaskSeals, SealStatesFollowTheRows) {
    AtWorkRow row;
    using State = AtWorkRow::State;
    // A default State counts as running, just like one with a detail text; a stopped row falls
    // back to the plain seal.
    for (auto [state, seal] : std::vector<std::pair<State, SealState>>{{State{}, SealState::running},
                                                                       {State::runningWith("x"), SealState::running},
                                                                       {State::quietFor(2), SealState::quiet},
                                                                       {State::waiting(1, 0), SealState::needsYou},
                                                                       {State::doneWith(1), SealState::done},
                                                                       {State::failedWith("r"), SealState::failed},
                                                                       {State::stopped(vesk::now()), SealState::plain}}) {
        row.state = state;
        EXPECT_EQ(sealStateOf(row), seal);
    }
}

}  // namespace
}  // namespace vesk::testing
