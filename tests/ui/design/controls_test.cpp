// The controls in a real window under real pointer and keys (xdotool), and the window root.

#include <cmath>
#include <cstdlib>
#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/popover.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include "core/files/preferences.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/controls.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/fade.h"
#include "ui/design/live_view.h"
#include "ui/design/symbols.h"
#include "ui/design/vesk_color.h"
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
    testing::xdotoolOnWindowNamed(title, actions);
    EXPECT_TRUE(testing::inputHandled()) << actions;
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
        EXPECT_TRUE(testing::laidOutAndDrawn(*after));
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

// A switch that is on shows the tint under a light knob in both appearances; the theme's dark knob
// is grey on the track.
TEST(VeskControls, SwitchesThatAreOnShowALightKnobOnTheTint) {
    DesignSystem::shared();
    Gtk::Window window;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->add_css_class("vesk-paper");
    auto* on = Gtk::make_managed<Gtk::Switch>();
    on->set_active(true);
    on->set_halign(Gtk::Align::START);
    on->set_margin(8);
    column->append(*on);
    window.set_child(*column);
    window.present();
    ASSERT_TRUE(runUntil([&] { return on->get_mapped() && on->get_width() > 0; }));
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        auto tint = premultiplied(vesk_color::value(VeskColor::Token::primary, DesignSystem::shared().appearance()));
        std::array<int, 4> knob{}, track{};
        bool drawn = runUntil([&] {
            auto shot = render(*on);
            int middle = shot.height / 2;
            knob = shot.premultiplied(shot.width - shot.height / 2, middle);
            track = shot.premultiplied(shot.height / 3, middle);
            return knob[0] > 235 && knob[1] > 235 && knob[2] > 235 && close(track, tint, 3);
        }, 5000);
        EXPECT_TRUE(drawn) << (dark ? "dark" : "light") << ": knob " << knob[0] << "," << knob[1] << "," << knob[2]
                           << " track " << track[0] << "," << track[1] << "," << track[2];
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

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

// Whether a shown help tag under `widget` reads `text`.
bool helpTagReads(Gtk::Widget& widget, const std::string& text, bool inTag = false) {
    inTag = inTag || G_OBJECT_TYPE_NAME(widget.gobj()) == std::string("GtkTooltipWindow");
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget);
        label && inTag && widget.is_visible() && label->get_text().raw() == text)
        return true;
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (helpTagReads(*child, text, inTag)) return true;
    }
    return false;
}

// An icon button is given its help tag before it shows: it shows, and the tag comes up under the pointer.
TEST(VeskControls, AnIconButtonShowsAndItsHelpTagComesUnderThePointer) {
    Controls c;
    ASSERT_TRUE(c.close->get_mapped());
    EXPECT_GT(c.close->get_width(), 0);
    EXPECT_TRUE(until(c.title, over(*c.close, c.window), [&] { return helpTagReads(c.window, "Close  Ctrl+W"); }));
    xdotool(c.title, over(*c.after, c.window));
}

// Whether some opacity node in `node` dims a group of nodes, which the renderer draws offscreen first.
bool dimsAGroup(GskRenderNode* node) {
    switch (gsk_render_node_get_node_type(node)) {
    case GSK_OPACITY_NODE: {
        GskRenderNode* child = gsk_opacity_node_get_child(node);
        return gsk_render_node_get_node_type(child) == GSK_CONTAINER_NODE || dimsAGroup(child);
    }
    case GSK_CONTAINER_NODE:
        for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i)
            if (dimsAGroup(gsk_container_node_get_child(node, i))) return true;
        return false;
    case GSK_TRANSFORM_NODE: return dimsAGroup(gsk_transform_node_get_child(node));
    case GSK_CLIP_NODE: return dimsAGroup(gsk_clip_node_get_child(node));
    case GSK_ROUNDED_CLIP_NODE: return dimsAGroup(gsk_rounded_clip_node_get_child(node));
    case GSK_COLOR_MATRIX_NODE: return dimsAGroup(gsk_color_matrix_node_get_child(node));
    default: return false;
    }
}

