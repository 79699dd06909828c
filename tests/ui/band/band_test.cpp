// The band of the horizontal tab layout: shown at every width, its row of pins, tabs, group chips
// and section spacers, presses that select once, the second click that opens the address field
// (Ctrl+L too), a selected tab kept in view and easing into its look, room for the window controls at
// either end, navigation, destinations and
// private windows.

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/entry.h>
#include <gtkmm/settings.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "ui/band/band_view.h"
#include "ui/rail/tab_layout_parts.h"
#include "ui/wall/wall_fixture.h"

namespace vesk::testing {
namespace {

// Builds a window of a chosen width, switches its model to the horizontal layout and drives the
// resulting band through the model, widget activation or a real pointer moved by xdotool. The band
// follows the model with a delay, so a test changes something, waits in runUntil for the band to
// show it, and then reads sizes, styles or text. The constructor leaves a settled band whose
// address fields are plain entries counted in one number, which lets a test prove that no second
// field was made.
struct BandRoot : Root {
    BandRoot(const std::string& tabs, int width, const std::vector<GroupMembers>& groups = {},
             const std::string& selected = "", BrowsingMode mode = BrowsingMode::normal)
        : Root(tabs, width, 700, groups, selected, mode) {
        window.model->tabLayout.set(TabLayout::horizontal);
        EXPECT_TRUE(laidOut([](const WindowLayout& layout) { return layout.wall == WindowLayout::Wall::band; }));
        band().addressField = [this](const TabPointer&) {
            auto* entry = Gtk::make_managed<Gtk::Entry>();
            fields++;
            return entry;
        };
        settle();
    }
    BandView& band() { return root->bandView(); }
    int fields = 0;
};

TEST(Band, KeepsRoomForTheWindowControlsWhereTheDesktopPutsThem) {
    auto settings = Gtk::Settings::get_default();
    // This setting belongs to the whole process, so the value found here is put back after the
    // last case; otherwise later tests would lay out their window controls by the last string
    // tried.
    const Glib::ustring saved = settings->property_gtk_decoration_layout();
    struct Case {
        const char* layout;
        std::size_t buttons;
    };
    // In GTK's decoration layout the colon parts the start of the title bar from its end.
    // "close:maximize" therefore puts one button at each end, two in all, and ":" asks for none.
    for (const auto& c : {Case{"close,minimize,maximize:", 3}, Case{":minimize,maximize,close", 3},
                          Case{"close:maximize", 2}, Case{":", 0}}) {
        settings->property_gtk_decoration_layout() = c.layout;
        BandRoot root("a b", 1000);
        std::vector<Rect> buttons;
        // The predicate stores what it found in the outer vector, so a wait that runs out can
        // still report how many buttons there were at the last look.
        ASSERT_TRUE(runUntil([&] { return (buttons = controlButtons(*root.root)).size() == c.buttons; }))
            << c.layout << " " << buttons.size();
        // Clear of the band's first and last buttons, inside the band, not over the card.
        auto clear = [&] {
            const Rect back = frameOf(*root.band().backButton(), *root.root);
            const Rect history = frameOf(*root.band().historyButton(), *root.root);
            for (const Rect& button : controlButtons(*root.root)) {
                if (button.y < 0 || button.maxY() > WindowLayout::bandHeight) return false;
                // Two spans overlap when each begins before the other ends. With the back button
                // at 100 and the history button ending at 900, a control from 10 to 34 passes
                // because 34 is not past 100, while one from 880 to 904 fails.
                if (button.maxX() > back.x && button.x < history.maxX()) return false;
            }
            // A history button without width has not been laid out yet, and its frame would make
            // the comparisons above meaningless, so the wait goes on.
            return history.width > 0;
        };
        EXPECT_TRUE(runUntil(clear)) << c.layout;
        const Rect back = frameOf(*root.band().backButton(), *root.root);
        const Rect history = frameOf(*root.band().historyButton(), *root.root);
        // A colon at position 0 means nothing stands at the start, and a colon as the last
        // character means nothing stands at the end. For "close:maximize" the colon is at 5 and
        // the last character is "e", so both ends hold controls.
        bool leading = std::string(c.layout).find(':') > 0, trailing = std::string(c.layout).back() != ':';
        if (!leading || c.buttons == 0) {
            EXPECT_LT(back.x, 24) << c.layout << ": no room without controls at the start";
        }
        // With no controls at an end the band must not keep a gap there: in the 1000-wide window
        // the history button has to end beyond 976.
        if (!trailing || c.buttons == 0) {
            EXPECT_GT(history.maxX(), 1000 - 24) << c.layout << ": none at the end";
        }
        EXPECT_EQ(root.root->cardTrailingInset(), 0) << c.layout;
    }
    settings->property_gtk_decoration_layout() = saved;
}

TEST(Band, ShowsAtEveryWidthWithTheItemsOfTheWall) {
    for (int width : {700, 900, 1400}) {
        BandRoot root("P* a b c d", width, {{"Research", {"c", "d"}}}, "a");
        // Child visibility is what a parent sets during layout, apart from the widget's own
        // visible flag, so this asks whether the layout really shows the band at this width.
        EXPECT_TRUE(root.band().get_child_visible()) << width;
        EXPECT_EQ(root.band().get_height(), 44) << width;
        EXPECT_EQ(root.band().get_width(), width);
    }
    BandRoot root("P* a b c d", 1400, {{"Research", {"c", "d"}}}, "a");
    // Pin, a, b, the chip, c, d and the 4-point spacer at the group's end.
    ASSERT_TRUE(runUntil([&] { return root.band().rowItems().size() == 7; })) << root.band().rowItems().size();
    auto items = root.band().rowItems();
    EXPECT_TRUE(items[0]->has_css_class("vesk-band-pin"));
    EXPECT_EQ(items[3]->get_tooltip_text(), "Research · 2 tabs");
    EXPECT_EQ(items[6]->get_width(), 4);
    // Indices 1 and 2 are a and b, 4 and 5 are c and d; the pin, the chip and the spacer are left
    // out because the tab width range does not hold for them.
    for (int i : {1, 2, 4, 5}) {
        EXPECT_GE(items[i]->get_width(), 120);
        EXPECT_LE(items[i]->get_width(), 220);
    }
    auto* chip = dynamic_cast<Gtk::Button*>(items[3]);
    ASSERT_TRUE(chip);
    chip->activate();
    EXPECT_TRUE(runUntil([&] { return root.window.model->manualGroups.get().front().collapsed; }));
    // Collapsing takes c and d out of the seven items, which leaves five. The selected tab, a,
    // stands outside the group, so the collapse does not touch the selection.
    EXPECT_TRUE(runUntil([&] { return root.band().rowItems().size() == 5; })) << "its tabs leave the row";
}

TEST(Band, ASecondClickOnTheSelectedTabOpensTheAddressFieldAFourPointMoveDoesNot) {
    BandRoot root("a b c", 1400, {}, "a");
    ASSERT_TRUE(runUntil([&] { return root.band().tabView(root.window.id("b")); }));
    BandTab* b = root.band().tabView(root.window.id("b"));
    xdotoolOn(root, pointerTo(root, *b, 30, 15) + " click 1");
    EXPECT_TRUE(runUntil([&] { return root.window.selectedName() == "b"; }));
    // The view is looked up by id again after the selection changed, so the checks do not depend
    // on the row having kept the same widget.
    b = root.band().tabView(root.window.id("b"));
    EXPECT_FALSE(b->editing()) << "the first click only selects";

    // The two relative moves add up to 4 points on each axis between press and release. Tab b is
    // already selected here, so without that movement the same press would count as the second
    // click.
    xdotoolOn(root,
              pointerTo(root, *b, 30, 15) + " mousedown 1 mousemove_relative 2 2 mousemove_relative 2 2 mouseup 1");
    EXPECT_FALSE(root.band().tabView(root.window.id("b"))->editing()) << "a press that moved 4 points or more";

    xdotoolOn(root, pointerTo(root, *b, 30, 15) + " click 1");
    ASSERT_TRUE(runUntil([&] { return root.band().tabView(root.window.id("b"))->editing(); }));
    b = root.band().tabView(root.window.id("b"));
    ASSERT_TRUE(b->field());
    EXPECT_TRUE(runUntil([&] { return b->get_width() == 480; })) << b->get_width();
    // In GTK 4 the keyboard focus of an entry sits in its inner text widget, so has_focus on the
    // entry itself can be false while it takes keys; the second test covers that case.
    EXPECT_TRUE(runUntil([&] { return b->field()->has_focus() || typing(root, *b->field()); }));
}

TEST(Band, OpenLocationTurnsTheSelectedTabIntoAFocusedAddressField) {
    BandRoot root("a b", 1400, {}, "a");
    ASSERT_TRUE(runUntil([&] { return root.band().tabView(root.window.id("a")); }));
    root.window.model->openLocation();
    EXPECT_TRUE(runUntil([&] { return root.band().tabView(root.window.id("a"))->editing(); }));
    // The request must be used up by the time the tab edits, so the model no longer reports a
    // focus that is still to come.
    EXPECT_FALSE(root.window.model->addressFocusPending);
}

TEST(Band, ARowRebuiltWhileATabEditsKeepsItsAddressField) {
    BandRoot root("a b c", 1400, {}, "a");
    ASSERT_TRUE(runUntil([&] { return root.band().tabView(root.window.id("a")); }));
    root.window.model->openLocation();
    ASSERT_TRUE(runUntil([&] { return root.band().tabView(root.window.id("a"))->editing(); }));
    BandTab* editing = root.band().tabView(root.window.id("a"));
    auto* field = dynamic_cast<Gtk::Entry*>(editing->field());
    ASSERT_TRUE(field);
    field->set_text("half typed");
    ASSERT_TRUE(runUntil([&] { return field->has_focus() || typing(root, *field); }));
    // The count is taken once the field is in use and compared after the rebuild, so the test does
    // not care how many fields were needed to get this far.
    const int made = root.fields;

    // Pinning another tab rebuilds the row.
    root.window.model->togglePin(root.window.tab("b"));
    // The pin style on the first item is the sign that the row has been rebuilt; checking earlier
    // would look at the old row and prove nothing.
    ASSERT_TRUE(runUntil([&] { return root.band().rowItems().front()->has_css_class("vesk-band-pin"); }));
    root.settle();
    // Pointers are compared, not contents: a new view holding the same text would still have lost
    // the cursor and the focus.
    EXPECT_EQ(root.band().tabView(root.window.id("a")), editing) << "the edited tab keeps its view";
    EXPECT_EQ(editing->field(), field);
    EXPECT_EQ(field->get_text(), "half typed");
    EXPECT_EQ(root.fields, made) << "no new field";
    EXPECT_TRUE(field->has_focus() || typing(root, *field));
    auto items = root.band().rowItems();
    EXPECT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1], editing) << "in its place after the pin";

