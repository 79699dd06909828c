/*
 * Checks the application's menu from two sides: what its GMenuModel says, and what happens when
 * its actions run. The model is flattened into a plain list of items, which tests search by label
 * or detailed action, rereading it whenever a state may have changed. Tests that activate an
 * action first build a MainMenu on the shared test application and then look at the delegate's
 * windows, models and preferences. Effects that depend on the display, the engine or the main loop
 * are awaited with runUntil before the next step relies on them. Tests that open browser windows
 * end by shutting the delegate down.
 */
#include <algorithm>
#include <map>
#include <set>

#include <gtkmm/applicationwindow.h>
#include <gtkmm/listview.h>
#include <gtkmm/popovermenubar.h>

#include "app/shell/main_menu.h"
#include "shell_fixture.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/bookmarks/bookmarks_window.h"
#include "ui/history/history_view.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

struct MenuItem {
    std::string label;
    std::string detailedAction;
    std::string accel;  // the key an item names itself
};

// Walks the model depth first and appends to the list without clearing it, so one vector gathers a
// whole tree in menu order. An entry without an action, such as a section or submenu holder, adds
// no item itself but is still descended into.
void collect(GMenuModel* model, std::vector<MenuItem>& items) {
    for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
        GVariant* action = g_menu_model_get_item_attribute_value(model, i, G_MENU_ATTRIBUTE_ACTION, G_VARIANT_TYPE_STRING);
        if (action) {
            GVariant* target = g_menu_model_get_item_attribute_value(model, i, G_MENU_ATTRIBUTE_TARGET, nullptr);
            // A null target prints the bare action name; otherwise the target follows in
            // parentheses. The returned string is newly allocated and has to be freed here.
            char* detailed = g_action_print_detailed_name(g_variant_get_string(action, nullptr), target);
            GVariant* label = g_menu_model_get_item_attribute_value(model, i, G_MENU_ATTRIBUTE_LABEL, G_VARIANT_TYPE_STRING);
            GVariant* accel = g_menu_model_get_item_attribute_value(model, i, "accel", G_VARIANT_TYPE_STRING);
            // The strings are copied into the item before the variants that own them are released
            // below. A missing label or accel becomes an empty string.
            items.push_back({label ? g_variant_get_string(label, nullptr) : "", detailed,
                             accel ? g_variant_get_string(accel, nullptr) : ""});
            if (accel) g_variant_unref(accel);
            g_free(detailed);
            if (label) g_variant_unref(label);
            if (target) g_variant_unref(target);
            g_variant_unref(action);
        }
        // Sections and submenus hang off an item as links rather than attributes, so both kinds
        // are tried for every item. A link comes back with its own reference, dropped once the
        // recursion returns.
        for (const char* link : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU}) {
            if (GMenuModel* child = g_menu_model_get_item_link(model, i, link)) {
                collect(child, items);
                g_object_unref(child);
            }
        }
    }
}

// Turns an accelerator such as <Control>q into the text GTK displays for it, so that keys spelled
// differently compare equal. A string that does not parse yields a message carrying the input,
// which makes the failing comparison readable.
std::string label(const std::string& accelerator) {
    guint key = 0;
    GdkModifierType modifiers{};
    if (!gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers)) return "unparsable " + accelerator;
    char* text = gtk_accelerator_get_label(key, modifiers);
    std::string result = text;
    g_free(text);
    return result;
}

class Menu : public testing::ShellFixture {
protected:
    // A launched delegate whose one window has loaded the page "Alpha".
    std::unique_ptr<VeskAppDelegate> launchShowingAlpha() {
        writeSession({{"Alpha"}});
        auto delegate = makeDelegate();
        delegate->startup();
        delegate->activate();
        auto model = delegate->windows().entries().front()->model;
        // This is an EXPECT because ASSERT cannot return from a function with a result. On a
        // timeout the failure is recorded and the delegate is still handed back. The title alone
        // is not enough: the page must also have stopped loading.
        EXPECT_TRUE(testing::runUntil(
            [&] { return model->active()->title.get() == "Alpha" && !model->active()->loading.get(); }, 20000));
        return delegate;
    }
};

