// Where the keyboard focus lands, by real keys in a managed window: a field, view, menu or window
// that closes hands it back to where it came from, else to the page, and the window shows its ring.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <utility>

#include "app/shell/main_menu.h"
#include "app/shell/tab_pages.h"
#include "app/shell/vesk_window.h"
#include "core/composer/composer_model.h"
#include "core/composer/composer_services.h"
#include "core/workspace/workspace_model.h"
#include "shell_fixture.h"
#include "support/local_server.h"
#include "support/widget_tree.h"
#include "support/window_manager.h"
#include "support/xdotool.h"
#include "ui/card/card_view.h"
#include "ui/composer/composer_note.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"
#include "ui/history/history_day.h"
#include "ui/settings/settings_window.h"
#include "ui/tray/wall_dock.h"
#include "ui/wall/tab_row.h"
#include "web/page/bounded_script.h"

namespace vesk {
namespace {

using testing::runUntil;

// Sends real keys to a live window and checks which widget GTK then reports as focused. A test
// calls launch() first, because page(), focus() and the other helpers go through the entry it
// stores. After that the tests press keys with xdotool and poll the browser model and the focus
// with runUntil, so a key that takes effect late is still seen. The cases of one table share a
// single window, so each pass has to leave it on the page for the next.
class FocusReturn : public testing::ShellFixture {
protected:
    // Members are destroyed in reverse order, so the menu goes before the delegate it was built
    // on, and the window manager outlives all of them.
    testing::WindowManager manager;
    testing::LocalServer server;
    std::unique_ptr<VeskAppDelegate> delegate;
    std::unique_ptr<MainMenu> menu;
    std::shared_ptr<BrowserWindows::Entry> entry;

    // A window of two tabs, the first showing a long article, focused on its page.
    void launch() {
        ASSERT_TRUE(manager.running) << "openbox did not start";
        // The forty paragraphs make the page long enough to scroll, which the reader test depends
        // on, and give the readability check waited for below an article to find.
        std::string essay = "<title>Essay</title><article><h1>Essay</h1>";
        for (int i = 0; i < 40; ++i)
            essay +=
                "<p>The ferrymen counted the nights by the oil they burned, writing each tally on the wall of "
                "the customs house where anyone could read it, winter after winter.</p>";
        server.route("/essay", testing::ServerResponse{200, "text/html; charset=utf-8", essay + "</article>", {}});
        // Two tabs are the base count: the loading test opens one more and then expects 3.
        writeSession({{"Alpha", "Beta"}});
        delegate = makeDelegate();
        menu = std::make_unique<MainMenu>(testing::testApplication(), *delegate);
        delegate->startup();
        delegate->activate();
        entry = delegate->windows().entries().front();
        // Real keys need a window that is on the display, so nothing is pressed or loaded before
        // this holds.
        ASSERT_TRUE(testing::waitUntilViewable(*entry->window));
        entry->model->active()->load(server.url("/essay"), VisitTransition::typed);
        // The page widget is checked along with readability because the next line grabs the focus
        // on it, and the reader test needs a page that can be read.
        ASSERT_TRUE(runUntil([&] { return page() && entry->model->active()->isReadable.get(); }, 20000));
        gtk_widget_grab_focus(page());
    }

    void TearDown() override {
        // The delegate is null when launch() stops at its first check, so there may be nothing to
        // shut down.
        if (delegate) delegate->shutdown();
    }

    // Follows the active tab, so after a new tab is opened this is that tab's widget and no longer
    // the essay's.
    GtkWidget* page() const { return tab_pages::widgetOf(entry->model->active()); }
    // GTK keeps a focus widget for each window, so this answers for the browser window even while
    // the settings window is the active one. It can be null.
    GtkWidget* focus() const { return gtk_root_get_focus(GTK_ROOT(entry->window->gobj())); }
    // Accepts null, so a failure message can be built when nothing has the focus.
    static std::string nameOf(GtkWidget* widget) { return widget ? G_OBJECT_TYPE_NAME(widget) : "nothing"; }

    // Presses keys and waits until the window's focus is on `expected`, shown with its ring.
    bool pressUntilFocused(const std::string& keys, GtkWidget* expected) {
        // The keys are a space-separated list such as "ctrl+l Escape", sent one after another with
        // 120 ms between them. The right widget without a visible ring does not pass: both must
        // hold in the same poll.
        testing::xdotoolLive(*entry->window, "key --delay 120 " + keys);
        return runUntil([&] { return focus() == expected && entry->window->get_focus_visible(); }, 5000);
    }