// A disabled button of every kind draws as if at 0.45 over paper, each layer in place: dimming the
// button as one group would render it offscreen on every frame that shows it. Text on a fill is
// opaque, at its colour 0.45 over paper; other text is its colour at 0.45.
TEST(VeskControls, DisabledButtonsOfEveryKindDimEachLayerInPlace) {
    DesignSystem::shared();
    using Kind = VeskButtonStyle::Kind;
    Gtk::Window window;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    column->add_css_class("vesk-paper");
    window.set_child(*column);
    struct Case {
        Kind kind;
        bool filled;
        Gtk::Button* enabled;
        Gtk::Button* disabled;
    };
    std::vector<Case> cases;
    for (Kind kind : {Kind::primary, Kind::secondary, Kind::quiet, Kind::label, Kind::wallOutline}) {
        bool filled = kind == Kind::primary || kind == Kind::label;
        Case each{kind, filled, vesk_controls::button({"Send"}, {kind}), vesk_controls::button({"Send"}, {kind})};
        each.disabled->set_sensitive(false);
        column->append(*each.enabled);
        column->append(*each.disabled);
        cases.push_back(each);
    }
    window.present();
    ASSERT_TRUE(runUntil([&] { return cases.back().disabled->get_mapped() && cases.back().disabled->get_width() > 0; }));
    auto titleColour = [](Gtk::Button& button) {
        return first<Gtk::Label>(button)->get_style_context()->get_color();
    };
    // What differs from the disabled look, per kind; empty once it holds.
    auto mismatches = [&] {
        std::string out;
        auto paper = vesk_color::value(VeskColor::Token::paper, DesignSystem::shared().appearance());
        auto off = [&](bool holds, const Case& each, const char* what) {
            if (!holds) out += "kind " + std::to_string(static_cast<int>(each.kind)) + ": " + what + "; ";
        };
        for (const auto& each : cases) {
            Gdk::RGBA on = titleColour(*each.enabled), dim = titleColour(*each.disabled);
            if (each.filled) {
                off(std::abs(dim.get_alpha() - 1) < 0.01, each, "text not opaque");
                off(std::abs(dim.get_red() - (0.45 * on.get_red() + 0.55 * paper.red)) < 0.01 &&
                        std::abs(dim.get_blue() - (0.45 * on.get_blue() + 0.55 * paper.blue)) < 0.01,
                    each, "text not at 0.45 over paper");
            } else {
                off(std::abs(dim.get_alpha() - 0.45 * on.get_alpha()) < 0.01 && std::abs(dim.get_red() - on.get_red()) < 0.01,
                    each, "text not at 0.45");
            }
            auto onFill = render(*each.enabled).premultiplied(5, each.enabled->get_height() / 2);
            auto offFill = render(*each.disabled).premultiplied(5, each.disabled->get_height() / 2);
            off(std::abs(offFill[3] - 0.45 * onFill[3]) <= 2, each, "fill not at 0.45");
            GtkSnapshot* snapshot = gtk_snapshot_new();
            gtk_widget_snapshot_child(GTK_WIDGET(column->gobj()), GTK_WIDGET(each.disabled->gobj()), snapshot);
            GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
            off(node && !dimsAGroup(node), each, "dimmed as a group");
            if (node) gsk_render_node_unref(node);
        }
        return out;
    };
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // Once the colours' fades into the new look end.
        runUntil([&] { return mismatches().empty(); }, 3000);
        EXPECT_EQ(mismatches(), "") << (dark ? "dark" : "light");
        render(*column, screenshotPath(std::string("disabled-buttons-") + (dark ? "dark" : "light") + ".png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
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

TEST(VeskControls, PlainButtonsDimWhilePressedAndRingTheirOwnCorners) {
    DesignSystem::shared();
    Gtk::Window window;
    auto* outer = Gtk::make_managed<Gtk::Box>();
    outer->add_css_class("vesk-paper");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 24);
    column->set_margin(12);
    outer->append(*column);
    std::vector<Gtk::Button*> buttons;
    for (double radius : {0.0, 10.0}) {
        auto* face = Gtk::make_managed<Gtk::DrawingArea>();
        face->set_content_width(40);
        face->set_content_height(28);
        face->set_draw_func([](const Cairo::RefPtr<Cairo::Context>& cairo, int, int) {
            cairo->set_source_rgb(1, 0, 0);
            cairo->paint();
        });
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_child(*face);
        vesk_controls::veskPlainButton(*button, {radius, false});
        column->append(*button);
        buttons.push_back(button);
    }
    window.set_child(*outer);
    window.present();
    ASSERT_TRUE(runUntil([&] { return buttons.back()->get_width() > 0; }));
    Gtk::Button& square = *buttons.front();
    auto centre = [&] {
        auto drawn = render(square);
        return drawn.premultiplied(drawn.width / 2, drawn.height / 2);
    };
    EXPECT_EQ(centre(), (std::array<int, 4>{255, 0, 0, 255})) << "no fill, no frame";
    square.set_state_flags(Gtk::StateFlags::ACTIVE, false);
    EXPECT_TRUE(runUntil([&] { return std::abs(centre()[3] - 178) <= 2; })) << "pressed: the content at 0.7";
    square.unset_state_flags(Gtk::StateFlags::ACTIVE);
    EXPECT_TRUE(runUntil([&] { return centre()[3] == 255; }));

    // Keyboard focus: the ring lies 2 to 4 points outside; its corner follows the radius.
    auto focus = premultiplied(vesk_color::value(VeskColor::Token::focus, {}));
    auto outside = [&](Gtk::Button& button, double dx, double dy) {
        graphene_rect_t box;
        EXPECT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(button.gobj()), GTK_WIDGET(outer->gobj()), &box));
        auto drawn = render(*outer);
        return drawn.premultiplied(static_cast<int>(box.origin.x + dx), static_cast<int>(box.origin.y + dy));
    };
    EXPECT_NE(outside(square, -3, 14), focus) << "no ring without keyboard focus";
    for (auto* button : buttons) button->set_state_flags(Gtk::StateFlags::FOCUSED | Gtk::StateFlags::FOCUS_VISIBLE, false);
    EXPECT_TRUE(runUntil([&] { return outside(square, -3, 14) == focus; }));
    EXPECT_EQ(outside(square, -3, -3), focus) << "square corners";
    EXPECT_EQ(outside(*buttons.back(), -3, 14), focus);
    EXPECT_NE(outside(*buttons.back(), -3, -3), focus) << "round corners leave the corner spot clear";
    window.unset_child();
}

