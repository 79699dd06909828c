// The map view in a real window, over the workspace's real library and areas, with a host that
// answers its actions as the Projects screen does; pointer and keys through xdotool.
#include "ui/projectmap/project_map_view.h"
#include "ui/projectmap/route_line_layer.h"

#include <cstdlib>

#include <unistd.h>

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/popover.h>
#include <gtkmm/popovermenu.h>
#include <giomm/menu.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "core/base/main_loop.h"
#include "core/projectmap/hover_card.h"
#include "core/workspace/workspace_model.h"
#include "support/gtk_warnings.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/seal_view.h"
#include "ui/design/window_root.h"
#include "ui/projectmap/lit_status.h"
#include "ui/projectmap/map_lights.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::spin;
namespace fs = std::filesystem;

// Makes the layout independent of the fonts installed: 7 points for each byte, whatever the font.
// Bytes are counted, not letters, so "blog" is 28 wide and "Straße", whose ß takes two bytes in
// UTF-8, is 49.
struct FixedMeasure : TextMeasure {
    double width(std::string_view text, MapFont) override { return 7.0 * static_cast<double>(text.size()); }
};

// Depth first through the descendants, the parent itself left out; the first match in child order
// wins. Null means no such widget, which tests use both to wait for a part to appear and to see
// that it has gone.
Gtk::Widget* childWithClass(Gtk::Widget& parent, const char* name) {
    for (Gtk::Widget* child = parent.get_first_child(); child; child = child->get_next_sibling()) {
        if (child->has_css_class(name)) return child;
        if (auto* found = childWithClass(*child, name)) return found;
    }
    return nullptr;
}

// The arrow beside a caption's or button's text: the theme's forward symbol, drawn in the text's ink.
void expectArrow(Gtk::Widget& holder) {
    auto* arrow = testing::first<Gtk::Image>(holder);
    auto* text = testing::first<Gtk::Label>(holder);
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on with
    // the failure recorded.
    ASSERT_TRUE(arrow && text);
    EXPECT_EQ(arrow->get_icon_name(), "go-next-symbolic");
    // The name alone would compare equal even if the theme had no such symbol, so the theme is
    // asked as well.
    EXPECT_TRUE(Gtk::IconTheme::get_for_display(holder.get_display())->has_icon(arrow->get_icon_name()));
    // The most opaque pixel of a part drawn alone: its ink.
    auto ink = [](Gtk::Widget& part) {
        // Edge pixels are blended with the clear ground and tell little of the colour, so the
        // pixel with the highest alpha stands for the ink. On a tie the first one found stays, and
        // a part that draws nothing gives four zeros, which fails the alpha check below.
        auto drawn = testing::render(part);
        std::array<int, 4> best{};
        for (int y = 0; y < drawn.height; ++y)
            for (int x = 0; x < drawn.width; ++x)
                if (auto p = drawn.premultiplied(x, y); p[3] > best[3]) best = p;
        return best;
    };
    auto arrowInk = ink(*arrow);
    EXPECT_GT(arrowInk[3], 200) << "the arrow is drawn";
    EXPECT_TRUE(testing::close(arrowInk, ink(*text), 24)) << "in the text's ink";
}

// Input is sent to a window found by its title, so the title must belong to one window. The
// process number keeps test programs running side by side apart, the counter keeps the tests of
// one program apart: the first two titles end in "-1" and "-2".
std::string freshTitle() {
    static int count = 0;
    return "vesk-map-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

// The actions are xdotool's own command words, in which %1 stands for the window it found by the
// title. The check that the input was handled comes before the return, so that the caller's next
// line looks at the map after the input and not before it.
void xdotool(const std::string& title, const std::string& actions) {
    testing::xdotoolOnWindowNamed(title, actions);
    EXPECT_TRUE(testing::inputHandled()) << actions;
}

// Builds the whole screen around one map: five projects in two areas, the services over a
// temporary folder, and a window with the view and the route layer. The actions given to the view
// write down what was asked and answer it through the shared screen state, so a test sends input
// and then reads the records, the model or the file. Much of the model's work ends on a later turn
// of the main loop, hence the many waits.
class MapViewTest : public ::testing::Test {
protected:
    // Height of the strip above the map. It makes view and window coordinates differ, so a test
    // that mixed them up would miss its target by 48 pixels.
    static constexpr int kBand = 48;
    // Declared first because the preferences beside it and the workspace made in SetUp take their
    // paths from it.
    testing::TempFolder temp;
    Preferences preferences{temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace;
    std::unique_ptr<ProjectMapModel> model;
    // Declared after the workspace and the model, so it is destroyed before them; the widgets
    // inside are built over both.
    Gtk::Window window;
    std::string title = freshTitle();
    // Both widgets are managed, so they belong to the window's tree and these pointers do not keep
    // them alive. Code that empties the window has to set them anew or clear them.
    ProjectMapView* view = nullptr;
    RouteLineLayer* layer = nullptr;
    // Filled by the actions below; a test clears a record before the input it wants to read from
    // it.
    std::vector<std::string> clicks;
    std::vector<AgentProject> projects;
    HoverCardController cards;
    sigc::connection cardWatch;
    std::vector<guint> hostKeys;
    std::vector<std::string> renames;
    std::vector<std::string> menus;

    // Put together from the workspace at each call, so the workspace must exist first. Views a
    // test makes later get the same services as the first one and therefore show the same data.
    ProjectMapServices services() {
        return {workspace->hub(), workspace->projectLibrary(), workspace->areas(), workspace->projectActions()};
    }

    void SetUp() override {
        DesignSystem::shared();
        // Support files, preferences and home all lie in the temporary folder, and the runtime
        // gets an empty list of installations. The library is not started, since its projects are
        // set by hand below.
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{
            .support = temp / "support",
            .preferences = &preferences,
            .home = temp / "home",
            .runtime = std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt,
                                                      AgentRuntime::Environment{}, temp / "home"),
            .startsLibrary = false});
        workspace->areas().attach(workspace->projectLibrary());
        // The areas load in turns of the main loop. Their file is read, changed and put back
        // further down, so that has to wait until the loaded value is there.
        ASSERT_TRUE(runUntil([&] { return workspace->areas().isLoaded.get(); }));
        // The order matters, because tests name projects by index: 0 is Straße, 1 blog, 2 notes, 3
        // cli and 4 old. The last one was changed nine days ago and the others five minutes ago,
        // which makes it a label on the map while the others are cards. The ß is there for the
        // find tests.
        for (const char* name : {"Straße", "blog", "notes", "cli", "old"}) {
            AgentProject p;
            p.path = (temp / name).string();
            p.name = name;
            p.isAvailable = true;
            p.modifiedAt = now() - (std::string(name) == "old" ? std::chrono::hours(24 * 9) : std::chrono::minutes(5));
            projects.push_back(p);
        }
        std::set<std::string> available;
        for (auto& p : projects) available.insert(p.path);
        workspace->projectLibrary().projects.set(projects);
        workspace->projectLibrary().availableProjectIDs.set(available);
        // The value is copied, given new areas and put back whole, so that what else the file
        // holds is kept. Area "A1" holds projects 0 and 1, "A2" holds 2, 3 and 4; the counts and
        // the reading order checked below follow from this.
        AreasFile file = workspace->areas().file.get();
        file.areas = {{"A1", "Web", false, 0, {projects[0].path, projects[1].path}},
                      {"A2", "Tools", false, 1, {projects[2].path, projects[3].path, projects[4].path}}};
        workspace->areas().replace(file);
        model = std::make_unique<ProjectMapModel>(services(), std::make_shared<FixedMeasure>());
        // Waits for the first layout, seen by its five rectangles, and for the file to have a
        // canvas. The flush further down then writes a file that already has it, so a test that
        // compares the file's text does not see a late canvas as a change.
        ASSERT_TRUE(runUntil([&] { return model->scene.get().rects.size() == 5 && workspace->areas().file.get().canvas; }));
        // The card controller asks this for the project under a map point. A label answers
        // nothing, just as empty ground does, so resting on one starts no card.
        cards.projectAt = [this](Point p) -> std::optional<std::string> {
            auto id = model->project(p);
            if (!id || model->nodes.get().at(*id).tier == MapTier::label) return std::nullopt;
            return id;
        };
        workspace->areas().flush();

        MapActions actions;
        actions.click = [this](const std::string& id) { clicks.push_back(id); };
        // The view reports document points, which count the margins around the map, while the
        // model wants map points; the margins are taken off here, and again for the hover card
        // below.
        actions.dragChanged = [this](const std::string& id, Point p) {
            model->dragChanged(id, {p.x - MapDocument::leading, p.y - MapDocument::top});
        };
        actions.dragEnded = [this](const std::string&) { model->endDrag(); };
        // Renaming as the Projects screen answers it.
        actions.rename = [this](const std::string& id) { workspace->projectsScreen().renamingArea.set(id); };
        // Writes down the new name and ends the edit but does not store the name in the areas. The
        // area is therefore still called "Tools" when the next edit begins, which the rename test
        // relies on.
        actions.commitRename = [this](const std::string& id, const std::string& name) {
            renames.push_back(id + "=" + name);
            workspace->projectsScreen().renamingArea.set(std::nullopt);
        };
        actions.cancelRename = [this] {
            renames.push_back("cancel");
            workspace->projectsScreen().renamingArea.set(std::nullopt);
        };
        // Records who was asked for and returns a small menu made for this call. Areas are written
        // with the prefix "area:", so one list tells a project's menu from an area's.
        actions.menu = [this](const std::string& id) {
            menus.push_back(id);
            auto menu = Gio::Menu::create();
            menu->append("Open", "map.open");
            return menu;
        };
        actions.areaMenu = [this](const std::string& id) {
            menus.push_back("area:" + id);
            auto menu = Gio::Menu::create();
            menu->append("Rename", "map.rename");
            return menu;
        };
        // The hover card as the Projects screen drives it.
        actions.pointer = [this](const std::optional<Point>& p) {
            if (p) cards.pointerMoved(Point{p->x - MapDocument::leading, p->y - MapDocument::top});
            else cards.send({HoverCardState::Event::Kind::pointerLeft});
        };
        actions.cardHover = [this](const std::string& id, bool inside) {
            cards.send({HoverCardState::Event::Kind::cardHover, id, inside});
        };
        actions.cardUsed = [this](const std::string& id) { cards.send({HoverCardState::Event::Kind::used, id}); };
        // Closes the circle: pointer events go from the view to the controller, and the
        // controller's card comes back to the view here. The check for a view is needed because
        // the watch begins before the view is made.
        cardWatch = cards.card.observe([this] {
            if (view) view->setCard(cards.card.get() ? std::optional(cards.card.get()->id) : std::nullopt);
        });
        auto keys = Gtk::EventControllerKey::create();
        // In the capture phase the window hears a key before the widget that has the focus, so the
        // record also holds keys that a child goes on to use. Returning false passes the key on
        // unchanged.
        keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
        keys->signal_key_pressed().connect(
            [this](guint keyval, guint, Gdk::ModifierType) {
                hostKeys.push_back(keyval);
                return false;
            },
            false);
        window.add_controller(keys);
        window.set_title(title);
        window.set_default_size(1100, 700);
        // The screen as the Projects screen lays it out: a band over the map, the route layer over both.
        window.set_child(*Gtk::make_managed<VeskWindowRoot>([&] {
            auto* overlay = Gtk::make_managed<Gtk::Overlay>();
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
            auto* band = Gtk::make_managed<Gtk::Box>();
            band->set_size_request(-1, kBand);
            column->append(*band);
            view = Gtk::make_managed<ProjectMapView>(*model, workspace->projectsScreen(), services(), actions);
            view->set_expand(true);
            column->append(*view);
            overlay->set_child(*column);
            layer = Gtk::make_managed<RouteLineLayer>(*model, workspace->projectsScreen(), *view);
            layer->setStart({60, kBand - 10});
            overlay->add_overlay(*layer);
            return overlay;
        }));
        window.present();
        // node gives null until the view has made the widget, and a widget not yet mapped has no
        // place on screen, so both are asked before anything is measured.
        ASSERT_TRUE(runUntil([&] { return node(projects[0].path) && node(projects[0].path)->get_mapped(); }));
        // The map fits the window once the window has its size; pointer tests start after that.
        ASSERT_TRUE(runUntil([&] { return view->get_height() > 0 && std::abs(view->magnification() - view->fitMagnification()) < 0.001; }));
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    }
    void TearDown() override {
        // The watch calls into the view, which goes with the window's child on the next line, so
        // it has to be cut first.
        cardWatch.disconnect();
        window.unset_child();
        window.hide();
        // A test that stops at a failed assertion leaves no appearance to the next one.
        AppearanceSettings::shared().setOverride(std::nullopt);
    }

    // Null both when the view has been dropped and when the map shows no such project, so tests
    // use it to wait for a node and to see that it went.
    Gtk::Widget* node(const std::string& id) { return view ? view->nodeWidget(id) : nullptr; }
    // The areas as they were, with the second area's last project moved into the first.
    void moveIntoFirstArea(AreasFile file) {
        // The file is taken by value, so the caller's copy stays as it was and can be used to go
        // back. Afterwards "A1" holds projects 0, 1 and 4 and "A2" holds 2 and 3.
        file.areas[1].projectIDs.pop_back();
        file.areas[0].projectIDs.push_back(projects[4].path);
        workspace->areas().replace(file);
    }
    // Reads what is on disk and not what is in memory. A caller either flushes the areas first or
    // waits until the text holds what it expects.
    std::string areasText() { return testing::readFile(workspace->areas().fileURL()); }
    // A point of the map in window coordinates.
    std::pair<int, int> onWindow(Point map) {
        Gtk::Widget* content = view->get_child();
        // A scrolled window puts a viewport around a child that cannot scroll by itself, and the
        // map's content is then one level further down. Going from the content to the window takes
        // the scroll position into account.
        if (auto* viewport = dynamic_cast<Gtk::Viewport*>(content)) content = viewport->get_child();
        double zoom = view->magnification();
        // Centred across while narrower than the view, at the top.
        double cx = std::max(0.0, (content->get_width() - (model->scene.get().canvas.width + 56) * zoom) / 2);
        double x = 0, y = 0;
        content->translate_coordinates(window, cx + (map.x + MapDocument::leading) * zoom, (map.y + MapDocument::top) * zoom, x, y);
        return {static_cast<int>(x), static_cast<int>(y)};
    }
    // A point on an area's name, a little in from its start.
    static Point onNameOf(const MapScene::Area& area) {
        // Taken from the layout's own box for the name, so it follows the area's frame and the
        // measured width of its name.
        Rect box = ProjectMapLayout::nameBox(area.frame, area.nameWidth);
        return {box.x + 12, box.midY()};
    }
    std::string moveTo(Point map) {
        auto [x, y] = onWindow(map);
        return "mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y);
    }
    // Presses on a node and moves in steps to a map point.
    void dragTo(const std::string& id, Point to, const std::string& before_release = "", std::function<void()> held = {}) {
        // The button goes down on the middle of the node and the pointer travels in six equal
        // steps with a pause before each, so the map sees a movement and not a jump: from x = 100
        // to 400 it passes 150, 200, 250, 300 and 350.
        Point from = model->scene.get().rects.at(id).center();
        std::string steps = moveTo(from) + " mousedown 1";
        for (int i = 1; i <= 6; ++i) {
            Point p{from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6};
            steps += " sleep 0.05 " + moveTo(p);
        }
        xdotool(title, steps);
        // Runs with the button still down, after the last move. A failed ASSERT inside it leaves
        // just the callback, so the release below is sent all the same and the next input does not
        // start with a button held.
        if (held) held();
        if (!before_release.empty()) xdotool(title, before_release);
        xdotool(title, "mouseup 1");
    }
};