    int scrolledBy() {
        // The offset stays -1 when the script fails or answers with something other than a number,
        // so a caller testing for more than 0 does not take a failure for scrolling.
        int scrolled = -1;
        bool done = false;
        web::bounded_script::call(WEBKIT_WEB_VIEW(page()), "return window.scrollY;", Json::object(), nullptr, 5,
                                  [&](web::ScriptAnswer answer) {
                                      if (answer && *answer && (*answer)->is_number()) scrolled = (*answer)->get<int>();
                                      // Set on failure as well, so the wait below ends as soon as
                                      // any answer comes.
                                      done = true;
                                  });
        runUntil([&] { return done; });
        return scrolled;
    }
};

// Each case starts with the focus on the page because the one before it ended there; nothing is
// reset in between.
TEST_F(FocusReturn, WhatClosesGivesTheFocusBackToThePage) {
    launch();
    struct Case {
        const char* what;
        const char* open;  // keys, then waits for the surface
        BrowserSurface shows;
        const char* close;
        bool onTheDate = false;  // the keys go to History's date before the close
    };
    // In the row "History, then Projects" one view opens over another and a single Ctrl+W follows:
    // the focus must then be on the page, not back in History.
    const Case cases[] = {
        {"the address field", "ctrl+l", BrowserSurface::browse, "Escape"},
        {"a menu of the menu bar", "F10", BrowserSurface::browse, "Escape"},
        {"a menu of the menu bar, and the next", "F10 Right", BrowserSurface::browse, "Escape"},
        {"History", "ctrl+y", BrowserSurface::history, "ctrl+w"},
        {"Projects", "ctrl+shift+p", BrowserSurface::projects, "ctrl+w"},
        {"History, then Projects", "ctrl+y ctrl+shift+p", BrowserSurface::projects, "ctrl+w"},
        {"History by Escape", "ctrl+y", BrowserSurface::history, "Escape"},
        {"Projects by Escape", "ctrl+shift+p", BrowserSurface::projects, "Escape"},
        {"History from its date by Escape", "ctrl+y", BrowserSurface::history, "Escape", true},
    };
    for (const Case& each : cases) {
        testing::xdotoolLive(*entry->window, std::string("key --delay 120 ") + each.open);
        // The address field and the menus leave the surface at browse, so that value alone would
        // pass before the key had any effect; the focus leaving the page is the sign there. For
        // History and Projects the focus must have moved inside the view.
        auto taken = [&] {
            if (each.shows == BrowserSurface::browse) return focus() != page();
            return focus() && entry->window->card()->inSurface(focus());
        };
        EXPECT_TRUE(runUntil([&] { return entry->model->surface.get() == each.shows && taken(); }, 10000))
            << each.what << " takes the focus";
        if (each.onTheDate) {
            // Moves the focus from where History put it to the date title, so Escape is pressed
            // from a control deeper in the view. The navigator is polled for, as it may not exist
            // yet when the surface changes.
            DayNavigator* navigator = nullptr;
            ASSERT_TRUE(runUntil([&] { return (navigator = testing::first<DayNavigator>(*entry->window)); }, 10000));
            ASSERT_TRUE(navigator->title().grab_focus());
        }
        EXPECT_TRUE(pressUntilFocused(each.close, page())) << each.what << " leaves the focus on " << nameOf(focus());
    }
}

// The server holds the page's answer, so the tab stays loading while the keys are pressed.
TEST_F(FocusReturn, TheAppsKeysWorkWhileThePageLoads) {
    launch();
    // The route's handler blocks on this future until the promise is set. A shared future can be
    // copied into the handler and waited on more than once, so a repeated request is answered at
    // once after the release.
    auto held = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = held->get_future().share();
    server.route("/held", [released](const testing::ServerRequest&) {
        released.wait();
        return testing::ServerResponse{200, "text/html; charset=utf-8", "<title>Held</title>", {}};
    });
    // Sets the promise however the test ends, also when a failed ASSERT returns early, so a
    // handler still waiting can answer.
    struct Release {
        std::shared_ptr<std::promise<void>> held;
        bool done = false;
        void now() {
            // now() runs once by hand and again from the destructor. A second set_value would
            // throw, so the flag lets only the first call through.
            if (!std::exchange(done, true)) held->set_value();
        }
        ~Release() { now(); }
    } release{held};
    // Typed into a new tab's start page, as a user opens a site.
    testing::xdotoolLive(*entry->window, "key ctrl+t");
    // Two tabs from launch() plus the new one. Typing before it exists would send the address to
    // the old tab.
    ASSERT_TRUE(runUntil([&] { return entry->model->tabs.get().size() == 3; }, 10000));
    testing::xdotoolLive(*entry->window, "type --delay 20 " + server.url("/held", "127.0.0.1"));
    testing::xdotoolLive(*entry->window, "key Return");
    TabPointer tab = entry->model->active();
    // A hit shows the request has reached the handler, and the loading flag that the tab is
    // waiting for it. From here the load cannot finish until the release.
    ASSERT_TRUE(runUntil([&] { return server.hits("/held") > 0 && tab->loading.get(); }, 10000));
    struct Case {
        const char* open;
        BrowserSurface shows;
    };
    // Each pass opens a view and closes it with the answer still held. The tab count and loading
    // flag are checked after the close, to show that Ctrl+W took the view and left the tab and its
    // load alone.
    for (const Case& each : {Case{"ctrl+y", BrowserSurface::history}, Case{"ctrl+shift+p", BrowserSurface::projects}}) {
        testing::xdotoolLive(*entry->window, std::string("key ") + each.open);
        EXPECT_TRUE(runUntil([&] { return entry->model->surface.get() == each.shows; }, 10000))
            << each.open << " opens its view while the page loads";
        testing::xdotoolLive(*entry->window, "key ctrl+w");
        EXPECT_TRUE(runUntil([&] { return entry->model->surface.get() == BrowserSurface::browse; }, 10000))
            << each.open << ": Ctrl+W closes the view";
        EXPECT_EQ(entry->model->tabs.get().size(), 3u) << each.open << ": no tab is closed";
        EXPECT_TRUE(tab->loading.get()) << each.open << ": the page is still loading";
    }
    release.now();
    EXPECT_TRUE(runUntil([&] { return !tab->loading.get() && tab->title.get() == "Held"; }, 10000))
        << "the page the views stood over loads once its answer comes";
    EXPECT_EQ(entry->model->active(), tab);
}

TEST_F(FocusReturn, ReaderViewKeepsTheKeysOnTheArticle) {
    launch();
    // The address field given up with Escape, as a user leaves it.
    ASSERT_TRUE(pressUntilFocused("ctrl+l Escape", page())) << nameOf(focus());
    testing::xdotoolLive(*entry->window, "key ctrl+alt+r");
    ASSERT_TRUE(runUntil([&] { return entry->model->active()->showsReader.get(); }, 10000));
    EXPECT_EQ(focus(), page()) << nameOf(focus());
    // Next is the X name of the Page Down key.
    testing::xdotoolLive(*entry->window, "key Next");
    int scrolled = 0;
    // The offset that ends this wait is kept as the mark for Space: if Page Down is seen at 300,
    // Space passes only above 300.
    EXPECT_TRUE(runUntil([&] { return (scrolled = scrolledBy()) > 0; }, 5000)) << "Page Down scrolls the article";
    testing::xdotoolLive(*entry->window, "key space");
    EXPECT_TRUE(runUntil([&] { return scrolledBy() > scrolled; }, 5000)) << "and so does Space";
    EXPECT_TRUE(entry->model->sidebarVisible.get()) << "no key reached the wall";
}

TEST_F(FocusReturn, AWallBuiltAgainForANewTextSizeLeavesTheFocusOnThePage) {
    launch();
    // The focus is put on a tab row on purpose: the new text size replaces that row, so when the
    // settings window closes there is no old widget to go back to and the page must get the focus.
    auto* row = testing::firstMapped<TabRowView>(*entry->window);
    ASSERT_TRUE(row);
    row->grab_focus();
    ASSERT_TRUE(row->has_focus());
    testing::xdotoolLive(*entry->window, "key ctrl+comma");
    // The window is null until the key has opened it, and it must be active before Ctrl+W is sent
    // to it further down.
    ASSERT_TRUE(runUntil([&] { return delegate->settingsWindow() && delegate->settingsWindow()->is_active(); }, 10000));
    // What the Appearance pane's Text size picker writes.
    double before = vesk_text_scale::factor();
    Preferences::shared().set(DesignSystem::kTextScaleKey, 1.25);
    ASSERT_TRUE(runUntil([&] { return vesk_text_scale::factor() != before; }));
    testing::xdotoolLive(*delegate->settingsWindow(), "key ctrl+w");
    // The browser window has to be active again first, since the check that follows also asks for
    // its focus ring.
    ASSERT_TRUE(runUntil([&] { return entry->window->is_active(); }, 10000));
    EXPECT_TRUE(runUntil([&] { return focus() == page() && entry->window->get_focus_visible(); }, 5000))
        << "the row that had the focus was built again; the focus is on " << nameOf(focus());
    // The preferences are shared, so the size is put back to 1.0.
    Preferences::shared().set(DesignSystem::kTextScaleKey, 1.0);
}

TEST_F(FocusReturn, TabThroughTheDockStopsAtProjectsThenHistory) {
    launch();
    struct Case {
        const char* what;
        const char* keys;  // from the page
        double textScale;
    };
    const Case cases[] = {
        {"over the page", "", 1.0},
        {"over History", "ctrl+y", 1.0},
        {"over Projects", "ctrl+shift+p", 1.0},
        {"over the page at 130 %", "", 1.3},
        {"over History at 130 %", "ctrl+y", 1.3},
    };
    for (const Case& each : cases) {
        // The size changes between the third row and the fourth, from 1.0 to 1.3, and the wait
        // keeps the pass from using the wall before the new size is in force.
        Preferences::shared().set(DesignSystem::kTextScaleKey, each.textScale);
        ASSERT_TRUE(runUntil([&] { return vesk_text_scale::factor() == each.textScale; }));
        gtk_widget_grab_focus(page());
        if (*each.keys) {
            testing::xdotoolLive(*entry->window, std::string("key ") + each.keys);
            ASSERT_TRUE(runUntil([&] { return focus() && entry->window->card()->inSurface(focus()); }, 10000));
        }
        // Looked up again in every pass, because a new text size can rebuild the wall and leave an
        // older pointer dangling.
        WallDock* dock = nullptr;
        ASSERT_TRUE(runUntil([&] { return (dock = testing::firstMapped<WallDock>(*entry->window)); })) << each.what;
        // The focus is set directly on Projects, so the single Tab tests just the step to History.
        dock->projects().grab_focus();
        ASSERT_TRUE(dock->projects().has_focus()) << each.what;
        EXPECT_TRUE(pressUntilFocused("Tab", GTK_WIDGET(dock->history().gobj())))
            << each.what << ": Tab from Projects reaches " << nameOf(focus());
        // Sent only when this case opened a view. For the cases over the page the surface is
        // browse already and the wait below passes at once.
        if (*each.keys) testing::xdotoolLive(*entry->window, "key ctrl+w");
        ASSERT_TRUE(runUntil([&] { return entry->model->surface.get() == BrowserSurface::browse; }, 10000));
    }
    // A view opened from the dock leaves the focus there, for the next button.
    auto* dock = testing::firstMapped<WallDock>(*entry->window);
    // Tab pressed before the view has shown moves on from the dock's button, as pressed later.
    dock->projects().grab_focus();
    // With no delay the Tab follows Return at once and can arrive before Projects has shown. It
    // must still move from the dock's button to History.
    testing::xdotoolLive(*entry->window, "key --delay 0 Return Tab");
    ASSERT_TRUE(runUntil([&] { return entry->model->surface.get() == BrowserSurface::projects; }, 10000));
    // The focus is compared once below, without polling, so the keys already sent have to be
    // handled first.
    ASSERT_TRUE(testing::inputHandled());
    EXPECT_EQ(focus(), GTK_WIDGET(dock->history().gobj())) << "Return then Tab at once reach " << nameOf(focus());
    testing::xdotoolLive(*entry->window, "key ctrl+w");
    ASSERT_TRUE(runUntil([&] { return entry->model->surface.get() == BrowserSurface::browse; }, 10000));
    // The same two keys again, but now Tab waits until Projects is showing; it must end on the
    // same button.
    dock->projects().grab_focus();
    testing::xdotoolLive(*entry->window, "key Return");
    ASSERT_TRUE(runUntil([&] { return entry->model->surface.get() == BrowserSurface::projects; }, 10000));
    EXPECT_TRUE(pressUntilFocused("Tab", GTK_WIDGET(dock->history().gobj()))) << nameOf(focus());
    // Return on History switches straight from Projects without passing the page, and the button
    // pressed keeps the focus.
    testing::xdotoolLive(*entry->window, "key Return");
    EXPECT_TRUE(runUntil([&] { return entry->model->surface.get() == BrowserSurface::history; }, 10000));
    EXPECT_TRUE(dock->history().has_focus()) << nameOf(focus());
    Preferences::shared().set(DesignSystem::kTextScaleKey, 1.0);
}

// Ctrl+E on Projects shows the docked note and gives it the keys, however the screen was reached,
// in either mode and whatever held the focus: what is typed lands in the note that shows.
TEST_F(FocusReturn, CtrlEOnProjectsTypesIntoTheNoteThatShows) {
    launch();
    using Mode = ProjectsScreenState::Mode;
    // The composer and the screen state belong to the workspace, so a draft or a mode set in one
    // case is still there in the next unless it is changed.
    ComposerModel& composer = delegate->workspace().composer();
    auto& screen = delegate->workspace().projectsScreen();
    struct Case {
        const char* what;
        const char* before;  // keys on the page before Projects opens
        bool byPointer;      // Projects opened by a click on the dock, else by its key
        Mode mode;
        bool leftByEscape = false;  // the note had the keys and gave them up
    };
    const Case cases[] = {
        {"the map, by the key", "", false, Mode::map},
        {"the list, by the key", "", false, Mode::list},
        {"the map, by the dock", "", true, Mode::map},
        {"the list, by the dock", "", true, Mode::list},
        {"the map, a draft over the page", "ctrl+e type --delay 60 page", false, Mode::map},
        {"the list, the note left by Escape", "", false, Mode::list, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        gtk_widget_grab_focus(page());
        // The draft row uses xdotool's chaining: "key ctrl+e type --delay 60 page" presses Ctrl+E
        // and then types the word in one command. The wait wants exactly "page", so it relies on
        // the draft having been empty.
        if (*each.before) {
            testing::xdotoolLive(*entry->window, std::string("key ") + each.before);
            ASSERT_TRUE(runUntil([&] { return composer.text.get() == "page"; }, 5000));
        }
        if (each.byPointer) {
            WallDock* dock = nullptr;
            ASSERT_TRUE(runUntil([&] { return (dock = testing::firstMapped<WallDock>(*entry->window)); }));
            Gtk::Widget& button = dock->projects();
            double x = 0, y = 0;
            // Turns the button's centre into window coordinates for the click. A 40 by 30 button
            // at (10, 700) gives (20, 15) inside itself and (30, 715) in the window; fractions are
            // dropped.
            ASSERT_TRUE(button.translate_coordinates(*entry->window, button.get_width() / 2.0,
                                                     button.get_height() / 2.0, x, y));
            testing::xdotoolLive(*entry->window, "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
                                                     std::to_string(static_cast<int>(y)) + " click 1");
        } else {
            testing::xdotoolLive(*entry->window, "key ctrl+shift+p");
        }
        ASSERT_TRUE(runUntil([&] { return entry->model->surface.get() == BrowserSurface::projects; }, 10000));
        // The mode is set once Projects is open, and the note is looked up after that, only within
        // the Projects slot, so a note floating over the page is not taken for the docked one.
        screen.mode.set(each.mode);
        ComposerNote* note = nullptr;
        ASSERT_TRUE(runUntil(
            [&] { return (note = testing::firstMapped<ComposerNote>(entry->window->card()->projectsSlot())); }, 10000));
        // Gives the note the keys and takes them away again, waiting for each step, so the Ctrl+E
        // below has to bring the focus back to a note that had lost it.
        if (each.leftByEscape) {
            testing::xdotoolLive(*entry->window, "key ctrl+e");
            ASSERT_TRUE(runUntil([&] { return note->field().view().has_focus(); }, 5000));
            testing::xdotoolLive(*entry->window, "key Escape");
            ASSERT_TRUE(runUntil([&] { return !note->field().view().has_focus(); }, 5000));
        }
        testing::xdotoolLive(*entry->window, "key ctrl+e");
        EXPECT_TRUE(runUntil([&] { return note->field().view().has_focus(); }, 5000))
            << "the keys are on " << nameOf(focus());
        // Focus alone does not prove that the note can be seen; this also asks that it is visible
        // and mapped.
        EXPECT_TRUE(note->is_drawable()) << "the note shows";
        EXPECT_EQ(composer.presentation.get(), ComposerModel::Presentation::docked);
        EXPECT_FALSE(delegate->workspace().composerOverlay().isPresented.get()) << "no note floats out of sight";
        testing::xdotoolLive(*entry->window, "type --delay 60 xyz");
        // Only the ending is compared because the draft row already has text, giving for example
        // "pagexyz". The model is then compared with the whole field, to show that both hold the
        // same draft.
        EXPECT_TRUE(runUntil([&] { return note->field().text().ends_with("xyz"); }, 5000))
            << "the shown note has " << note->field().text();
        EXPECT_EQ(composer.text.get(), note->field().text());
        // Text left here would reach the next case: with "xyz" still in the draft, the row that
        // types "page" would wait for a text that never comes. It is emptied again once the view
        // has closed.
        composer.setText("");
        testing::xdotoolLive(*entry->window, "key ctrl+w");
        ASSERT_TRUE(runUntil([&] { return entry->model->surface.get() == BrowserSurface::browse; }, 10000));
        composer.setText("");
    }
}

}  // namespace
}  // namespace vesk
