// The controls in a real window under real pointer and keys (xdotool), and the window root.

#include <cstdlib>
#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "core/files/preferences.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/window_root.h"

namespace vesk::testing {
namespace {

// A title of its own per window: other suites share the X server, and closed windows linger.
std::string freshTitle() {
    static int count = 0;
    return "vesk-controls-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

// Runs xdotool actions on the window with `title`, which is given the keyboard first.
void xdotool(const std::string& title, const std::string& actions) {
    std::string command = "xdotool search --sync --onlyvisible --name '^" + title + "$' windowfocus --sync %1 " + actions;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    spin(150);
}

// Repeats pointer actions until `done` holds: other suites share the pointer of this X server.
bool until(const std::string& title, const std::string& actions, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        xdotool(title, actions);
        if (runUntil(done, 2000)) return true;
    }
    return false;
}

// Pointer to the centre of a widget, in window coordinates.
std::string over(Gtk::Widget& widget, Gtk::Window& window) {
    double x = 0, y = 0;
    widget.translate_coordinates(window, widget.get_width() / 2.0, widget.get_height() / 2.0, x, y);
    return "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
}

struct Controls {
    Gtk::Window window;
    std::string title = freshTitle();
    Gtk::Box* row = nullptr;
    Gtk::Button* go = nullptr;
    Gtk::Button* stop = nullptr;
    Gtk::Button* close = nullptr;
    VeskTextArea* area = nullptr;
    Gtk::Button* after = nullptr;
    int submitted = 0;

    Controls() {
        DesignSystem::shared();
        window.set_title(title);
        window.set_default_size(420, 260);
        window.set_child(*Gtk::make_managed<VeskWindowRoot>([this] {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
            column->add_css_class("vesk-paper");
            row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
            row->set_margin(8);
            go = vesk_controls::button({"Go"}, {VeskButtonStyle::Kind::primary});
            stop = vesk_controls::button({"Stop"}, {VeskButtonStyle::Kind::primary});
            stop->set_sensitive(false);
            close = vesk_controls::iconButton("xmark", "Close", "Ctrl+W", 28, 15);
            row->append(*go);
            row->append(*stop);
            row->append(*close);
            column->append(*row);
            area = Gtk::make_managed<VeskTextArea>("Ask anything", "Question");
            area->signalSubmit().connect([this] { ++submitted; });
            column->append(*area);
            after = vesk_controls::button({"After"}, {VeskButtonStyle::Kind::secondary});
            column->append(*after);
            return column;
        }));
        window.present();
        EXPECT_TRUE(runUntil([&] { return after->get_mapped() && after->get_width() > 0; }));
        spin(200);
    }

    // Centre row of a button's own pixels, a few points in from its left edge.
    std::array<int, 4> fill(Gtk::Button& button) {
        auto drawn = render(button);
        return drawn.premultiplied(5, drawn.height / 2);
    }

    // The row's pixel just outside a button's left edge, where a focus ring would be.
    std::array<int, 4> ringSpot(Gtk::Button& button) {
        graphene_rect_t box;
        EXPECT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(button.gobj()), row->get_parent()->gobj(), &box));
        auto drawn = render(*row->get_parent());
        return drawn.premultiplied(static_cast<int>(box.origin.x) - 3, static_cast<int>(box.origin.y + box.size.height / 2));
    }
};

TEST(VeskControls, DisabledButtonsAreDimAndIgnoreHover) {
    Controls c;
    auto primary = premultiplied(vesk_color::value(VeskColor::Token::primary, {}));
    EXPECT_EQ(c.fill(*c.go), primary);
    auto dim = c.fill(*c.stop);
    EXPECT_NEAR(dim[3], 0.45 * 255, 2) << "disabled buttons draw at 0.45";
    xdotool(c.title, over(*c.stop, c.window));
    EXPECT_EQ(c.fill(*c.stop), dim) << "no hover look while disabled";
    EXPECT_TRUE(until(c.title, over(*c.go, c.window), [&] { return c.fill(*c.go) != primary; }))
        << "an enabled button shows its hover layer";
    EXPECT_EQ(c.close->get_tooltip_text(), "Close  Ctrl+W");
}

TEST(VeskControls, FocusRingsShowForKeyboardFocusOnly) {
    Controls c;
    const auto none = premultiplied(vesk_color::value(VeskColor::Token::paper, {}));
    ASSERT_TRUE(until(c.title, over(*c.go, c.window) + " click 1", [&] { return c.go->has_focus(); }));
    EXPECT_EQ(c.ringSpot(*c.go), none) << "a click focuses without a ring";
    xdotool(c.title, "key Tab");
    ASSERT_TRUE(runUntil([&] { return c.close->has_focus(); }));
    auto ring = c.ringSpot(*c.close);
    EXPECT_EQ(ring, premultiplied(vesk_color::value(VeskColor::Token::focus, {})));
}