TEST(VeskControls, ALoadingLabelLeadsWithASpinnerInPlaceOfItsSymbol) {
    struct Case {
        VeskButtonLabel label;
        bool spinner, symbol;
    };
    for (const auto& each : {Case{{"Save", "checkmark", {}, true}, true, false}, Case{{"Save", "checkmark", {}, false}, false, true},
                             Case{{"Save"}, false, false}}) {
        auto* button = vesk_controls::button(each.label, {VeskButtonStyle::Kind::secondary});
        Gtk::Widget* first = button->get_child()->get_first_child();
        EXPECT_EQ(dynamic_cast<Spinner*>(first) != nullptr, each.spinner);
        EXPECT_EQ(dynamic_cast<Gtk::Image*>(first) != nullptr, each.symbol);
        if (!each.spinner && !each.symbol) {
            EXPECT_EQ(dynamic_cast<Gtk::Label*>(first)->get_text(), "Save") << "begins with the title";
        }
        g_object_ref_sink(button->gobj());
        g_object_unref(button->gobj());
    }
}

TEST(StartActionLabelStyle, PutsTheScaledSymbolFivePointsBeforeTheTitle) {
    for (double factor : {1.0, 1.3}) {
        vesk_text_scale::setFactor(factor);
        auto* button = StartActionLabelStyle::button("Refresh", "arrow.clockwise", {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
        auto* row = dynamic_cast<Gtk::Box*>(button->get_child());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->get_spacing(), 5);
        auto* image = dynamic_cast<Gtk::Image*>(row->get_first_child());
        ASSERT_TRUE(image) << "the symbol comes first";
        EXPECT_EQ(image->get_pixel_size(), factor == 1.0 ? 12 : 16) << "12 pt at the text scale (15.5 rounds to 16)";
        auto* title = dynamic_cast<Gtk::Label*>(image->get_next_sibling());
        ASSERT_TRUE(title);
        EXPECT_EQ(title->get_text(), "Refresh");
        EXPECT_TRUE(button->has_css_class("quiet")) << "the design button's kind stays";
        g_object_ref_sink(button->gobj());
        g_object_unref(button->gobj());
    }
    vesk_text_scale::setFactor(1);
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
    ASSERT_TRUE(testing::laidOutAndDrawn(*field));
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
    auto labels = all<Gtk::Label>(*field->get_last_child());
    ASSERT_FALSE(labels.empty());
    auto* error = labels.back();
    EXPECT_EQ(error->get_text(), "No such page.");
    field->setError(std::nullopt);
    EXPECT_EQ(field->get_last_child(), field->get_first_child()) << "the error line goes with the error";

    VeskSegmented modes({{"List"}, {"Map", "globe"}, {"", "star", "Starred"}}, "View");
    int chosen = -1;
    modes.signalChanged().connect([&](int index) { chosen = index; });
    EXPECT_EQ(modes.selected(), -1) << "nothing chosen: no pill";
    modes.select(1);
    EXPECT_EQ(chosen, 1);
    g_signal_emit_by_name(modes.segment(0).gobj(), "clicked");
    EXPECT_EQ(modes.selected(), 0);
    EXPECT_FALSE(modes.segment(1).has_css_class("selected"));
}

TEST(VeskSegmented, ThePillSlidesToAClickedSegmentAndJumpsOtherwise) {
    DesignSystem::shared();
    Gtk::Window window;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    column->add_css_class("vesk-paper");
    auto* modes = Gtk::make_managed<VeskSegmented>(
        std::vector<VeskSegmented::Option>{{"List"}, {"Map of places", "globe"}, {"", "star", "Starred"}}, "View");
    modes->set_halign(Gtk::Align::START);
    modes->set_margin(12);
    column->append(*modes);
    window.set_child(*column);
    window.present();
    ASSERT_TRUE(runUntil([&] { return modes->get_width() > 0 && modes->segment(2).get_width() > 0; }));
    auto frameOf = [&](int index) {
        graphene_rect_t box;
        Gtk::Widget& segment = modes->segment(index);
        EXPECT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(segment.gobj()), GTK_WIDGET(segment.get_parent()->gobj()), &box));
        return VeskSegmented::Frame{box.origin.x, box.origin.y, box.size.width, box.size.height};
    };
    EXPECT_EQ(modes->pillFrame(), std::nullopt) << "no choice, no pill";
    EXPECT_NE(frameOf(0).width, frameOf(1).width) << "segments are as wide as their content";
    auto inColumn = [&](Gtk::Widget& widget) {
        graphene_rect_t box;
        EXPECT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(widget.gobj()), GTK_WIDGET(column->gobj()), &box));
        return box;
    };
    graphene_rect_t track = inColumn(*modes);
    EXPECT_EQ(track.size.width, frameOf(0).width + frameOf(1).width + frameOf(2).width + 4) << "the segments and the padding";
    EXPECT_EQ(track.size.height, 28);

    modes->select(0);
    EXPECT_FALSE(modes->sliding()) << "chosen from outside: at once";
    EXPECT_EQ(modes->pillFrame(), frameOf(0));

    g_signal_emit_by_name(modes->segment(1).gobj(), "clicked");
    EXPECT_EQ(modes->selected(), 1);
    EXPECT_TRUE(modes->sliding());
    auto between = *modes->pillFrame();
    EXPECT_LT(between.x, frameOf(1).x) << "it starts from the old segment";
    ASSERT_TRUE(runUntil([&] { return !modes->sliding(); }));
    EXPECT_EQ(modes->pillFrame(), frameOf(1));
    EXPECT_TRUE(modes->segment(1).has_css_class("selected"));
    EXPECT_FALSE(modes->segment(0).has_css_class("selected"));
    auto shot = render(*column);
    auto raised = premultiplied(vesk_color::value(VeskColor::Token::paperRaised, {}));
    auto sunk = premultiplied(vesk_color::value(VeskColor::Token::paperSunk, {}));
    // The track's padding of 2 points lies around the segments.
    int x = static_cast<int>(track.origin.x) + 2, y = static_cast<int>(track.origin.y) + 6;
    EXPECT_EQ(shot.premultiplied(x + static_cast<int>(frameOf(1).x) + 4, y), raised) << "the pill under the chosen segment";
    EXPECT_EQ(shot.premultiplied(x + static_cast<int>(frameOf(0).x) + 4, y), sunk) << "the track elsewhere";
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(*column));
        render(*column, screenshotPath(std::string("segmented-") + (dark ? "dark" : "light") + ".png"));
    }

    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    g_signal_emit_by_name(modes->segment(2).gobj(), "clicked");
    EXPECT_FALSE(modes->sliding()) << "reduced motion: the pill moves at once";
    EXPECT_EQ(modes->pillFrame(), frameOf(2));
    AppearanceSettings::shared().setOverride(std::nullopt);
    window.unset_child();
}