TEST_F(Menu, EveryCommandHasOneMenuItemWithItsOwnAcceleratorShownTheGtkWay) {
    auto delegate = makeDelegate();
    Gtk::Application& application = testing::testApplication();
    MainMenu menu(application, *delegate);
    std::vector<MenuItem> items;
    collect(G_MENU_MODEL(menu.menubar()->gobj()), items);

    std::map<std::string, std::string> owners;  // accelerator → item label
    for (const auto& item : items) {
        // The lookup takes the detailed name, so each target of a shared action has its own
        // accelerators.
        for (const auto& accel : application.get_accels_for_action(item.detailedAction)) {
            // emplace keeps the first owner when the key is already present, so the failure
            // message can name both items.
            auto [at, fresh] = owners.emplace(accel, item.label);
            EXPECT_TRUE(fresh) << accel << " is on both " << at->second << " and " << item.label;
        }
    }
    for (VeskCommand command : vesk_command::allCases()) {
        auto combos = vesk_command::shortcuts(command);
        // goToTab has one item for each of its shortcuts, told apart by the index passed to
        // detailedAction. Any other command has a single item, checked against its first shortcut
        // only: with two shortcuts, combos[1] is not looked at. Each command therefore needs at
        // least one shortcut.
        std::size_t shown = command == VeskCommand::goToTab ? combos.size() : 1;
        for (std::size_t i = 0; i < shown; ++i) {
            std::string detailed = MainMenu::detailedAction(command, static_cast<int>(i));
            // The matches are counted instead of stopping at the first, so a duplicate item fails
            // as surely as a missing one.
            int onMenu = 0;
            std::string named;
            for (const auto& item : items) {
                if (item.detailedAction != detailed) continue;
                ++onMenu;
                named = item.accel;
            }
            EXPECT_EQ(onMenu, 1) << detailed;
            auto accels = application.get_accels_for_action(detailed);
            // For these commands the key is only displayed: it comes from the item's own accel
            // attribute, while the application has no accelerator registered for the action.
            if (vesk_command::isMenuFirst(command)) {
                // The window offers these keys to a page field first, so GTK must not take them.
                EXPECT_TRUE(accels.empty()) << detailed;
                EXPECT_EQ(label(named), combos[i].description()) << detailed;
                continue;
            }
            // This has to be an ASSERT, since front() below is undefined on an empty vector.
            ASSERT_EQ(accels.size(), 1u) << detailed;
            EXPECT_EQ(label(accels.front()), combos[i].description()) << detailed;
        }
    }
    // The map holds keys as GTK spells them, and the order of the modifiers may be either of
    // these. A sum of 1 means the key is taken, under exactly one spelling.
    EXPECT_EQ(owners.count("<Control><Shift>t") + owners.count("<Shift><Control>t"), 1u);
}

// The About window belongs to the application, so its keys (Ctrl+Q among them) reach it.
TEST_F(Menu, TheAboutWindowIsOneOfTheApplicationsWindows) {
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    delegate->aboutCommand();
    Gtk::Window* about = delegate->aboutWindow();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->get_application().get(), &testing::testApplication());
    auto windows = testing::testApplication().get_windows();
    // Pointing at the application is one half of the link; the application's own window list has
    // to hold the window too.
    EXPECT_NE(std::find(windows.begin(), windows.end(), about), windows.end());
    about->close();
}

// The detailed actions of each top-level menu, by title.
std::map<std::string, std::set<std::string>> actionsByMenu(GMenuModel* bar) {
    std::map<std::string, std::set<std::string>> menus;
    for (int i = 0; i < g_menu_model_get_n_items(bar); ++i) {
        GVariant* title = g_menu_model_get_item_attribute_value(bar, i, G_MENU_ATTRIBUTE_LABEL, G_VARIANT_TYPE_STRING);
        GMenuModel* submenu = g_menu_model_get_item_link(bar, i, G_MENU_LINK_SUBMENU);
        std::vector<MenuItem> items;
        // Nested sections and submenus are flattened in, so an action deep inside View still
        // counts as View's.
        if (submenu) collect(submenu, items);
        // The key is copied before the title is released. Indexing creates the entry even for a
        // menu without items, and menus with the same title share one set.
        auto& actions = menus[title ? g_variant_get_string(title, nullptr) : ""];
        for (const auto& item : items) actions.insert(item.detailedAction);
        if (submenu) g_object_unref(submenu);
        if (title) g_variant_unref(title);
    }
    return menus;
}