TEST(VeskTextArea, ReturnSendsShiftOrAltReturnBreaksTabMovesOn) {
    Controls c;
    ASSERT_TRUE(until(c.title, over(c.area->view(), c.window) + " click 1", [&] { return c.area->view().has_focus(); }));
    xdotool(c.title, "type hi");
    xdotool(c.title, "key Return");
    EXPECT_EQ(c.submitted, 1);
    EXPECT_EQ(c.area->text(), "hi");
    xdotool(c.title, "key shift+Return");
    xdotool(c.title, "key alt+Return");
    EXPECT_EQ(c.area->text(), "hi\n\n");
    EXPECT_EQ(c.submitted, 1);
    int height = c.area->get_height();
    xdotool(c.title, "type more");
    EXPECT_GT(c.area->get_height(), height - 1);
    xdotool(c.title, "key Tab");
    EXPECT_TRUE(runUntil([&] { return c.after->has_focus(); })) << "Tab leaves the area";
    EXPECT_EQ(c.area->text().find('\t'), std::string::npos);
    c.area->setText("replaced");
    auto buffer = c.area->view().get_buffer();
    EXPECT_EQ(buffer->get_insert()->get_iter().get_offset(), 8) << "the caret goes to the end";
}

TEST(VeskField, SubmitsOnReturnHidesItsHintWhileFocusedAndShowsErrors) {
    DesignSystem::shared();
    Gtk::Window window;
    const std::string title = freshTitle();
    window.set_title(title);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    auto* field = Gtk::make_managed<VeskField>("Search history", VeskField::Role::agent, "magnifyingglass", "Ctrl+F");
    auto* other = vesk_controls::button({"Other"}, {});
    column->append(*field);
    column->append(*other);
    window.set_child(*column);
    window.present();
    ASSERT_TRUE(runUntil([&] { return field->get_mapped() && field->input().get_width() > 0; }));
    spin(150);
    int submitted = 0;
    field->signalSubmit().connect([&] { ++submitted; });
    auto* hint = field->input().get_next_sibling();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(until(title, over(field->input(), window) + " click 1", [&] { return field->input().has_focus(); }));
    EXPECT_FALSE(hint->get_visible()) << "no key hint while focused";
    xdotool(title, "type cats");
    xdotool(title, "key Return");
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(field->text(), "cats") << "submitting keeps the text";
    other->grab_focus();
    EXPECT_TRUE(runUntil([&] { return hint->get_visible(); }));
    field->setError("No such page.");
    auto* error = dynamic_cast<Gtk::Label*>(field->get_last_child()->get_last_child());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->get_text(), "No such page.");
    field->setError(std::nullopt);
    EXPECT_EQ(field->get_last_child(), field->get_first_child()) << "the error line goes with the error";

    VeskSegmented modes({{"List"}, {"Map", "globe"}, {"", "star", "Starred"}}, "View");
    int chosen = -1;
    modes.signalChanged().connect([&](int index) { chosen = index; });
    EXPECT_EQ(modes.selected(), -1) << "nothing chosen: no pill";
    modes.select(1);
    EXPECT_EQ(chosen, 1);
    static_cast<Gtk::ToggleButton*>(modes.get_first_child())->set_active(true);
    EXPECT_EQ(modes.selected(), 0);
    EXPECT_FALSE(static_cast<Gtk::ToggleButton*>(modes.get_first_child()->get_next_sibling())->get_active());
}

TEST(VeskWindowRoot, RebuildsItsContentWhenTheTextScaleChanges) {
    DesignSystem::shared();
    int builds = 0;
    Gtk::Window window;
    auto* root = Gtk::make_managed<VeskWindowRoot>([&] {
        ++builds;
        return Gtk::make_managed<Gtk::Label>("text");
    });
    window.set_child(*root);
    EXPECT_EQ(builds, 1);
    Preferences::shared().set(DesignSystem::kTextScaleKey, 1.24);
    EXPECT_DOUBLE_EQ(vesk_text_scale::factor(), 1.2);
    EXPECT_EQ(builds, 2);
    EXPECT_DOUBLE_EQ(root->builtFactor(), 1.2);
    Preferences::shared().set(DesignSystem::kTextScaleKey, 1.2);
    EXPECT_EQ(builds, 2) << "the same factor keeps the content";
    Preferences::shared().set(DesignSystem::kWallKey, std::string("linen"));
    EXPECT_TRUE(root->has_css_class("vesk-linen"));
    EXPECT_EQ(VeskWindowRoot::appearanceOf(*root->get_first_child()).wall, VeskWall::linen);
    Preferences::shared().remove(DesignSystem::kWallKey);
    Preferences::shared().remove(DesignSystem::kTextScaleKey);
    EXPECT_EQ(builds, 3);
    EXPECT_FALSE(root->has_css_class("vesk-linen"));
}

}  // namespace
}  // namespace vesk::testing