// A project's line and seal read the task's one tone: a failed step is no green check, a stop no failure.
TEST(LitStatus, LooksAsTheTaskStateReads) {
    using Kind = ProjectLive::Kind;
    // One state and the two ways it is shown. Both are asked with the same value below, so a
    // change that moved the line but not the seal would fail here.
    struct Case {
        ProjectLive live;
        LitStatus::Look look;
        SealState seal;
    };
    // The second case has the same kind as the first and differs in the failed step counted last:
    // that one step turns the check into a bang and the seal from done to failed. A stopped task
    // gets neither glyph nor a seal mark of its own.
    const Case cases[] = {
        {{Kind::done}, {LitStatus::Glyph::check, "Done", "ok"}, SealState::done},
        {{Kind::done, {}, {}, {}, false, std::nullopt, 1},
         {LitStatus::Glyph::bang, "Done \u00B7 1 step failed", "bad"},
         SealState::failed},
        {{Kind::failed}, {LitStatus::Glyph::bang, "Failed", "bad"}, SealState::failed},
        {{Kind::stopped}, {LitStatus::Glyph::none, "Stopped", "ink2"}, SealState::plain},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LitStatus::look(c.live, now()), c.look) << c.look.text;
        EXPECT_EQ(sealState(c.live), c.seal) << c.look.text;
    }
}

TEST_F(MapViewTest, ADragIntoAnotherAreaIsStoredAndKept) {
    // A copy, because the drop makes the model lay out again and replace the scene; a reference
    // into the old one would not outlive that.
    const MapScene::Area tools = model->scene.get().areas[1];
    std::string moved = projects[0].path;
    dragTo(moved, tools.frame.center(), "", [&] {
        ASSERT_FALSE(view->drawingOrder().empty());
        // The drawing order runs from the bottom to the top, so the last entry is what lies over
        // the rest.
        EXPECT_EQ(view->drawingOrder().back(), node(moved)) << "the dragged node is drawn over everything";
    });
    // The file is read again at each try, since the save comes some time after the drop. A text
    // that cannot be decoded counts as not yet, and so does a file without the project's position.
    ASSERT_TRUE(runUntil([&] {
        auto file = AreasFile::decode(areasText());
        return file && file->overrides.size() == 1 && file->positions.contains(moved) && file->positions.at(moved).areaID == "A2";
    }, 1000)) << "areas.json holds the move within a second";
    // Landing is waited for too, so that the rectangle compared is that of the layout after the
    // drop and not the place where the node was let go.
    ASSERT_TRUE(runUntil([&] { return !model->isLayingOut() && !model->landing.get(); }));
    EXPECT_TRUE(model->scene.get().areas[1].frame.contains(model->scene.get().rects.at(moved).center()))
        << "the next layout keeps it there";
    EXPECT_TRUE(clicks.empty()) << "a drag is no click";
    // Read after its new area's heading, as one of that area's projects.
    auto areaRead = [&] {
        // Walks the children in order and remembers the last heading passed, which is what someone
        // hears before the node when the map is read aloud. The area's name is the text of the
        // heading's first child.
        std::string area;
        for (Gtk::Widget* child = node(moved)->get_parent()->get_first_child(); child; child = child->get_next_sibling()) {
            if (child->get_accessible_role() == Gtk::Accessible::Role::HEADING)
                area = dynamic_cast<Gtk::Label*>(child->get_first_child())->get_text();
            if (child == node(moved)) return area;
        }
        return std::string();
    };
    EXPECT_TRUE(runUntil([&] { return areaRead() == tools.name; })) << "read in " << areaRead();
}

TEST_F(MapViewTest, EscapeOrADropOutsideTheAreasLeavesTheFileAsItWas) {
    // The whole text is compared, so any write that changed something shows. It must not be empty,
    // or two failed reads would compare equal.
    std::string before = areasText();
    ASSERT_FALSE(before.empty());
    const MapScene::Area tools = model->scene.get().areas[1];
    // The callback looks at the caption while the node is held; Escape is sent after it, still
    // before the release, so the release that follows finds no drag to end.
    dragTo(projects[1].path, tools.frame.center(), "key Escape", [&] {
        Gtk::Widget* caption = childWithClass(*view, "vesk-map-move");
        ASSERT_TRUE(caption && caption->get_visible()) << "the move caption follows the pointer";
        EXPECT_EQ(testing::shownLabels(*caption), "Move to Tools|");
        expectArrow(*caption);
        testing::render(*window.get_child(), testing::screenshotPath("project-map-move.png"));
    });
    // Whether the caption is taken out of the tree or merely hidden is left open; both count as
    // gone.
    EXPECT_FALSE(childWithClass(*view, "vesk-map-move") && childWithClass(*view, "vesk-map-move")->get_visible());
    EXPECT_FALSE(model->drag.get());
    // Half a second lets a delayed save run, and the flush then forces out one still waiting. If
    // the text is the same after both, the cancelled drag left nothing to store.
    spin(500);
    workspace->areas().flush();
    EXPECT_EQ(areasText(), before);

    Size canvas = model->scene.get().canvas;
    // Beyond the canvas in both directions, so the point lies in no area and the drop has no
    // target.
    dragTo(projects[1].path, {canvas.width + 20, canvas.height + 4});
    EXPECT_EQ(model->returning.get(), projects[1].path) << "springs back";
    spin(500);
    workspace->areas().flush();
    EXPECT_EQ(areasText(), before);
}

TEST_F(MapViewTest, ZoomRequestsFitRestoreAndReveal) {
    ProjectsScreenState& state = workspace->projectsScreen();
    ASSERT_TRUE(runUntil([&] { return std::abs(view->magnification() - view->fitMagnification()) < 0.001; }))
        << "a map without a saved viewport fits";
    // Compared exactly, so a zoom has to end on the level asked for and not just near it; the
    // check for motion rules out a level merely passed on the way.
    auto zoomed = [&](double level) { return runUntil([&] { return !view->viewMoving() && view->magnification() == level; }); };
    state.requestZoom({ProjectsScreenState::ZoomCommand::Kind::to, 1.0});
    ASSERT_TRUE(zoomed(1.0));
    state.requestZoom({ProjectsScreenState::ZoomCommand::Kind::zoomIn});
    // The state holds the goal at once, while the view still travels from 1.0. The wait below then
    // catches the view between the two, which proves that the levels in between are really shown.
    EXPECT_EQ(state.zoom.get(), 1.25) << "the screen hears the zoom it is going to";
    EXPECT_TRUE(view->viewMoving()) << "the zoom eases there";
    ASSERT_TRUE(runUntil([&] { return view->magnification() > 1.0 && view->magnification() < 1.25; })) << "through the zooms between";
    EXPECT_TRUE(zoomed(1.25));
    struct Level { double asked, shown; };
    // What is asked is held between 0.5 and 2: 9 becomes 2, 0.1 becomes 0.5, and 0.8 is inside the
    // range and stays.
    for (const Level& c : std::vector<Level>{{9, 2.0}, {0.1, 0.5}, {0.8, 0.8}}) {
        state.requestZoom({ProjectsScreenState::ZoomCommand::to(c.asked)});
        EXPECT_TRUE(zoomed(c.shown)) << c.asked;
    }
    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    state.requestZoom({ProjectsScreenState::ZoomCommand::to(0.5)});
    // Read straight after the request, with no turn of the main loop between, so a single step of
    // animation would already fail.
    EXPECT_EQ(view->magnification(), 0.5) << "reduced motion zooms at once";
    EXPECT_FALSE(view->viewMoving());
    AppearanceSettings::shared().setOverride(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return view->get_child()->get_width() > 0; }));
    // Narrower and lower than the view: centred across, at the top.
    auto [left, top] = onWindow({0, 0});
    auto [right, bottom] = onWindow({model->scene.get().canvas.width, model->scene.get().canvas.height});
    // The space left of the map has to equal the space right of it. The corners are those of the
    // canvas, so the margin, 14 pixels at half zoom, is taken off on both sides; three pixels are
    // allowed because onWindow cuts to whole pixels.
    EXPECT_NEAR(left - 14, window.get_width() - right - 14, 3);
    double viewX = 0, viewY = 0;
    view->translate_coordinates(window, 0, 0, viewX, viewY);
    EXPECT_NEAR(top - viewY, MapDocument::top * 0.5, 1);

    // The fit only zooms out, to hundredths, and never below 0.75.
    struct Fit { Size view, document; double fit; };
    // The smaller of the two ratios decides and is cut to hundredths: 1000 / 1200 = 0.833 gives
    // 0.83. A ratio of 700 / 1400 = 0.5 or 1000 / 3000 = 0.33 stops at 0.75, a map smaller than
    // the view stays at 1, and so does one where a size is zero.
    for (const Fit& c : std::vector<Fit>{{{1000, 700}, {500, 300}, 1.0},
                                         {{1000, 700}, {1200, 600}, 0.83},
                                         {{1000, 700}, {1000, 1400}, 0.75},
                                         {{1000, 700}, {3000, 300}, 0.75},
                                         {{1000, 700}, {0, 300}, 1.0},
                                         {{0, 0}, {500, 300}, 1.0}}) {
        EXPECT_DOUBLE_EQ(ProjectMapView::fitting(c.view, c.document), c.fit) << c.document.width << "x" << c.document.height;
    }
    // A fitted map is fitted again when the window changes size; after another zoom it keeps its zoom.
    state.requestZoom({ProjectsScreenState::ZoomCommand::Kind::fit});
    ASSERT_TRUE(zoomed(view->fitMagnification()));
    Size doc = view->documentSize();
    // At 85 % of the map's width the fit has to drop below 1, and the width alone would still
    // leave it above the lower limit of 0.75.
    int narrow = static_cast<int>(doc.width * 0.85);
    xdotool(title, "windowsize %1 " + std::to_string(narrow) + " 700");
    ASSERT_TRUE(runUntil([&] { return view->fitMagnification() < 1 && std::abs(view->magnification() - view->fitMagnification()) < 0.001; }))
        << "refitted to " << view->fitMagnification();
    // This step leaves the fitted zoom, so the window's next change of size must not touch the
    // level. The exact comparison after the resize checks that.
    state.requestZoom({ProjectsScreenState::ZoomCommand::Kind::zoomIn});
    ASSERT_TRUE(runUntil([&] { return !view->viewMoving(); }));
    double kept = view->magnification();
    xdotool(title, "windowsize %1 1100 700");
    ASSERT_TRUE(runUntil([&] { return window.get_width() == 1100; }));
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    EXPECT_EQ(view->magnification(), kept);

    state.requestZoom({ProjectsScreenState::ZoomCommand::to(2.0)});
    ASSERT_TRUE(zoomed(2.0));
    ASSERT_TRUE(state.savedViewport);
    EXPECT_EQ(state.savedViewport->zoom, 2.0);
    // reveal takes document points, so the margins are added to the map's rectangle.
    Rect far = model->scene.get().rects.at(projects[3].path).offsetBy(MapDocument::leading, MapDocument::top);
    view->reveal(far, 40, true);
    EXPECT_TRUE(view->viewMoving()) << "the reveal scrolls smoothly";
    ASSERT_TRUE(runUntil([&] { return !view->viewMoving(); }));
    Rect visible = view->visibleBounds();
    EXPECT_TRUE(visible.contains(far.center())) << "forced reveal scrolls";
    // The saved viewport follows the scroll as well as the zoom, with the top left corner of what
    // is visible as its origin. The view made further down is restored from it.
    EXPECT_EQ(state.savedViewport->origin, (Point{visible.x, visible.y}));

    // A scroll by hand holds off unforced reveals for two seconds.
    Rect first = model->scene.get().rects.at(projects[0].path).offsetBy(MapDocument::leading, MapDocument::top);
    // Button 5 is a step of the wheel downwards. The pointer is put on the project just revealed,
    // because a wheel step reaches the map only with the pointer over it.
    xdotool(title, moveTo(model->scene.get().rects.at(projects[3].path).center()) + " click 5");
    view->reveal(first, 40, false);
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    // Read once the view has been laid out and drawn again, so that a reveal which had wrongly
    // gone through would show by now.
    EXPECT_FALSE(view->visibleBounds().contains(first.center()));

    // A new view over the same state comes back where this one was.
    auto saved = *state.savedViewport;
    // Replaces the window's child with a view alone. The old view and the layer go with the old
    // child, so the layer's pointer is cleared, and what the new view knows of the old one can
    // come just from the shared state and model.
    auto freshView = [&] {
        window.unset_child();
        layer = nullptr;
        window.set_child(*Gtk::make_managed<VeskWindowRoot>([&] {
            view = Gtk::make_managed<ProjectMapView>(*model, state, services(), MapActions{});
            view->set_expand(true);
            return view;
        }));
    };
    freshView();
    ASSERT_TRUE(runUntil([&] { return node(projects[0].path) && node(projects[0].path)->get_mapped(); }));
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    EXPECT_EQ(view->magnification(), saved.zoom);

    // Commands given before a new view's first layout win over the saved viewport.
    using Command = ProjectsScreenState::ZoomCommand;
    // In the first case zoomIn has to count from the 1.0 given before it, which makes 1.25;
    // counted from the saved zoom of 2.0 it would stay at the upper limit. In the second the fit
    // comes last and wins over the step before it.
    struct Early { std::vector<Command> commands; bool fits; double level; };
    for (const Early& c : std::vector<Early>{{{Command::to(1.0), {Command::Kind::zoomIn}}, false, 1.25},
                                             {{{Command::Kind::zoomIn}, {Command::Kind::fit}}, true, 0}}) {
        freshView();
        for (const Command& command : c.commands) state.requestZoom(command);
        ASSERT_TRUE(runUntil([&] { return view->get_width() > 0 && node(projects[0].path)->get_mapped(); }));
        // The fitted level depends on the size of the view, so it can be read only after the
        // layout.
        double expected = c.fits ? view->fitMagnification() : c.level;
        EXPECT_TRUE(runUntil([&] { return !view->viewMoving() && view->magnification() == expected; }))
            << expected << ": " << view->magnification() << (view->viewMoving() ? ", moving" : "");
        EXPECT_EQ(state.zoom.get(), expected);
        EXPECT_EQ(view->atFit(), c.fits);
    }
}