TEST_F(Menu, CompactModeIsAViewOfTheWindow) {
    auto delegate = makeDelegate();
    MainMenu menu(testing::testApplication(), *delegate);
    auto menus = actionsByMenu(G_MENU_MODEL(menu.menubar()->gobj()));
    // Indexing an absent title gives an empty set, so a missing View menu fails this check instead
    // of crashing.
    EXPECT_TRUE(menus["View"].contains("app.compactMode"));
    EXPECT_FALSE(menus["Go"].contains("app.compactMode"));
}

TEST_F(Menu, ReaderViewIsAViewOfThePage) {
    auto delegate = makeDelegate();
    MainMenu menu(testing::testApplication(), *delegate);
    auto menus = actionsByMenu(G_MENU_MODEL(menu.menubar()->gobj()));
    // This delegate was never started or activated, so the activation that follows runs with no
    // browser window open.
    EXPECT_TRUE(menus["View"].contains("app.readerView"));
    // Without a page it does nothing.
    testing::testApplication().activate_action("readerView");
}

TEST_F(Menu, StateItemsFollowTheirStates) {
    auto delegate = makeDelegate();
    MainMenu menu(testing::testApplication(), *delegate);
    // The model is read afresh on each call, because the items are expected to change their labels
    // while the menu exists.
    auto labels = [&] {
        std::vector<MenuItem> items;
        collect(G_MENU_MODEL(menu.menubar()->gobj()), items);
        std::set<std::string> result;
        for (const auto& item : items) result.insert(item.label);
        return result;
    };
    EXPECT_TRUE(labels().contains("Reopen Closed Tab"));
    EXPECT_TRUE(labels().contains("Show Bookmarks Bar"));
    delegate->reopenMenu().reopensWindow.set(true);
    delegate->compactMenu().compact().set(true);
    preferences.set("VeskBookmarksBar", true);
    // Only the bookmarks bar's label is awaited; by the time it has changed, the other two must
    // have followed their states as well.
    ASSERT_TRUE(testing::runUntil([&] { return labels().contains("Hide Bookmarks Bar"); }));
    EXPECT_TRUE(labels().contains("Reopen Closed Window"));
    EXPECT_TRUE(labels().contains("Exit Compact Mode"));
    // The new label has to replace the old one, not stand beside it.
    EXPECT_FALSE(labels().contains("Reopen Closed Tab"));
}

TEST_F(Menu, PageCommandsActOnlyOnALivePageOfTheBrowseSurface) {
    auto delegate = launchShowingAlpha();
    MainMenu menu(testing::testApplication(), *delegate);
    auto model = delegate->windows().entries().front()->model;

    model->setSurface(BrowserSurface::history);
    testing::testApplication().activate_action("viewSource");
    // A tab opened by mistake could appear only after pending work has run, so the loop is drained
    // before the tabs are counted.
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(model->tabs.get().size(), 1u) << "no page while the history surface is shown";
    // The focus went from the hidden page into History. Leaving it drops the view at once: the
    // window does not hold it as its focus until a later frame, which may come after the window's
    // delegate is gone.
    auto* view = testing::first<HistoryView>(*delegate->windows().entries().front()->window);
    ASSERT_TRUE(view);
    gpointer shown = view->gobj();
    // GObject sets this variable to null when the view goes away, which lets the test see its
    // destruction without holding a reference that would prevent it.
    g_object_add_weak_pointer(G_OBJECT(shown), &shown);

    model->setSurface(BrowserSurface::browse);
    EXPECT_FALSE(shown) << "nothing holds the History view";
    // If the view is still alive it would later write through the address of this local, so the
    // registration is withdrawn. Once the pointer is null there is nothing left to withdraw.
    if (shown) g_object_remove_weak_pointer(G_OBJECT(shown), &shown);
    testing::testApplication().activate_action("viewSource");
    // The same action that did nothing over History now opens the source in a second tab, taking
    // the count from 1 to 2.
    EXPECT_TRUE(testing::runUntil([&] { return model->tabs.get().size() == 2u; }, 20000));
    delegate->shutdown();
}