TEST(PopoverMotion, FadesTheContentInAndOutWithASlideThatReducedMotionDrops) {
    DesignSystem::shared();
    Gtk::Window window;
    auto* anchor = Gtk::make_managed<Gtk::Label>("anchor");
    window.set_child(*anchor);
    window.set_default_size(300, 200);
    window.present();
    ASSERT_TRUE(runUntil([&] { return anchor->get_mapped(); }));
    Gtk::Popover popover;
    popover.set_parent(*anchor);
    popover.set_autohide(false);
    popover.set_offset(0, 6);
    popover.set_child(*Gtk::make_managed<Gtk::Label>("inside"));
    {
        PopoverMotion motion(popover, {{VeskAnimation::Curve::easeOut, 0.14}, {VeskAnimation::Curve::easeIn, 0.12}, 0, -4});
        auto offsetY = [&] {
            int x = 0, y = 0;
            popover.get_offset(x, y);
            return y;
        };
        for (bool reduced : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = reduced});
            motion.setOpen(true);
            EXPECT_TRUE(motion.open());
            EXPECT_TRUE(popover.get_visible());
            EXPECT_LT(popover.get_child()->get_opacity(), 0.5) << "the content starts clear";
            EXPECT_EQ(offsetY(), reduced ? 6 : 2) << "it comes from 4 points higher, unless motion is reduced";
            EXPECT_TRUE(runUntil([&] { return popover.get_child()->get_opacity() == 1 && offsetY() == 6; }));

            motion.setOpen(false);
            EXPECT_FALSE(motion.open());
            EXPECT_TRUE(popover.get_visible()) << "it stays while it fades";
            ASSERT_TRUE(runUntil([&] { return !popover.get_visible(); }));
            EXPECT_EQ(offsetY(), 6) << "closed where it rests";
        }
        AppearanceSettings::shared().setOverride(std::nullopt);

        // Closed by other means: the next opening starts over.
        motion.setOpen(true);
        ASSERT_TRUE(runUntil([&] { return popover.get_child()->get_opacity() == 1; }));
        popover.popdown();
        motion.setOpen(true);
        EXPECT_TRUE(popover.get_visible());
        EXPECT_LT(popover.get_child()->get_opacity(), 0.5);
        motion.setOpen(false);
    }
    popover.unparent();
    window.unset_child();
}

