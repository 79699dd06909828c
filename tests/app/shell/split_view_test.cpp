// Split view as the user sees it: two served pages side by side in the card, the selected side
// marked, the divider dragged, a side clicked, the split back after a relaunch, one side closed;
// View > Split View clicked in the menu bar.
#include <gtest/gtest.h>

#include <gtkmm/popovermenubar.h>

#include "app/shell/browser_windows.h"
#include "app/shell/main_menu.h"
#include "app/shell/shell_fixture.h"
#include "app/shell/vesk_window.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/window_manager.h"
#include "support/xdotool.h"
#include "ui/card/card_view.h"
#include "ui/startpage/start_page.h"

namespace vesk {
namespace {

using testing::runUntil;
using Colour = std::array<int, 3>;

constexpr Colour kLeft{0xb0, 0x3a, 0x2e}, kRight{0x2e, 0x5c, 0xb0};

std::string solidPage(const std::string& title, const std::string& colour) {
    return "<!DOCTYPE html><title>" + title + "</title><style>html,body{margin:0;height:100%;background:" + colour +
           "}</style>";
}

class SplitView : public testing::ShellFixture {
protected:
    testing::LocalServer server;
    std::unique_ptr<VeskAppDelegate> delegate;
    std::unique_ptr<MainMenu> menu;
    BrowserWindows::EntryPointer entry;

    void SetUp() override {
        server.route("/left", {200, "text/html; charset=utf-8", solidPage("Left", "#b03a2e")});
        server.route("/right", {200, "text/html; charset=utf-8", solidPage("Right", "#2e5cb0")});
    }
    void TearDown() override { quit(); }

    std::string address(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server.port()) + path;
    }
    void launch() {
        delegate = makeDelegate();
        menu = std::make_unique<MainMenu>(testing::testApplication(), *delegate);
        delegate->activate();
        entry = delegate->windows().entries().front();
        entry->window->present();
        ASSERT_TRUE(runUntil([&] { return entry->window->get_mapped(); }));
    }
    void quit() {
        if (!delegate) return;
        entry->window->set_visible(false);
        entry.reset();
        menu.reset();
        delegate->shutdown();
        delegate.reset();
    }
    BrowserModel& browser() { return *entry->model; }
    // The page area's width once it is laid out.
    double laidOutWidth() {
        EXPECT_TRUE(
            runUntil([&] { return host().get_width() > 400 && testing::paintedFrames(*entry->window, 2); }, 20000));
        return host().get_width();
    }
    WebContentHost& host() { return entry->window->card()->host(); }
    GtkWidget* side(bool leading) {
        GtkPaned* paned = host().split().gobj();
        return leading ? gtk_paned_get_start_child(paned) : gtk_paned_get_end_child(paned);
    }
    // The colour the screen shows at a point of the page area, `x` across it from the left.
    std::optional<Colour> pageAreaAt(double x) {
        Gtk::Widget& area = host();
        return testing::screenPixel(area, x, area.get_height() / 2.0);
    }
    // Waits until the page area shows each colour at its point.
    bool shows(const std::vector<std::pair<double, Colour>>& points) {
        std::string seen;
        bool shown = runUntil(
            [&] {
                seen.clear();
                bool all = host().get_width() > 100;
                for (const auto& [x, colour] : points) {
                    auto at = pageAreaAt(x);
                    if (at)
                        seen += std::to_string(x) + ": " + std::to_string((*at)[0]) + "," + std::to_string((*at)[1]) +
                                "," + std::to_string((*at)[2]) + "  ";
                    all = all && at == colour;
                }
                return all;
            },
            30000);
        if (!shown) ADD_FAILURE() << "the page area shows " << seen;
        return shown;
    }
    // Whether the inside edge of a side shows its page's own colour or the mark over it.
    bool marked(bool leading, const Colour& page) {
        GtkWidget* widget = side(leading);
        if (!widget) return false;
        auto edge = testing::screenPixel(*Glib::wrap(widget), 0.5, gtk_widget_get_height(widget) / 2.0);
        return edge && *edge != page;
    }
    // Where a point of a widget is on the window's surface, as xdotool names it.
    std::string onSurface(GtkWidget* widget, double x, double y) {
        graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y)), out;
        EXPECT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(entry->window->gobj()), &in, &out));
        double shadowX = 0, shadowY = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(entry->window->gobj()), &shadowX, &shadowY);
        return std::to_string(static_cast<int>(out.x + shadowX)) + " " +
               std::to_string(static_cast<int>(out.y + shadowY));
    }
    // Clicks each item of the menu bar's menus in turn, as a user does.
    void clickMenu(const std::vector<std::string>& steps) {
        Gtk::PopoverMenuBar* bar = nullptr;
        ASSERT_TRUE(runUntil(
            [&] {
                bar = testing::first<Gtk::PopoverMenuBar>(*entry->window);
                return bar && bar->get_mapped();
            },
            20000));
        auto shown = [&](const std::string& text) -> Gtk::Widget* {
            for (auto* widget : testing::all<Gtk::Widget>(*bar)) {
                const std::string type = G_OBJECT_TYPE_NAME(widget->gobj());
                if ((type != "GtkPopoverMenuBarItem" && type != "GtkModelButton") || !widget->get_mapped()) continue;
                auto texts = testing::labelTexts(*widget);
                if (!texts.empty() && texts.front() == text) return widget;
            }
            return nullptr;
        };
        for (const std::string& step : steps) {
            Gtk::Widget* item = nullptr;
            ASSERT_TRUE(runUntil([&] { return (item = shown(step)) != nullptr; })) << step;
            ASSERT_TRUE(testing::paintedFrames(*item)) << step;
            testing::clickOnItsSurface(*item);
        }
    }
    GtkWidget* divider() {
        for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(host().split().gobj())); child;
             child = gtk_widget_get_next_sibling(child)) {
            if (std::string(gtk_widget_get_css_name(child)) == "separator") return child;
        }
        return nullptr;
    }
};

