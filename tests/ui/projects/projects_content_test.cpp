// The projects view's content: notices and empty states, the arranging flag, and the map and the
// list coming and going.
#include "projects_view_fixture.h"

namespace vesk::projects_testing {
namespace {

// Goes through the states in one view: finding, nothing found, arranging, and folders that can't
// be opened. Each change is made on the workspace's models, and the view has to follow by itself.
TEST_F(ProjectsViewTest, NoticesAndEmptyStates) {
    // Set before the view is built, so that the skeleton is the first thing it shows.
    workspace->projectLibrary().isRefreshing.set(true);
    build();
    EXPECT_TRUE(testing::first<Gtk::Box>(*view)) << "a skeleton while finding";
    EXPECT_EQ(view->subtitleText().text(), "Finding your projects\u2026");
    workspace->projectLibrary().isRefreshing.set(false);
    workspace->projectLibrary().lastIndexed.set(now());
    EXPECT_TRUE(runUntil([&] { return shows(*view, projects_screen::kEmptyText); }));
    EXPECT_EQ(view->subtitleText().text(), "No projects yet");

    library(6, 6);
    workspace->areas().activity.set(ProjectAreasModel::Activity::arranging(6, ProjectAreasModel::Reason::first));
    EXPECT_TRUE(runUntil([&] { return shows(*view, "Arranging 6 projects into areas\u2026"); }));
    auto* sweep = testing::first<BrassSweep>(*view);
    ASSERT_TRUE(sweep) << "the arranging notice stands on the brass sheen";
    // GTK draws later siblings over earlier ones, so the notice coming right after the sheen means
    // that its words lie on top. Without a next sibling the check fails.
    EXPECT_EQ(sweep->get_next_sibling() ? sweep->get_next_sibling()->has_css_class("vesk-notice") : false, true)
        << "drawn under the notice's words";
    // Arranging has to end for the next notice to be expected; the two blocked ids give the "2" in
    // its text.
    workspace->areas().activity.set(ProjectAreasModel::Activity::idle());
    workspace->projectLibrary().blockedProjectIDs.set({projects[0].path, projects[1].path});
    EXPECT_TRUE(
        runUntil([&] { return shows(*view, "Vesk can\u2019t open 2 project folders. Check their permissions."); }));
    EXPECT_FALSE(testing::first<BrassSweep>(*view)) << "only arranging has the sheen";
}

TEST_F(ProjectsViewTest, AnArrangementAskedForWithFewProjectsThatFailedSaysWhy) {
    library(3, 3);
    build();
    // The failure is set after the view is built and carries the manual reason, as for an
    // arrangement the user asked for.
    workspace->areas().failure.set(
        ProjectAreasModel::Failure{ProjectAreasModel::kUnknownProjects, ProjectAreasModel::Reason::manual, false});
    ASSERT_TRUE(runUntil([&] { return shows(*view, ProjectAreasModel::kUnknownProjects); }))
        << "no areas yet and three projects: the notice tells";
    EXPECT_TRUE(shows(*view, "Try again"));
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
        testing::render(*view,
                        testing::screenshotPath(dark ? "projects-unknown-dark.png" : "projects-unknown-light.png"));
    }
    // The appearance is shared between tests, so it is given back here.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST_F(ProjectsViewTest, EachArrangementRestartsOneArrangingTimer) {
    library(3, 3);
    areas(1);
    build();
    // Waits for the first scene, so that the check below sees the view after its first arrangement
    // and not before it.
    ASSERT_TRUE(runUntil([&] { return view->mapModel().scene.get().rects.size() == 3; }));
    EXPECT_FALSE(view->arranging()) << "the arrangement shown at first does not count";
    // With 600 ms and two waits of 400, the last check falls about 800 ms after the first
    // arrangement but only 400 after the second. A timer still running from the first would have
    // cleared the flag by then.
    view->arrangingFor = std::chrono::milliseconds(600);
    // Switches between one area and two, so that each call really gives a different arrangement,
    // then waits for its new id. The old id is read first, since the change could otherwise be
    // missed.
    auto arrangement = [&] {
        int before = view->mapModel().arrangementID.get();
        areas(view->mapModel().scene.get().areas.size() == 1 ? 2 : 1);
        ASSERT_TRUE(runUntil([&] { return view->mapModel().arrangementID.get() != before; }));
    };
    arrangement();
    EXPECT_TRUE(view->arranging());
    EXPECT_TRUE(runUntil([&] { return view->map()->moving(); })) << "the nodes move to their new places";
    spin(400);
    arrangement();
    spin(400);
    EXPECT_TRUE(view->arranging()) << "the later arrangement keeps the flag for its full time";
    ASSERT_TRUE(runUntil([&] { return !view->arranging(); }));
    EXPECT_TRUE(runUntil([&] { return !view->map()->moving(); })) << "the wave settles";
}

TEST_F(ProjectsViewTest, TheMapModeShowsTheMapAndTheListModeDropsIt) {
    buildMap(6, 2);
    EXPECT_FALSE(view->list());
    EXPECT_FALSE(view->hoverCard().state().blocks.contains(HoverCardState::Block::hidden));
    workspace->projectsScreen().mode.set(Mode::list);
    ASSERT_TRUE(runUntil([&] { return view->list() && view->list()->get_mapped(); }));
    // The view holds either the map or the list, and the accessor of the other one gives null.
    EXPECT_FALSE(view->map());
    EXPECT_TRUE(view->hoverCard().state().blocks.contains(HoverCardState::Block::hidden)) << "no card over the list";
    workspace->projectsScreen().mode.set(Mode::map);
    // Coming back makes a map anew, so the test waits until it has a widget for the first project.
    EXPECT_TRUE(runUntil([&] { return view->map() && view->map()->nodeWidget(projects[0].path); }));
}

// The map goes at once, without a morph, when its last project does, and comes back with one.
TEST_F(ProjectsViewTest, TheMapGoesWithItsLastProjectAndComesBackWithTheNext) {
    buildMap(3, 1);
    workspace->projectLibrary().projects.set({});
    ASSERT_TRUE(runUntil([&] { return shows(*view, projects_screen::kEmptyText); }));
    EXPECT_FALSE(view->map());
    // The accessor above only tells that the map is no longer the current one; searching the
    // widgets shows that none is left fading out either.
    EXPECT_TRUE(testing::all<ProjectMapView>(*view).empty()) << "no map fades out over the empty state";
    // The composer's hook is empty while there is no map and set again when the map returns, so it
    // never refers to one that is gone.
    EXPECT_FALSE(workspace->composer().flight.projectCard) << "the send flight has no cards to land on";
    workspace->projectLibrary().projects.set(projects);
    EXPECT_TRUE(runUntil([&] { return view->map() && view->map()->nodeWidget(projects[0].path); }));
    EXPECT_TRUE(workspace->composer().flight.projectCard);
}

// The map and the list swap with a cross-fade on the map morph's spring, the one before fading out
// over the one that comes; sampled on every frame.
TEST_F(ProjectsViewTest, SwitchingBetweenMapAndListCrossFadesOnTheMorphSpring) {
    buildMap(6, 2);
    // The maps or the lists in the view, as widgets.
    auto found = [&](bool list) {
        std::vector<Gtk::Widget*> out;
        if (list)
            for (auto* each : testing::all<ProjectList>(*view)) out.push_back(each);
        else
            for (auto* each : testing::all<ProjectMapView>(*view)) out.push_back(each);
        return out;
    };
    auto maps = [&] { return found(false); };
    auto lists = [&] { return found(true); };
    // The opacity of the content a widget lies in, as the swap draws it.
    auto shownAt = [&](Gtk::Widget* inside) {
        // Opacities multiply down the widget tree, so a full widget in a page at 0.5 is seen at
        // 0.5. The view itself is left out of the product.
        double opacity = 1;
        for (Gtk::Widget* at = inside; at && at != view; at = at->get_parent()) opacity *= at->get_opacity();
        return opacity;
    };
    struct Sample {
        double coming, going;
    };
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // The light pass goes to the list and the dark pass goes back to the map, so the order
        // matters: the second starts where the first ended.
        bool toList = !dark;
        std::vector<Sample> samples;
        // The callback writes to this pass's samples, so it is removed before they go out of
        // scope. A side without a widget counts as 0, and returning true keeps it running on every
        // frame.
        guint sampling = view->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
            auto comes = found(toList), goes = found(!toList);
            Gtk::Widget* coming = comes.empty() ? nullptr : comes.front();
            Gtk::Widget* going = goes.empty() ? nullptr : goes.front();
            samples.push_back({coming ? shownAt(coming) : 0, going ? shownAt(going) : 0});
            return true;
        });
        // Taken before the mode changes, so that the measured time covers the whole swap.
        double start = VeskFade::now();
        workspace->projectsScreen().mode.set(toList ? Mode::list : Mode::map);
        // Checked without running the main loop: the new content is there as soon as the mode is
        // set, while the old one stays only as a widget to fade.
        EXPECT_EQ(maps().size() + lists().size(), 2u) << "both while they swap";
        EXPECT_FALSE(toList ? static_cast<Gtk::Widget*>(view->map()) : view->list())
            << "the one going is no longer the screen's";
        // A busy machine draws few frames of the swap: the picture is of the first past a third.
        ASSERT_TRUE(runUntil([&] { return !samples.empty() && samples.back().coming > 0.3; }));
        testing::render(*view, testing::screenshotPath(dark ? "projects-morph-to-map-dark.png"
                                                            : "projects-morph-to-list-light.png"));
        // The swap is over when the outgoing widget has been removed, which leaves one.
        ASSERT_TRUE(runUntil([&] { return maps().size() + lists().size() == 1; }, 3000));
        double took = VeskFade::now() - start;
        view->remove_tick_callback(sampling);
        ASSERT_EQ(found(toList).size(), 1u);
        EXPECT_EQ(shownAt(found(toList).front()), 1) << "at rest, fully shown";
        // A value well between 0 and 1 can only come from a fade; a plain switch would give just
        // the two ends.
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) {
            return s.coming > 0.1 && s.coming < 0.9;
        })) << "the one coming fades in";
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) {
            return s.going > 0.1 && s.going < 0.9;
        })) << "the one going fades out";
        // Only a lower bound, so a slow machine can't fail it, while a swap that cuts or fades too
        // quickly does. The tenth of leeway allows for an end slightly before the spring's
        // settling time.
        EXPECT_GE(took, VeskMotion::mapMorph.settlingTime() * 0.9) << "on the morph's spring";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    // The dark pass ended on the map, so its nodes have to be there before the last picture is
    // taken.
    ASSERT_TRUE(runUntil([&] { return view->map() && view->map()->nodeWidget(projects[0].path); }));
    testing::render(*view, testing::screenshotPath("projects-morph-after.png"));
}

}  // namespace
}  // namespace vesk::projects_testing