// A count keeps its whole text when the text size grows under it: its frame follows the size it
// is drawn at, and gives way only to the room it was given.
TEST(CountingLabel, ItsFrameFollowsTheTextSize) {
    DesignSystem::shared();
    Gtk::Window window;
    auto* count =
        Gtk::make_managed<CountingLabel>(CountingLabelLook{11.5, Pango::Weight::NORMAL, VeskColor::Token::ink3, 18});
    window.set_child(*count);
    count->set("12 tabs", 200, false);
    int small = count->get_content_width();
    EXPECT_GT(small, 0);
    Preferences::shared().set(DesignSystem::kTextScaleKey, 1.3);
    EXPECT_GT(count->get_content_width(), small) << "the larger text gets a wider frame";
    EXPECT_FALSE(count->cut());
    count->set("12 tabs", 10, false);
    EXPECT_EQ(count->get_content_width(), 10);
    EXPECT_TRUE(count->cut()) << "only the room given cuts it";
    Preferences::shared().remove(DesignSystem::kTextScaleKey);
    window.unset_child();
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

    // Out of its window but still referenced (as accessibility may keep it), it builds nothing more:
    // its content would read models that went with the window.
    g_object_ref(root->gobj());
    window.unset_child();
    Preferences::shared().set(DesignSystem::kTextScaleKey, 1.1);
    EXPECT_EQ(builds, 3);
    Preferences::shared().remove(DesignSystem::kTextScaleKey);
    g_object_unref(root->gobj());
}

}  // namespace
}  // namespace vesk::testing