TEST_F(SplitView, TwoPagesShareTheCardTheDividerMovesAndTheSplitComesBackAfterARelaunch) {
    writeSession({{""}});
    launch();
    browser().active()->load(address("/left"), VisitTransition::typed);
    double width = laidOutWidth();
    ASSERT_TRUE(shows({{width / 4, kLeft}, {width * 3 / 4, kLeft}})) << "one page across the card";

    // View > Split View: a new tab beside the page, its start page on its own side only.
    testing::testApplication().activate_action("splitView");
    ASSERT_EQ(browser().splits.get().size(), 1u);
    EXPECT_TRUE(browser().active()->isEmptyStartTab());
    auto state = testing::testApplication().lookup_action("splitView")->get_state_variant();
    EXPECT_TRUE(Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(state).get()) << "the menu item is checked";
    EXPECT_TRUE(shows({{width / 4, kLeft}})) << "the start page covers only the new side";

    // The new side's own address.
    browser().active()->navigate(address("/right"));
    ASSERT_TRUE(shows({{width / 4, kLeft}, {width * 3 / 4, kRight}}));
    EXPECT_TRUE(runUntil([&] { return entry->window->card()->windowTitle().starts_with("Right"); }));
    EXPECT_TRUE(marked(false, kRight)) << "the selected side is marked";
    EXPECT_FALSE(marked(true, kLeft));
    testing::render(*entry->window, testing::screenshotPath("split-view.png"));

    // A click on the other side makes it the selected one: the bars follow it.
    const std::string leftID = browser().splits.get().front().leading;
    const std::string rightID = browser().splits.get().front().trailing;
    testing::xdotoolLive(*entry->window, "mousemove --window %1 " + onSurface(side(true), width / 8, 100) + " click 1");
    ASSERT_TRUE(runUntil([&] { return browser().selected.get() == leftID; }, 10000));
    EXPECT_TRUE(runUntil([&] { return entry->window->card()->windowTitle().starts_with("Left"); }));
    EXPECT_TRUE(runUntil([&] { return marked(true, kLeft) && !marked(false, kRight); }, 10000));

    // The divider dragged 200 points to the left: the right page takes what the left gave.
    GtkWidget* handle = divider();
    ASSERT_TRUE(handle);
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(handle, GTK_WIDGET(host().gobj()), &bounds));
    const double middle = bounds.origin.x + bounds.size.width / 2;
    ASSERT_TRUE(shows({{middle - 100, kLeft}}));
    const std::string from = onSurface(handle, bounds.size.width / 2, bounds.size.height / 2);
    auto step = [&](double dx) { return onSurface(handle, bounds.size.width / 2 + dx, bounds.size.height / 2); };
    testing::xdotoolLive(*entry->window, "mousemove --window %1 " + from + " mousedown 1 mousemove --window %1 " +
                                             step(-20) + " mousemove --window %1 " + step(-100) +
                                             " mousemove --window %1 " + step(-200) + " mouseup 1");
    ASSERT_TRUE(runUntil([&] { return browser().splits.get().front().ratio < 0.5 - 150 / width; }, 10000))
        << browser().splits.get().front().ratio;
    const double ratio = browser().splits.get().front().ratio;
    EXPECT_EQ(browser().selected.get(), leftID) << "a drag of the divider selects neither side";
    EXPECT_NEAR(ratio * width, middle - 200, 12);
    EXPECT_TRUE(shows({{middle - 250, kLeft}, {middle - 100, kRight}}));

    // After a relaunch the split, its share and its selected side are back.
    quit();
    launch();
    ASSERT_EQ(browser().splits.get().size(), 1u);
    EXPECT_EQ(browser().splits.get().front(), (TabSplit{leftID, rightID, ratio}));
    EXPECT_EQ(browser().selected.get(), leftID);
    width = laidOutWidth();
    EXPECT_TRUE(shows({{ratio * width - 50, kLeft}, {ratio * width + 50, kRight}}));

    // View > Split View ends the split: both tabs stay, and the page that had the keys keeps them.
    testing::xdotoolLive(*entry->window, "mousemove --window %1 " + onSurface(side(true), 100, 100) + " click 1");
    GtkWidget* leftPage = host().shownPage();
    ASSERT_TRUE(leftPage);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_has_focus(leftPage); }, 10000));
    testing::testApplication().activate_action("splitView");
    EXPECT_TRUE(browser().splits.get().empty());
    EXPECT_EQ(browser().tabs.get().size(), 2u);
    EXPECT_TRUE(shows({{width / 4, kLeft}, {width * 3 / 4, kLeft}}));
    EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(leftPage); }, 10000)) << "the page keeps the keys";

    // The tab menu's Open in Split View puts the other tab back beside it.
    browser().openInSplit(browser().tab(rightID));
    EXPECT_TRUE(shows({{width / 4, kLeft}, {width * 3 / 4, kRight}})) << "a new split shares the card evenly";
    browser().select(browser().tab(leftID));

    // Closing the selected side leaves the other, across the card.
    browser().close(browser().active());
    EXPECT_EQ(browser().selected.get(), rightID);
    EXPECT_TRUE(browser().splits.get().empty());
    EXPECT_TRUE(shows({{width / 4, kRight}, {width * 3 / 4, kRight}}));
    EXPECT_FALSE(host().split().get_visible());
}