TEST_F(Menu, MuteTabMutesAndUnmutesTheKeyWindowsTabInTheEngine) {
    auto delegate = launchShowingAlpha();
    MainMenu menu(testing::testApplication(), *delegate);
    auto tab = delegate->windows().entries().front()->model->active();
    auto page = web::WebTab::of(*tab);
    ASSERT_TRUE(page);
    // The action is a toggle: the first activation must give true and the second false. Both the
    // tab's own state and WebKit's are compared, so neither can change without the other.
    for (bool muted : {true, false}) {
        testing::testApplication().activate_action("muteTab");
        EXPECT_EQ(tab->audioMuted.get(), muted);
        EXPECT_EQ(bool(webkit_web_view_get_is_muted(page->view())), muted);
    }
    delegate->shutdown();
}

TEST_F(Menu, HistoryShowsAndBackAndForwardStepItsDaysWhileThePageStays) {
    auto delegate = launchShowingAlpha();
    MainMenu menu(testing::testApplication(), *delegate);
    auto model = delegate->windows().entries().front()->model;
    std::string address = model->active()->url.get();
    testing::testApplication().activate_action("history");
    // The surface has to be showing before the days are replaced and stepped through.
    ASSERT_TRUE(testing::runUntil([&] { return model->surface.get() == BrowserSurface::history; }));
    HistoryModel& history = delegate->workspace().history();
    Date today = history.todayStart();
    Date earlier = history.calendar().addingDays(today, -2);
    // Yesterday is left out on purpose of the check: back from today must land two days earlier,
    // on the next listed day, and not on the previous calendar day.
    history.days.set({{today, 1}, {earlier, 12}});
    testing::testApplication().activate_action("back");
    ASSERT_TRUE(testing::runUntil([&] { return history.day.get() == earlier; }));
    testing::testApplication().activate_action("forward");
    ASSERT_TRUE(testing::runUntil([&] { return history.day.get() == today; }));
    EXPECT_EQ(model->surface.get(), BrowserSurface::history);
    // Back and forward acted on the history days, so the tab underneath must still be at the
    // address it had before.
    EXPECT_EQ(model->active()->url.get(), address) << "the hidden page stays";
    delegate->shutdown();
}

TEST_F(Menu, PrintWaitsForThePagesOwnPrintAndAPageWaitsForTheWindowsSheet) {
    auto delegate = launchShowingAlpha();
    MainMenu menu(testing::testApplication(), *delegate);
    auto entry = delegate->windows().entries().front();
    auto tab = entry->model->active();
    auto page = web::WebTab::of(*tab);
    ASSERT_TRUE(page);
    int dialogs = 0;
    std::function<void()> endPrint;
    // Replaces the real dialog with one that only counts and keeps the completion callback. A
    // print therefore stays in progress until the test calls endPrint, and each new dialog
    // overwrites the callback of the one before.
    page->showPrintDialog = [&](WebKitPrintOperation*, std::function<void()> finished) {
        ++dialogs;
        endPrint = std::move(finished);
    };

    // A visible modal window that is transient for the browser window is what the frame reports as
    // an attached sheet; hiding it is enough to end that state.
    Gtk::Window sheet;
    sheet.set_transient_for(*entry->window);
    sheet.set_modal(true);
    sheet.present();
    EXPECT_TRUE(entry->frame->hasAttachedSheet());
    tab->printRequested();
    EXPECT_EQ(dialogs, 0) << "a page does not print under a sheet";
    sheet.set_visible(false);
    EXPECT_FALSE(entry->frame->hasAttachedSheet());

    // The page's request opens the first dialog and leaves it unfinished, so the menu's request
    // right after must not raise the count to 2.
    tab->printRequested();
    testing::testApplication().activate_action("print");
    EXPECT_EQ(dialogs, 1) << "Print from the menu waits for the page's print";
    endPrint();
    // With the first print finished, the same menu action goes through and opens the second
    // dialog.
    testing::testApplication().activate_action("print");
    EXPECT_EQ(dialogs, 2);
    endPrint();
    EXPECT_FALSE(tab->isPrinting);
    delegate->shutdown();
}