namespace vesk::testing {
namespace {

// A symbol without an icon of the theme draws as a broken image.
TEST(VeskSymbols, SymbolsTheViewsNameAreIconsOfTheTheme) {
    auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    for (const char* symbol : {"arrow.right", "arrow.up.right", "arrow.down", "chevron.right.2", "line.3.horizontal",
                               "doc.text", "tablecells", "chevron.left", "arrow.clockwise"}) {
        EXPECT_TRUE(theme->has_icon(symbols::iconName(symbol))) << symbol << " → " << symbols::iconName(symbol);
    }
}

}  // namespace
}  // namespace vesk::testing

namespace vesk::testing {
namespace {

// An alert's buttons stand clear of its edges, in light and dark.
TEST(VeskControls, AnAlertsButtonsStandClearOfItsEdges) {
    DesignSystem::shared();
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        Gtk::MessageDialog alert("Send the form again?", false, Gtk::MessageType::QUESTION, Gtk::ButtonsType::NONE,
                                 true);
        alert.set_secondary_text("The site gets what you entered once more.");
        alert.add_button("Send", 0);
        alert.add_button("Cancel", 1);
        alert.present();
        std::vector<Gtk::Button*> buttons;
        ASSERT_TRUE(runUntil([&] {
            buttons.clear();
            for (auto* each : all<Gtk::Button>(alert))
                if (each->get_mapped() && each->get_width() > 0) buttons.push_back(each);
            return buttons.size() == 2;
        }));
        // Border boxes: a button's padding is outside its width.
        auto bounds = [&](Gtk::Widget& widget) {
            graphene_rect_t box;
            EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(alert.gobj()), &box));
            return box;
        };
        for (auto* button : buttons) {
            graphene_rect_t box = bounds(*button);
            const double right = alert.get_width() - (box.origin.x + box.size.width);
            const double bottom = alert.get_height() - (box.origin.y + box.size.height);
            const std::string name = button->get_label() + (dark ? ", dark" : "");
            EXPECT_GE(box.origin.x, 12) << name;
            EXPECT_GE(right, 12) << name;
            EXPECT_GE(bottom, 12) << name;
        }
        graphene_rect_t first = bounds(*buttons[0]), second = bounds(*buttons[1]);
        EXPECT_GE(second.origin.x - (first.origin.x + first.size.width), 6) << "the buttons stand apart";
        ASSERT_TRUE(testing::laidOutAndDrawn(alert));
        render(alert, screenshotPath(dark ? "alert-dark.png" : "alert-light.png"));
        alert.set_visible(false);
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk::testing
