// Attached chips in a real window: a long detail ends in an ellipsis at 190 pt, a long name is
// never cut, and the chip is never wider than 330 pt.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "ui/composer/composer_styles.h"
#include "ui/composer/context_chips.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"

namespace vesk {
namespace {

using namespace testing;

// A window showing one widget on a plain background.
struct Shown : ShownAlone {
    explicit Shown(Gtk::Widget& widget) : ShownAlone(widget, 900, 200) {}
};

// Matches the whole string, not a part of it. A label keeps its full text when Pango cuts what it
// draws, so a detail shown with an ellipsis is still found by its uncut string.
Gtk::Label* labelShowing(Gtk::Widget& root, const std::string& text) {
    for (auto* label : all<Gtk::Label>(root))
        if (label->get_text().raw() == text) return label;
    return nullptr;
}

// The shown chip that says "Attached: …".
Gtk::Widget* attachedChip(Gtk::Widget& root) {
    for (auto* widget : all<Gtk::Widget>(root))
        if (widget->has_css_class("vesk-chip-attached")) return widget;
    return nullptr;
}

TEST(ContextChips, AnAttachedChipCutsItsDetailAt190AndItsFrameAt330) {
    DesignSystem::shared();
    composer_styles::install();  // as the note does
    const std::string longName(60, 'n');
    const std::string longDetail = "a detail far too long to be shown whole beside the chip's name";
    struct Case {
        const char* what;
        std::string name, detail;
        bool compact;
        bool detailCut;  // the detail's ellipsis shows
        bool capped;     // the chip is 330 wide
    };
    // The frame's cap is reached in two ways: by a name and a long detail together, and by a name
    // alone, since 60 letters without a space give nowhere to break. The long detail beside the
    // short name "Page" reaches its own limit of 190 while the chip stays under 330.
    const Case cases[] = {
        {"short", "Page", "docs", false, false, false},
        {"long detail", "Page", longDetail, false, true, false},
        {"long name and detail", "A rather long page title", longDetail, false, true, true},
        {"long name, compact", longName, "", true, false, true},
    };
    for (bool dark : {false, true}) {
        // The settings are shared by the whole process, so the override outlives this test body
        // unless it is taken back at the end.
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            ComposerChip chip = ComposerChip::link("https://example.com/a", std::nullopt);
            chip.attached = true;
            chip.name = c.name;
            chip.detail = c.detail;
            ContextChipsActions actions;
            actions.remove = [](const ComposerChip&) {};
            auto* row = Gtk::make_managed<ContextChipsRow>(std::vector{chip}, actions, nullptr, c.compact, 2000);
            auto* stage = Gtk::make_managed<Gtk::Box>();  // clear, wider than any chip
            // Leaves clear room to the right of the chip for the pixel scan below: a 330 chip at
            // the left edge is scanned up to x = 449, well inside 700.
            stage->set_size_request(700, 40);
            stage->append(*row);
            // Without this the row would be stretched to the stage's height of 40, and the chip's
            // own height could not be told from it.
            row->set_valign(Gtk::Align::START);
            Shown shown(*stage);
            Gtk::Widget* frame = attachedChip(*row);
            ASSERT_NE(frame, nullptr);
            graphene_rect_t bounds;  // the chip's whole shape, padding included
            // Measured against the stage because the stage is also what gets rendered: the same
            // coordinates then serve as pixel positions in the texture.
            ASSERT_TRUE(gtk_widget_compute_bounds(frame->gobj(), GTK_WIDGET(stage->gobj()), &bounds));
            EXPECT_EQ(bounds.size.height, 26);
            if (c.capped) {
                EXPECT_EQ(bounds.size.width, 330);
            } else {
                EXPECT_LT(bounds.size.width, 330);
            }
            Gtk::Label* name = labelShowing(*frame, c.name);
            ASSERT_NE(name, nullptr);
            int minimum = 0, natural = 0, b1 = 0, b2 = 0;
            name->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
            // The width given equals the width asked for. This holds in the capped cases too, so a
            // name that wants more room than the frame has is not shrunk, and the scan for stray
            // pixels below checks that it does not spill out.
            EXPECT_EQ(name->get_width(), natural) << "the name is never cut";
            EXPECT_FALSE(pango_layout_is_ellipsized(name->get_layout()->gobj()));
            Gtk::Label* detail = c.detail.empty() ? nullptr : labelShowing(*frame, c.detail);
            // A compact chip has no detail label, and neither has one whose detail is empty, so
            // the checks on the detail apply to the other chips only.
            EXPECT_EQ(detail != nullptr, !c.compact && !c.detail.empty());
            if (detail) {
                EXPECT_LE(detail->get_width(), 190);
                EXPECT_EQ(pango_layout_is_ellipsized(detail->get_layout()->gobj()), c.detailCut);
                // The detail is exactly 190 only when that limit alone cuts it. In a capped chip
                // the frame may leave it less, so there only the upper bound holds.
                if (c.detailCut && !c.capped) {
                    EXPECT_EQ(detail->get_width(), 190);
                }
            }
            // Nothing of the chip is drawn past its frame.
            auto texture = render(*stage);
            const int end = static_cast<int>(bounds.origin.x + bounds.size.width), top = static_cast<int>(bounds.origin.y);
            // Index 3 is alpha, sampled at half of the 26 pt height and a little inside the end.
            // It shows that the fill is really drawn, so that an empty picture cannot pass the
            // next check.
            EXPECT_GT(texture.premultiplied(end - 4, top + 13)[3], 0) << "the chip's fill reaches its end";
            int drawnPast = 0;
            // Starts at end + 1 because end is rounded down and its column may still be partly
            // covered by the chip. The stage draws nothing itself, so any alpha in these 119
            // columns comes from the chip.
            for (int x = end + 1; x < end + 120; ++x)
                for (int y = top; y < top + 26; ++y) drawnPast += texture.premultiplied(x, y)[3] > 0 ? 1 : 0;
            EXPECT_EQ(drawnPast, 0);
            // Pictures are kept for two of the four cases, the compact long name and the cut
            // detail, each in light and dark.
            if (c.capped && c.detail.empty())
                render(*stage, screenshotPath(dark ? "attached-chip-long-dark.png" : "attached-chip-long-light.png"));
            else if (c.detailCut && !c.capped)
                render(*stage, screenshotPath(dark ? "attached-chip-detail-dark.png" : "attached-chip-detail-light.png"));
        }
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk
