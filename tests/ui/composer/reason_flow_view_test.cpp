// A sentence with code spans set as words and chips in a real window: where the lines break, what
// is bold, what reads aloud.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "ui/composer/reason_flow_view.h"
#include "ui/design/design_system.h"

namespace vesk {
namespace {

// Sets a sentence in a window and reads each token's text, style and place back from its widget,
// to check where the lines break. placed() makes one record per token, in token order, with
// positions relative to the flow. The long test reads them first at the natural width, then takes
// a narrower width from the chip's own x, allocates it by hand and reads them again, so the narrow
// half depends on the wide one. The short test only measures an empty flow, without a window.
struct Placed {
    std::string text;
    bool code;
    bool bold;
    int line;
    int x;
};

// Each token's text, kind, weight, line (by its centre) and x.
std::vector<Placed> placed(ReasonFlowView& flow, int lineHeight) {
    std::vector<Placed> out;
    for (Gtk::Widget* view : flow.tokenViews()) {
        // Relies on every token view being a label, code chips included.
        auto* label = static_cast<Gtk::Label*>(view);
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(view->gobj(), GTK_WIDGET(flow.gobj()), &bounds));
        int centre = static_cast<int>(bounds.origin.y + bounds.size.height / 2);
        bool bold = false;
        // A label without attributes gives null here and counts as not bold.
        if (PangoAttrList* attributes = gtk_label_get_attributes(label->gobj())) {
            // Pango hands over a new string, which has to be freed here.
            char* text = pango_attr_list_to_string(attributes);
            bold = std::string(text).find("Semi-Bold") != std::string::npos;
            g_free(text);
        }
        out.push_back({label->get_text(), view->has_css_class("vesk-code-chip"), bold, centre / lineHeight,
                       static_cast<int>(bounds.origin.x)});
    }
    return out;
}

TEST(ReasonFlowView, BreaksBetweenTokensKeepingCodeChipsAndTheLastTwoWordsWhole) {
    DesignSystem::shared();
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    window.set_child(box);
    const std::string reason = "Claude Code wants to run `npm run build --watch` in the app.";
    auto* flow = Gtk::make_managed<ReasonFlowView>(reason, ReasonFlowView::Style{13, "ink", 19, 3.6, 2});
    // Without this the vertical box would stretch the flow to the window's width, and the check of
    // its width against the natural one would fail.
    flow->set_halign(Gtk::Align::START);
    box.append(*flow);
    window.set_default_size(900, 200);
    window.present();
    ASSERT_TRUE(testing::runUntil([&] { return flow->get_mapped() && flow->get_width() > 0; }));

    int minimum = 0, natural = 0, ignored = 0;
    flow->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    auto tokens = placed(*flow, 19);
    // Five words, the code span as one token despite its spaces, "in", and the last two words
    // joined: 5 + 1 + 1 + 1 = 8.
    ASSERT_EQ(tokens.size(), 8u);
    EXPECT_EQ(tokens[5].text, "npm run build --watch");
    EXPECT_TRUE(tokens[5].code);
    EXPECT_EQ(tokens[7].text, "the\u00A0app.") << "the last two words are one token";
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].bold, i < 2) << tokens[i].text << ": the agent's two-word name is bold";
        EXPECT_EQ(tokens[i].line, 0) << "one line when wide enough";
    }
    EXPECT_EQ(flow->get_width(), natural) << "as wide as its line, not the offered width";
    EXPECT_EQ(flow->get_height(), 19);

    // Narrow: the chip moves to a line of its own rather than breaking.
    const int narrow = tokens[5].x + 20;
    int height = 0;
    flow->measure(Gtk::Orientation::VERTICAL, narrow, height, ignored, ignored, ignored);
    EXPECT_EQ(height % 19, 0) << "whole lines of 19 points";
    // Allocated directly, so the new places can be read at once without waiting for the window's
    // next layout.
    flow->size_allocate(Gtk::Allocation(0, 0, narrow, height), -1);
    tokens = placed(*flow, 19);
    EXPECT_EQ(tokens[5].line, 1);
    // The space that parted the chip from "run" is dropped at the break and does not indent the
    // new line.
    EXPECT_EQ(tokens[5].x, 0) << "a chip that starts a line starts at its edge";
    EXPECT_EQ(tokens.back().line + 1, height / 19) << "the height holds every line";
    for (std::size_t i = 1; i < tokens.size(); ++i)
        EXPECT_GE(tokens[i].line, tokens[i - 1].line) << "tokens keep their order";

    // Gives null when the label matches, otherwise a new string with the actual value, which the
    // message shows before it is freed.
    char* differs = gtk_test_accessible_check_property(GTK_ACCESSIBLE(flow->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                       "Claude Code wants to run npm run build --watch in the app.");
    EXPECT_EQ(differs, nullptr) << (differs ? differs : "") << ": read aloud without backticks";
    g_free(differs);
    window.destroy();
}

TEST(ReasonFlowView, AnEmptyReasonIsOneEmptyLine) {
    ReasonFlowView flow("", {});
    int minimum = 0, natural = 0, ignored = 0;
    flow.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    EXPECT_EQ(natural, 0);
    flow.measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, ignored, ignored);
    // No width but still the height of one line, here with the default style.
    EXPECT_EQ(natural, 19);
}

}  // namespace
}  // namespace vesk