TEST_F(Menu, CompactModeShrinksTheWindowFromItsKeysAndBringsBackItsRegularFrame) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    MainMenu menu(testing::testApplication(), *delegate);
    auto entry = delegate->windows().entries().front();
    auto model = entry->model;
    VeskWindow& window = *entry->window;
    // The shortcut is typed at the window through the display, so it must be mapped and be the key
    // window first.
    ASSERT_TRUE(testing::runUntil([&] { return window.get_mapped() && delegate->keyWindow() == &window; }));
    auto label = [&] {
        std::vector<MenuItem> items;
        collect(G_MENU_MODEL(menu.menubar()->gobj()), items);
        for (const auto& item : items)
            if (item.detailedAction == "app.compactMode") return item.label;
        return std::string();
    };
    EXPECT_TRUE(testing::testApplication().lookup_action("compactMode")->get_enabled());
    EXPECT_EQ(label(), "Enter Compact Mode");
    // Copied by value before the change, as the reference for both the way back and the size that
    // is kept.
    const SavedFrame regular = model->window.lock()->frame();
    auto area = model->window.lock()->visibleArea();
    ASSERT_TRUE(area) << "the screen's work area is known";
    // The expected compact size is 780 by 580, limited to the work area less 32 in each direction.
    // On a 1920 by 1040 area it stays 780 by 580; on 800 by 600 it becomes 768 by 568.
    const int width = static_cast<int>(std::min(area->width - 32, 780.0));
    const int height = static_cast<int>(std::min(area->height - 32, 580.0));

    // The window's surface, shadow and all, as the desktop sizes it.
    auto surface = [&] {
        GdkSurface* made = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
        return std::pair{gdk_surface_get_width(made), gdk_surface_get_height(made)};
    };
    // The desktop's first configure of the window is in before its size is asked to change: one
    // arriving later would read as the user's own resize back to the regular frame.
    const std::pair shown{static_cast<int>(regular.width), static_cast<int>(regular.height)};
    ASSERT_TRUE(testing::runUntil([&] { return surface() == shown; }));
    ASSERT_TRUE(testing::paintedFrames(window, 4));
    testing::xdotoolLive(window, "key ctrl+shift+m");
    // The model's flag and the surface's size change at different times, so each has its own wait.
    ASSERT_TRUE(testing::runUntil([&] { return model->compact.get(); })) << "the keys reach the window";
    // The desktop resizes the surface in its own time, later on a loaded display.
    auto compacted = [&] { return surface() == std::pair{width, height}; };
    ASSERT_TRUE(testing::runUntil(compacted, 15000))
        << surface().first << " x " << surface().second << ", not " << width << " x " << height;
    EXPECT_EQ(label(), "Exit Compact Mode");

    testing::xdotoolLive(window, "key ctrl+shift+m");
    const std::pair back{static_cast<int>(regular.width), static_cast<int>(regular.height)};
    EXPECT_TRUE(testing::runUntil([&] { return surface() == back; }, 15000))
        << surface().first << " x " << surface().second;
    // The saved frame must hold the regular width again, not the compact one the window just had.
    EXPECT_EQ(model->window.lock()->frame().width, regular.width) << "the regular frame is the one kept";
    EXPECT_FALSE(model->compact.get());
    EXPECT_EQ(label(), "Enter Compact Mode");
    delegate->shutdown();
}

