// The page stays drawn when the widgets around it move: a layout switch, a tab moved in the wall
// and a new text size each keep the page's own pixels on the screen, and switching the tab layout
// back and forth leaves the whole window drawn on the start page, a page and History.
#include <gtest/gtest.h>
#include <gtkmm/popovermenubar.h>

#include "app/shell/browser_windows.h"
#include "app/shell/main_menu.h"
#include "app/shell/shell_fixture.h"
#include "app/shell/vesk_window.h"
#include "support/gtk_warnings.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/card/card_view.h"
#include "ui/design/design_system.h"

namespace vesk {
namespace {

using testing::runUntil;

constexpr std::array<int, 3> kPageColour{0x2a, 0x7f, 0x3c};

class PageRedraw : public testing::ShellFixture {
protected:
    testing::LocalServer server;
    std::unique_ptr<VeskAppDelegate> delegate;
    std::unique_ptr<MainMenu> menu;
    BrowserWindows::EntryPointer entry;

    void TearDown() override {
        Preferences::shared().set(DesignSystem::kTextScaleKey, 1.0);
        if (entry) entry->window->set_visible(false);
        menu.reset();
    }

    // A window of two tabs whose selected one shows a page of one solid colour, once it is drawn.
    void open() {
        launch({"Other", "Another"});
        loadGreen(*entry->model->active());
        ASSERT_TRUE(showsPage()) << "the page is drawn at first";
    }

    // One shown window of tabs with these titles ("" for a start tab).
    void launch(const std::vector<std::string>& titles) {
        server.route("/green", {200, "text/html; charset=utf-8",
                                "<!DOCTYPE html><title>Green</title><style>html,body{margin:0;height:100%;background:#2a7f3c}</style>"});
        writeSession({titles});
        delegate = makeDelegate();
        menu = std::make_unique<MainMenu>(testing::testApplication(), *delegate);
        delegate->activate();
        entry = delegate->windows().entries().front();
        entry->window->present();
        ASSERT_TRUE(runUntil([&] { return entry->window->get_mapped(); }));
    }

    void loadGreen(BrowserTab& tab) {
        tab.load("http://127.0.0.1:" + std::to_string(server.port()) + "/green", std::nullopt);
    }

    // The View menu's Tabs item, as the menu bar runs it.
    void chooseLayout(const std::string& layout) {
        testing::testApplication().activate_action("tabLayout", Glib::Variant<Glib::ustring>::create(layout));
        ASSERT_EQ(entry->model->tabLayout.get(), layout == "horizontal" ? TabLayout::horizontal : TabLayout::vertical);
    }

    // The page's colour at the middle of its view on the screen, waited for.
    bool showsPage() {
        std::optional<std::array<int, 3>> seen;
        bool shown = runUntil(
            [&] {
                GtkWidget* page = entry->window->card() ? entry->window->card()->host().shownPage() : nullptr;
                if (!page || !gtk_widget_get_mapped(page) || gtk_widget_get_width(page) < 20) return false;
                seen = testing::screenPixel(*Glib::wrap(page), gtk_widget_get_width(page) / 2.0,
                                            gtk_widget_get_height(page) / 2.0);
                return seen == kPageColour;
            },
            30000);  // a first page under the sanitizers on a loaded machine
        if (!shown && seen) ADD_FAILURE() << "the page area shows " << (*seen)[0] << "," << (*seen)[1] << "," << (*seen)[2];
        return shown;
    }
};

TEST_F(PageRedraw, ThePageDrawsAgainAfterItsViewMoves) {
    open();
    BrowserModel& browser = *entry->model;
    struct Road {
        const char* name;
        std::function<void()> take;
    };
    WindowRootView* builtRoot = entry->window->rootView();
    const Road roads[] = {
        {"the selected tab moved to the other end of the wall",
         [&] {
             auto moving = browser.active();
             bool first = browser.tabs.get().front() == moving;
             browser.move(moving->id(), TabDestination::loose(first ? 2 : 0));
             ASSERT_NE(first, browser.tabs.get().front() == moving);
         }},
        {"a larger text size",
         [&] {
             Preferences::shared().set(DesignSystem::kTextScaleKey, 1.2);
             ASSERT_NE(entry->window->rootView(), builtRoot) << "the window's content is built again";
         }},
        {"View, Tabs, Horizontal Tabs", [&] { chooseLayout("horizontal"); }},
        {"View, Tabs, Vertical Tabs", [&] { chooseLayout("vertical"); }},
        {"a larger text size in the band", [&] {
             chooseLayout("horizontal");
             Preferences::shared().set(DesignSystem::kTextScaleKey, 1.1);
         }},
    };
    for (const auto& road : roads) {
        road.take();
        ASSERT_TRUE(testing::paintedFrames(*entry->window, 3)) << road.name;
        EXPECT_TRUE(showsPage()) << road.name;
    }
}

// Each switch is drawn as it was laid out, without a layout the test asks for: a window left
// unallocated shows only its menu bar until something resizes it.
TEST_F(PageRedraw, SwitchingTheTabLayoutKeepsTheWindowDrawn) {
    launch({"", ""});
    BrowserModel& browser = *entry->model;
    auto start = browser.tabs.get().front(), green = browser.tabs.get().back();
    bool loaded = false;
    struct Surface {
        const char* name;
        std::function<void()> show;
    };
    const Surface surfaces[] = {
        {"the start page", [&] { browser.select(start); }},
        {"a web page",
         [&] {
             browser.select(green);
             if (!std::exchange(loaded, true)) {
                 loadGreen(*green);
                 ASSERT_TRUE(showsPage());
             }
         }},
        {"History", [&] { browser.setSurface(BrowserSurface::history); }},
    };
    testing::GtkWarnings unallocated("without a current allocation");
    for (double scale : {1.0, 1.3}) {
        Preferences::shared().set(DesignSystem::kTextScaleKey, scale);
        for (const auto& surface : surfaces) {
            browser.setSurface(BrowserSurface::browse);
            surface.show();
            for (const char* layout : {"horizontal", "vertical", "horizontal", "vertical"}) {
                const std::string road = std::string(surface.name) + " at " + std::to_string(scale) + ", " + layout;
                chooseLayout(layout);
                // The bar lays itself out again as the menu it ran the item from closes.
                for (auto* bar : testing::all<Gtk::PopoverMenuBar>(*entry->window)) bar->queue_resize();
                WindowRootView* root = entry->window->rootView();
                const auto band =
                    std::string(layout) == "horizontal" ? WindowLayout::Wall::band : WindowLayout::Wall::full;
                ASSERT_TRUE(runUntil([&] { return root->layout() && root->layout()->wall == band; })) << road;
                ASSERT_TRUE(testing::paintedAsLaidOut(*entry->window, 3)) << road;
                // A point of the card near its lower left corner, as shown and as drawn again in full.
                const double x = 24, y = entry->window->card()->get_height() - 24;
                auto shown = testing::screenPixel(*entry->window->card(), x, y);
                ASSERT_TRUE(testing::paintedFrames(*entry->window, 3)) << road;
                auto drawn = testing::screenPixel(*entry->window->card(), x, y);
                ASSERT_TRUE(shown && drawn) << road;
                for (int i = 0; i < 3; ++i) EXPECT_NEAR((*shown)[i], (*drawn)[i], 2) << road;  // a fade may still run
                EXPECT_EQ(unallocated.count(), 0) << road;
            }
        }
    }
}

}  // namespace
}  // namespace vesk
