// The projects view's header: the find field, the controls at each width and the status line's
// capsule and undo.
#include "projects_view_fixture.h"

namespace vesk::projects_testing {
namespace {

// Focus is asked for through the screen state: the query is set first, then findFocus changes, and
// the field must answer by taking the focus with its text selected.
TEST_F(ProjectsViewTest, FindFocusSelectsTheQueryAndEscapeClearsIt) {
    library(3, 3);
    build();
    workspace->projectsScreen().query.set("abc");
    // A fresh identifier differs from whatever the property held, so the request counts as a
    // change.
    workspace->projectsScreen().findFocus.set(newUUID());
    auto& input = view->findField()->input();
    ASSERT_TRUE(runUntil([&] {
        // Bounds are reported only for a non-empty selection; "abc" wholly selected runs from 0 to
        // 3.
        int start = 0, end = 0;
        return input.is_focus() && input.get_selection_bounds(start, end) && start == 0 && end == 3;
    }));
}

// "project" is in all nine names and "zz" in none, so Return opens nothing; "project3" is in one.
// The target is not reset between cases, so the case that opens a project has to come last.
TEST_F(ProjectsViewTest, ReturnInTheFindFieldOpensTheOneMatch) {
    library(9, 5);
    build();
    auto& input = view->findField()->input();
    struct Case {
        const char* query;
        std::optional<std::string> opened;
    };
    // The key's release reaches the window after its press was handled, whatever the press did.
    int released = 0;
    auto keys = Gtk::EventControllerKey::create();
    // The capture phase lets the window see the key before the focused field can consume it.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_released().connect([&](guint key, guint, Gdk::ModifierType) {
        if (key == GDK_KEY_Return) ++released;
    });
    window.add_controller(keys);
    for (const Case& each :
         {Case{"project", std::nullopt}, Case{"zz", std::nullopt}, Case{"project3", projects[3].path}}) {
        SCOPED_TRACE(each.query);
        workspace->projectsScreen().query.set(each.query);
        ASSERT_TRUE(runUntil([&] { return input.grab_focus() && input.is_focus(); }));
        // The wait compares with this count, so a release from an earlier case can't end it.
        int before = released;
        testing::xdotoolLive(window, "key Return");
        ASSERT_TRUE(runUntil([&] { return released > before; })) << "the window takes the key";
        // Read without waiting: the release has come, so the press was already dealt with. That is
        // what gives the two empty results their meaning.
        EXPECT_EQ(workspace->targetProjectID().get(), each.opened);
    }
    // The handler refers to the local counter, while the window belongs to the fixture and
    // outlives this body.
    window.remove_controller(keys);
}

TEST_F(ProjectsViewTest, HeaderControlsFollowTheWidth) {
    // Called once, outside the loop, because library() appends to the projects.
    library(3, 3);
    struct Case {
        int width;
        bool field;
        int fieldWidth;
        bool titled;
    };
    for (auto [width, field, fieldWidth, titled] :
         {Case{640, false, 0, false}, Case{641, true, 150, false}, Case{861, true, 212, true}}) {
        // Each width gets its own window, which owns the view built into it; `view` points at the
        // newest one.
        Gtk::Window host;
        build(width, &host);
        ASSERT_TRUE(runUntil([&] { return view->findFrame()->get_visible() == field; })) << width;
        EXPECT_TRUE(runUntil([&] { return shows(*view->modeSwitch(), "Map") == titled; }))
            << width << ": titles from 861";
        if (field) {
            auto outer = [&] {
                // Measured with padding and border, which get_width() would leave out. On failure
                // -1 matches no expected width.
                graphene_rect_t bounds;
                auto* frame = view->findFrame();
                return gtk_widget_compute_bounds(GTK_WIDGET(frame->gobj()), GTK_WIDGET(frame->gobj()), &bounds)
                           ? static_cast<int>(bounds.size.width)
                           : -1;
            };
            ASSERT_TRUE(runUntil([&] { return outer() == fieldWidth; })) << width << ": " << outer();
            // The typed text sits in the middle of the frame, not at its top.
            graphene_rect_t text;
            auto* frame = view->findFrame();
            ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(view->findField()->input().gobj()),
                                                  GTK_WIDGET(frame->gobj()), &text));
            // Both middles are in the frame's coordinates. In a frame 30 high, text 18 high may
            // start between 5 and 7.
            EXPECT_NEAR(text.origin.y + text.size.height / 2, frame->get_height() / 2.0, 1.0) << width;
        }
        host.hide();
    }
}

TEST_F(ProjectsViewTest, CtrlZUndoesAMoveOnlyWhileItsConfirmationShows) {
    library(4, 4);
    areas(2);
    build();
    view->statusLine().showFor = std::chrono::milliseconds(300);
    // The action takes the project's path and the area's id. areas(2) deals projects 0 and 2 to
    // a0, 1 and 3 to a1, so project0 really changes area.
    view->activate_action("projects.move", Glib::Variant<std::vector<Glib::ustring>>::create({projects[0].path, "a1"}));
    ASSERT_TRUE(shows(*view, "Moved project0 to Area 1"));
    ASSERT_TRUE(workspace->projectsScreen().statusUndo);
    EXPECT_TRUE(workspace->projectsScreen().statusUndo());
    EXPECT_TRUE(runUntil([&] { return shows(*view, "4 projects in 2 areas"); }));

    view->activate_action("projects.move", Glib::Variant<std::vector<Glib::ustring>>::create({projects[0].path, "a1"}));
    ASSERT_TRUE(runUntil([&] { return !view->statusLine().status(); }));
    // The function is still there to call once the status has gone, but it must report that it
    // undid nothing.
    EXPECT_FALSE(workspace->projectsScreen().statusUndo()) << "8 s later nothing is undone unseen";
}