TEST_F(Menu, TheBookmarksMenuListsTheBookmarksAndShowAllOpensTheManager) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    MainMenu menu(testing::testApplication(), *delegate);
    auto model = delegate->windows().entries().front()->model;
    delegate->session()->editBookmarks([](BookmarkCollection& c) {
        c.add("https://top.example/", "Top_one");
        c.add("https://inner.example/", "Inner", "Work");
    });
    auto items = [&] {
        std::vector<MenuItem> found;
        collect(G_MENU_MODEL(menu.menubar()->gobj()), found);
        return found;
    };
    // Returns a copy, because the list searched is a local that is gone when the lambda returns.
    // Nothing found gives an empty optional, which makes the lambda usable as a wait condition.
    auto find = [&](const std::string& label) {
        auto all = items();
        auto at = std::find_if(all.begin(), all.end(), [&](const MenuItem& item) { return item.label == label; });
        return at == all.end() ? std::optional<MenuItem>() : std::optional<MenuItem>(*at);
    };
    // An underscore in a menu label marks a mnemonic, so a literal one has to be doubled: the
    // title Top_one appears in the model as Top__one.
    ASSERT_TRUE(testing::runUntil([&] { return find("Top__one") && find("Inner"); })) << "\"_\" shows as written";
    EXPECT_EQ(find("Inner")->detailedAction, "app.openBookmark('https://inner.example/')");

    std::size_t tabs = model->tabs.get().size();
    testing::testApplication().activate_action("openBookmark", Glib::Variant<Glib::ustring>::create("https://inner.example/"));
    EXPECT_EQ(model->tabs.get().size(), tabs + 1);

    ASSERT_TRUE(testing::testApplication().lookup_action("showAllBookmarks")->get_enabled());
    testing::testApplication().activate_action("showAllBookmarks");
    // Finds the manager by title among the visible toplevels, on each call anew. The later
    // dereferences rely on the wait below having seen it.
    auto manager = [] {
        for (auto* window : Gtk::Window::list_toplevels()) {
            if (window->get_title() == "Bookmarks" && window->get_visible()) return window;
        }
        return static_cast<Gtk::Window*>(nullptr);
    };
    ASSERT_TRUE(testing::runUntil([&] { return manager() != nullptr; }));

    // The manager shows the application's menus, and Edit › Delete there removes its selection.
    Gtk::PopoverMenuBar* bar = nullptr;
    // The bar is stored from inside the condition, and a found bar is not enough: it must be
    // mapped and filled before its actions are used.
    ASSERT_TRUE(testing::runUntil([&] {
        bar = testing::first<Gtk::PopoverMenuBar>(*manager());
        return bar && bar->get_mapped() && testing::showsLabel(*bar, "Edit");
    }));
    testing::xdotool(*manager(), "sleep 0");
    ASSERT_TRUE(testing::runUntil([&] { return manager()->is_active(); }));
    // The manager has nothing to undo of its own: Undo and Redo are a text field's there.
    auto undoable = [] {
        // True only when both actions are enabled, so the negated waits below are met as soon as
        // either one is disabled.
        auto& app = testing::testApplication();
        return app.lookup_action("undo")->get_enabled() && app.lookup_action("redo")->get_enabled();
    };
    menu.bookmarksManager()->list()->list().grab_focus();
    EXPECT_TRUE(testing::runUntil([&] { return !undoable(); })) << "no field in front";
    menu.bookmarksManager()->list()->search().input().grab_focus();
    EXPECT_TRUE(testing::runUntil(undoable)) << "the search field undoes its typing";
    menu.bookmarksManager()->list()->list().grab_focus();
    ASSERT_TRUE(testing::runUntil([&] { return !undoable(); }));

    BookmarksManagerModel& bookmarks = *menu.bookmarksManager()->model();
    std::string top;
    // The selection works with ids, while the bookmark was added by title, so its id is looked up
    // first.
    for (const auto& bookmark : delegate->session()->bookmarks.get())
        if (bookmark.title == "Top_one") top = bookmark.id;
    bookmarks.selection.set({top});
    // Activated from the manager's bar, so the action is resolved through that widget's window, as
    // a click on its menu would be.
    gtk_widget_activate_action(GTK_WIDGET(bar->gobj()), "app.delete", nullptr);
    EXPECT_TRUE(testing::runUntil([&] {
        const auto& left = delegate->session()->bookmarks.get();
        return std::none_of(left.begin(), left.end(), [](const Bookmark& b) { return b.title == "Top_one"; });
    }));
    manager()->close();
    EXPECT_TRUE(testing::runUntil(undoable)) << "a browser window's Undo answers its toasts";
    delegate->shutdown();
}

TEST_F(Menu, FindInPageWithSettingsInFrontShowsTheFindBarOfABrowserWindow) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    MainMenu menu(testing::testApplication(), *delegate);
    auto model = delegate->windows().entries().front()->model;
    delegate->showSettings();
    ASSERT_TRUE(testing::runUntil([&] { return delegate->settingsWindow() && delegate->settingsWindow()->get_mapped(); }));
    // Without this wait the browser window could still be the key window, and the test would not
    // exercise Find with Settings in front.
    ASSERT_TRUE(testing::runUntil([&] { return delegate->keyWindow() == delegate->settingsWindow(); }));
    testing::testApplication().activate_action("find");
    // The flag must be set as soon as the action returns, whereas the change of key window needs
    // the display and is awaited.
    EXPECT_TRUE(model->showFind.get()) << "the browser window's find bar shows";
    EXPECT_TRUE(testing::runUntil([&] { return delegate->keyWindow() == delegate->windows().entries().front()->window.get(); }))
        << "and its window comes forward";
    delegate->settingsWindow()->close();
    delegate->shutdown();
}