    // Closing the edited tab takes its field along.
    const std::string a = root.window.id("a");
    root.window.model->close(root.window.tab("a"));
    EXPECT_TRUE(runUntil([&] { return root.band().tabView(a) == nullptr; }));
}

TEST(Band, ASelectedTabOffScreenIsScrolledJustIntoView) {
    std::string names;
    for (int i = 0; i < 20; ++i) names += "t" + std::to_string(i) + " ";
    BandRoot root(names, 900, {}, "t0");
    auto& adjustment = *root.band().scroller().get_hadjustment();
    // The row can scroll once its full extent is larger than the visible page; before that a value
    // of 0 would say nothing about the first selection.
    ASSERT_TRUE(runUntil([&] { return adjustment.get_upper() > adjustment.get_page_size(); }));
    EXPECT_EQ(adjustment.get_value(), 0) << "the first selection does not scroll";
    root.window.model->select(root.window.model->tab(root.window.id("t12")));
    BandTab* view = nullptr;
    ASSERT_TRUE(runUntil([&] {
        view = root.band().tabView(root.window.id("t12"));
        if (!view) return false;
        double x = 0, y = 0;
        // The position is measured against the scroller, not the row, so it changes as the row
        // scrolls. The tab is in view when it starts at 0 or later and ends within the scroller's
        // width, with half a point for rounding.
        view->translate_coordinates(root.band().scroller(), 0, 0, x, y);
        return x >= 0 && x + view->get_width() <= root.band().scroller().get_width() + 0.5;
    })) << adjustment.get_value()
        << " of " << adjustment.get_upper() << ", page " << adjustment.get_page_size();
    double x = 0, y = 0;
    view->translate_coordinates(root.band().scroller(), 0, 0, x, y);
    // The tab lies to the right of the first page, so the shortest scroll puts its right edge on
    // the scroller's right edge. In a scroller 700 wide, a 120-wide tab would start near 580; a
    // centred tab would pass the wait above but fail here.
    EXPECT_NEAR(x + view->get_width(), root.band().scroller().get_width(), 1) << "just enough: it ends at the edge";
}

