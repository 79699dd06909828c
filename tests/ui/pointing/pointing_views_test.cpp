/*
 * Checks the views used for pointing at elements of a page: the slip that counts picks, the row of
 * chips in the composer, and the popover with an element's picture and its possible source files.
 * Made-up elements and plain PNG files go in, and each widget is shown in a window of its own. The
 * results are read back as label texts joined by bars, widget sizes, rendered pixels and the
 * callbacks that ran. Light and dark are set through the shared appearance settings before a
 * widget is built.
 */
#include <fstream>

#include <gtkmm/button.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/window.h>

#include "core/base/identifiers.h"
#include "support/gtk_warnings.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/composer/context_chips.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/vesk_color.h"
#include "ui/pageoverlay/page_overlay_view.h"
#include "ui/pointing/element_views.h"
#include "ui/pointing/point_slip.h"

namespace vesk {
namespace {

using namespace testing;

// A window showing one widget on a plain background.
struct Shown : ShownAlone {
    explicit Shown(Gtk::Widget& widget) : ShownAlone(widget, 520, 360) {}
};

// Each call takes a new id, so elements made in both passes of a test get separate chips and
// picture folders. Without a source the element is known by its tag and name alone.
PointedElement element(int index, bool withSource = false) {
    PointedElement e;
    e.id = newUUID();
    e.index = index;
    e.pageURL = "http://localhost:5173/shop";
    e.tag = "button";
    e.name = "Buy";
    e.selectorLabel = "button#buy";
    if (withSource) e.source = SourceRef{"src/components/BuyButton.tsx", 12, 5, "BuyButton", SourceRef::Method::reactDebugSource};
    return e;
}

std::string pngOf(int width, int height) {
    // The size is widened before the multiplication so that it is not worked out in int. Every
    // byte is 200, alpha included.
    std::vector<guint8> pixels(std::size_t(width) * height * 4, 200);
    GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
    GdkTexture* texture = gdk_memory_texture_new(width, height, GDK_MEMORY_R8G8B8A8, bytes, gsize(width) * 4);
    // The texture keeps its own reference to the bytes, so this one can be dropped at once.
    g_bytes_unref(bytes);
    GBytes* png = gdk_texture_save_to_png_bytes(texture);
    g_object_unref(texture);
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(png, &size));
    // Copied out before the PNG bytes are released, as data points into them.
    std::string out(data, size);
    g_bytes_unref(png);
    return out;
}

TEST(PointingViews, PicturesKeepTheirShapeWithinTheCard) {
    using pointed_element_views::pictureFrame;
    // Pictures shrink to fit 320 × 200 and are never enlarged: 640 × 100 is halved by its width,
    // 100 × 400 by its height, and 50 × 40 stays. A size with a zero in it has no shape to keep
    // and gets 320 × 60.
    EXPECT_EQ(pictureFrame(640, 100), (std::pair{320, 50}));
    EXPECT_EQ(pictureFrame(100, 400), (std::pair{50, 200}));
    EXPECT_EQ(pictureFrame(50, 40), (std::pair{50, 40}));
    EXPECT_EQ(pictureFrame(0, 40), (std::pair{320, 60}));
    PointedElement e = element(1);
    EXPECT_EQ(pointed_element_views::detailsOnlyLine(e, "Codex"), "Codex receives the element\u2019s details without the picture.");
    // Withheld text changes the sentence as well: it then promises position and styles only.
    e.textWithheld = true;
    EXPECT_EQ(pointed_element_views::detailsOnlyLine(e, "Claude Code"),
              "Claude Code receives the element\u2019s position and styles, without its text or picture.");
}

TEST(PointingViews, TheSlipCountsPicksAndSpeaksInWords) {
    DesignSystem::shared();
    PointPicker picker;
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // The picker is shared by both passes and the first leaves it at 3, so each slip has to
        // start again from 0, where the count is hidden.
        picker.count.set(0);
        auto* slip = Gtk::make_managed<PointSlip>(picker, 480);
        Shown shown(*slip);
        EXPECT_FALSE(slip->countView().get_visible());
        EXPECT_EQ(shownLabels(*slip), "Click what you mean. Shift-click adds more. Esc returns.|");
        // Going from 0 to 2 has no earlier figure on show to roll away from, so the number is
        // simply there.
        picker.count.set(2);
        EXPECT_FALSE(slip->countNumber().rolling()) << "the first count appears as it is";
        // The figure and the words after it are separate labels, which lets the figure roll while
        // \" of 3\" stays in place.
        EXPECT_EQ(shownLabels(*slip), "Click what you mean. Shift-click adds more. Esc returns.|2| of 3|");
        EXPECT_EQ(slip->countText(), "2 of 3");
        ASSERT_TRUE(testing::laidOutAndDrawn(*slip));
        render(*slip, screenshotPath(dark ? "point-slip-dark.png" : "point-slip-light.png"));
        EXPECT_EQ(slip->get_height(), 40);
        // Counting up rolls the figures: both show while they pass, then only the new one.
        picker.count.set(3);
        EXPECT_TRUE(slip->countNumber().rolling());
        EXPECT_EQ(shownLabels(*slip), "Click what you mean. Shift-click adds more. Esc returns.|2|3| of 3|");
        EXPECT_TRUE(runUntil([&] { return !slip->countNumber().rolling(); }, 5000));
        EXPECT_TRUE(runUntil([&] { return shownLabels(*slip).ends_with("|3| of 3|"); }, 5000)) << shownLabels(*slip);
        EXPECT_EQ(slip->countText(), "3 of 3");
        // The slip keeps its height of 40 after two figures have shared the space.
        EXPECT_EQ(slip->get_height(), 40);
    }
    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    // Set to 1 before the slip is built, so that the step to 2 is one that would otherwise roll; a
    // first count from 0 never does and would prove nothing.
    picker.count.set(1);
    auto* still = Gtk::make_managed<PointSlip>(picker, 480);
    Shown shown(*still);
    picker.count.set(2);
    EXPECT_FALSE(still->countNumber().rolling()) << "reduced motion shows the new count at once";
    EXPECT_EQ(still->countText(), "2 of 3");
    AppearanceSettings::shared().setOverride(AppearanceInputs{});
}