TEST_F(Menu, ShowAsMapOrListBringsProjectsInThatModeAndStoresIt) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    MainMenu menu(testing::testApplication(), *delegate);
    auto model = delegate->windows().entries().front()->model;
    auto& screen = delegate->workspace().projectsScreen();
    // List mode is reached through the window's command path, whose true result says the key was
    // handled. Map mode below goes through the application action, so both routes are covered.
    EXPECT_TRUE(delegate->performWindowCommand(VeskCommand::projectsList)) << "its key is taken";
    EXPECT_EQ(model->surface.get(), BrowserSurface::projects);
    EXPECT_EQ(screen.mode.get(), ProjectsScreenState::Mode::list);
    EXPECT_EQ(preferences.get<std::string>(ProjectsScreenState::kModeKey, ""), "list");
    // Leaving Projects first makes the next check meaningful: the map action has to bring the
    // surface back as well as change the mode.
    model->setSurface(BrowserSurface::browse);
    testing::testApplication().activate_action("projectsMap");
    EXPECT_EQ(model->surface.get(), BrowserSurface::projects);
    EXPECT_EQ(screen.mode.get(), ProjectsScreenState::Mode::map);
    delegate->shutdown();
}

// Real clicks through View > Tabs > Vertical Tabs: the closing submenu's pointer position used to
// open a menu of the bar again.
TEST_F(Menu, NoMenuOfTheBarOpensByItselfAfterASubmenuItemIsClicked) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    MainMenu menu(testing::testApplication(), *delegate);
    delegate->startup();
    delegate->activate();
    VeskWindow& window = *delegate->windows().entries().front()->window;
    Gtk::PopoverMenuBar* bar = nullptr;
    ASSERT_TRUE(testing::runUntil(
        [&] {
            bar = testing::first<Gtk::PopoverMenuBar>(window);
            return bar && bar->get_mapped() && testing::showsLabel(*bar, "View");
        },
        20000));
    testing::xdotool(window, "sleep 0");
    // The mapped item of the bar or of its open menus that reads `text`.
    auto shown = [&](const std::string& text) -> Gtk::Widget* {
        for (auto* widget : testing::all<Gtk::Widget>(*bar)) {
            // GTK keeps these widget classes private, so they can be recognised only by their type
            // names.
            const std::string type = G_OBJECT_TYPE_NAME(widget->gobj());
            if ((type != "GtkPopoverMenuBarItem" && type != "GtkModelButton") || !widget->get_mapped()) continue;
            auto texts = testing::labelTexts(*widget);  // its own first; a bar item's menu after it
            if (!texts.empty() && texts.front() == text) return widget;
        }
        return nullptr;
    };
    // The popovers are descendants of the bar, and closed ones remain in the tree, so only the
    // mapped ones count as open.
    auto openMenus = [&] {
        int open = 0;
        for (auto* widget : testing::all<Gtk::Widget>(*bar))
            open += GTK_IS_POPOVER(widget->gobj()) && widget->get_mapped();
        return open;
    };
    // Each click opens the menu that holds the next item, so every step waits for its item to be
    // mapped. It then waits for painted frames, since the click is aimed at the place where the
    // item is drawn.
    for (const char* step : {"View", "Tabs", "Vertical Tabs"}) {
        Gtk::Widget* item = nullptr;
        ASSERT_TRUE(testing::runUntil([&] { return (item = shown(step)) != nullptr; })) << step;
        ASSERT_TRUE(testing::paintedFrames(*item)) << step << ": its menu draws where it opened";
        testing::clickOnItsSurface(*item);
    }
    EXPECT_TRUE(testing::runUntil([&] { return openMenus() == 0; })) << "the menus close after the item";
    // A menu that reopens would do so in response to late pointer events or a new layout. Both are
    // allowed to finish before the second count; the first zero alone could come too early.
    ASSERT_TRUE(testing::inputHandled() && testing::everyWindowLaidOutAndDrawn());
    EXPECT_EQ(openMenus(), 0) << "and none opens again";
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