// Long titles shrink the tabs towards their least width before the row scrolls; past it, arrows
// at the row's ends show that it goes on and move it along.
TEST(Band, TabsGiveWayToTheirLeastWidthThenTheRowScrollsBetweenArrows) {
    auto titles = [](int count) {
        std::string names;
        for (int i = 0; i < count; ++i) names += "Iceland_travel_notes_and_maps_" + std::to_string(i) + " ";
        return names;
    };
    struct Case {
        int tabs, width;
        bool scrolls;
    };
    for (const Case& c : {Case{3, 1400, false}, Case{6, 1200, false}, Case{11, 800, true}}) {
        BandRoot root(titles(c.tabs), c.width, {}, "Iceland_travel_notes_and_maps_0");
        BandView& band = root.band();
        auto& along = *band.scroller().get_hadjustment();
        std::vector<Gtk::Widget*> tabs;
        // The wait covers the item count, a last tab that has been given a width, and the arrow in
        // its expected state, since the arrows can be judged only after the row has been measured.
        ASSERT_TRUE(runUntil([&] {
            tabs = band.rowItems();
            return tabs.size() == static_cast<std::size_t>(c.tabs) && tabs.back()->get_width() > 0 &&
                   band.scrollOnArrow()->get_visible() == c.scrolls;
        })) << c.tabs
            << " tabs at " << c.width;
        for (auto* tab : tabs) EXPECT_GE(tab->get_width(), BandTab::kMinimumWidth) << c.tabs << " tabs at " << c.width;
        EXPECT_EQ(band.scrollBackArrow()->get_visible(), c.scrolls) << c.tabs << " tabs at " << c.width;
        if (!c.scrolls) {
            EXPECT_LE(along.get_upper(), along.get_page_size() + 0.5) << "all of them shown, at " << c.width;
            continue;
        }
        // A row that scrolls must have used up all the give in its tabs first, so the widths are
        // compared for equality here, not just against the lower bound.
        for (auto* tab : tabs) EXPECT_EQ(tab->get_width(), BandTab::kMinimumWidth) << "at their least";
        EXPECT_FALSE(band.scrollBackArrow()->get_sensitive()) << "at the row's start";
        EXPECT_TRUE(band.scrollOnArrow()->get_sensitive());
        band.scrollOnArrow()->activate();
        ASSERT_TRUE(runUntil([&] { return along.get_value() > 0 && band.scrollBackArrow()->get_sensitive(); }));
        // The number of presses depends on the step and the tab widths, so the loop runs until the
        // value is within half a point of its largest, upper minus page. Each press must move the
        // row on, or the assertion ends the test instead of looping for ever.
        while (along.get_value() < along.get_upper() - along.get_page_size() - 0.5) {
            const double before = along.get_value();
            band.scrollOnArrow()->activate();
            ASSERT_TRUE(runUntil([&] { return along.get_value() > before; }));
        }
        EXPECT_TRUE(runUntil([&] { return !band.scrollOnArrow()->get_sensitive(); })) << "at the row's end";
        inLightAndDark("band-scrolling-arrows", [&](bool, const std::string& file) {
            EXPECT_TRUE(untilPaintedFrame(*root.root, [] { return true; }));
            render(*root.root, screenshotPath(file));
        });
    }
}