TEST_F(MapViewTest, WashesMarksAndReadingOrder) {
    workspace->projectsScreen().requestZoom({ProjectsScreenState::ZoomCommand::to(1.0)});
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
        auto drawn = testing::render(*view, testing::screenshotPath(dark ? "project-map-dark.png" : "project-map-light.png"));
        const MapScene::Area& web = model->scene.get().areas[0];
        // The picture is of the view alone, so a map point goes first to window and then to view
        // coordinates to find its pixel. This one lies near the area's lower left corner; the one
        // below, 10 points beyond the right edge, is the bare ground between areas.
        auto [wx, wy] = onWindow({web.frame.x + 30, web.frame.maxY() - 12});
        double vx = 0, vy = 0;
        window.translate_coordinates(*view, wx, wy, vx, vy);
        auto wash = drawn.premultiplied(static_cast<int>(vx), static_cast<int>(vy));
        auto [ox, oy] = onWindow({web.frame.maxX() + 10, web.frame.y + 5});
        window.translate_coordinates(*view, ox, oy, vx, vy);
        auto street = drawn.premultiplied(static_cast<int>(vx), static_cast<int>(vy));
        EXPECT_NE(wash, street) << (dark ? "dark" : "light") << ": the area's wash shows";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));

    // Pans a little, then far across and back: each area's wash shows across its middle.
    auto paper = testing::render(*view).premultiplied(view->get_width() - 4, view->get_height() - 4);
    workspace->projectsScreen().requestZoom({ProjectsScreenState::ZoomCommand::to(2.0)});
    ASSERT_TRUE(runUntil([&] { return !view->viewMoving() && view->magnification() == 2.0; }));
    auto h = view->get_hadjustment();
    ASSERT_GT(h->get_upper() - h->get_page_size(), 800) << "room to pan";
    // Just a few pixels, then as far as it goes, then back to the start, so the washes are checked
    // after a short move, where much of the last picture is still in sight, and after one that
    // leaves it behind.
    for (double to : {40.0, h->get_upper() - h->get_page_size(), 0.0}) {
        h->set_value(to);
        ASSERT_TRUE(testing::paintedFrames(*view));
        auto drawn = testing::render(*view);
        int seen = 0;
        for (const auto& area : model->scene.get().areas)
            for (double x = area.frame.x + 30; x < area.frame.maxX() - 30; x += 20) {
                auto [wx, wy] = onWindow({x, area.frame.center().y});
                double vx = 0, vy = 0;
                window.translate_coordinates(*view, wx, wy, vx, vy);
                // A point scrolled out of sight has no pixel to read. The count further down makes
                // sure that not all points were skipped, which would make the loop prove nothing.
                if (vx < 0 || vy < 0 || vx >= drawn.width || vy >= drawn.height) continue;
                ++seen;
                EXPECT_NE(drawn.premultiplied(static_cast<int>(vx), static_cast<int>(vy)), paper) << area.name << " " << x << " at " << to;
            }
        EXPECT_GT(seen, 0) << "an area in sight at " << to;
    }

    // The find treats ß as "ss", so the seven letters typed cover a name of six. The mark has to
    // be put back onto the letters as written.
    auto found = MapSearch::matches("strasse", {{projects[0].path, projects[0].name, projects[0].path}});
    view->setMatches(found, projects[0].path);
    auto* button = dynamic_cast<Gtk::Button*>(node(projects[0].path));
    auto* name = dynamic_cast<Gtk::Label*>(childWithClass(*button, "name"));
    ASSERT_TRUE(name);
    auto marked = [&] {
        // The marked pieces of the name as drawn, between brackets.
        std::string text = name->get_label(), out;
        bool inside = false;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == '<') {
                std::size_t end = text.find('>', i);
                bool opening = text.compare(i, 6, "<span ") == 0;
                if (opening && text.find("weight=\"bold\"", i) < end) { out += "["; inside = true; }
                if (text.compare(i, 7, "</span>") == 0 && inside) { out += "]"; inside = false; }
                i = end + 1;
            } else {
                out += text[i++];
            }
        }
        return out;
    };
    EXPECT_EQ(marked(), "[Straße]") << "the whole name as written is marked";
    // Headings under every node; the match over the other nodes that are not lit.
    auto drawn = view->drawingOrder();
    // The position in the drawing order; a higher one is drawn later and lies further up. A widget
    // that is not in the list gets the list's length, above all others.
    auto at = [&](Gtk::Widget* widget) { return std::find(drawn.begin(), drawn.end(), widget) - drawn.begin(); };
    for (int i : {1, 2, 3, 4}) {
        // Lit nodes are drawn in a place of their own, so the match need not lie over them.
        if (model->nodes.get().at(projects[i].path).tier == MapTier::lit) continue;
        EXPECT_GT(at(button), at(node(projects[i].path))) << projects[i].name;
    }
    for (Gtk::Widget* child : drawn) {
        if (child->get_accessible_role() == Gtk::Accessible::Role::HEADING) {
            EXPECT_LT(at(child), at(node(projects[1].path)));
        }
    }
    // The three letters typed are the two that ß stands for and the e. The ß is marked whole,
    // since half a letter cannot be.
    view->setMatches(MapSearch::matches("sse", {{projects[0].path, projects[0].name, projects[0].path}}), std::nullopt);
    EXPECT_EQ(marked(), "Stra[ße]");

    // Children in reading order: each area's heading, then its projects.
    std::vector<std::string> order;
    // The order of the children is the order in which the map is read and is separate from the
    // drawing order checked above: raising a match must not move it when the map is read.
    Gtk::Widget* content = button->get_parent();
    for (Gtk::Widget* child = content->get_first_child(); child; child = child->get_next_sibling()) {
        auto role = child->get_accessible_role();
        order.push_back(role == Gtk::Accessible::Role::HEADING ? "area" : "node");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"area", "node", "node", "area", "node", "node", "node"}));
    EXPECT_EQ(content->get_first_child()->get_accessible_role(), Gtk::Accessible::Role::HEADING);
    EXPECT_EQ(button->get_accessible_role(), Gtk::Accessible::Role::BUTTON);

    // The measure the map uses outside these tests, where the font counts: the same word is wider
    // on a card than on a label, which a fixed width per byte cannot show.
    ScaledTextMeasure measure;
    EXPECT_GT(measure.width("notes", MapFont::cardName), measure.width("notes", MapFont::label));
    EXPECT_GT(measure.width("a longer name", MapFont::label), measure.width("name", MapFont::label));
}

TEST_F(MapViewTest, ARestOpensTheCardAndItsKeysStayWithTheHost) {
    auto centre = [&](int i) { return model->scene.get().rects.at(projects[i].path).center(); };
    xdotool(title, moveTo(centre(2)));
    // Half the time a rest needs, so the card must not be there yet. The wait afterwards has room
    // for the rest of it and for the popover to appear.
    spin(300);
    EXPECT_FALSE(view->cardWidget()) << "not before 0.6 s";
    ASSERT_TRUE(runUntil([&] { return view->cardWidget() && view->cardWidget()->get_mapped(); }, 2000));
    EXPECT_EQ(cards.card.get()->id, projects[2].path);
    // The card is a popover with a surface of its own, so a drawing of the view would not hold it;
    // the whole screen is captured instead. An empty path means that no pictures are wanted.
    if (auto shot = testing::screenshotPath("project-map-card.png"); !shot.empty()) {
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        std::system(("import -window root '" + shot.string() + "'").c_str());
    }

    hostKeys.clear();
    // The keys go to the window while the card is open. The host writes them down and does nothing
    // with them, so the card still being there shows that it did not answer Escape itself.
    xdotool(title, "key space key Escape");
    ASSERT_TRUE(runUntil([&] { return hostKeys.size() >= 2; }, 2000)) << "Space and Escape reach the host";
    EXPECT_EQ(hostKeys[0], static_cast<guint>(GDK_KEY_space));
    EXPECT_TRUE(view->cardWidget()) << "the card took no keys";

    // Just inside the canvas corner, away from the nodes, so the pointer rests on the map and on
    // no project.
    xdotool(title, moveTo({model->scene.get().canvas.width - 4, model->scene.get().canvas.height - 4}));
    ASSERT_TRUE(runUntil([&] { return !view->cardWidget(); }, 2000)) << "0.25 s away closes it";

    xdotool(title, moveTo(centre(4)));
    // Longer than the 0.6 s a card needs, so its absence means the label was refused and not that
    // the time was too short.
    spin(900);
    EXPECT_FALSE(view->cardWidget()) << "labels get no card";

    // "Open" reports the card used, then opens the project.
    xdotool(title, moveTo(centre(3)));
    ASSERT_TRUE(runUntil([&] { return view->cardWidget() != nullptr; }, 2000));
    Gtk::Button* open = nullptr;
    // Goes through the card's whole tree. A button counts as "Open" by the label it shows, so the
    // test does not depend on where the card puts it.
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && testing::showsLabel(*b, "Open")) open = b;
        for (auto* c = w.get_first_child(); c; c = c->get_next_sibling()) find(*c);
    };
    find(*view->cardWidget());
    ASSERT_TRUE(open);
    // A button that could take the focus would pull the keys away from the host, which still
    // answers Space and Escape.
    EXPECT_FALSE(open->get_focusable());
    open->activate();
    EXPECT_TRUE(runUntil([&] { return !view->cardWidget(); }, 1000)) << "used: the card closes";
    // The project has no task to show, so opening it makes it the target for a new one.
    EXPECT_EQ(workspace->targetProjectID().get(), projects[3].path) << "nothing to show: a new task in it";
}

// Space on a project, then Menu > "Hide from Projects": the node goes while its card shows, then
// Escape closes the card the host still holds.
TEST_F(MapViewTest, ACardWhoseProjectIsHiddenGoesWithItsNode) {
    const std::string& hidden = projects[2].path;
    // The card is set on the view directly and the controller knows nothing of it. The view
    // therefore has to close the card by itself when the node goes; no event from the host does it
    // here.
    view->setCard(hidden);
    ASSERT_TRUE(runUntil([&] { return view->cardWidget() && view->cardWidget()->get_mapped(); }, 2000));
    workspace->areas().hide(hidden);
    ASSERT_TRUE(runUntil([&] { return !node(hidden); }, 2000));
    EXPECT_FALSE(view->cardWidget()) << "the card closed with its node";
    for (auto* popover : testing::all<Gtk::Popover>(window)) EXPECT_FALSE(popover->get_mapped()) << "nothing left on screen";
    // The host lets go of a card that the view has already closed. That has to pass quietly and
    // leave the view able to open the next one.
    view->setCard(std::nullopt);
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    view->setCard(projects[3].path);
    EXPECT_TRUE(runUntil([&] { return view->cardWidget() && view->cardWidget()->get_mapped(); }, 2000)) << "another card opens";
}


// A node's seal drawn where the node lies, on top: a plain opaque spot of it, clear of its edge and
// monogram, as the seal draws alone.
void expectSealDrawn(Gtk::Widget& view, Gtk::Widget& node, const testing::Rendered& drawn) {
    auto* seal = testing::first<Seal>(node);
    ASSERT_TRUE(seal);
    auto alone = testing::render(*seal);
    // A spot is plain when it is opaque and its eight neighbours have nearly the same colour. On
    // such a spot a shift of a pixel, or the blur of another zoom, does not change what is read.
    auto plain = [&](int x, int y) {
        auto middle = alone.premultiplied(x, y);
        if (middle[3] != 255) return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!testing::close(alone.premultiplied(x + dx, y + dy), middle, 12)) return false;
        return true;
    };
    std::optional<std::pair<double, double>> at;
    // The four spots lie toward the sides, away from the monogram in the middle, and the first
    // plain one is taken. They are fractions of the size and not pixels, so the same spot can be
    // found on a seal drawn larger.
    for (auto [fx, fy] : {std::pair{0.2, 0.5}, {0.8, 0.5}, {0.5, 0.2}, {0.5, 0.8}})
        if (!at && plain(static_cast<int>(alone.width * fx), static_cast<int>(alone.height * fy))) at = std::pair{fx, fy};
    ASSERT_TRUE(at) << "a plain spot of the seal";
    auto want = alone.premultiplied(static_cast<int>(alone.width * at->first), static_cast<int>(alone.height * at->second));
    graphene_rect_t spot;
    ASSERT_TRUE(gtk_widget_compute_bounds(seal->gobj(), view.gobj(), &spot));
    // The bounds are those of the seal as drawn, zoom included. A seal drawn 40 wide at x = 100,
    // read at 0.2 of its width, gives pixel 100 + 8 = 108.
    auto seen = drawn.premultiplied(static_cast<int>(spot.origin.x + spot.size.width * at->first),
                                    static_cast<int>(spot.origin.y + spot.size.height * at->second));
    EXPECT_TRUE(testing::close(seen, want, 24)) << "the seal is drawn at its node";
}

