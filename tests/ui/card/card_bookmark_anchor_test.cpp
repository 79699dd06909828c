// A card without a page strip carries the window's bookmark editor at its top.

#include <gtest/gtest.h>

#include "support/rendering.h"
#include "ui/card/card_fixture.h"
#include "ui/design/appearance_settings.h"

namespace vesk::testing {
namespace {

// Quiet pages stand in for web views, so the title and address are set on the tab by hand. The
// test opens the editor once in light and once in dark, then hands it back.
TEST(CardBookmarkAnchor, WithoutAStripTheEditorOpensAtTheCardsTop) {
    CardWindow window({.tabs = 1, .pages = quietPages(), .title = "vesk-card-bookmark-anchor"});
    auto tab = window.tab(0);
    tab->url.set("https://docs.example/guide");
    tab->title.set("Guide");
    CardView& card = *window.card;
    EXPECT_EQ(card.bookmarkEditor(), nullptr) << "nothing carries the editor until asked";

    card.carryBookmarkEditor(true);
    Gtk::Widget& anchor = card.bookmarkAnchor();
    ASSERT_TRUE(runUntil([&] { return anchor.get_mapped(); }));
    // Neither start value can pass for the expected 0, so both zeros must come from the
    // translation.
    double x = -1, y = -1;
    ASSERT_TRUE(anchor.translate_coordinates(card, 0, 0, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(anchor.get_width(), 1);
    EXPECT_EQ(anchor.get_height(), 0);

    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        window.model->bookmarkPage();
        // Both parts are awaited because the lines below read through editor(), which may still be
        // null when the popover is first asked for.
        ASSERT_TRUE(runUntil([&] { return card.bookmarkEditor()->get_visible() && card.bookmarkEditor()->editor(); }));
        EXPECT_EQ(card.bookmarkEditor()->get_parent(), &anchor);
        EXPECT_EQ(card.bookmarkEditor()->editor()->name().text(), "Guide");
        EXPECT_TRUE(runUntil([&] { return drawsSomething(*card.bookmarkEditor()); }, 20000));
        render(*card.bookmarkEditor(), screenshotPath(dark ? "card-bookmark-editor-dark.png" : "card-bookmark-editor-light.png"));
        card.bookmarkEditor()->popdown();
        // The second round must start with no bookmark under edit, or its wait could be met by
        // what the first left.
        ASSERT_TRUE(runUntil([&] { return !window.model->bookmarkEditor.bookmarkID.get(); })) << "closing clears the window's editor";
    }
    // The settings are shared by the process, so an override left here would reach later tests.
    AppearanceSettings::shared().setOverride(std::nullopt);

    card.carryBookmarkEditor(false);  // a page strip holds it now
    EXPECT_EQ(card.bookmarkEditor(), nullptr);
    window.model->bookmarkPage();
    // Running the loop for a moment gives a stray close the time to clear the state before it is
    // checked.
    spin(50);
    EXPECT_TRUE(window.model->bookmarkEditor.bookmarkID.get()) << "the state waits for the strip's popover";
}

}  // namespace
}  // namespace vesk::testing
