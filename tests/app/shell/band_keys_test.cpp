// Keys in the band layout, pressed on the keyboard.
#include <gtest/gtest.h>

#include "app/shell/browser_windows.h"
#include "app/shell/main_menu.h"
#include "app/shell/shell_fixture.h"
#include "app/shell/vesk_window.h"
#include "core/files/preferences.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/band/band_view.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

using testing::runUntil;

// Opens one real window in the horizontal tab layout and checks where the address field ends up
// inside the scrolling band. `launchInBand` writes the session, starts the application and fills
// the three fields that the tests and `TearDown` then use. The tests drive the `BrowserModel` and
// wait for the widgets to follow, so nearly every step is a `runUntil` before a measurement.
// Positions are measured against the band's scroller, since a widget can be mapped and still be
// scrolled out of sight.
class BandKeys : public testing::ShellFixture {
protected:
    std::unique_ptr<VeskAppDelegate> delegate;
    // The menu is built on a reference to the delegate. Members are destroyed in reverse order, so
    // declaring it after the delegate makes it go first.
    std::unique_ptr<MainMenu> menu;
    std::shared_ptr<BrowserWindows::Entry> entry;

    // A window of tabs with these titles ("" for an empty start tab), laid out in the band.
    void launchInBand(const std::vector<std::string>& titles) {
        // The double braces make one window holding all the titles, not one window for each title.
        writeSession({titles});
        delegate = makeDelegate();
        menu = std::make_unique<MainMenu>(testing::testApplication(), *delegate);
        delegate->activate();
        entry = delegate->windows().entries().front();
        entry->model->setTabLayout(TabLayout::horizontal);
        entry->window->present();
        // ASSERT_TRUE needs a function that returns void, so the helper hands its results over
        // through the fields. The root view is waited for because the tests dereference it right
        // away.
        ASSERT_TRUE(runUntil([&] { return entry->window->get_mapped() && entry->window->rootView(); }));
    }

    void TearDown() override {
        // The delegate is still null if the launch never got that far, and then `entry` is null
        // too.
        if (!delegate) return;
        entry->window->set_visible(false);
        delegate->shutdown();
    }
};

TEST_F(BandKeys, CtrlLOpensTheAddressFieldAtOnceWhenTheSelectedTabIsScrolledAway) {
    std::vector<std::string> titles;
    for (int i = 0; i < 30; ++i) titles.push_back("Page " + std::to_string(i));
    launchInBand(titles);
    BrowserModel& browser = *entry->model;
    BandView& band = entry->window->rootView()->bandView();
    browser.select(browser.tabs.get().front());
    auto adjustment = band.scroller().get_hadjustment();
    // The adjustment's range is upper minus page size: with an upper of 3000 and a page of 1000 it
    // can scroll by 2000. More than 200 is asked for so that the first tab can really leave the
    // view.
    ASSERT_TRUE(runUntil([&] { return adjustment->get_upper() > adjustment->get_page_size() + 200; })) << "the band scrolls";
    // Selecting the first tab has to bring the band to its start before the test scrolls away, or
    // that late scroll would undo the next step.
    ASSERT_TRUE(runUntil([&] { return adjustment->get_value() == 0; }));
    // This is the largest value the adjustment takes, so the band shows its far end and the
    // selected tab lies off the left edge.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    ASSERT_TRUE(testing::paintedFrames(*entry->window));

    browser.openLocation();  // what Ctrl+L runs
    // Editing state alone is not enough: the text widget must also have the focus, or typed keys
    // would go elsewhere.
    auto editing = [&] {
        for (auto* field : testing::all<AddressField>(band))
            if (field->editor().isEditing.get() && field->editor().text().has_focus()) return true;
        return false;
    };
    EXPECT_TRUE(runUntil(editing)) << "one press opens the field, in view";
    BandTab* tab = band.tabView(browser.tabs.get().front()->id());
    ASSERT_TRUE(tab);
    // The tab's left edge is translated into the scroller's coordinates. A tab 180 wide at x 40
    // ends at 220, which fits a scroller 1000 wide; at x -20 it is cut off at the start and fails.
    EXPECT_TRUE(runUntil([&] {
        double x = 0, y = 0;
        tab->translate_coordinates(band.scroller(), 0, 0, x, y);
        return x >= 0 && x + tab->get_width() <= band.scroller().get_width();
    })) << "the selected tab scrolls into view with its field";
}