namespace vesk {
namespace {

// Whether the rendered layer is clear (nothing drawn) over a rectangle of its points.
bool clearOver(const testing::Rendered& drawn, const Rect& rect) {
    // Starts at the first whole pixel inside the rectangle: from y = 10.4 that is row 11, since
    // row 10 lies partly outside. What reaches beyond the picture is left out, and a rectangle
    // wholly outside counts as clear.
    for (int y = std::max(0, static_cast<int>(std::ceil(rect.y))); y < std::min<double>(drawn.height, rect.maxY()); ++y)
        for (int x = std::max(0, static_cast<int>(std::ceil(rect.x))); x < std::min<double>(drawn.width, rect.maxX()); ++x)
            if (drawn.premultiplied(x, y)[3] != 0) return false;
    return true;
}

TEST_F(MapViewTest, TheRouteLineKeepsClearOfEveryNodeAtFullAndHalfZoom) {
    ProjectsScreenState& state = workspace->projectsScreen();
    EXPECT_FALSE(layer->plan());
    EXPECT_FALSE(testing::drawsSomething(*layer)) << "no route, no start dot";
    for (double zoom : {1.0, 0.5}) {
        state.requestZoom({ProjectsScreenState::ZoomCommand::to(zoom)});
        ASSERT_TRUE(runUntil([&] { return view->magnification() == zoom; }));
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
        // The first node of a row is reached from its left; the next, 14 points on, is boxed in.
        for (const auto& target : {projects[0].path, projects[3].path}) {
            // Without alternates, so the route has this one target. Both the line's growth and the
            // landing dot's are waited for, since the picture should hold the finished line.
            state.routePreview.set(MapRoute{target, {}});
            ASSERT_TRUE(runUntil([&] { return layer->progress() == 1 && layer->landingScale() == 1; }));
            const auto& plan = layer->plan();
            ASSERT_TRUE(plan);
            std::string name = "route-line-" + std::to_string(static_cast<int>(zoom * 100)) + ".png";
            auto drawn = testing::render(*layer, target == projects[0].path ? testing::screenshotPath(name) : fs::path{});
            EXPECT_EQ(plan->reachesTarget, target == projects[0].path) << zoom;
            // Pictures of the whole window in both appearances, taken once at full zoom. The
            // appearance is put back afterwards, because the checks below go on with the same
            // plan.
            if (target == projects[0].path && zoom == 1.0) {
                for (bool dark : {false, true}) {
                    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
                    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
                    testing::render(*window.get_child(), testing::screenshotPath(dark ? "route-dark.png" : "route-light.png"));
                }
                AppearanceSettings::shared().setOverride(std::nullopt);
            }
            // A boxed-in project gets the button instead of a line up to its edge, so there is no
            // clear path to check and the loop goes on.
            if (!plan->reachesTarget) {
                EXPECT_TRUE(layer->revealButton().get_mapped()) << zoom << " " << target;
                continue;
            }
            EXPECT_FALSE(layer->revealButton().get_visible());
            // The question is what the planner was asked: the obstacles with their margins and the
            // target. Checking against it tests the drawn line by the same rectangles it was
            // planned around.
            auto question = layer->line().question();
            ASSERT_TRUE(question);
            // Each obstacle with its margin less the line's width and the corner cut.
            for (const auto& obstacle : question->obstacles) {
                // With a margin of 12 the picture must be clear for 8 points around the obstacle.
                // The negative inset below makes the rectangle larger by that much on each side.
                double grown = obstacle.margin - 4;
                EXPECT_TRUE(clearOver(drawn, obstacle.rect.insetBy(-grown, -grown)))
                    << zoom << " " << target << " at " << obstacle.rect.x << "," << obstacle.rect.y;
            }
            Point landing = plan->points.back();
            EXPECT_NE(drawn.premultiplied(static_cast<int>(landing.x), static_cast<int>(landing.y))[3], 0) << "the landing dot";
            // The line ends one point short of the question's target, so the landing dot sits
            // beside the node's edge.
            EXPECT_EQ(landing.x, question->target.x - 1);
        }
    }
    // A project the map does not show gives no plan, and the line of the route before it must be
    // gone as well.
    state.routePreview.set(MapRoute{"/not/on/the/map", {}});
    EXPECT_FALSE(layer->plan());
    EXPECT_FALSE(testing::drawsSomething(*layer));
}

TEST_F(MapViewTest, TheRoutePreviewMarksBestAlternatesAndTheRest) {
    // Measured in the window and from the top, so a node that rises gets a smaller number.
    // Comparing it with its neighbour in the same row leaves out scrolling and the place of the
    // row.
    auto top = [&](int i) {
        double x = 0, y = 0;
        node(projects[i].path)->translate_coordinates(window, 0, 0, x, y);
        return y;
    };
    // Straße and blog share a row.
    ASSERT_NEAR(top(0), top(1), 0.5);
    for (bool reduced : {false, true}) {
        if (reduced) AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
        workspace->projectsScreen().routePreview.set(MapRoute{projects[0].path, {projects[2].path}});
        if (reduced) {
            // Read directly after the route is set: under reduced motion the level has to be there
            // without a frame passing, whereas in the other case it must still be near 1.
            EXPECT_NEAR(node(projects[1].path)->get_opacity(), 0.42, 0.005) << "reduced motion dims at once";
        } else {
            EXPECT_GT(node(projects[1].path)->get_opacity(), 0.9) << "the rest fade out";
            EXPECT_TRUE(runUntil([&] {
                // Catches the lift under way: at zoom 1 the height has to be seen between 0.1 and
                // 1.9 of its 2 points. A lift that jumped would go from 0 to 2 and miss this
                // range.
                double risen = top(1) - top(0);
                return risen > 0.1 && risen < 2 * view->magnification() - 0.1;
            })) << "the best rises on its own spring";
        }
        ASSERT_TRUE(runUntil([&] { return !view->moving(); })) << "the lift and fades come to rest";
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
        EXPECT_TRUE(node(projects[0].path)->has_css_class("route-best"));
        EXPECT_TRUE(node(projects[2].path)->has_css_class("route-alternate"));
        EXPECT_TRUE(node(projects[1].path)->has_css_class("route-dimmed"));
        EXPECT_EQ(node(projects[0].path)->get_opacity(), 1);
        EXPECT_EQ(node(projects[2].path)->get_opacity(), 1);
        EXPECT_NEAR(node(projects[1].path)->get_opacity(), 0.42, 0.005) << "not a candidate";
        // The lift is 2 points of the map, so on screen it grows and shrinks with the zoom.
        EXPECT_NEAR(top(1) - top(0), reduced ? 0 : 2 * view->magnification(), 0.5) << "the best is lifted, unless motion is reduced";

        // Find matches decide the opacity while a query is active.
        view->setMatches(MapSearch::matches("blog", {{projects[1].path, projects[1].name, projects[1].path}}), std::nullopt);
        ASSERT_TRUE(runUntil([&] { return !view->moving(); }));
        EXPECT_EQ(node(projects[1].path)->get_opacity(), 1);
        EXPECT_NEAR(node(projects[0].path)->get_opacity(), 0.28, 0.005);
        view->setMatches(std::nullopt, std::nullopt);

        // Opacity, marks and lift all have to return. This also puts the map back to rest for the
        // second round with reduced motion.
        workspace->projectsScreen().routePreview.set(std::nullopt);
        ASSERT_TRUE(runUntil([&] { return !view->moving(); }));
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
        for (int i : {0, 1, 2}) {
            EXPECT_EQ(node(projects[i].path)->get_opacity(), 1) << i;
            for (const char* mark : {"route-best", "route-alternate", "route-dimmed"}) EXPECT_FALSE(node(projects[i].path)->has_css_class(mark));
        }
        EXPECT_NEAR(top(0), top(1), 0.5);
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST_F(MapViewTest, TheRouteGrowsAgainOnlyForAnotherProject) {
    ProjectsScreenState& state = workspace->projectsScreen();
    state.routePreview.set(MapRoute{projects[3].path, {}});
    // Read before the main loop turns, so the line has only just begun to grow.
    EXPECT_LT(layer->progress(), 1) << "grows from the start";
    ASSERT_TRUE(runUntil([&] { return layer->progress() == 1; }));
    // The best project is the same and just the list of others differs, so the line stays whole. A
    // route that grew again at each change of the alternates would flicker.
    state.routePreview.set(MapRoute{projects[3].path, {projects[2].path}});
    EXPECT_EQ(layer->progress(), 1) << "new alternates only re-plan";
    state.routePreview.set(MapRoute{projects[2].path, {}});
    // Another project starts the growth again at 0 and the landing dot at its smallest scale,
    // although the line before it was complete.
    EXPECT_EQ(layer->progress(), 0);
    EXPECT_EQ(layer->landingScale(), 0.01);

    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    state.routePreview.set(MapRoute{projects[4].path, {}});
    EXPECT_EQ(layer->progress(), 1) << "reduced motion draws it whole at once";
    EXPECT_EQ(layer->landingScale(), 1);
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST_F(MapViewTest, TheRouteLineFadesOutWhenThePreviewGoes) {
    ProjectsScreenState& state = workspace->projectsScreen();
    for (bool reduced : {false, true}) {
        if (reduced) AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
        state.routePreview.set(MapRoute{projects[3].path, {}});
        ASSERT_TRUE(runUntil([&] { return layer->progress() == 1 && testing::drawsSomething(*layer); })) << "reduced " << reduced;
        state.routePreview.set(std::nullopt);
        // One frame after the preview is gone, the layer still has to draw. The same is asked
        // under reduced motion, so the fade is kept there although the growth is not.
        ASSERT_TRUE(testing::paintedFrames(*layer, 1));
        EXPECT_TRUE(testing::drawsSomething(*layer)) << "reduced " << reduced << ": it fades rather than vanishes";
        EXPECT_TRUE(runUntil([&] { return !testing::drawsSomething(*layer); })) << "reduced " << reduced << ": and is gone";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST_F(MapViewTest, WithoutAClearPathTheButtonRevealsTheProject) {
    ProjectsScreenState& state = workspace->projectsScreen();
    state.requestZoom({ProjectsScreenState::ZoomCommand::to(2.0)});
    ASSERT_TRUE(runUntil([&] { return view->magnification() == 2.0; }));
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    Rect first = model->scene.get().rects.at(projects[0].path).offsetBy(MapDocument::leading, MapDocument::top);
    // Brings the first project into view by force, so that the far one lies out of sight. The
    // assertion below makes sure of that; otherwise the reveal at the end would have nothing to
    // do.
    view->reveal(first, 40, true);
    Rect far = model->scene.get().rects.at(projects[3].path).offsetBy(MapDocument::leading, MapDocument::top);
    ASSERT_FALSE(view->visibleBounds().contains(far.center()));
    // A start on the layer's last row leaves the planner no grid.
    layer->setStart({60, static_cast<double>(layer->get_height()) - 2});
    state.routePreview.set(MapRoute{projects[3].path, {}});
    ASSERT_TRUE(runUntil([&] { return layer->revealButton().get_mapped() && layer->progress() == 1; }));
    const auto& plan = layer->plan();
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->reachesTarget);
    // Without a way to the project the line is a short one of three points. Its end stays 100
    // points from the left and 120 from the right edge of the layer.
    ASSERT_EQ(plan->points.size(), 3u);
    EXPECT_LE(plan->points.back().x, layer->get_width() - 120);
    EXPECT_GE(plan->points.back().x, 100);
    // The button carries the project's name and, like the move caption, the arrow.
    EXPECT_EQ(testing::shownLabels(layer->revealButton()), projects[3].name + "|");
    expectArrow(layer->revealButton());
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
        testing::render(*window.get_child(), testing::screenshotPath(dark ? "route-fallback-dark.png" : "route-fallback-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);

    // The button takes the pointer through the layer.
    auto& button = layer->revealButton();
    double x = 0, y = 0;
    // The middle of the button in window coordinates, for a real click. The layer lies over the
    // map, so this shows that it hands the pointer to its button, and the empty list of clicks
    // shows that the map below did not get it too.
    button.translate_coordinates(window, button.get_width() / 2.0, button.get_height() / 2.0, x, y);
    xdotool(title, "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
                       " click 1");
    ASSERT_TRUE(runUntil([&] { return view->visibleBounds().contains(far.center()); }, 1000)) << "scrolled to the project";
    EXPECT_TRUE(clicks.empty()) << "the click went to the button, not the map";
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST_F(MapViewTest, ADoubleClickRenamesTheAreaInPlace) {
    const MapScene::Area tools = model->scene.get().areas[1];
    // Worked out once, from a copy of the area. It stays right for all the cases, as no name is
    // really stored and the layout therefore does not change.
    Point onName = onNameOf(tools);
    xdotool(title, moveTo(onName) + " click 1");
    spin(300);
    EXPECT_FALSE(workspace->projectsScreen().renamingArea.get()) << "a single click does nothing";
    // The keys typed into the field and the single answer expected. Spaces around a name are cut
    // off, a name of nothing but spaces cancels, and so does Escape; the empty string stands for
    // leaving the field without typing.
    struct Case {
        std::string typed, expected;
    } cases[] = {
        {"", "cancel"}, {"  Utilities  ", "A2=Utilities"}, {"space space Return", "cancel"}, {"Escape", "cancel"}};
    for (const auto& c : cases) {
        renames.clear();
        // Two presses 80 ms apart, close enough to count as a double click.
        xdotool(title, moveTo(onName) + " click --repeat 2 --delay 80 1");
        ASSERT_TRUE(runUntil([&] { return childWithClass(*view, "vesk-map-rename") != nullptr; })) << c.typed;
        auto* field = dynamic_cast<Gtk::Entry*>(childWithClass(*view, "vesk-map-rename"));
        EXPECT_EQ(field->get_text(), "Tools");
        auto* count = dynamic_cast<Gtk::Label*>(childWithClass(*view, "vesk-map-rename-count"));
        ASSERT_TRUE(count) << "the member count stays beside the field";
        EXPECT_EQ(std::string(count->get_text()), std::to_string(tools.count));
        graphene_rect_t fieldBox, countBox;
        ASSERT_TRUE(runUntil([&] {
            return gtk_widget_compute_bounds(GTK_WIDGET(field->gobj()), GTK_WIDGET(view->gobj()), &fieldBox) &&
                   gtk_widget_compute_bounds(GTK_WIDGET(count->gobj()), GTK_WIDGET(view->gobj()), &countBox) && countBox.size.width > 0;
        }));
        // The gap is 12 points of the map and grows with the zoom like the rest of it. Bounds are
        // used because field and count lie side by side on the map and are not laid out in one
        // row.
        EXPECT_NEAR(countBox.origin.x - (fieldBox.origin.x + fieldBox.size.width), 12 * view->magnification(), 1.5)
            << "12 points right of the field";
        ASSERT_TRUE(runUntil([&] {
            // The entry hands the keys to a text widget inside it, so the focus is usually on a
            // descendant and not on the entry itself.
            auto* focus = window.get_focus();
            return focus && (focus == field || focus->is_ancestor(*field));
        })) << "the field takes the keys";
        // The name is typed straight over the old one. The answer is "Utilities" without "Tools"
        // in front, so the field must have opened with its text selected.
        if (c.typed.rfind("  ", 0) == 0) xdotool(title, "key space space type Utilities"), xdotool(title, "key space space Return");
        else if (c.typed.empty()) view->set_focusable(true), view->grab_focus();  // the focus leaves for the map
        else xdotool(title, "key " + c.typed);
        ASSERT_TRUE(runUntil([&] { return !renames.empty(); })) << c.typed;
        EXPECT_EQ(renames.front(), c.expected) << c.typed;
        // Ending an edit also takes the focus from the field, and leaving the field is an answer
        // too. The count makes sure that Return or Escape is not followed by a second one.
        EXPECT_EQ(renames.size(), 1u) << "one answer per edit";
        ASSERT_TRUE(runUntil([&] { return childWithClass(*view, "vesk-map-rename") == nullptr; }));
        ASSERT_TRUE(runUntil([&] {
            auto [x, y] = onWindow(onName);
            // Picking finds the topmost widget at the point, here the label inside the heading.
            // The next case double-clicks the same spot, so the name has to be back and able to
            // take the pointer.
            Gtk::Widget* under = window.pick(x, y);
            return under && under->get_parent() && under->get_parent()->has_css_class("vesk-map-area-name");
        })) << "the name is back under the pointer";
    }
}

TEST_F(MapViewTest, TheMapGoingWhileTheRenameFieldHasTheKeysLeavesTheToolkitQuiet) {
    Point onName = onNameOf(model->scene.get().areas[1]);
    xdotool(title, moveTo(onName) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(runUntil([&] {
        auto* field = childWithClass(*view, "vesk-map-rename");
        auto* focus = window.get_focus();
        return field && focus && focus->is_ancestor(*field);
    })) << "the field has the keys";
    // The field ends once GTK has moved the focus off it, not while GTK walks through it.
    testing::GtkWarnings problems("");
    // Cut before the view goes, as in TearDown, because the watch would otherwise call a view that
    // no longer exists. The pointer is cleared for the same reason.
    cardWatch.disconnect();
    window.unset_child();
    view = nullptr;
    bool turned = false;  // posted after the field's own turn, so it runs after it
    main_loop::post([&] { turned = true; });
    ASSERT_TRUE(runUntil([&] { return turned; }));
    EXPECT_EQ(problems.count(), 0);
}

// A visible menu anywhere under a widget.
Gtk::PopoverMenu* openMenu(Gtk::Widget& widget) {
    // Depth first, like childWithClass, but by type and visibility. A visible menu may not be on
    // screen yet, so callers that go on to use it also ask whether it is mapped.
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* menu = dynamic_cast<Gtk::PopoverMenu*>(child); menu && menu->get_visible()) return menu;
        if (auto* found = openMenu(*child)) return found;
    }
    return nullptr;
}

TEST_F(MapViewTest, TheMenuKeyOpensTheMenuOfTheFocusedProjectOrArea) {
    // The map's focus, set with setFocus, is a mark on a project or an area and not the toolkit's
    // focus. The view itself has to hold the toolkit's focus to hear the keys.
    view->set_focusable(true);
    struct Case {
        std::optional<std::string> project, area;
        std::string keys, asked;
    };
    // Both common ways to ask for a menu, one tried on a project and the other on an area.
    for (const Case& c : std::vector<Case>{{projects[1].path, std::nullopt, "Menu", projects[1].path},
                                           {std::nullopt, "A2", "shift+F10", "area:A2"}}) {
        menus.clear();
        view->setFocus(c.project, c.area);
        view->grab_focus();
        xdotool(title, "key " + c.keys);
        ASSERT_TRUE(runUntil([&] { return openMenu(*view) && openMenu(*view)->get_mapped(); })) << c.keys;
        EXPECT_EQ(menus, std::vector<std::string>{c.asked});
        // A popover's parent is the widget it points at, so this tells where the menu opens: at
        // the focused node, or at the heading of the area.
        Gtk::Widget* anchor = openMenu(*view)->get_parent();
        if (c.project) {
            EXPECT_EQ(anchor, node(*c.project));
        } else {
            EXPECT_EQ(anchor->get_accessible_role(), Gtk::Accessible::Role::HEADING) << "the area's name";
        }
        xdotool(title, "key Escape");
        ASSERT_TRUE(runUntil([&] { return !openMenu(*view); }));
    }
    menus.clear();
    // With neither a project nor an area focused the same key must ask for nothing. Since nothing
    // happens in that case, the host's record is what shows that the key has passed.
    view->setFocus(std::nullopt, std::nullopt);
    view->grab_focus();
    hostKeys.clear();
    xdotool(title, "key Menu");
    // The key went through the window (and the map) once the host heard it.
    ASSERT_TRUE(runUntil([&] { return std::find(hostKeys.begin(), hostKeys.end(), GDK_KEY_Menu) != hostKeys.end(); }));
    EXPECT_TRUE(menus.empty()) << "nothing focused, no menu";
}

TEST_F(MapViewTest, HiddenProjectsAreOfferedInTheList) {
    MapScene scene = model->scene.get();
    EXPECT_EQ(childWithClass(*view, "vesk-map-more"), nullptr);
    // Four digits, to see the number grouped. The separator depends on the locale, so the text is
    // accepted with and without it. The scene is changed directly, as five projects would leave
    // none hidden.
    scene.areas[0].hidden = 1234;
    model->scene.set(scene);
    auto* more = dynamic_cast<Gtk::Button*>(childWithClass(*view, "vesk-map-more"));
    ASSERT_TRUE(more);
    std::string text = more->get_label();
    EXPECT_TRUE(text == "1,234 more in the list" || text == "1234 more in the list") << text;
    EXPECT_EQ(more->get_tooltip_text(), "Show as List  Ctrl+Alt+2");
    // Put on the map first, so that the list the button asks for is a real change.
    workspace->projectsScreen().mode.set(ProjectsScreenState::Mode::map);
    more->activate();
    EXPECT_TRUE(runUntil([&] { return workspace->projectsScreen().mode.get() == ProjectsScreenState::Mode::list; }));
}

// A change of the scene alone moves nodes and brings new ones: those come dressed, and a later
// change of the nodes still reaches the ones the scene moved.
TEST_F(MapViewTest, NodesTheSceneAloneBringsAreDressed) {
    const std::string& id = projects[4].path;
    MapScene scene = model->scene.get(), without = scene;
    // Setting a scene without the project's rectangle takes its widget away, though the model's
    // nodes still hold it. Bringing the rectangle back then has to make a widget and dress it from
    // nodes that did not change in between.
    without.rects.erase(id);
    model->scene.set(without);
    ASSERT_FALSE(node(id));
    for (auto& [each, rect] : scene.rects) rect.x += 1;
    model->scene.set(scene);
    ASSERT_TRUE(node(id));
    EXPECT_TRUE(testing::showsLabel(*node(id), "old"));

    // Now the nodes change and the scene does not. Project 2 was moved by the scene before, so
    // this shows that such a move does not leave the node looking up to date when its name is old.
    auto nodes = model->nodes.get();
    nodes.at(projects[2].path).name = "notebook";
    model->nodes.set(nodes);
    EXPECT_TRUE(testing::showsLabel(*node(projects[2].path), "notebook"));
}

// A node the scene moves glides there from where it was drawn. One that leaves on its way and comes
// back, or moves under reduced motion, is drawn at its new place from its first frame there.
TEST_F(MapViewTest, ANodeGlidesToItsNewPlaceFromWhereItWasDrawn) {
    const std::string& id = projects[2].path;
    // Where the node is drawn, in document points along the row.
    auto drawnX = [&] {
        graphene_rect_t bounds{};
        if (!node(id) || node(id)->get_width() == 0 ||
            !gtk_widget_compute_bounds(node(id)->gobj(), node(id)->get_parent()->gobj(), &bounds))
            return -1.0;
        return bounds.origin.x / view->magnification();
    };
    // The first place drawn after `was` once the scene is set.
    auto firstNewPlace = [&](double was) {
        double seen = was;
        // The difference of 0.25 is above rounding and far below the distances moved, so the wait
        // ends on one of the first frames of the glide. Starting from -1 it ends as soon as the
        // node is drawn at all.
        EXPECT_TRUE(runUntil([&] { return std::abs((seen = drawnX()) - was) > 0.25; })) << "the node moved";
        return seen;
    };
    ASSERT_TRUE(runUntil([&] { return !view->moving(); }));
    MapScene scene = model->scene.get();
    double from = drawnX();

    scene.rects.at(id).x += 120;
    model->scene.set(scene);
    double first = firstNewPlace(from);
    EXPECT_GT(first, from);
    // The goal is 120 further on. A node that jumped would be first seen there and fail, one that
    // glides is seen somewhere before it.
    EXPECT_LT(first, from + 119) << "on its way, not there at once";
    ASSERT_TRUE(runUntil([&] { return !view->moving(); }));
    EXPECT_NEAR(drawnX(), from + 120, 0.5) << "at rest where the scene put it";

    scene.rects.at(id).x -= 120;
    model->scene.set(scene);
    // Waits just until the node is on its way back, so that it is taken out in the middle of a
    // glide. If the motion kept its last place, the node would start from there when it returns.
    firstNewPlace(from + 120);
    MapScene without = scene;
    without.rects.erase(id);
    model->scene.set(without);
    ASSERT_FALSE(node(id));
    // The scene had been set back by 120, so this puts the node at its first place plus 60, and
    // the move under reduced motion further down ends at plus 120.
    scene.rects.at(id).x += 60;
    model->scene.set(scene);
    EXPECT_NEAR(firstNewPlace(-1), from + 60, 0.5) << "back after it left: drawn at its place";
    ASSERT_TRUE(runUntil([&] { return !view->moving(); }));

    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    scene.rects.at(id).x += 60;
    model->scene.set(scene);
    EXPECT_NEAR(firstNewPlace(from + 60), from + 120, 0.5) << "reduced motion: there at once";
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST(MapLight, TheLampAndItsBreathFollowTheNode) {
    auto fixture = MapLight::fixture({36, 30, 100, 52});
    // The bar is 38 wide and centred on the node: the middle is 36 + 50 = 86, and 86 - 19 = 67.
    // Its top lies 15 above the node's top at 30.
    EXPECT_EQ(fixture.bar, (Rect{67, 15, 38, 5}));
    EXPECT_EQ(fixture.cone, (Rect{28, 19, 116, 17})) << "16 wider than the node, reaching 6 into it";
    // The arms stand 8 in from the ends of the bar: 67 + 8 = 75 on the left and 67 + 38 - 8 - 1.5
    // = 95.5 on the right. They reach down to 16, one point into the bar.
    EXPECT_EQ(fixture.leftArm, (Rect{75, 9, 1.5, 7}));
    EXPECT_EQ(fixture.rightArm, (Rect{95.5, 9, 1.5, 7}));
    // The frame adds 36 on the left and right, 30 above and 22 below the node: 100 - 36 = 64, 200
    // - 30 = 170, 52 + 30 + 22 = 104. Inside the frame the node therefore begins at 36, 30, as in
    // the fixture above.
    EXPECT_EQ(MapLight::frame({100, 200, 120, 52}), (Rect{64, 170, 192, 104}));
    struct Case {
        double time, opacity;
    };
    // One breath takes 3.2 s: from 0.7 up to 1 at 1.6 s and back, with 0.85 a quarter of the way.
    // The last case, 4.8 = 3.2 + 1.6, shows that it repeats.
    for (const Case& each : {Case{0, 0.7}, Case{0.8, 0.85}, Case{1.6, 1}, Case{2.4, 0.85}, Case{3.2, 0.7}, Case{4.8, 1}})
        EXPECT_NEAR(MapLight::breathAt(each.time), each.opacity, 1e-9) << each.time;
    EXPECT_EQ(MapLight::lightOpacity(true), 0);
    EXPECT_EQ(MapLight::lampOpacity(true), 0.6);
}

// The Cairo layers in a light's drawing, each with its bounds.
void collectLayers(GskRenderNode* node, std::vector<GskRenderNode*>& into) {
    // Goes down through containers, opacities and transforms and collects what is painted with
    // Cairo; other kinds of node are passed over. No references are taken, so the pointers found
    // are good only while the caller holds the root.
    switch (gsk_render_node_get_node_type(node)) {
        case GSK_CAIRO_NODE:
            into.push_back(node);
            break;
        case GSK_CONTAINER_NODE:
            for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i)
                collectLayers(gsk_container_node_get_child(node, i), into);
            break;
        case GSK_OPACITY_NODE:
            collectLayers(gsk_opacity_node_get_child(node), into);
            break;
        case GSK_TRANSFORM_NODE:
            collectLayers(gsk_transform_node_get_child(node), into);
            break;
        default:
            break;
    }
}

// Whether a layer paints inside its bounds and leaves their outermost pixels clear, so that nothing
// it draws is cut off at them.
bool paintsWithinItsBounds(GskRenderNode* layer) {
    graphene_rect_t bounds;
    gsk_render_node_get_bounds(layer, &bounds);
    int width = static_cast<int>(std::ceil(bounds.size.width)),
        height = static_cast<int>(std::ceil(bounds.size.height));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    // Moves the layer's own corner to the corner of the surface, which is just as large as the
    // bounds, so its first pixel is the first pixel of the bounds.
    cairo_translate(cairo, -bounds.origin.x, -bounds.origin.y);
    gsk_render_node_draw(layer, cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // An ARGB32 pixel is one 32-bit number with the alpha in its upper eight bits. Rows are found
    // by the stride, which may be longer than the width, and the surface is flushed before its
    // data is read.
    auto alpha = [&](int x, int y) { return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] >> 24; };
    bool painted = false, clearEdges = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // A drawing that reaches the outermost pixels may have been cut there, so those must
            // be clear. Paint is looked for inside them, or an empty layer would pass as well.
            if (edge) clearEdges = clearEdges && alpha(x, y) == 0;
            else painted = painted || alpha(x, y) > 0;
        }
    cairo_surface_destroy(surface);
    return painted && clearEdges;
}

// The pool fills the light's frame; the cone and the lamp are drawn on their pieces only, whole,
// for the renderer to fill no more of the frame than they cover.
TEST(MapLight, TheConeAndTheLampAreDrawnOnTheirPiecesWhole) {
    DesignSystem::shared();
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        for (auto kind : {MapLight::Kind::pool, MapLight::Kind::fixture}) {
            SCOPED_TRACE(std::string(dark ? "dark, " : "light, ") +
                         (kind == MapLight::Kind::pool ? "pool" : "fixture"));
            Gtk::Window window;
            auto* light = Gtk::make_managed<MapLight>(kind, 0);
            // Only the size of the node is given. For 120 by 52 the frame is 192 by 104, which the
            // light is expected to ask for as its own width.
            light->setNode({120, 52});
            window.set_child(*light);
            window.present();
            ASSERT_TRUE(runUntil([&] { return light->get_width() > 0; }));
            Rect frame = MapLight::frame({0, 0, 120, 52});
            ASSERT_EQ(light->get_width(), frame.width);
            GtkSnapshot* snapshot = gtk_snapshot_new();
            // Records the light's drawing as a tree of render nodes instead of pixels, so that its
            // layers can be counted and measured. The tree is null when nothing was drawn, which
            // the assertion below rules out.
            gtk_widget_snapshot_child(GTK_WIDGET(window.gobj()), GTK_WIDGET(light->gobj()), snapshot);
            GskRenderNode* drawn = gtk_snapshot_free_to_node(snapshot);
            ASSERT_TRUE(drawn);
            std::vector<GskRenderNode*> layers;
            collectLayers(drawn, layers);
            // The pool is one layer; the fixture has two, the cone and the lamp.
            ASSERT_EQ(layers.size(), kind == MapLight::Kind::pool ? 1u : 2u);
            double covered = 0;
            for (GskRenderNode* layer : layers) {
                graphene_rect_t bounds;
                gsk_render_node_get_bounds(layer, &bounds);
                covered += bounds.size.width * bounds.size.height;
                if (kind == MapLight::Kind::fixture) {
                    EXPECT_TRUE(paintsWithinItsBounds(layer)) << bounds.origin.x << ", " << bounds.origin.y << ", "
                                                              << bounds.size.width << " × " << bounds.size.height;
                }
            }
            // The frame has 192 * 104 = 19968 square points, which the pool covers exactly. The
            // fixture must stay below a quarter, 4992; its cone, 16 wider than the node and 17
            // high, is 136 * 17 = 2312 of them.
            if (kind == MapLight::Kind::pool) EXPECT_EQ(covered, frame.width * frame.height);
            else
                EXPECT_LT(covered, frame.width * frame.height / 4)
                    << "the cone and the lamp cover a strip of the frame";
            // Frees the tree and with it the layers collected above, so it comes after their last
            // use.
            gsk_render_node_unref(drawn);
        }
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

// A label's dot drawn in its pigment at its place, over what lies beside it, under the node's opacity.
void expectDot(Gtk::Widget& view, Gtk::Widget& label, const testing::Rendered& drawn, bool dark, double opacity) {
    auto* dot = testing::first<PigmentDot>(label);
    ASSERT_TRUE(dot);
    graphene_rect_t spot;
    ASSERT_TRUE(gtk_widget_compute_bounds(dot->gobj(), view.gobj(), &spot));
    int x = static_cast<int>(spot.origin.x + spot.size.width / 2), y = static_cast<int>(spot.origin.y + spot.size.height / 2);
    // The ground is read three pixels left of the dot, as the ground under the dot itself cannot
    // be seen.
    auto beside = drawn.premultiplied(static_cast<int>(spot.origin.x) - 3, y);
    VeskRGBA ink = PigmentDot::colour(dot->pigment(), dark);
    // The ink's own alpha and the node's opacity multiply, and the dot is laid over the ground
    // with the result. A channel of 0.5 at alpha 0.28 over a ground of 200 gives 0.5 * 0.28 * 255
    // + 200 * 0.72 = 179.7, so 180 is expected.
    double alpha = ink.alpha * opacity;
    std::array<int, 4> expected{};
    double channels[3] = {ink.red, ink.green, ink.blue};
    for (int i = 0; i < 3; ++i) expected[i] = static_cast<int>(std::lround(channels[i] * alpha * 255 + beside[i] * (1 - alpha)));
    expected[3] = beside[3];
    EXPECT_TRUE(testing::close(drawn.premultiplied(x, y), expected, 8)) << (dark ? "dark" : "light") << " at " << opacity;
}

TEST_F(MapViewTest, ASealZoomedAfterItWasDrawnIsDrawnAsAtThatZoom) {
    // A zoom moves and scales the nodes without drawing their parts again; a seal must still be drawn
    // from the new zoom's pixels, as it is when drawn afresh there.
    auto& state = workspace->projectsScreen();
    state.requestZoom({ProjectsScreenState::ZoomCommand::to(1.0)});
    ASSERT_TRUE(runUntil([&] { return !view->viewMoving() && view->magnification() == 1.0; }));
    Seal* seal = nullptr;
    for (const auto& project : projects)
        if (!seal && node(project.path)) seal = testing::firstMapped<Seal>(*node(project.path));
    ASSERT_TRUE(seal) << "a node with a seal";
    // The seal has to be painted once at zoom 1 before the zoom changes; otherwise its first
    // drawing would be made at zoom 2 and the comparison would show nothing.
    ASSERT_TRUE(testing::paintedFrames(*view));
    state.requestZoom({ProjectsScreenState::ZoomCommand::to(2.0)});
    ASSERT_TRUE(runUntil([&] { return !view->viewMoving() && view->magnification() == 2.0; }));
    ASSERT_TRUE(testing::paintedFrames(*view));
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(seal->gobj(), GTK_WIDGET(view->gobj()), &bounds));
    // Scrolled into sight.
    view->get_hadjustment()->set_value(view->get_hadjustment()->get_value() + bounds.origin.x - 100);
    view->get_vadjustment()->set_value(view->get_vadjustment()->get_value() + bounds.origin.y - 100);
    ASSERT_TRUE(testing::paintedFrames(*view));
    ASSERT_TRUE(gtk_widget_compute_bounds(seal->gobj(), GTK_WIDGET(view->gobj()), &bounds));
    ASSERT_NEAR(bounds.size.width, 2 * seal->get_width(), 0.01) << "the seal drawn at twice its size";
    // All the pixels of the seal in the view, from the whole pixel at its start to the one that
    // holds its end. Both readings use the same bounds, so the lists match pixel by pixel.
    auto pixels = [&] {
        auto drawn = testing::render(*view);
        std::vector<std::array<int, 4>> out;
        for (int y = static_cast<int>(bounds.origin.y);
             y < static_cast<int>(std::ceil(bounds.origin.y + bounds.size.height)); ++y)
            for (int x = static_cast<int>(bounds.origin.x);
                 x < static_cast<int>(std::ceil(bounds.origin.x + bounds.size.width)); ++x)
                out.push_back(drawn.premultiplied(x, y));
        return out;
    };
    auto zoomed = pixels();
    // Asks for a new drawing of the seal alone at the same zoom and place. If the first picture
    // was an enlarged one from zoom 1, the two now differ at the edges and the monogram.
    seal->queue_draw();
    ASSERT_TRUE(testing::paintedFrames(*view));
    auto afresh = pixels();
    ASSERT_EQ(zoomed.size(), afresh.size());
    int worst = 0;
    for (std::size_t i = 0; i < zoomed.size(); ++i)
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(zoomed[i][c] - afresh[i][c]));
    EXPECT_LE(worst, 1) << "the zoomed seal as drawn afresh at that zoom";
}

TEST_F(MapViewTest, WorkingProjectsAreLitWithTheirStateSealStatusAndLights) {
    // A row of work for one project. It started five seconds ago, which gives the running time a
    // known beginning, and the number of events is what the lamp watches for news.
    auto row = [&](std::size_t project, AtWorkRow::State state, int events = 0) {
        AtWorkRow made{.id = "T" + std::to_string(project), .projectKey = projects[project].path, .state = std::move(state)};
        made.startedAt = now() - std::chrono::seconds(5);
        made.eventCount = events;
        return made;
    };
    // One project for each state: blog is running, notes is quiet and cli waits for an answer.
    // Only the count of events changes between the two calls in this test.
    auto working = [&](int events) {
        return std::vector<AtWorkRow>{row(1, AtWorkRow::State::runningWith("Reading"), events), row(2, AtWorkRow::State::quietFor(1)),
                                      row(3, AtWorkRow::State::waiting(1, 0))};
    };
    model->atWork().rows.set(working(1));
    ASSERT_TRUE(runUntil([&] {
        const auto& nodes = model->nodes.get();
        return nodes.at(projects[1].path).tier == MapTier::lit && nodes.at(projects[3].path).tier == MapTier::lit &&
               node(projects[1].path) && node(projects[1].path)->has_css_class("lit");
    }));
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    auto* blog = node(projects[1].path);
    auto* status = testing::first<LitStatus>(*blog);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->glyph(), LitStatus::Glyph::activity);
    // The time goes on while the test runs, so only its beginning is compared: from the five
    // seconds at the start up to 0:09 the text fits.
    EXPECT_TRUE(status->text().get_text().raw().starts_with("Running \u00B7 0:0")) << status->text().get_text().raw();
    auto* seal = testing::first<Seal>(*blog);
    ASSERT_TRUE(seal);
    EXPECT_EQ(seal->marks().state(), SealState::running);
    EXPECT_EQ(testing::first<LitStatus>(*node(projects[3].path))->text().get_text().raw(), "Needs your answer");
    EXPECT_EQ(testing::first<Seal>(*node(projects[3].path))->marks().state(), SealState::needsYou);
    EXPECT_TRUE(testing::first<PigmentDot>(*node(projects[4].path))) << "a label shows its pigment dot";
    EXPECT_FALSE(testing::first<Seal>(*node(projects[4].path)));

    Gtk::Widget* content = view->get_child();
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(content)) content = viewport->get_child();
    auto lights = testing::all<MapLight>(*content);
    ASSERT_EQ(lights.size(), 4u) << "a pool and a lamp for the running and the quiet project, none for the asking one";
    MapLight* quietPool = nullptr;
    MapLight* runningLamp = nullptr;
    Rect quietRect = model->scene.get().rects.at(projects[2].path);
    for (auto* light : lights) {
        graphene_rect_t bounds;
        ASSERT_TRUE(gtk_widget_compute_bounds(light->gobj(), content->gobj(), &bounds));
        graphene_rect_t quietNode;
        ASSERT_TRUE(gtk_widget_compute_bounds(node(projects[2].path)->gobj(), content->gobj(), &quietNode));
        // A light's frame begins 36 points left of its node, so adding 36 points at the current
        // zoom gives the node's left edge. Whichever light fits the quiet node is its own; the
        // others belong to the running one.
        bool aroundQuiet = std::abs(bounds.origin.x + 36 * view->magnification() - quietNode.origin.x) < 1.5;
        if (aroundQuiet && light->kind() == MapLight::Kind::pool) quietPool = light;
        if (!aroundQuiet && light->kind() == MapLight::Kind::fixture) runningLamp = light;
    }
    ASSERT_TRUE(quietPool && runningLamp) << quietRect.x;
    EXPECT_TRUE(runUntil([&] { return quietPool->lightNow() == 0; })) << "a quiet project's pool is out";
    // Breathing and flickering are asked for only where the lamp is animated. The second set of
    // rows differs from the first in one more event, and that is what makes the lamp flicker.
    if (runningLamp->isLive()) {
        EXPECT_TRUE(runningLamp->breathing());
        model->atWork().rows.set(working(2));
        EXPECT_TRUE(runUntil([&] { return runningLamp->flickering(); }, 2000)) << "a new event flickers the lamp";
    }

    workspace->projectsScreen().requestZoom({ProjectsScreenState::ZoomCommand::to(1.0)});
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
        auto drawn = testing::render(*view, testing::screenshotPath(dark ? "project-map-lit-dark.png" : "project-map-lit-light.png"));
        graphene_rect_t lit;
        ASSERT_TRUE(gtk_widget_compute_bounds(blog->gobj(), GTK_WIDGET(view->gobj()), &lit));
        // The lamp's bar hangs 13 points over the node's middle.
        auto bar = drawn.premultiplied(static_cast<int>(lit.origin.x + lit.size.width / 2), static_cast<int>(lit.origin.y - 12));
        EXPECT_GT(bar[0] - bar[2], 60) << (dark ? "dark" : "light") << ": a brass lamp";
        expectDot(*view, *node(projects[4].path), drawn, dark, 1);
        expectSealDrawn(*view, *blog, drawn);
    }
    // At another zoom, in place and carried over the lamps (in dark, whose dots are opaque).
    workspace->projectsScreen().requestZoom({ProjectsScreenState::ZoomCommand::to(1.5)});
    ASSERT_TRUE(runUntil([&] { return !view->viewMoving() && view->magnification() == 1.5; }));
    ASSERT_TRUE(testing::paintedFrames(*view));
    expectDot(*view, *node(projects[4].path), testing::render(*view), true, 1);
    // Carried, a label lifts as a card: its seal, not its dot, is drawn over the lamps.
    Rect label = model->scene.get().rects.at(projects[4].path);
    // The first call takes hold of the node at its middle and the second moves it. The model is
    // driven directly, so no pointer is needed, and the drag is ended by cancelDrag below.
    model->dragChanged(projects[4].path, label.center());
    model->dragChanged(projects[4].path, {label.midX() + 40, label.midY() + 30});
    auto* carriedLabel = node(projects[4].path);
    ASSERT_TRUE(runUntil([&] { return !view->viewMoving() && testing::first<Seal>(*carriedLabel) && !view->moving(); }));
    EXPECT_FALSE(testing::first<PigmentDot>(*carriedLabel)) << "a carried label shows no dot";
    EXPECT_TRUE(carriedLabel->has_css_class("card"));
    ASSERT_TRUE(testing::paintedFrames(*view));
    expectSealDrawn(*view, *carriedLabel, testing::render(*view));
    model->cancelDrag(false);
    workspace->projectsScreen().requestZoom({ProjectsScreenState::ZoomCommand::to(1.0)});
    ASSERT_TRUE(runUntil([&] { return !view->viewMoving() && view->magnification() == 1.0; }));
    // A label left out of a find fades with its dot.
    view->setMatches(MapSearch::matches("blog", {{projects[1].path, projects[1].name, projects[1].path}}), std::nullopt);
    // Waits for the faded level and then gives the real opacity to the check, so the dot's colour
    // is worked out with the value the node has at that moment.
    ASSERT_TRUE(runUntil([&] { return std::abs(node(projects[4].path)->get_opacity() - 0.28) < 0.01; }));
    ASSERT_TRUE(testing::paintedFrames(*view));
    expectDot(*view, *node(projects[4].path), testing::render(*view), true, node(projects[4].path)->get_opacity());
    view->setMatches(std::nullopt, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return node(projects[0].path)->get_opacity() == 1 && node(projects[4].path)->get_opacity() == 1; }));
    AppearanceSettings::shared().setOverride(std::nullopt);

