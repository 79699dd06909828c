// The card follows the window's geometry: its toasts stand at most 440 wide in the part of the
// card a threads panel lying over it leaves, and so does History; the page keeps the card's corners but in full
// screen, and screen readers call the page by its title.

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "support/rendering.h"
#include "ui/bookmarks/bookmarks_bar.h"
#include "ui/card/card_fixture.h"
#include "ui/design/appearance_settings.h"

namespace vesk::testing {
namespace {

// A toast's words, far wider than any toast may be.
Gtk::Widget* longToasts() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* words = Gtk::make_managed<Gtk::Label>(std::string(12, ' ') + "The export finished, and every one of the "
                                                "invoices was written to the folder you chose for them.");
    // Wrapping lets the label be squeezed below its one-line width, which the 268 wide case below
    // needs.
    words->set_wrap(true);
    column->append(*words);
    return column;
}

// The card's rectangle is its present size, so this is called after the window is laid out. A
// given panelX puts a full-height panel 420 wide at that place, which may run past the card: from
// 500 it ends at 920 in a card 900 wide. A radius of 0 stands for full screen.
WindowLayout layoutOf(const CardWindow& window, std::optional<double> panelX, double radius = 10) {
    WindowLayout layout;
    layout.card = {0, 0, static_cast<double>(window.card->get_width()), static_cast<double>(window.card->get_height())};
    layout.cardRadius = radius;
    if (panelX) {
        layout.panel = Rect{*panelX, 0, 420, layout.card.height};
        layout.panelOverlaysCard = true;
    }
    return layout;
}

// The box expands to fill the slot, so its own width tells how much room History was given. The
// cases run from panel to no panel to a wider overlap, so the card has to give room back as well
// as take it.
TEST(CardLayout, HistoryLaysOutLeftOfAPanelOverTheCard) {
    CardWindow window({.tabs = 1, .pages = quietPages(), .title = "vesk-card-history"});
    auto* history = Gtk::make_managed<Gtk::Box>();
    history->set_hexpand(true);
    history->set_vexpand(true);
    window.card->historySlot().append(*history);
    window.model->surface.set(BrowserSurface::history);
    const double W = window.card->get_width();
    // Above 600, panels starting at 300 and at 500 are both sure to lie over the card.
    ASSERT_GT(W, 600);
    struct Case {
        const char* what;
        std::optional<double> panelX;
        double width;
    };
    for (const Case& c : {Case{"a panel from 500 on", 500, 500}, Case{"no panel", std::nullopt, W},
                          Case{"a panel from 300 on", 300, 300}}) {
        SCOPED_TRACE(c.what);
        window.card->setLayout(layoutOf(window, c.panelX));
        // Sizes are given out during a frame, so one is painted before each look; the pixel of
        // slack allows for rounding.
        EXPECT_TRUE(runUntil(
            [&] { return paintedFrames(*window.card, 1) && std::abs(history->get_width() - c.width) <= 1; }, 3000))
            << history->get_width();
    }
}

TEST(CardLayout, ToastsStayWithin440AndLeftOfAPanelOverTheCard) {
    CardWindow window({.tabs = 1, .pages = quietPages(), .title = "vesk-card-toasts"});
    Gtk::Widget* toasts = longToasts();
    window.card->setToasts(*toasts);
    const double W = window.card->get_width();
    ASSERT_GT(W, 600);
    struct Case {
        const char* what;
        std::optional<double> panelX;
        double width, x;  // of the toasts in the card; width 0: not shown
    };
    // With a margin of 16 on each side the toasts get min(440, room - 32) and are centred in the
    // room. Room 500 leaves 468, so they are 440 wide from 30; room 300 leaves 268 from 16. A
    // panel starting at -20 leaves no room at all.
    const Case cases[] = {
        {"no panel", std::nullopt, 440, (W - 440) / 2},
        {"a panel from 500 on", 500, 440, (500 - 440) / 2},
        {"a panel from 300 on", 300, 300 - 32, 16},
        {"a panel starting left of the card", -20, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.card->setLayout(layoutOf(window, c.panelX));
        // Zeroed so that the failure message prints plain numbers even if the bounds were never
        // computed.
        graphene_rect_t bounds{};
        bool placed = runUntil([&] {
            if (!paintedFrames(*window.card, 1)) return false;
            // Child visibility is what a parent sets for its own layout, so it tells whether the
            // card left the toasts out, whatever their own visible flag says.
            if (c.width == 0) return !toasts->get_child_visible();
            return toasts->get_child_visible() && gtk_widget_compute_bounds(toasts->gobj(), GTK_WIDGET(window.card->gobj()), &bounds) &&
                   std::abs(bounds.size.width - c.width) <= 1 && std::abs(bounds.origin.x - c.x) <= 1;
        }, 3000);
        EXPECT_TRUE(placed) << bounds.origin.x << " " << bounds.size.width;
        if (c.width > 0) {
            EXPECT_NEAR(bounds.origin.y + bounds.size.height, window.card->get_height(), 1) << "at the bottom of the card";
            if (c.panelX) {
                // The panel from 300 is the tight case: the toasts end at 16 + 268 = 284, with 285
                // allowed. From 500 they end at 470, with 485 allowed.
                EXPECT_LE(bounds.origin.x + bounds.size.width, *c.panelX - 16 + 1) << "left of the panel";
            }
        }
    }
    // An empty path means no screenshots are wanted, and the extra layout and painting are
    // skipped.
    if (!screenshotPath("x").empty()) {
        window.card->setLayout(layoutOf(window, 300));
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            paintedFrames(*window.card, 2);
            render(*window.card, screenshotPath(dark ? "card-toasts-beside-panel-dark.png" : "card-toasts-beside-panel-light.png"));
        }
        AppearanceSettings::shared().setOverride(std::nullopt);
    }
}

TEST(CardLayout, FullScreenSquaresThePageAndScreenReadersNameIt) {
    CardWindow window({.tabs = 1, .pages = quietPages(), .title = "vesk-card-corners"});
    WebContentHost& host = window.card->host();
    std::string last;
    // GTK's check returns null when the label matches and otherwise a newly allocated string with
    // what it found. That text is kept in last for the failure messages and the original freed.
    auto spoken = [&](const std::string& name) {
        char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(host.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str());
        bool right = wrong == nullptr;
        if (wrong) last = wrong;
        g_free(wrong);
        return right;
    };
    EXPECT_TRUE(runUntil([&] { return spoken("New tab"); })) << "the tab's title: " << last;
    // With an empty title the host must still have a name to speak, so it falls back to a general
    // word.
    window.tab(0)->title.set("");
    EXPECT_TRUE(runUntil([&] { return spoken("Page"); })) << "a page without a title: " << last;
    window.tab(0)->title.set("Release notes");
    EXPECT_TRUE(runUntil([&] { return spoken("Release notes"); })) << last;

    // The page shows under the strip: its bottom corners follow the card's, square in full screen.
    window.card->setLayout(layoutOf(window, std::nullopt, 10));
    EXPECT_TRUE(host.has_css_class("rounded-bottom"));
    // Only the radius tells the card about full screen here. Both classes have to be gone, since
    // either would leave some corners round.
    window.card->setLayout(layoutOf(window, std::nullopt, 0));
    EXPECT_FALSE(host.has_css_class("rounded-bottom"));
    EXPECT_FALSE(host.has_css_class("rounded"));
    window.card->setLayout(layoutOf(window, std::nullopt, 10));
    EXPECT_TRUE(host.has_css_class("rounded-bottom")) << "and round again after";
}

TEST(CardLayout, TheBookmarksBarRoundsItsTopOnlyWhereNoStripLiesAbove) {
    // Set before the window is built so that the bar is there to be mapped. The store is shared,
    // so the last line of the test turns it off again.
    cardPreferences().set(BookmarksBar::kPreference, true);
    CardWindow window({.tabs = 1, .pages = quietPages(), .title = "vesk-card-bar-corners"});
    auto* bar = dynamic_cast<BookmarksBar*>(window.card->bookmarksSlot().get_first_child());
    // The cast gives null if the slot is empty or holds something else first, and the test stops
    // there.
    ASSERT_TRUE(bar);
    ASSERT_TRUE(runUntil([&] { return bar->get_mapped() && bar->get_width() > 0; }));
    struct Case {
        const char* what;
        bool strip;
        double radius;
        bool cornerClear;  // the bar's top-left pixel
    };
    // Only a card without a strip and with a radius lets the bar's corner show through. The last
    // case repeats the first to prove that the rounding is taken back.
    const Case cases[] = {
        {"under the page strip", true, 10, false},
        {"no strip: the card's corners", false, 10, true},
        {"no strip in full screen", false, 0, false},
        {"the strip back", true, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowLayout layout = layoutOf(window, std::nullopt, c.radius);
        layout.cardHasStrip = c.strip;
        window.card->setLayout(layout);
        ASSERT_TRUE(paintedFrames(*bar, 1));
        const Rendered drawn = render(*bar);
        // Index 3 is the pixel's alpha. Zero means the corner is cut away entirely; a pixel partly
        // covered counts as not clear.
        EXPECT_EQ(drawn.premultiplied(0, 0)[3] == 0, c.cornerClear);
        // This pixel guards the corner check: a bar that drew nothing would have a clear corner
        // too.
        EXPECT_EQ(drawn.premultiplied(drawn.width / 2, 0)[3], 255) << "the top edge's middle is paper";
    }
    cardPreferences().set(BookmarksBar::kPreference, false);
}

}  // namespace
}  // namespace vesk::testing