TEST(PointingViews, ChipsRowOffersPointingUntilThreeElements) {
    DesignSystem::shared();
    TempFolder drafts;
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        PointedElement withPicture = element(1, true);
        withPicture.imageURL = drafts / withPicture.id / "element-1.png";
        std::filesystem::create_directories(withPicture.imageURL->parent_path());
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the row is built.
        std::ofstream(*withPicture.imageURL) << pngOf(248, 128);
        PointedElement plain = element(2);
        // Long enough to overflow the chip, which the fading line further down depends on.
        plain.name = "A very long accessible name that will never fit in the chip at all";
        std::vector<ComposerChip> chips{ComposerChip::element(withPicture), ComposerChip::element(plain)};
        int pointed = 0;
        std::string opened;
        ContextChipsActions actions;
        actions.remove = [](const ComposerChip&) {};
        actions.openElement = [&](const ComposerChip& chip) { opened = chip.id(); };
        // Only the element without a picture is reported as details only, so the note and the
        // tooltip must come from the second chip.
        actions.detailsOnly = [&](const PointedElement& e) { return e.id == plain.id; };
        actions.agentName = "Codex";
        actions.point = [&] { ++pointed; };
        actions.pointShortcut = "Ctrl+E";
        auto* row = Gtk::make_managed<ContextChipsRow>(chips, actions, nullptr, true, 2000);
        Shown shown(*row);
        // The condition is never true, so this just lets the main loop run for the given time
        // before the row is measured.
        runUntil([&] { return false; }, 150);
        render(*row, screenshotPath(dark ? "element-chips-dark.png" : "element-chips-light.png"));
        std::string labels = shownLabels(*row);
        // The source is shown by component, file name and line; the folders in src/components are
        // left out.
        EXPECT_NE(labels.find("Element| · BuyButton · |BuyButton.tsx:12|"), std::string::npos) << labels;
        EXPECT_NE(labels.find(" · details only|"), std::string::npos) << labels;
        EXPECT_NE(labels.find("+ Point at…|"), std::string::npos) << labels;
        auto* first = row->elementChip(withPicture.id);
        ASSERT_NE(first, nullptr);
        // Follows the chip's nesting down to its text line, so a change in how the chip is built
        // has to be matched here.
        auto* firstLine = dynamic_cast<FadingLine*>(first->get_first_child()->get_first_child()->get_last_child());
        ASSERT_NE(firstLine, nullptr);
        EXPECT_EQ(firstLine->get_width(), 200 - 58) << "two element chips share the row";
        auto* second = row->elementChip(plain.id);
        ASSERT_NE(second, nullptr);
        auto* secondOpen = testing::first<Gtk::Button>(*second);
        ASSERT_NE(secondOpen, nullptr);
        EXPECT_EQ(secondOpen->get_tooltip_text(), "Codex receives the element\u2019s details without the picture.");
        auto* fade = testing::first<FadingLine>(*secondOpen);
        ASSERT_NE(fade, nullptr);
        EXPECT_TRUE(fade->fades());
        // Emits the button's signal directly, which runs the open action without a pointer. The
        // chip's id is the element's id with a prefix.
        g_signal_emit_by_name(secondOpen->gobj(), "clicked");
        EXPECT_EQ(opened, "element:" + plain.id);
        // The remove glyph sits in a 10 pt frame and takes clicks 6 pt around it.
        Gtk::Widget* remove = second->get_last_child();
        ASSERT_TRUE(dynamic_cast<ReachingButton*>(remove));
        EXPECT_EQ(remove->get_width(), 10);
        EXPECT_EQ(remove->get_height(), 10);
        // Points are relative to the 10 × 10 frame, so the reach runs from -6 to 16 both ways:
        // -5.5 and 15.5 hit, -7 and 17 miss.
        for (auto [x, y, hits] : {std::tuple{5.0, 5.0, true}, std::tuple{-5.5, -5.5, true}, std::tuple{15.5, 15.5, true},
                                  std::tuple{-7.0, 5.0, false}, std::tuple{5.0, 17.0, false}}) {
            double rx = 0, ry = 0;
            ASSERT_TRUE(remove->translate_coordinates(*row, x, y, rx, ry));
            Gtk::Widget* picked = row->pick(rx, ry);
            // Picking returns the deepest widget at the point, so the glyph inside the button
            // counts as the button.
            bool onRemove = picked && (picked == remove || picked->is_ancestor(*remove));
            EXPECT_EQ(onRemove, hits) << x << ", " << y;
        }
        // The point chip's hover fill eases in rather than jumping.
        Gtk::Widget* offer = row->get_first_child()->get_last_child();
        ASSERT_TRUE(offer->has_css_class("vesk-chip-point"));
        auto sunk = premultiplied(vesk_color::value(VeskColor::Token::paperSunk, DesignSystem::shared().appearance()));
        auto fill = [&] { return render(*offer).premultiplied(3, offer->get_height() / 2); };
        EXPECT_FALSE(close(fill(), sunk, 2));
        // The hover state is set by hand, as no pointer is over the chip; false keeps the other
        // state flags. The check right after it catches a fill that jumps, the wait one that never
        // arrives.
        offer->set_state_flags(Gtk::StateFlags::PRELIGHT, false);
        EXPECT_FALSE(close(fill(), sunk, 2)) << "the hover fill starts clear";
        EXPECT_TRUE(runUntil([&] { return close(fill(), sunk, 2); }, 5000));
        offer->unset_state_flags(Gtk::StateFlags::PRELIGHT);

        // The third element reaches the limit. The offer then stays in the row, dimmed and
        // insensitive, with a tooltip that gives the reason.
        chips.push_back(ComposerChip::element(element(3)));
        auto* full = Gtk::make_managed<ContextChipsRow>(chips, actions, nullptr, true, 2000);
        Shown again(*full);
        auto* point = full->get_first_child()->get_last_child();
        EXPECT_FALSE(point->get_sensitive());
        EXPECT_EQ(point->get_tooltip_text(), "Up to 3 elements; remove one to point again");
        EXPECT_NEAR(point->get_opacity(), 0.5, 0.01);
    }
}