    // A card carried over the lamp covers it: the dragged node is drawn over the lights' layer.
    auto* carried = node(projects[0].path);
    Rect from = model->scene.get().rects.at(projects[0].path), under = model->scene.get().rects.at(projects[1].path);
    model->dragChanged(projects[0].path, from.center());
    // Carries the card to the middle of the other node, 12 points above its top, where that node's
    // lamp hangs. The wait below makes sure that the card really covers the point before it is
    // read.
    model->dragChanged(projects[0].path, {under.midX(), under.y - 12});
    graphene_rect_t lit, card;
    ASSERT_TRUE(gtk_widget_compute_bounds(blog->gobj(), GTK_WIDGET(view->gobj()), &lit));
    graphene_point_t lamp = GRAPHENE_POINT_INIT(lit.origin.x + lit.size.width / 2, lit.origin.y - 12);
    ASSERT_TRUE(runUntil([&] {
        return gtk_widget_compute_bounds(carried->gobj(), GTK_WIDGET(view->gobj()), &card) && graphene_rect_contains_point(&card, &lamp);
    }));
    auto drawn = testing::render(*view, testing::screenshotPath("project-map-lit-carried.png"));
    auto covered = drawn.premultiplied(static_cast<int>(lamp.x), static_cast<int>(lamp.y));
    // The plate is nearly neutral, so its red and blue are close, while the bar's differ by more
    // than 60.
    EXPECT_LT(std::abs(covered[0] - covered[2]), 20) << "the card's plate, not the brass bar";
    model->cancelDrag(false);
}

TEST_F(MapViewTest, AnAreasCountRollsToItsNewValueAndItsNameIsAHeading) {
    // Finds the heading by its class and the name it shows, and gives the count inside it. It
    // searches again at each call, because the headings may be made anew when the areas change.
    auto countOf = [&](const std::string& name) -> CountingLabel* {
        for (auto* heading : testing::all<Gtk::Box>(*view)) {
            if (!heading->has_css_class("vesk-map-area-name")) continue;
            if (testing::showsLabel(*heading, name)) return testing::first<CountingLabel>(*heading);
        }
        return nullptr;
    };
    ASSERT_TRUE(countOf("Web"));
    EXPECT_EQ(countOf("Web")->text(), "2");
    EXPECT_EQ(countOf("Tools")->text(), "3");
    AreasFile file = workspace->areas().file.get();
    // Moves notes from "Tools" to "Web": one count goes from 3 to 2 and rolls down, the other from
    // 2 to 3 and rolls up. The text gives the new number while the roll is still going on.
    file.areas[1].projectIDs.erase(file.areas[1].projectIDs.begin());
    file.areas[0].projectIDs.push_back(projects[2].path);
    workspace->areas().replace(file);
    ASSERT_TRUE(runUntil([&] { return countOf("Web") && countOf("Web")->text() == "3"; }));
    EXPECT_EQ(countOf("Tools")->text(), "2");
    if (!DesignSystem::shared().reduceMotion()) {
        EXPECT_TRUE(countOf("Web")->moving()) << "the new count rolls in";
        EXPECT_FALSE(countOf("Web")->countsDown());
        EXPECT_TRUE(countOf("Tools")->countsDown());
    }
    auto* heading = countOf("Web")->get_parent();
    EXPECT_EQ(heading->get_accessible_role(), Gtk::Accessible::Role::HEADING);
    // GTK returns null when the property has the expected value, and otherwise a text with the
    // value found, which the caller has to free.
    char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(heading->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Web, area, 3 projects");
    EXPECT_FALSE(wrong) << wrong;
    g_free(wrong);
}

}  // namespace
}  // namespace vesk

