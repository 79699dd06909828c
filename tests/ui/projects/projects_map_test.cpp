// The projects view's map: zoom, keys, menus, the hover card's inputs and the route.
#include "projects_view_fixture.h"

namespace vesk::projects_testing {
namespace {

// Each command goes through the screen state, and the result is read twice: from the percent label
// and from the map's own magnification.
TEST_F(ProjectsViewTest, ZoomCommandsStepTheHostedMapAndItsPercentFromOneHundred) {
    buildMap(6, 2);
    using Command = ProjectsScreenState::ZoomCommand;
    auto& screen = workspace->projectsScreen();
    // Starts from a known scale, so that two steps in must read 125% and then 150% whatever scale
    // the map opened at.
    screen.requestZoom(Command::to(1.0));
    ASSERT_TRUE(runUntil([&] { return shows(*view, "100%"); }));
    for (const char* expected : {"125%", "150%"}) {
        screen.requestZoom({Command::Kind::zoomIn, 1.0});
        EXPECT_TRUE(runUntil([&] { return shows(*view, expected); })) << expected;
    }
    // The label can show the target while the map is still easing towards it, so the magnification
    // is compared only once the view has stopped.
    EXPECT_TRUE(runUntil([&] { return !view->map()->viewMoving(); })) << "the zoom eases to where the percent says";
    EXPECT_NEAR(view->map()->magnification(), 1.5, 1e-9);
    screen.requestZoom({Command::Kind::fit, 1.0});
    // The fit is polled with a small tolerance because the map eases there and the scale is a
    // floating-point value.
    EXPECT_TRUE(runUntil([&] {
        return std::abs(view->map()->magnification() - view->map()->fitMagnification()) < 1e-6;
    })) << "fit";
}

// Calls handleKey() directly, without real key events. Its result says whether the map took the
// key, which matters as much as the effect. The steps build on each other: each starts from the
// focus or query the one before left.
TEST_F(ProjectsViewTest, MapKeysMoveTheFocusStepMatchesAndActOnTheFocusedProject) {
    buildMap(6, 2);
    using K = map_keys::Key;
    auto& model = view->mapModel();
    auto& screen = workspace->projectsScreen();
    // A copy, so the expected order stays put whatever the keys do to the model.
    const auto order = model.readingOrder.get();

    EXPECT_TRUE(view->handleKey(key(K::right)));
    EXPECT_EQ(view->focusedID(), order.front()) << "nothing focused: the first in reading order";
    for (auto direction : {K::right, K::down, K::left, K::up}) {
        // Copied before the key is sent, because the neighbour has to be worked out from the old
        // focus.
        auto from = *view->focusedID();
        auto mapped = direction == K::right  ? MapDirection::right
                      : direction == K::down ? MapDirection::down
                      : direction == K::left ? MapDirection::left
                                             : MapDirection::up;
        // At an edge there is no neighbour and the focus stays where it is, yet the key still
        // counts as taken.
        auto expected = model.neighbour(from, mapped).value_or(from);
        EXPECT_TRUE(view->handleKey(key(direction)));
        EXPECT_EQ(view->focusedID(), expected) << "arrows follow the neighbours";
    }
    // Taken now, since Alt+arrow leaves no focused project to ask about.
    auto origin = areaOf(*view->focusedID());
    EXPECT_TRUE(view->handleKey(key(K::right, true)));
    // Both sides may be empty: with two areas, the right-hand one has nothing further right. The
    // rename steps below therefore run only if an area got the focus.
    EXPECT_EQ(view->focusedArea(), model.neighbourArea(origin, MapDirection::right));
    EXPECT_FALSE(view->focusedID()) << "Alt+arrow: an area, no project";

    if (view->focusedArea()) {
        EXPECT_TRUE(view->handleKey(key(K::enter)));
        EXPECT_EQ(screen.renamingArea.get(), view->focusedArea()) << "Return renames the focused area";
        EXPECT_FALSE(view->handleKey(key(K::escape))) << "the name field takes every key";
        // Ends the renaming, as handleKey() refuses keys while it lasts and the steps below would
        // fail.
        screen.renamingArea.set(std::nullopt);
    }

    // A plain arrow brings the focus back from areas to a project, which the next line relies on
    // when it dereferences.
    EXPECT_TRUE(view->handleKey(key(K::left)));
    auto focused = *view->focusedID();
    // Letters arrive as Key::other with their text in the characters, here "N" with Shift held.
    EXPECT_TRUE(view->handleKey(key(K::other, false, true, "N")));
    EXPECT_EQ(workspace->targetProjectID().get(), focused) << "Shift+N: a new task in the focused project";

    screen.query.set("   ");
    EXPECT_FALSE(view->handleKey(key(K::tab))) << "spaces are no query";
    screen.query.set("project");
    ASSERT_TRUE(view->currentMatch());
    // Typing a query starts at the first match in the projects' own order, while stepping below
    // follows the reading order; the two can differ.
    EXPECT_EQ(*view->currentMatch(), projects[0].path) << "the first match in map-project order";
    auto first = *view->currentMatch();
    // "project" is in all six names, so the matches handed to steppedMatch() are simply the whole
    // reading order.
    std::vector<std::string> all(order.begin(), order.end());
    EXPECT_TRUE(view->handleKey(key(K::down)));
    EXPECT_EQ(view->currentMatch(), map_keys::steppedMatch(order, all, first, 1));
    // Down went one match forward, so one step back must land on the match the query began with.
    EXPECT_TRUE(view->handleKey(key(K::tab, false, true)));
    EXPECT_EQ(view->currentMatch(), first) << "Shift+Tab steps back";
    screen.query.set("zz");
    EXPECT_TRUE(view->handleKey(key(K::up))) << "a query matching nothing still takes Up";
    EXPECT_TRUE(view->handleKey(key(K::escape)));
    EXPECT_EQ(screen.query.get(), "") << "Escape clears the query";
    EXPECT_FALSE(view->handleKey(key(K::escape))) << "nothing left to close";
}

TEST_F(ProjectsViewTest, AreaAndMoveMenusOfferTheOtherAreasAndANewOneOpenForItsName) {
    buildMap(5, 3);  // fewer than six: no first arrangement adds areas
    // The submenu's items carry its title as a prefix. Area 0 is missing from the merge targets
    // because the menu is its own.
    EXPECT_EQ(titles(view->areaMenu("a0")),
              (std::vector<std::string>{"Rename", "Merge into", "Merge into/Area 1", "Merge into/Area 2",
                                        "Tidy this area", "New area\u2026", "Rearrange Areas"}));
    EXPECT_EQ(titles(view->mapMenu()), (std::vector<std::string>{"Rearrange Areas"}));

    // The number of projects in each area, in file order: five projects dealt to three areas give
    // 2, 2, 1.
    auto counts = [&] {
        std::vector<std::size_t> made;
        for (const auto& area : workspace->areas().file.get().areas) made.push_back(area.projectIDs.size());
        return made;
    };
    auto before = counts();
    view->activate_action("projects.new-empty-area");
    auto& file = workspace->areas().file.get();
    ASSERT_EQ(file.areas.size(), 4u);
    EXPECT_EQ(file.areas.back().name, "New area");
    EXPECT_EQ(workspace->projectsScreen().renamingArea.get(), file.areas.back().id) << "its name opens for editing";
    // The new area comes last and empty, so 2, 2, 1 must become 2, 2, 1, 0.
    before.push_back(0);
    EXPECT_EQ(counts(), before) << "the area menu's new area moves no project";
    // Closes the name field opened by the new area before a menu is shown.
    workspace->projectsScreen().renamingArea.set(std::nullopt);

    view->showMoveMenu(projects[0].path);
    Gtk::PopoverMenu* menu = nullptr;
    // The menu is a child of the project's node and is mapped some time after the request, so both
    // are polled.
    ASSERT_TRUE(runUntil([&] {
        menu = testing::first<Gtk::PopoverMenu>(*view->map()->nodeWidget(projects[0].path));
        return menu && menu->get_mapped();
    }));
    EXPECT_TRUE(view->hoverCard().state().blocks.contains(HoverCardState::Block::menu))
        << "no card while a menu is open";
    // project0 lies in Area 0, which is left out. "New area" is the area made above; the entry
    // with the ellipsis is the command that makes another.
    EXPECT_EQ(titles(menu->get_menu_model()),
              (std::vector<std::string>{"Area 1", "Area 2", "New area", "New area\u2026"}))
        << "every area but its own, then a new one";
    // The block is lifted when the menu reports that it closed, which need not be at once, hence
    // the wait.
    menu->popdown();
    EXPECT_TRUE(runUntil([&] { return !view->hoverCard().state().blocks.contains(HoverCardState::Block::menu); }));
}

TEST_F(ProjectsViewTest, RealKeysOnTheFocusedMapWalkItAndMoveAProjectByItsPopUp) {
    // The process number keeps the title unique, so the keys can't go to the window of another
    // run. It is set before the window is shown and searched for.
    std::string title = "vesk-projects-" + std::to_string(::getpid());
    window.set_title(title);
    buildMap(4, 2);
    auto xdotool = [&](const std::string& actions) { testing::xdotoolOnWindowNamed(title, actions); };
    view->map()->grab_focus();
    const auto order = view->mapModel().readingOrder.get();
    // Nothing was focused before, so the keyboard focus alone has to choose a project, and it
    // takes the first in reading order.
    ASSERT_TRUE(runUntil([&] { return view->focusedID() == order.front(); }))
        << "gaining the focus focuses the first project";
    auto from = *view->focusedID();
    xdotool("key Right");
    // Falls back to the same project if nothing lies to the right, as the map does.
    auto expected = view->mapModel().neighbour(from, MapDirection::right).value_or(from);
    ASSERT_TRUE(runUntil([&] { return view->focusedID() == expected; }));

    std::string moved = *view->focusedID();
    std::string before = areaOf(moved);
    xdotool("key m");
    Gtk::PopoverMenu* menu = nullptr;
    ASSERT_TRUE(runUntil([&] {
        menu = testing::first<Gtk::PopoverMenu>(*view->map()->nodeWidget(moved));
        return menu && menu->get_mapped();
    }));
    // A mapped menu may not be laid out yet; keys sent too early could miss it.
    ASSERT_TRUE(testing::laidOutAndDrawn(*menu));
    xdotool("key Down key Return");
    // Only a change of area is required, because the menu offers both the other area and a new
    // one. The name for the confirmation is therefore looked up afterwards.
    ASSERT_TRUE(runUntil([&] { return areaOf(moved) != before; }));
    std::string name;
    for (const auto& area : workspace->areas().file.get().areas) {
        if (area.id == areaOf(moved)) name = area.name;
    }
    const AgentProject* project = nullptr;
    for (const auto& each : projects) {
        if (each.path == moved) project = &each;
    }
    ASSERT_TRUE(project);
    EXPECT_TRUE(runUntil([&] { return shows(*view, "Moved " + project->name + " to " + name); }));
}

// Escape ends the drag while the button is still down. The motion and release that follow must not
// bring back the block that keeps hover cards shut.
TEST_F(ProjectsViewTest, EscapeInTheMiddleOfADragLeavesTheCardsFreeToOpen) {
    std::string title = "vesk-projects-drag-" + std::to_string(::getpid());
    window.set_title(title);
    buildMap(4, 2);
    auto xdotool = [&](const std::string& actions) { testing::xdotoolOnWindowNamed(title, actions); };
    const auto order = view->mapModel().readingOrder.get();
    // A point over a node, in the window's coordinates.
    auto over = [&](const std::string& id) {
        // The node's middle is translated to window coordinates and cut to whole pixels for
        // xdotool.
        Gtk::Widget* node = view->map()->nodeWidget(id);
        double x = 0, y = 0;
        EXPECT_TRUE(node &&
                    node->translate_coordinates(window, node->get_width() / 2.0, node->get_height() / 2.0, x, y));
        return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    };
    ASSERT_TRUE(
        runUntil([&] { return view->map()->nodeWidget(order.front()) && view->map()->nodeWidget(order.back()); }));
    std::string from = over(order.front());
    // The move of 30 by 20 is well past GTK's usual drag threshold, so the press becomes a drag
    // and not a click. The button is left down on purpose.
    xdotool("mousemove --window %1 " + from + " mousedown 1 mousemove_relative -- 30 20");
    ASSERT_TRUE(runUntil([&] { return view->mapModel().drag.get().has_value(); }));
    xdotool("key Escape");
    ASSERT_TRUE(runUntil([&] { return !view->mapModel().drag.get(); }));
    // The button still held, the pointer goes on moving, then lets go.
    xdotool("mousemove_relative -- 20 10 mouseup 1");
    // Without this the check below could pass merely because the last motion and release had not
    // arrived yet.
    ASSERT_TRUE(testing::inputHandled());
    EXPECT_FALSE(view->hoverCard().state().blocks.contains(HoverCardState::Block::drag));
    xdotool("mousemove --window %1 " + over(order.back()));
    // The card opens only after the pointer has rested for a while, hence the longer limit.
    EXPECT_TRUE(runUntil([&] { return view->hoverCard().card.get().has_value(); }, 5000))
        << "a rest on a node opens its card";
}

// One card is opened again and again over the last project, and each way of closing it is tried in
// turn: a press on the ground, a sideways scroll, a menu of the bar and the project's own menu.
TEST_F(ProjectsViewTest, APressOnTheEmptyMapClosesTheCardAndAProjectsMenuKeepsItShut) {
    std::string title = "vesk-projects-card-" + std::to_string(::getpid());
    window.set_title(title);
    // A menu bar over the screen, as the application's windows have.
    auto bar = Gio::Menu::create();
    auto viewMenu = Gio::Menu::create();
    viewMenu->append("Show as List", "projects.list");
    bar->append_submenu("View", viewMenu);
    auto* menuBar = Gtk::make_managed<Gtk::PopoverMenuBar>(bar);
    // With a title bar of its own the window gives the view slightly less than the width asked
    // for, which build() allows for.
    window.set_titlebar(*menuBar);
    buildMap(4, 2);
    auto xdotool = [&](const std::string& actions) { testing::xdotoolOnWindowNamed(title, actions); };
    const auto order = view->mapModel().readingOrder.get();
    ASSERT_TRUE(runUntil(
        [&] { return view->map()->nodeWidget(order.back()) && view->map()->nodeWidget(order.back())->get_mapped(); }));
    auto over = [&](const std::string& id) {
        Gtk::Widget* node = view->map()->nodeWidget(id);
        double x = 0, y = 0;
        EXPECT_TRUE(node &&
                    node->translate_coordinates(window, node->get_width() / 2.0, node->get_height() / 2.0, x, y));
        return "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
               std::to_string(static_cast<int>(y));
    };
    // A point of the map's ground, clear of nodes and names: under the last area's middle.
    auto ground = [&] {
        const MapScene& scene = view->mapModel().scene.get();
        // The nodes' parent is the widget the map's document is drawn in, so positions are worked
        // out in its coordinates.
        Gtk::Widget* content = view->map()->nodeWidget(order.back())->get_parent();
        double zoom = view->map()->magnification();
        // A document narrower than the widget is centred: 800 wide at zoom 1 in 1100 leaves 150 on
        // each side. A wider one starts at 0.
        double cx = std::max(0.0, (content->get_width() - view->map()->documentSize().width * zoom) / 2);
        Rect frame = scene.areas.back().frame;
        // Eight units above the area's lower edge, still inside the area.
        Point p{frame.midX(), frame.maxY() - 8};
        double x = 0, y = 0;
        // Scene points gain the document's margins first and are then scaled, so the margins grow
        // with the zoom too; the centring offset is already in pixels and is not scaled.
        content->translate_coordinates(window, cx + (p.x + MapDocument::leading) * zoom,
                                       (p.y + MapDocument::top) * zoom, x, y);
        return "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
               std::to_string(static_cast<int>(y));
    };
    auto& card = view->hoverCard().card;
    xdotool(over(order.back()));
    ASSERT_TRUE(runUntil([&] { return card.get().has_value(); }, 5000)) << "a rest on a node opens its card";
    xdotool(ground() + " click 1");
    EXPECT_TRUE(runUntil([&] { return !card.get().has_value(); })) << "a press on the empty map closes it";
    xdotool(over(order.back()));
    ASSERT_TRUE(runUntil([&] { return card.get().has_value(); }, 5000));
    // X11 reports horizontal scrolling as presses of buttons 6 and 7.
    xdotool("click 7");
    EXPECT_TRUE(runUntil([&] { return !card.get().has_value(); })) << "a sideways scroll closes it";

    // A menu of the menu bar closes the card and keeps it shut until it closes; the card opens
    // again only once the pointer moves.
    xdotool(over(order.back()));
    ASSERT_TRUE(runUntil([&] { return card.get().has_value(); }, 5000));
    auto* barMenu = testing::first<Gtk::PopoverMenu>(*menuBar);
    ASSERT_TRUE(barMenu) << "the bar's View menu";
    barMenu->popup();
    ASSERT_TRUE(runUntil([&] { return barMenu->get_mapped(); }));
    EXPECT_TRUE(runUntil([&] { return !card.get().has_value(); })) << "a menu of the menu bar closes the card";
    EXPECT_TRUE(view->hoverCard().state().blocks.contains(HoverCardState::Block::menu));
    barMenu->popdown();
    EXPECT_TRUE(runUntil([&] { return !view->hoverCard().state().blocks.contains(HoverCardState::Block::menu); }))
        << "closing it lifts the block";
    // The pointer still lies over the node here, so lifting the block is not enough to open the
    // card.
    EXPECT_FALSE(card.get().has_value()) << "no card reopens by itself";
    // Moving to the ground first makes the return a real motion; a move to the spot where the
    // pointer already is would bring no event.
    xdotool(ground());
    xdotool(over(order.back()));
    EXPECT_TRUE(runUntil([&] { return card.get().has_value(); }, 5000)) << "a rest opens it again";

    xdotool(over(order.back()));
    ASSERT_TRUE(runUntil([&] { return card.get().has_value(); }, 5000));
    xdotool("click 3");
    Gtk::PopoverMenu* menu = nullptr;
    ASSERT_TRUE(runUntil([&] {
        menu = testing::first<Gtk::PopoverMenu>(*view->map()->nodeWidget(order.back()));
        return menu && menu->get_mapped();
    }));
    // Checked without waiting: by the time the menu is mapped the card must already be gone.
    EXPECT_FALSE(card.get().has_value()) << "the project's menu closes the card";
    EXPECT_TRUE(view->hoverCard().state().blocks.contains(HoverCardState::Block::menu));
    xdotool("key Escape");
    EXPECT_TRUE(runUntil([&] { return !view->hoverCard().state().blocks.contains(HoverCardState::Block::menu); }))
        << "closing the menu lets cards open again";
}

// Sets a route as the composer would preview it and follows it to the map's target, the drawn line
// and the spoken text.
TEST_F(ProjectsViewTest, ARouteAimsTheMapAndAnnouncesItsBestProject) {
    std::vector<std::string> heard;
    // Replaces the process-wide speaker with one that refers to the local list, so it has to be
    // reset before the list goes.
    announcement::setSpeaker([&](const std::string& text, int) { heard.push_back(text); });
    buildMap(6, 2);
    auto& screen = workspace->projectsScreen();
    // The best project comes first, then the alternatives. "/nowhere" belongs to no project, so it
    // must drop out of the announcement.
    screen.routePreview.set(MapRoute{projects[2].path, {projects[3].path, "/nowhere"}});
    EXPECT_EQ(view->mapModel().routeTarget, projects[2].path);
    auto* layer = view->routeLayer();
    ASSERT_TRUE(layer);
    ASSERT_TRUE(runUntil([&] { return layer->plan() && layer->progress() == 1; })) << "the line is drawn over the map";
    EXPECT_EQ(layer->line().start.y, 6) << "it starts just under the docked note";
    auto* note = testing::first<ComposerNote>(*view);
    ASSERT_TRUE(note && note->destinationRow());
    graphene_rect_t row;
    // Polled because the line follows the note's layout: its start must come within one point of
    // the row's middle, measured in the layer's coordinates.
    ASSERT_TRUE(runUntil([&] {
        return gtk_widget_compute_bounds(note->destinationRow()->gobj(), GTK_WIDGET(layer->gobj()), &row) &&
               std::abs(layer->line().start.x - (row.origin.x + row.size.width / 2)) < 1;
    })) << "under the middle of the note's destination";
    // A best project that isn't on the map, then no route at all: neither may add an announcement,
    // and the target must end up empty.
    screen.routePreview.set(MapRoute{"/nowhere", {}});
    screen.routePreview.set(std::nullopt);
    EXPECT_FALSE(view->mapModel().routeTarget);
    announcement::setSpeaker({});
    // Other announcements may reach the speaker too, so only those about routes are compared.
    std::vector<std::string> routes;
    for (auto& each : heard) {
        if (each.starts_with("Best match")) routes.push_back(each);
    }
    EXPECT_EQ(routes, (std::vector<std::string>{"Best match: project2. Alternatives: project3."}))
        << "a best project without a node is not announced";
}

}  // namespace
}  // namespace vesk::projects_testing