TEST(Band, APlainWheelScrollsTheRowSideways) {
    std::string names;
    for (int i = 0; i < 20; ++i) names += "t" + std::to_string(i) + " ";
    BandRoot root(names, 900, {}, "t0");
    auto& adjustment = *root.band().scroller().get_hadjustment();
    ASSERT_TRUE(runUntil([&] { return adjustment.get_upper() > adjustment.get_page_size(); }));
    Gtk::Widget& row = root.band().scroller();
    const std::string over = pointerTo(root, row, row.get_width() / 2.0, row.get_height() / 2.0);
    // X reports the wheel as buttons: 5 is a notch down and 4 a notch up. Neither carries a
    // sideways part, so any movement comes from the band turning vertical steps into horizontal
    // ones.
    xdotoolOn(root, over + " click 5 click 5");
    EXPECT_TRUE(runUntil([&] { return adjustment.get_value() > 0; })) << "down goes on along the row";
    const double along = adjustment.get_value();
    xdotoolOn(root, over + " click 4");
    EXPECT_TRUE(runUntil([&] { return adjustment.get_value() < along; })) << "up goes back";
}

TEST(Band, TabsEaseIntoTheirSelectedLookOnlyWhileTheSelectionAnimates) {
    BandRoot root("a b c", 1400, {}, "a");
    // The selected class arrives after the model's change, so the helper waits for it and hands
    // back the view found last, or null when the tab has no view.
    auto selectedView = [&](const std::string& name) -> BandTab* {
        BandTab* view = nullptr;
        runUntil([&] { return (view = root.band().tabView(root.window.id(name))) && view->has_css_class("selected"); });
        return view;
    };
    root.window.model->select(root.window.tab("b"));
    ASSERT_NE(selectedView("b"), nullptr);
    EXPECT_TRUE(selectedView("b")->has_css_class(tab_layout_parts::kSelectionEases));
    // This object lives to the end of the test, so b was selected with animations as they were and
    // c is selected with them off. The pair shows that the easing class depends on that setting
    // and not on selection alone.
    Animations off(false);
    root.window.model->select(root.window.tab("c"));
    ASSERT_NE(selectedView("c"), nullptr);
    EXPECT_FALSE(selectedView("c")->has_css_class(tab_layout_parts::kSelectionEases));
}