// A pixel of the map, from a point of the map.
std::array<int, 4> pixelAt(const testing::Rendered& drawn, Gtk::Window& window, Gtk::Widget& view, std::pair<int, int> at) {
    // Takes a point in window coordinates, as onWindow returns it, and finds its pixel in a
    // picture of the view.
    double vx = 0, vy = 0;
    window.translate_coordinates(view, at.first, at.second, vx, vy);
    return drawn.premultiplied(static_cast<int>(vx), static_cast<int>(vy));
}
// The differences of the four channels added up: 250, 248, 240, 255 against 246, 245, 238, 255
// gives 4 + 3 + 2 + 0 = 9.
int distance(const std::array<int, 4>& a, const std::array<int, 4>& b) {
    int sum = 0;
    for (int i = 0; i < 4; ++i) sum += std::abs(a[i] - b[i]);
    return sum;
}

// Washes and area names ease in and out rather than pop: sampled on every frame, each passes between.
TEST_F(MapViewTest, WashesAndAreaNamesEaseInDimForAFindAndFadeOutWhereTheyWere) {
    auto nameOf = [&](const std::string& name) -> Gtk::Widget* {
        for (auto* heading : testing::all<Gtk::Box>(*view))
            if (heading->has_css_class("vesk-map-area-name") && testing::showsLabel(*heading, name)) return heading;
        return nullptr;
    };
    std::vector<double> washes, names;
    bool nameSeen = false;
    // Runs on every frame of the view and goes on for as long as it returns true; it is removed at
    // the end because it writes to variables of this test. A frame without the area or its name
    // adds no sample.
    guint sampling = view->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
        if (auto level = view->washOpacity("A3")) washes.push_back(*level);
        if (auto* name = nameOf("Old")) {
            names.push_back(name->get_opacity());
            nameSeen = true;
        }
        return true;
    });
    // Asks for at least one sample clearly between the ends, 0.03 away from both, so a value that
    // is merely rounded at an end does not pass for a step on the way.
    auto between = [](const std::vector<double>& levels, double low, double high) {
        return std::any_of(levels.begin(), levels.end(), [&](double l) { return l > low + 0.03 && l < high - 0.03; });
    };
    AreasFile file = workspace->areas().file.get();
    // Kept to bring the areas back later, which is how the new area is made to go.
    AreasFile before = file;
    file.areas[1].projectIDs.pop_back();
    file.areas.push_back({"A3", "Old", false, 2, {projects[4].path}});
    workspace->areas().replace(file);
    // Waits for the last samples to be full, so the lists hold the whole way from the first frame
    // to rest.
    ASSERT_TRUE(runUntil([&] { return !washes.empty() && washes.back() == 1 && !names.empty() && names.back() == 1; }, 4000));
    EXPECT_LT(washes.front(), 0.05) << "a new area's wash starts clear";
    EXPECT_TRUE(between(washes, 0, 1)) << "and eases in";
    EXPECT_LT(names.front(), 0.05) << "its name too";
    EXPECT_TRUE(between(names, 0, 1));
    const MapScene::Area* old = nullptr;
    for (const auto& area : model->scene.get().areas)
        if (area.id == "A3") old = &area;
    ASSERT_TRUE(old);
    ASSERT_TRUE(testing::paintedFrames(*view));
    auto drawn = testing::render(*view);
    auto paper = drawn.premultiplied(view->get_width() - 4, view->get_height() - 4);
    EXPECT_NE(pixelAt(drawn, window, *view, onWindow(old->frame.center())), paper) << "the new wash shows at rest";

    // A find that leaves the area out dims its wash to 0.4 and its name to 0.6, in steps.
    washes.clear();
    // Emptied before each change, so that samples from the change before cannot stand in for steps
    // of this one.
    names.clear();
    view->setMatches(MapSearch::matches("blog", {{projects[1].path, projects[1].name, projects[1].path}}), std::nullopt);
    ASSERT_TRUE(runUntil([&] {
        return !washes.empty() && std::abs(washes.back() - 0.4) < 1e-6 && !names.empty() && std::abs(names.back() - 0.6) < 1e-6;
    }));
    EXPECT_TRUE(between(washes, 0.4, 1)) << "the wash dims in steps";
    EXPECT_TRUE(between(names, 0.6, 1)) << "the name dims in steps";
    view->setMatches(std::nullopt, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return !washes.empty() && washes.back() == 1 && names.back() == 1; }));

    // The area goes: its wash and name fade out where they were, the name taking no pointer meanwhile.
    washes.clear();
    names.clear();
    // Cleared so that the wait below needs at least one sampled frame of the leaving name. Without
    // it, a name that vanished at once would satisfy the wait as well.
    nameSeen = false;
    workspace->areas().replace(before);
    ASSERT_TRUE(runUntil([&] { return model->scene.get().areas.size() == 2; }));
    ASSERT_TRUE(runUntil([&] { return nameSeen && !nameOf("Old") && !view->washOpacity("A3"); }, 4000));
    EXPECT_TRUE(between(washes, 0, 1)) << "the wash fades out";
    EXPECT_TRUE(between(names, 0, 1)) << "the name fades out";
    view->remove_tick_callback(sampling);
}