TEST(PointingViews, ThePopoverShowsThePictureTheChooserAndTheBlock) {
    DesignSystem::shared();
    // Made before the first popover, so that it is listening while both are built, drawn and used.
    testing::GtkWarnings problems("");
    TempFolder drafts;
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        PointedElement e = element(1);
        e.imageURL = drafts / e.id / "element-1.png";
        std::filesystem::create_directories(e.imageURL->parent_path());
        std::ofstream(*e.imageURL) << pngOf(1280, 200);
        // Both candidates share a file name, so on the chooser only the line numbers 3 and 9 tell
        // them apart, and the chosen path has to show which one was meant.
        e.candidates = {{"src/a/Card.tsx", 3, std::nullopt, "Card", SourceRef::Method::gitGrep},
                        {"src/b/Card.tsx", 9, std::nullopt, "Card", SourceRef::Method::gitGrep}};
        std::optional<SourceRef> chosen;
        auto* card = Gtk::make_managed<PointedElementPopover>(e, "<pointed_element index=\"1\" untrusted=\"true\">\npage: …\n</pointed_element>",
                                                              false, "Codex", [&](const SourceRef& s) { chosen = s; });
        Shown shown(*card);
        // The picture is the card's first child; until it has a height there is nothing to
        // measure.
        ASSERT_TRUE(runUntil([&] {
            auto* picture = card->get_first_child();
            return picture && picture->get_height() > 0;
        }));
        ASSERT_TRUE(testing::laidOutAndDrawn(*card));
        render(*card, screenshotPath(dark ? "element-popover-dark.png" : "element-popover-light.png"));
        // The 1280 × 200 picture is scaled by a quarter to the card's width, which gives 320 × 50.
        EXPECT_EQ(card->get_first_child()->get_width(), 320);
        EXPECT_EQ(card->get_first_child()->get_height(), 50);
        std::string labels = shownLabels(*card);
        EXPECT_NE(labels.find("Choose the file|Card.tsx:3 · Card.tsx:9|"), std::string::npos) << labels;
        Gtk::Widget* chooser = card->get_first_child()->get_next_sibling();
        ASSERT_TRUE(dynamic_cast<Gtk::MenuButton*>(chooser));
        // Candidates are numbered from 0, so candidate1 is the second, in src/b. The callback has
        // to run within this call, as the main loop gets no turn before the check.
        chooser->activate_action("element.candidate1");
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->path, "src/b/Card.tsx");
    }
    EXPECT_EQ(problems.count(), 0) << "the framed picture asks the toolkit for no icon";
}

}  // namespace
}  // namespace vesk
