// The indicators, tiles and marks together on a window root, in light and dark: each draws.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/agent_mark.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/layouts.h"
#include "ui/design/live_view.h"
#include "ui/design/seal_view.h"
#include "ui/design/window_root.h"

namespace vesk::testing {
namespace {

// Both passes go through the same steps: set the appearance, build a new window, wait for layout,
// check each recorded view, then save a picture. The window is local to the loop body, so the
// second pass starts from new widgets and not from restyled ones.
TEST(Showcase, EveryViewDrawsInBothAppearances) {
    DesignSystem::shared();
    // Both agent marks receive the address of this object. It is declared outside the loop so that
    // it outlives the windows of both passes.
    const AgentArtwork none;
    const auto icon = std::make_shared<const SiteIcon>(SiteIcon{readFile(fixture("favicons/edit-find-symbolic.png"))});
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        std::vector<Gtk::Widget*> views;
        Gtk::Window window;
        window.set_title("Vesk design views");
        // The builder captures by reference and empties the list first. If the root runs it again,
        // the list then holds only pointers from the latest build and none to widgets that were
        // replaced.
        auto* root = Gtk::make_managed<VeskWindowRoot>([&]() -> Gtk::Widget* {
            views.clear();
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 18);
            column->set_margin(28);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 22);
            auto* marks = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 30);
            // Appending and recording happen together, so a view added through this helper can't
            // be left out of the drawing check below.
            auto add = [&](Gtk::Box* into, Gtk::Widget* view) {
                into->append(*view);
                view->set_valign(Gtk::Align::CENTER);
                views.push_back(view);
            };
            add(row, Gtk::make_managed<Spinner>(16, true));
            add(row, Gtk::make_managed<ActivityGlyph>(16, true, "Working"));
            add(row, Gtk::make_managed<LiveActivityGlyph>(16));
            auto* tile = Gtk::make_managed<FaviconView>(20, VeskColor{VeskColor::Token::wall});
            tile->setIcon(icon);
            add(row, tile);
            // The same kind of tile as above, but given only a page address and no icon, so that
            // the tile without artwork is drawn as well.
            auto* letter = Gtk::make_managed<FaviconView>(20, VeskColor{VeskColor::Token::wall});
            letter->setPageURL("https://example.org/");
            add(row, letter);
            add(row, Gtk::make_managed<ShortName>("A project with a rather long name", 150));
            auto* sweep = Gtk::make_managed<BrassSweep>();
            sweep->set_size_request(120, 4);
            column->append(*row);
            column->append(*sweep);
            // The sweep goes straight into the column and not through add, so it has to be
            // recorded by hand. Without this line nothing would check that it draws.
            views.push_back(sweep);
            add(marks, Gtk::make_managed<Seal>(SealPigment::madder,
                                               seal_view::Options{.monogram = "Ve", .size = 28, .state = SealState::running,
                                                                  .onWall = true, .surface = {VeskColor::Token::wall}}));
            add(marks, Gtk::make_managed<AgentMark>(AgentMark::Options{.provider = AgentProvider::claude,
                                                                       .model = "claude-opus-9", .size = 28,
                                                                       .state = SealState::needsYou, .onWall = true,
                                                                       .surface = {VeskColor::Token::wall}, .caption = true},
                                                    &none));
            add(marks, Gtk::make_managed<AgentMark>(AgentMark::Options{.provider = AgentProvider::codex,
                                                                       .model = "gpt-9-codex", .size = 28,
                                                                       .state = SealState::done, .onWall = true,
                                                                       .surface = {VeskColor::Token::wall}, .caption = true},
                                                    &none));
            column->append(*marks);
            return column;
        });
        window.set_child(*root);
        window.present();
        // The last recorded view is the second agent mark, at the end of the column, so its width
        // shows that layout has got that far. The emptiness test comes first because back() on an
        // empty vector is undefined.
        ASSERT_TRUE(runUntil([&] { return !views.empty() && views.back()->get_width() > 0; }));
        for (auto* view : views) {
            // An expectation and not an assertion, so one blank view doesn't hide the result of
            // the others. The message gives the widget's GTK type name and the dark flag, which
            // together tell which view failed in which pass.
            EXPECT_TRUE(runUntil([&] { return drawsSomething(*view); }, 20000)) << G_OBJECT_TYPE_NAME(view->gobj()) << " " << dark;
        }
        render(*root, screenshotPath(dark ? "design-views-dark.png" : "design-views-light.png"));
    }
    // The settings object is shared by the whole process and the last pass leaves it dark, so the
    // override is lifted for the tests that follow.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk::testing