// What the map keeps drawn between frames never outlives what changes the washes: after each change
// they show as a view made afresh draws them.
TEST_F(MapViewTest, AfterTheAreasTheAppearanceAFindOrTheZoomChangeTheWashesAreAsAFreshViewDrawsThem) {
    auto& state = workspace->projectsScreen();
    // At rest means that no scroll, zoom, glide or fade is going on and no layout is on its way,
    // and that frames were painted after that, so a picture shows the final state.
    auto atRest = [&](ProjectMapView& map) {
        return runUntil([&] { return !map.viewMoving() && !map.moving() && !model->isLayingOut(); }, 4000) &&
               testing::paintedFrames(map);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const AreasFile original = workspace->areas().file.get();
    // Setting an override replaces the whole appearance, so the cases for dark and light have to
    // pass this on or they would switch the motion back on.
    bool reduced = false;
    std::optional<std::map<std::string, MapSearch::Match>> found;
    // The cases build on one another: the project moves while the map is dark, the find comes
    // after it is light again, and the zoom comes while the find still holds. A picture kept from
    // an earlier step would therefore show in a later one.
    const std::vector<Case> cases = {
        {"dark",
         [&] { AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true, .reduceMotion = reduced}); }},
        {"a project moved into the first area", [&] { moveIntoFirstArea(original); }},
        {"light", [&] { AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = reduced}); }},
        {"a find that leaves an area out",
         [&] {
             found = MapSearch::matches("blog", {{projects[1].path, projects[1].name, projects[1].path}});
             view->setMatches(found, std::nullopt);
         }},
        {"zoomed in", [&] { state.requestZoom({ProjectsScreenState::ZoomCommand::to(1.5)}); }},
    };
    // Moving, a change draws a few frames first; with reduced motion the next frame is at rest.
    for (bool reduce : {false, true}) {
        reduced = reduce;
        // Brings everything back to the same start for both rounds: no find, the original areas
        // and zoom 1.
        found.reset();
        view->setMatches(std::nullopt, std::nullopt);
        AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = reduced});
        workspace->areas().replace(original);
        state.requestZoom({ProjectsScreenState::ZoomCommand::to(1.0)});
        ASSERT_TRUE(runUntil([&] { return view->magnification() == 1.0 && model->scene.get().areas[0].id == "A1"; }));
        ASSERT_TRUE(atRest(*view));
        testing::render(*view);  // the washes kept as drawn now
        for (const auto& c : cases) {
            c.change();
            ASSERT_TRUE(atRest(*view)) << c.what;
            // A window of its own with a view of the same size, so that a pixel means the same map
            // point in both pictures. The view comes up at the same zoom through the shared state
            // and gets the find by hand, as that is not part of the state.
            Gtk::Window other;
            other.set_default_size(view->get_width(), view->get_height());
            auto* fresh = Gtk::make_managed<ProjectMapView>(*model, state, services(), MapActions{});
            if (found) fresh->setMatches(found, std::nullopt);
            other.set_child(*fresh);
            other.present();
            ASSERT_TRUE(runUntil([&] {
                return fresh->get_width() == view->get_width() && fresh->magnification() == view->magnification();
            })) << c.what;
            // Both views have to show the same part of the map before pixels are compared.
            fresh->get_hadjustment()->set_value(view->get_hadjustment()->get_value());
            fresh->get_vadjustment()->set_value(view->get_vadjustment()->get_value());
            // The view is drawn again once another window has a renderer too.
            ASSERT_TRUE(atRest(*fresh) && atRest(*view)) << c.what;
            auto afresh = testing::render(*fresh);
            auto drawn = testing::render(*view);
            // Points across each area clear of its nodes and name.
            int compared = 0;
            for (const auto& area : model->scene.get().areas)
                for (double y = area.frame.y + 8; y < area.frame.maxY() - 8; y += 12)
                    for (double x = area.frame.x + 8; x < area.frame.maxX() - 8; x += 12) {
                        Point p{x, y};
                        // Only bare wash is compared. Points within 12 of the area's name or 16 of
                        // a node are left out, since names, nodes and what they cast around them
                        // are not what this test is about.
                        bool clear =
                            !ProjectMapLayout::nameBox(area.frame, area.nameWidth).insetBy(-12, -12).contains(p);
                        for (const auto& [id, rect] : model->scene.get().rects)
                            clear = clear && !rect.insetBy(-16, -16).contains(p);
                        auto [wx, wy] = onWindow(p);
                        double vx = 0, vy = 0;
                        window.translate_coordinates(*view, wx, wy, vx, vy);
                        if (!clear || vx < 0 || vy < 0 || vx >= drawn.width || vy >= drawn.height) continue;
                        ++compared;
                        auto shown = drawn.premultiplied(static_cast<int>(vx), static_cast<int>(vy));
                        auto expected = afresh.premultiplied(static_cast<int>(vx), static_cast<int>(vy));
                        ASSERT_TRUE(testing::close(shown, expected, 2))
                            << c.what << (reduced ? ", reduced motion: " : ": ") << area.name << " at " << x << "," << y
                            << " shows " << shown[0] << " " << shown[1] << " " << shown[2] << ", afresh " << expected[0]
                            << " " << expected[1] << " " << expected[2];
                    }
            // Guards against a round in which nearly all points were left out or out of sight and
            // the comparison said nothing.
            EXPECT_GT(compared, 20) << c.what;
            other.unset_child();
            other.hide();
        }
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

// The washes are one texture, painted again only when what it shows changed.
TEST_F(MapViewTest, TheGroundIsPaintedAgainForANewProjectTheAppearanceOrAMovedProjectAndKeptOtherwise) {
    auto atRest = [&] {
        return runUntil([&] { return !view->viewMoving() && !view->moving() && !model->isLayingOut(); }, 4000) &&
               testing::paintedFrames(*view);
    };
    const AreasFile original = workspace->areas().file.get();
    struct Case {
        const char* what;
        std::function<void()> change;
        // Whether the change should give a new texture. A focus ring is drawn over the washes and
        // must leave the texture as it is.
        bool painted;
    };
    // Run in this order, each from where the last one ended: the fifth case takes away the area
    // that the second one added.
    const std::vector<Case> cases = {
        {"a focus ring", [&] { view->setFocus(projects[0].path, std::nullopt); }, false},
        {"a new project in an area of its own",
         [&] {
             AgentProject added;
             added.path = (temp / "added").string();
             added.name = "added";
             added.isAvailable = true;
             added.modifiedAt = now();
             auto all = projects;
             all.push_back(added);
             auto available = workspace->projectLibrary().availableProjectIDs.get();
             available.insert(added.path);
             workspace->projectLibrary().projects.set(all);
             workspace->projectLibrary().availableProjectIDs.set(available);
             AreasFile file = original;
             file.areas.push_back({"A3", "Added", false, 2, {added.path}});
             workspace->areas().replace(file);
             ASSERT_TRUE(runUntil([&] { return model->scene.get().areas.size() == 3; }));
         },
         true},
        {"dark",
         [&] { AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true, .reduceMotion = true}); }, true},
        {"light", [&] { AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true}); }, true},
        {"that area gone and a project moved into the first",
         [&] {
             moveIntoFirstArea(original);
             ASSERT_TRUE(runUntil([&] { return model->scene.get().areas.size() == 2; }));
         },
         true},
    };
    // With motion reduced there are no fades in between, so the texture compared is the one for
    // the final state. The cases for dark and light repeat the setting, as an override replaces
    // the one before it.
    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    ASSERT_TRUE(atRest());
    for (const auto& c : cases) {
        // Holding a reference keeps the old texture alive during the change. Its address cannot be
        // given to a new one meanwhile, so comparing the two pointers tells for certain whether it
        // was painted again.
        Glib::RefPtr<Gdk::Texture> before = view->groundTexture();
        ASSERT_TRUE(before) << c.what;
        c.change();
        ASSERT_TRUE(atRest()) << c.what;
        Glib::RefPtr<Gdk::Texture> after = view->groundTexture();
        ASSERT_TRUE(after) << c.what;
        EXPECT_EQ(after != before, c.painted) << c.what;
    }
}