TEST(Band, NavigationFollowsTheSelectedTab) {
    BandRoot root("a b", 1400, {}, "a");
    TabPointer a = root.window.tab("a");
    // The tab's own state is set directly, with no page loaded. Going forward is never made
    // possible, so the forward button staying off shows that the two buttons follow separate
    // states.
    a->canGoBack.set(true);
    EXPECT_TRUE(runUntil([&] { return root.band().backButton()->get_sensitive(); }));
    EXPECT_FALSE(root.band().forwardButton()->get_sensitive());
    a->loading.set(true);
    EXPECT_TRUE(runUntil([&] { return root.band().reloadButton()->get_tooltip_text() == "Stop  Ctrl+R"; }));
    a->loading.set(false);
    EXPECT_TRUE(runUntil([&] { return root.band().reloadButton()->get_tooltip_text() == "Reload  Ctrl+R"; }));
}

TEST(Band, DestinationsAndPrivateWindows) {
    BandRoot root("a", 1400, {}, "a");
    root.band().projectsButton()->activate();
    EXPECT_TRUE(runUntil([&] { return root.window.model->surface.get() == BrowserSurface::projects; }));
    EXPECT_TRUE(runUntil([&] { return root.band().projectsButton()->has_css_class("selected"); }));
    EXPECT_EQ(root.band().historyButton()->get_tooltip_text(), "History  Ctrl+Y");

    // The private window leaves out the projects button altogether, so its accessor gives null,
    // where the normal window above has a button to press.
    BandRoot privateRoot("a", 1400, {}, "a", BrowsingMode::private_);
    ASSERT_TRUE(privateRoot.band().privateLabel());
    EXPECT_EQ(privateRoot.band().privateLabel()->get_width(), 164);
    EXPECT_FALSE(privateRoot.band().projectsButton());
}

}  // namespace
}  // namespace vesk::testing