// A status comes in as a capsule fading and sliding 4 points from the leading side while the
// subtitle fades out, and goes the same way; under reduced motion it only fades. Changed counts roll.
TEST_F(ProjectsViewTest, TheStatusCapsuleFadesAndSlidesInAndTheSubtitlesCountsRoll) {
    library(4, 4);
    areas(2);
    build();
    ASSERT_EQ(view->subtitleText().text(), "4 projects in 2 areas");
    // The capsule's left edge in the status line, and its opacity as drawn, on every frame.
    struct Sample {
        double x, opacity, subtitle;
    };
    std::vector<Sample> samples;
    // Runs on each frame until removed. Frames without a capsule add nothing, so after a clear
    // front() is the capsule's first measured frame and back() its latest.
    guint sampling = view->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
        Gtk::Widget* shifted = view->statusCapsule();
        double subtitle = view->subtitleText().get_parent()->get_opacity();
        graphene_rect_t bounds;
        // The child is measured in the coordinates of the capsule's parent, so an offset the
        // capsule gives its child counts as movement.
        if (shifted && shifted->get_first_child() &&
            gtk_widget_compute_bounds(shifted->get_first_child()->gobj(), shifted->get_parent()->gobj(), &bounds))
            samples.push_back({bounds.origin.x, shifted->get_opacity(), subtitle});
        return true;
    });
    view->statusLine().showFor = std::chrono::milliseconds(700);
    for (bool reduced : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = reduced, .reduceMotion = reduced});
        samples.clear();
        // The first pass moves project0 from a0 to a1, the second project1 from a1 to a0, so both
        // passes change an area.
        view->activate_action("projects.move", Glib::Variant<std::vector<Glib::ustring>>::create(
                                                   {projects[reduced ? 1 : 0].path, reduced ? "a0" : "a1"}));
        ASSERT_TRUE(view->statusCapsule());
        EXPECT_EQ(view->statusShown().size(), 2u) << "the subtitle fades out beside the capsule coming";
        ASSERT_TRUE(runUntil(
            [&] { return !samples.empty() && samples.back().opacity == 1 && view->statusShown().size() == 1; }));
        testing::render(*view,
                        testing::screenshotPath(reduced ? "projects-status-dark.png" : "projects-status-light.png"));
        auto rest = samples.back();
        EXPECT_LT(samples.front().opacity, 0.5) << "the capsule fades in";
        // A value strictly between the ends shows a gradual fade; a jump from 0 to 1 would leave
        // none.
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(),
                                [](const Sample& s) { return s.opacity > 0.05 && s.opacity < 0.95; }));
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) {
            return s.subtitle > 0.05 && s.subtitle < 0.95;
        })) << "the subtitle fades out";
        double furthest = std::min_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
                              return a.x < b.x;
                          })->x;
        if (reduced) {
            EXPECT_NEAR(furthest, rest.x, 0.01) << "no slide under reduced motion";
        } else {
            // The first frame measured may already be under way, hence the tolerance: resting at
            // 20 with a leftmost 16.5 gives 3.5 and passes.
            EXPECT_NEAR(rest.x - furthest, 4, 1) << "slides in 4 points from the leading side";
        }
        // The confirmation goes: the capsule fades out and the subtitle back in.
        ASSERT_TRUE(runUntil(
            [&] {
                // Waiting for the whole return lets the next pass start with the subtitle alone
                // and opaque.
                return !view->statusCapsule() && view->statusShown().size() == 1 &&
                       view->subtitleText().get_parent()->get_opacity() == 1;
            },
            10000));
    }
    // The settings are shared by the process, so an override left in place would reach later
    // tests.
    AppearanceSettings::shared().setOverride(std::nullopt);
    view->remove_tick_callback(sampling);

    // A new project: the subtitle's number rolls up to its new value.
    AgentProject made;
    made.path = (h.temp / "p9").string();
    made.name = "project9";
    made.modifiedAt = now();
    made.isAvailable = true;
    projects.push_back(made);
    std::set<std::string> ids;
    for (const auto& p : projects) ids.insert(p.path);
    workspace->projectLibrary().projects.set(projects);
    workspace->projectLibrary().availableProjectIDs.set(ids);
    // Only the start is compared, as the new project is in no area yet and the words after the
    // count are not the point here.
    ASSERT_TRUE(runUntil([&] { return view->subtitleText().text().starts_with("5 projects"); }));
    const auto& pieces = view->subtitleText().pieces();
    EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [](const counting_text::Piece& p) {
        return p.motion == counting_text::Piece::Motion::roll && p.from == "4" && p.to == "5";
    })) << "the 4 rolls to 5";
    EXPECT_FALSE(view->subtitleText().countsDown());
    // text() already gives the new wording while the digits still roll, so the wait above can end
    // before the motion does.
    EXPECT_TRUE(view->subtitleText().moving());
    EXPECT_TRUE(runUntil([&] { return !view->subtitleText().moving(); }));
}

}  // namespace
}  // namespace vesk::projects_testing