TEST_F(MapViewTest, NewProjectsWaitUnderJustAddedAndAMapWithoutAreasLiesOnStone) {
    AreasFile file = workspace->areas().file.get();
    // The last project is in neither area, so it has to wait in the strip of new ones.
    file.areas = {{"A1", "Web", false, 0, {projects[0].path, projects[1].path}},
                  {"A2", "Tools", false, 1, {projects[2].path, projects[3].path}}};
    workspace->areas().replace(file);
    ASSERT_TRUE(runUntil([&] { return model->scene.get().justAdded.has_value() && childWithClass(*view, "vesk-map-just-added"); }));
    Gtk::Widget* caption = childWithClass(*view, "vesk-map-just-added");
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(caption)->get_text(), "Just added");
    Rect strip = *model->scene.get().justAdded;
    ASSERT_TRUE(testing::paintedFrames(*view));
    double cx = 0, cy = 0;
    caption->translate_coordinates(window, 0, 0, cx, cy);
    // The caption begins 6 points right of the strip's corner and 2 below it. Two pixels are
    // allowed, as onWindow cuts to whole pixels.
    auto [sx, sy] = onWindow({strip.x + 6, strip.y + 2});
    EXPECT_NEAR(cx, sx, 2) << "over the strip of projects without an area";
    EXPECT_NEAR(cy, sy, 2);
    auto plain = testing::render(*view, testing::screenshotPath("project-map-just-added.png")).premultiplied(view->get_width() - 4, view->get_height() - 4);

    file.areas.clear();
    workspace->areas().replace(file);
    // With no areas left the scene becomes a field that still holds all five projects, so the
    // strip and its caption have to go.
    ASSERT_TRUE(runUntil([&] { return model->scene.get().isField && model->scene.get().areas.empty() && model->scene.get().rects.size() == 5; }));
    EXPECT_TRUE(runUntil([&] { return !childWithClass(*view, "vesk-map-just-added"); }));
    ASSERT_TRUE(testing::paintedFrames(*view));
    // The middle of the field, clear of every node.
    const MapScene& scene = model->scene.get();
    Point middle{scene.canvas.width / 2, scene.canvas.height / 2};
    // If a node covers the middle, the point moves to 12 below that node, so the pixel read is
    // ground and not a card.
    for (const auto& [id, rect] : scene.rects)
        if (rect.insetBy(-8, -8).contains(middle)) middle.y = rect.maxY() + 12;
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::paintedFrames(*view));
        auto drawn = testing::render(*view, testing::screenshotPath(dark ? "project-map-field-dark.png" : "project-map-field-light.png"));
        auto paper = drawn.premultiplied(view->get_width() - 2, view->get_height() - 2);
        EXPECT_GT(distance(pixelAt(drawn, window, *view, onWindow(middle)), paper), 3) << (dark ? "dark" : "light") << ": the stone wash shows";
        if (!dark) {
            // Compared in light alone, because the plain corner was read before the appearance was
            // changed.
            EXPECT_EQ(paper, plain) << "the wash fades out before the map's edges";
        }
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST_F(MapViewTest, ACarriedProjectLeavesADashedHoleAndLightsItsAreaAndSlot) {
    workspace->projectsScreen().requestZoom({ProjectsScreenState::ZoomCommand::to(1.0)});
    ASSERT_TRUE(runUntil([&] { return !view->viewMoving() && view->magnification() == 1.0; }));
    std::string moved = projects[0].path;
    Rect origin = model->scene.get().rects.at(moved);
    const MapScene::Area tools = model->scene.get().areas[1];
    // Darker dashes along a rectangle's left edge than just inside it.
    auto dashed = [&](const testing::Rendered& drawn, const Rect& r, double inset) {
        int dark = 0;
        for (double y = r.y + 12; y < r.maxY() - 12; y += 1) {
            auto edge = pixelAt(drawn, window, *view, onWindow({r.x + inset, y}));
            auto inside = pixelAt(drawn, window, *view, onWindow({r.x + inset + 5, y}));
            if (edge[0] + edge[1] + edge[2] + 15 < inside[0] + inside[1] + inside[2]) ++dark;
        }
        return dark;
    };
    // The same along its top edge: a low rectangle's short sides may fall between two dashes.
    auto dashedTop = [&](const testing::Rendered& drawn, const Rect& r, double inset) {
        int dark = 0;
        for (double x = r.x + 12; x < r.maxX() - 12; x += 1) {
            auto edge = pixelAt(drawn, window, *view, onWindow({x, r.y + inset}));
            auto inside = pixelAt(drawn, window, *view, onWindow({x, r.y + inset + 5}));
            if (edge[0] + edge[1] + edge[2] + 15 < inside[0] + inside[1] + inside[2]) ++dark;
        }
        return dark;
    };
    graphene_rect_t resting;
    ASSERT_TRUE(gtk_widget_compute_bounds(node(moved)->gobj(), view->get_child()->gobj(), &resting));
    auto before = testing::render(*view);
    // The same edge without a drag must give zero, otherwise a count above 3 later on would prove
    // nothing.
    EXPECT_EQ(dashed(before, tools.frame.insetBy(-6, 0), 0.75), 0) << "no highlight before the drag";
    bool seen = false;
    dragTo(moved, tools.frame.center(), "", [&] {
        ASSERT_TRUE(runUntil([&] { return model->drag.get() && model->drag.get()->targetArea == std::optional<std::string>("A2"); }));
        ASSERT_TRUE(testing::paintedFrames(*view));
        auto drawn = testing::render(*view, testing::screenshotPath("project-map-carried-slot.png"));
        EXPECT_GT(dashed(drawn, origin, 0.5), 3) << "the hole the project came from is outlined";
        Rect f = tools.frame;
        // The outline lies outside the area's own frame, 6 to the left and 4 above, so its edge is
        // looked for there and not on the wash's own edge.
        EXPECT_GT(dashed(drawn, {f.x - 6, f.y - 4, f.width + 10, f.height - 2}, 0.75), 3) << "the target area is outlined";
        // The slot follows the pointer's last move and eases in: looked for until it shows, as long
        // as renders take under the sanitizers.
        EXPECT_TRUE(runUntil(
            [&] {
                const auto& slot = model->drag.get()->slot;
                // A drag may have no slot at this moment, and then there is no outline to look
                // for.
                if (!slot) return true;
                auto shown = testing::render(*view);
                return dashed(shown, *slot, 0.75) + dashedTop(shown, *slot, 0.75) > 2;
            },
            30000))
            << "the landing slot is outlined";
        EXPECT_FALSE(node(moved)->has_css_class("focused")) << "no focus ring while carried";
        // Tilted and a little larger: its drawn bounds outgrow its own size.
        ASSERT_TRUE(runUntil([&] { return !view->moving(); }));
        graphene_rect_t bounds;
        ASSERT_TRUE(gtk_widget_compute_bounds(node(moved)->gobj(), view->get_child()->gobj(), &bounds));
        // Turning makes the height grow more than the width: a card of 150 by 30 turned by one
        // degree gains about 150 * 0.0175 = 2.6 in height, nearly a tenth, and hardly anything in
        // width. The width therefore shows the enlargement and the height the turn.
        EXPECT_GT(bounds.size.width, resting.size.width * 1.025);
        EXPECT_GT(bounds.size.height, resting.size.height * 1.1) << "turned by a degree or so";
        // A failed ASSERT ends just the callback, so this flag tells whether it ran to its end.
        seen = true;
    });
    EXPECT_TRUE(seen);
    ASSERT_TRUE(runUntil([&] { return !model->drag.get() && !view->moving(); }));
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(node(moved)->gobj(), view->get_child()->gobj(), &bounds));
    EXPECT_NEAR(bounds.size.width, resting.size.width, 0.5) << "set down straight";
    EXPECT_NEAR(bounds.size.height, resting.size.height, 0.5);

    // A label carried by the pointer lifts as a card wide enough for its name and age on a card.
    std::string label = projects[4].path;
    ASSERT_TRUE(node(label)->has_css_class("label"));
    const ProjectNode carried = model->nodes.get().at(label);
    ScaledTextMeasure measure;
    // The width a card needs: the name in the card's font, the age in the small one and the fixed
    // spaces around them. The same real measure is used as on screen, since the model's own one in
    // these tests knows no fonts.
    double wanted = std::round(measure.width(carried.name, MapFont::cardName) + 31 + 7 + measure.width(carried.age, MapFont::small) + 10);
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // In light the label is dropped into the first area and in dark into the second, so both
        // rounds cross from one area to the other.
        const MapScene::Area into = model->scene.get().areas[dark ? 1 : 0];
        bool lifted = false;
        dragTo(label, into.frame.center(), "", [&] {
            ASSERT_TRUE(runUntil([&] { return model->drag.get() && node(label)->has_css_class("card") && !view->moving(); }));
            EXPECT_TRUE(testing::first<Seal>(*node(label))) << "a card's seal";
            EXPECT_FALSE(testing::first<PigmentDot>(*node(label)));
            ASSERT_TRUE(testing::paintedFrames(*view));
            expectSealDrawn(*view, *node(label), testing::render(*view));
            graphene_rect_t card;
            ASSERT_TRUE(gtk_widget_compute_bounds(node(label)->gobj(), view->get_child()->gobj(), &card));
            EXPECT_GE(card.size.width / view->magnification(), wanted) << "as wide as its name and age need, a little larger";
            testing::render(*view, testing::screenshotPath(dark ? "project-map-carried-label-dark.png" : "project-map-carried-label-light.png"));
            lifted = true;
        });
        EXPECT_TRUE(lifted);
        ASSERT_TRUE(runUntil([&] { return !model->drag.get() && !view->moving(); }));
        // The class and the dot both have to come back, since a node set down could otherwise keep
        // the seal it wore as a card.
        EXPECT_TRUE(runUntil([&] { return node(label)->has_css_class("label") && testing::first<PigmentDot>(*node(label)); }))
            << "set down, a label again";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);

}

TEST_F(MapViewTest, ZoomedOutCardsStayReadableAndCloseUpLabelsShowOnlyTheirFindMarks) {
    EXPECT_EQ(node(projects[4].path)->get_tooltip_text(), "old") << "a label names itself in its tooltip";
    EXPECT_FALSE(node(projects[0].path)->get_has_tooltip());
    // A route leaves blog and old out as candidates, so the label gets a mark whose coming and
    // going with the zoom can be watched.
    workspace->projectsScreen().routePreview.set(MapRoute{projects[0].path, {projects[2].path}});
    struct Case {
        double zoom, cardScale;
        bool labelMarked;
    };
    double plain = 0;  // the card's drawn width at 100 %
    // Below a zoom of 0.85 a card is enlarged to look as at 0.85, but by no more than 1.4: at 0.7
    // the factor is 0.85 / 0.7 = 1.21, at 0.6 it would be 1.42 and stops at 1.4. The case at zoom
    // 1 must come first, as it gives the width the others are compared with.
    for (const Case& c : {Case{1.0, 1, true}, Case{0.6, 1.4, true}, Case{0.7, 0.85 / 0.7, true}, Case{0.9, 1, true}, Case{1.4, 1, true},
                          Case{1.5, 1, false}}) {
        workspace->projectsScreen().requestZoom({ProjectsScreenState::ZoomCommand::to(c.zoom)});
        ASSERT_TRUE(runUntil([&] { return !view->viewMoving() && std::abs(view->magnification() - c.zoom) < 1e-6 && !view->moving(); }));
        ASSERT_TRUE(testing::paintedFrames(*view));
        graphene_rect_t bounds;
        Gtk::Widget* card = node(projects[1].path);
        ASSERT_TRUE(gtk_widget_compute_bounds(card->gobj(), view->get_child()->gobj(), &bounds));
        if (c.zoom == 1.0) plain = bounds.size.width;
        EXPECT_NEAR(bounds.size.width, plain * c.zoom * c.cardScale, 1) << "zoom " << c.zoom;
        // A label still wears the route's mark at 1.4 and has dropped it at 1.5.
        EXPECT_EQ(node(projects[4].path)->has_css_class("route-dimmed"), c.labelMarked) << "zoom " << c.zoom;
    }
    // Close up a label still shows what a find matched.
    std::map<std::string, MapSearch::Match> matches{{projects[4].path, MapSearch::Match{}}};
    view->setMatches(matches, projects[4].path);
    EXPECT_TRUE(node(projects[4].path)->has_css_class("match"));
    EXPECT_FALSE(node(projects[4].path)->has_css_class("current"));
    view->setMatches(std::nullopt, std::nullopt);
    workspace->projectsScreen().routePreview.set(std::nullopt);
}

TEST_F(MapViewTest, APressOnTheEmptyMapAndASidewaysScrollAreTouches) {
    int touches = 0;
    auto counting = view->signalTouches().connect([&] { ++touches; });
    const MapScene::Area& web = model->scene.get().areas[0];
    // The point lies on the ground between the areas, where there is neither a node nor a name.
    xdotool(title, moveTo({web.frame.maxX() + 10, web.frame.y + 5}) + " click 1");
    EXPECT_TRUE(runUntil([&] { return touches == 1; })) << "a press on the empty map";
    int pressed = touches;
    // Button 6 is a step of the wheel sideways. The pointer is still over the map from the press
    // before.
    xdotool(title, "click 6");
    EXPECT_TRUE(runUntil([&] { return touches > pressed; })) << "a sideways scroll";
    int scrolled = touches;
    xdotool(title, moveTo(model->scene.get().rects.at(projects[1].path).center()) + " click 1");
    // The click is waited for first, so the press has gone all the way through the map before the
    // number of touches is compared.
    ASSERT_TRUE(runUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(touches, scrolled) << "a click on a project is no touch of the map";
    // The handler writes to a variable of this test, while the view lives on until TearDown.
    counting.disconnect();
}

}  // namespace
}  // namespace vesk