// The menu bar's item, clicked on a page, gives the new tab's start page its own side of the card:
// it used to cover both.
TEST_F(SplitView, SplitViewClickedInTheMenuBarGivesTheStartPageOnlyTheNewSide) {
    testing::WindowManager manager;
    ASSERT_TRUE(manager.running);
    writeSession({{""}});
    launch();
    browser().active()->load(address("/left"), VisitTransition::typed);
    double width = laidOutWidth();
    ASSERT_TRUE(shows({{width / 4, kLeft}, {width * 3 / 4, kLeft}})) << "one page across the card";

    ASSERT_NO_FATAL_FAILURE(clickMenu({"View", "Split View"}));
    ASSERT_TRUE(runUntil([&] { return browser().splits.get().size() == 1; }, 10000));
    EXPECT_TRUE(browser().active()->isEmptyStartTab());
    EXPECT_TRUE(host().split().get_visible()) << "the card is split";
    StartPage* start = nullptr;
    EXPECT_TRUE(runUntil(
        [&] {
            start = testing::first<StartPage>(*entry->window);
            return start && start->get_mapped() && start->get_width() > 0 && start->get_width() < width * 0.6;
        },
        10000))
        << "the start page takes " << (start ? start->get_width() : 0) << " of " << width;
    EXPECT_TRUE(runUntil(
        [&] {
            auto right = pageAreaAt(width * 3 / 4);
            return right && *right != kLeft;
        },
        20000))
        << "the new side shows its start page";
    ASSERT_TRUE(testing::paintedFrames(*entry->window, 2));
    EXPECT_EQ(pageAreaAt(width / 4), std::optional<Colour>(kLeft)) << "the start page covers only the new side";
}

}  // namespace
}  // namespace vesk