// An address typed into the band's start tab shows its host, however narrow the window: the band
// scrolls a field wider than its room to the field's start.
TEST_F(BandKeys, AnAddressTypedInTheBandShowsItsHostWhole) {
    testing::LocalServer server;
    server.route("/iceland.html",
                 testing::ServerResponse{200, "text/html; charset=utf-8", "<title>Iceland</title>x", {}});
    launchInBand({"Docs", ""});
    BrowserModel& browser = *entry->model;
    // The band's field in view, the band as the window holds it now.
    auto shownField = [&]() -> AddressField* {
        for (auto* each : testing::all<AddressField>(entry->window->rootView()->bandView()))
            if (each->get_mapped()) return each;
        return nullptr;
    };
    // Four rounds run in one window, and each adds a tab, so later rounds also have a fuller band.
    for (double scale : {1.0, 1.3}) {
        for (int width : {1400, 800}) {
            SCOPED_TRACE(std::to_string(width) + " px, " + std::to_string(scale));
            Preferences::shared().set(DesignSystem::kTextScaleKey, scale);
            // Exact comparison of doubles works here because the factor is expected to be the very
            // value that was stored.
            ASSERT_TRUE(runUntil([&] { return vesk_text_scale::factor() == scale; }));
            entry->window->set_default_size(width, 700);
            browser.newTab();
            TabPointer start = browser.active();
            AddressField* field = nullptr;
            ASSERT_TRUE(runUntil([&] { return (field = shownField()); })) << "the start tab holds its field";
            start->load(server.url("/iceland.html", "127.0.0.1"), VisitTransition::typed);
            ASSERT_TRUE(runUntil([&] { return start->title.get() == "Iceland"; }, 10000));
            ASSERT_TRUE(testing::paintedFrames(*entry->window));
            // The field is looked up again because the pointer found before the load may no longer
            // be the one on show.
            ASSERT_TRUE((field = shownField())) << "the field stays while it has the focus";
            Gtk::Widget& scroller = entry->window->rootView()->bandView().scroller();
            // The count is checked after the loop. Without it, a resting label that has no host
            // part would pass with nothing examined.
            int hosts = 0;
            for (auto* label : testing::all<Gtk::Label>(field->restingLabel())) {
                if (!label->has_css_class("vesk-address-host")) continue;
                ++hosts;
                EXPECT_FALSE(label->get_layout()->is_ellipsized()) << label->get_text();
                // An unshortened host can still be scrolled off, so its bounds are computed in the
                // scroller's coordinates and both edges are checked.
                graphene_rect_t bounds;
                ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(label->gobj()), GTK_WIDGET(scroller.gobj()), &bounds));
                EXPECT_GE(bounds.origin.x, 0) << "the host shows in the band, not scrolled off its start";
                EXPECT_LE(bounds.origin.x + bounds.size.width, scroller.get_width()) << "the host shows in the band";
            }
            EXPECT_EQ(hosts, 1);
            // The scale goes into the name as a percentage: width 800 at 1.3 gives
            // band-address-800-130.png, so the four pictures do not overwrite one another.
            testing::render(*entry->window, testing::screenshotPath("band-address-" + std::to_string(width) + "-" +
                                                                    std::to_string(int(scale * 100)) + ".png"));
        }
    }
    // The preferences are shared by the whole process, so the scale is put back for whatever runs
    // next.
    Preferences::shared().set(DesignSystem::kTextScaleKey, 1.0);
}

}  // namespace
}  // namespace vesk
