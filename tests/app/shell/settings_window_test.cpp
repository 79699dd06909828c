// The settings window as the menus, other screens and its own controls reach it.

#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/popover.h>
#include <gtkmm/switch.h>

#include "app/shell/main_menu.h"
#include "core/settingsscreen/settings_pane.h"
#include "shell_fixture.h"
#include "support/gtk_warnings.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/window_manager.h"
#include "support/xdotool.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/text_scale.h"
#include "ui/settings/open_settings_pane_button.h"

namespace vesk {
namespace {

using testing::runUntil;

// Tests launch a real delegate over a session file written on disk, then find controls by the
// label text a user would read. Tests that change the text size or the wall pass
// Preferences::shared() to launch(). The others keep to the fixture's own store, which starts out
// with just the onboarding key.
class SettingsWindowTest : public testing::ShellFixture {
protected:
    // `settings`: the store the delegate reads, the fixture's own when none.
    std::unique_ptr<VeskAppDelegate> launch(const std::vector<std::vector<std::string>>& windows = {{""}},
                                            Preferences* settings = nullptr) {
        // The session file has to exist before makeDelegate(), which loads session.json while it
        // builds the delegate's options. The outer list is windows and the inner one tabs: {{"A"},
        // {"B"}} gives two windows of one tab, {{"A", "B"}} one window of two tabs.
        writeSession(windows);
        auto delegate = makeDelegate(settings);
        delegate->startup();
        delegate->activate();
        return delegate;
    }

    // A missing key reads as "(none)", so a failed comparison shows that nothing was stored rather
    // than an empty name.
    std::string storedPane() const { return preferences.get<std::string>(settings_pane::kKey, "(none)"); }

    // Asks the window for the widget on every call. Callers rely on that after a text size change,
    // which rebuilds the panes and leaves earlier references stale.
    static Gtk::Widget& pane(VeskAppDelegate& app, SettingsPane which) {
        auto* widget = app.settingsWindow()->paneWidget(which);
        EXPECT_TRUE(widget);
        return *widget;
    }

    // The control of type T nearest to the label `title`: the one inside the smallest part of the
    // pane that holds both and no other such control.
    template <class T>
    static T* control(Gtk::Widget& pane, const std::string& title) {
        // Climbs from each candidate towards the root and gives up on it at the first ancestor
        // that holds a second T. With two rows of label and switch, climbing from the first switch
        // reaches its row, then the group of both rows, where it stops. The count has to be tested
        // before the label: the group shows both titles, so the first switch would otherwise be
        // returned for the second row's title.
        for (auto* each : testing::all<T>(pane)) {
            for (Gtk::Widget* up = each; up; up = up->get_parent()) {
                if (testing::all<T>(*up).size() > 1) break;
                if (testing::showsLabel(*up, title)) return each;
            }
        }
        // No control shares a part with that title; callers assert on the result before they use
        // it.
        return nullptr;
    }

};

TEST_F(SettingsWindowTest, OpensOnTheStoredPaneAndEachPickedPaneIsStored) {
    auto app = launch();
    MainMenu menu(testing::testApplication(), *app);
    testing::testApplication().activate_action("settings");
    auto* window = app->settingsWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(runUntil([&] { return window->get_visible(); }));
    // Nothing has written the pane key in this fresh store, so this is the pane shown by default.
    EXPECT_EQ(window->shown(), SettingsPane::general);
    // GTK applies an application's accelerators to windows that belong to it, so shortcuts such as
    // Ctrl+W depend on this link.
    EXPECT_EQ(window->get_application().get(), &testing::testApplication());

    std::vector<SettingsPane> present;
    for (const auto& entry : window->panes()) present.push_back(entry.pane);
    // The order matters as well as the content: the loop below uses a position in this list as the
    // sidebar's row index.
    EXPECT_EQ(present, (std::vector<SettingsPane>{
                           SettingsPane::general, SettingsPane::appearance, SettingsPane::tabs, SettingsPane::agents,
                           SettingsPane::history, SettingsPane::privacy, SettingsPane::passwords, SettingsPane::sync,
                           SettingsPane::browserImport, SettingsPane::shortcuts, SettingsPane::languages}));
    // Runs from row 10 down to row 0. The comparison comes before the decrement, so the unsigned
    // index never wraps inside the body. Starting at the far end makes every step a real change of
    // selection: general is already shown, and selecting a selected row again would report nothing
    // to store.
    for (std::size_t i = present.size(); i-- > 0;) {
        window->sidebar()->select_row(*window->sidebar()->get_row_at_index(static_cast<int>(i)));
        EXPECT_EQ(storedPane(), settings_pane::rawValue(present[i]));
        EXPECT_EQ(window->shown(), present[i]);
    }

    // Written from elsewhere, the key switches the open window.
    settings_pane::select(SettingsPane::history, preferences);
    // There is no wait here: the write must reach the open window before select() returns.
    EXPECT_EQ(window->shown(), SettingsPane::history);
    settings_pane::select(SettingsPane::browserImport, preferences);
    EXPECT_EQ(window->shown(), SettingsPane::browserImport);
    EXPECT_EQ(app->settingsWindow(), window);
    window->close();
}

TEST_F(SettingsWindowTest, TabGoesFromTheSidebarIntoThePaneAndTheArrowsMoveInTheSidebar) {
    auto app = launch();
    MainMenu menu(testing::testApplication(), *app);
    testing::testApplication().activate_action("settings");
    auto* window = app->settingsWindow();
    ASSERT_TRUE(window);
    // Visible is not enough for this test: keys are sent from outside the process, so the window
    // has to be mapped on the display first.
    ASSERT_TRUE(runUntil([&] { return window->get_mapped(); }));
    // is_ancestor() asks whether its argument lies above the focused widget, so this is true for a
    // control inside the pane and false for the pane widget itself.
    auto inPane = [&](SettingsPane which) {
        Gtk::Widget* focus = window->get_focus();
        return focus && focus->is_ancestor(pane(*app, which));
    };
    auto selectedRow = [&] { return window->sidebar()->get_selected_row(); };
    struct Step {
        const char* keys;
        SettingsPane shown;
        bool inPane;  // else in the sidebar
    };
    // The steps build on each other, since each starts from the row the one before left selected:
    // general, then Down to appearance, Down to tabs, Up to appearance. Tab and Shift+Tab both
    // have to land in the pane without changing the selection.
    for (const Step& step : {Step{"Tab", SettingsPane::general, true}, Step{"Down", SettingsPane::appearance, false},
                             Step{"Down", SettingsPane::tabs, false}, Step{"Up", SettingsPane::appearance, false},
                             Step{"shift+Tab", SettingsPane::appearance, true}}) {
        SCOPED_TRACE(step.keys);
        // A Tab step leaves the focus in the pane, so every step first puts it back on the
        // selected row. Without that, Down would go to a control of the pane.
        ASSERT_TRUE(selectedRow() && selectedRow()->grab_focus());
        testing::xdotoolLive(*window, std::string("key ") + step.keys);
        // The key travels through the display server and arrives some turns of the loop later.
        // Pane and focus are tested together so that a state halfway through the change does not
        // pass.
        EXPECT_TRUE(runUntil(
            [&] {
                Gtk::Widget* focus = window->get_focus();
                // The list box itself may hold the focus instead of one of its rows, and
                // is_ancestor() is false for the box, so it is compared separately.
                bool inSidebar = focus && (focus == window->sidebar() || focus->is_ancestor(*window->sidebar()));
                return window->shown() == step.shown && (step.inPane ? inPane(step.shown) : inSidebar);
            },
            3000))
            << "shows " << settings_pane::rawValue(window->shown());
    }
    window->close();
}

TEST_F(SettingsWindowTest, OtherScreensOpenTheirPaneAndTheMenuReopensIt) {
    auto app = launch();
    MainMenu menu(testing::testApplication(), *app);
    testing::testApplication().activate_action("keyboardShortcuts");
    ASSERT_TRUE(app->settingsWindow());
    EXPECT_EQ(app->settingsWindow()->shown(), SettingsPane::shortcuts);
    EXPECT_TRUE(testing::showsLabel(pane(*app, SettingsPane::shortcuts), "Ctrl+K stays with the page you are on."));

    app->settingsWindow()->close();
    ASSERT_TRUE(open_settings::open("agents", preferences)) << "the composer note's and the since section's way in";
    // The window is fetched from the delegate again after close(), rather than through a pointer
    // kept from before.
    EXPECT_TRUE(runUntil([&] { return app->settingsWindow()->get_visible(); }));
    EXPECT_EQ(app->settingsWindow()->shown(), SettingsPane::agents);
    app->settingsWindow()->close();
    // This action names no pane. Agents can come up again because open_settings::open() above left
    // it as the current choice.
    testing::testApplication().activate_action("settings");
    EXPECT_EQ(app->settingsWindow()->shown(), SettingsPane::agents);
    app->settingsWindow()->close();
}

TEST_F(SettingsWindowTest, TheTabsChoiceSetsEveryWindowAndTheSwitchesWriteTheirKeys) {
    auto app = launch({{"A"}, {"B"}});
    MainMenu menu(testing::testApplication(), *app);
    // Chosen before the window is shown, so that it opens directly on the pane whose controls are
    // looked up next.
    settings_pane::select(SettingsPane::tabs, preferences);
    app->showSettings();
    auto* horizontal = control<Gtk::CheckButton>(pane(*app, SettingsPane::tabs), "Horizontal, in one band");
    ASSERT_TRUE(horizontal);
    horizontal->set_active(true);
    ASSERT_EQ(app->windows().entries().size(), 2u);
    for (const auto& entry : app->windows().entries()) EXPECT_EQ(entry->model->tabLayout.get(), TabLayout::horizontal);
    EXPECT_EQ(preferences.get<std::string>("VeskTabLayout", ""), "horizontal");

    // A window that switches itself back shows in the pane once a window becomes key.
    app->windows().entries().front()->model->setTabLayout(TabLayout::vertical);
    // The line above changes one model without going through the pane. Emitting the signal by hand
    // stands for a window becoming key, which is when the pane reads the layout again.
    app->keyWindowEvents().keyWindowChanged.emit();
    auto* vertical = control<Gtk::CheckButton>(pane(*app, SettingsPane::tabs), "Vertical, on the wall");
    EXPECT_TRUE(vertical->get_active());
    // setTabLayout() on one model leaves the other window alone, unlike the choice in the pane,
    // which set both.
    EXPECT_EQ(app->windows().entries().back()->model->tabLayout.get(), TabLayout::horizontal);

    struct Case {
        SettingsPane pane;
        const char* title;
        const char* key;
        // Not simply false, because some keys mean the opposite of their switch: turning "Show
        // painting" off stores VeskGalleryHidden as true, and turning "Skip pages agents open" off
        // stores VeskCaptureAgentHistory as true.
        bool stored;  // after the switch is turned off
    };
    for (const Case& each : std::vector<Case>{{SettingsPane::history, "Save history", "VeskCaptureHistory", false},
                                              {SettingsPane::history, "Skip pages agents open", "VeskCaptureAgentHistory", true},
                                              {SettingsPane::appearance, "Plaster grain on the wall", "VeskWallGrain", false},
                                              {SettingsPane::appearance, "Show painting", "VeskGalleryHidden", true},
                                              {SettingsPane::general, "Show search suggestions", "VeskSearchSuggestions", false}}) {
        auto* toggle = control<Gtk::Switch>(pane(*app, each.pane), each.title);
        ASSERT_TRUE(toggle) << each.title;
        EXPECT_TRUE(toggle->get_active()) << each.title;
        toggle->set_active(false);
        // The fallback is the opposite of the expected value, so a key that was never written
        // fails. For "Save history" the expected value is false and a missing key would read as
        // true.
        EXPECT_EQ(preferences.get<bool>(each.key, !each.stored), each.stored) << each.title;
    }
    // The first case above turned "Save history" off, and that is what makes this switch
    // insensitive. The check depends on that case having run.
    auto* skip = control<Gtk::Switch>(pane(*app, SettingsPane::history), "Skip pages agents open");
    EXPECT_TRUE(runUntil([&] { return !skip->get_sensitive(); })) << "no history, nothing to skip";

    auto* engine = control<Gtk::DropDown>(pane(*app, SettingsPane::general), "Search engine");
    ASSERT_TRUE(engine);
    // Picks by position: the fourth entry has to be Kagi, so a change in the order of the engines
    // changes this number.
    engine->set_selected(3);
    EXPECT_EQ(preferences.get<std::string>("VeskSearchEngine", ""), "kagi");
    EXPECT_TRUE(testing::showsLabel(pane(*app, SettingsPane::general),
                                    "Searches from Kagi appear under the address field as you type."));
    app->settingsWindow()->close();
}

TEST_F(SettingsWindowTest, TextSizeAndWallRebuildTheWindowOnTheSamePaneWithoutWarnings) {
    // The design system follows the application's own store, as the running browser does.
    Preferences& shared = Preferences::shared();
    // The fixture's constructor marks the walk-through as done in its own store only, so the
    // shared store needs the same key before launch.
    shared.set(OnboardingRecord::kCompletedKey, 1);
    auto app = launch({{""}}, &shared);
    MainMenu menu(testing::testApplication(), *app);
    settings_pane::select(SettingsPane::appearance, shared);
    app->showSettings();
    testing::GtkWarnings warnings("");
    // Kept only to compare addresses after the rebuild. Neither this pointer nor `size` may be
    // dereferenced once the new text size has taken effect.
    auto* before = &pane(*app, SettingsPane::appearance);
    auto* size = control<Gtk::DropDown>(*before, "Text size");
    ASSERT_TRUE(size);
    // The positions stand for sizes: 1 is 100%, and 4, picked next, is a factor of 1.3.
    EXPECT_EQ(size->get_selected(), 1u) << "100% when nothing is stored";
    size->set_selected(4);
    EXPECT_TRUE(runUntil([&] { return vesk_text_scale::factor() == 1.3; }));
    EXPECT_DOUBLE_EQ(shared.get<double>("VeskTextScale", 0), 1.3);
    EXPECT_NE(&pane(*app, SettingsPane::appearance), before) << "the window's root was built again";
    EXPECT_EQ(app->settingsWindow()->shown(), SettingsPane::appearance);
    EXPECT_EQ(control<Gtk::DropDown>(pane(*app, SettingsPane::appearance), "Text size")->get_selected(), 4u);

    // Searches the current pane on each call, so it still finds the label after a rebuild. It
    // returns the label itself because the tests below read its CSS class.
    auto caption = [&](const std::string& text) {
        for (auto* label : testing::all<Gtk::Label>(pane(*app, SettingsPane::appearance))) {
            if (label->get_text().raw() == text) return label;
        }
        // The cast gives both return statements the same type, which a lambda with a deduced
        // return type requires.
        return static_cast<Gtk::Label*>(nullptr);
    };
    ASSERT_TRUE(caption("Linen"));
    EXPECT_TRUE(caption("Gallery")->has_css_class("selected"));
    // The caption is only text, so the loop climbs to the nearest button around it and activates
    // that. It must stop there: the pick may replace these widgets, and going on would ask a stale
    // one for its parent.
    for (Gtk::Widget* up = caption("Linen"); up; up = up->get_parent()) {
        if (auto* button = dynamic_cast<Gtk::Button*>(up)) {
            button->activate();
            break;
        }
    }
    EXPECT_TRUE(runUntil([&] { return caption("Linen")->has_css_class("selected"); }));
    EXPECT_EQ(shared.get<std::string>("VeskWall", ""), "linen");
    EXPECT_FALSE(caption("Gallery")->has_css_class("selected"));
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    EXPECT_EQ(warnings.count(), 0);
    // The shared store outlives this test, so the keys are removed to let later tests in the
    // process start from the defaults.
    shared.remove("VeskTextScale");
    shared.remove("VeskWall");
    app->settingsWindow()->close();
}

TEST_F(SettingsWindowTest, AnAbsentToolShowsItsCommandsAndCopyPutsTheWholeCommandOnTheClipboard) {
    auto app = launch();
    MainMenu menu(testing::testApplication(), *app);
    settings_pane::select(SettingsPane::agents, preferences);
    app->showSettings();
    // makeDelegate() was given no runtime, so it built one with an empty list of installations.
    // That is why the pane has setup commands to show.
    auto& agents = pane(*app, SettingsPane::agents);
    for (const char* line : {"npm install -g @anthropic-ai/claude-code", "claude auth login", "npm install -g @openai/codex",
                             "codex login", "Install Node.js 18 or later from nodejs.org first."}) {
        EXPECT_TRUE(testing::showsLabel(agents, line)) << line;
    }
    auto* answer = control<Gtk::DropDown>(agents, "Answer with");
    ASSERT_TRUE(answer);
    // g_list_model_get_item() hands over a reference, released below once the string, which
    // belongs to the item, has been compared.
    auto* first = g_list_model_get_item(answer->get_model()->gobj(), 0);
    EXPECT_STREQ(gtk_string_object_get_string(GTK_STRING_OBJECT(first)), "Automatic") << "no tool is there";
    g_object_unref(first);

    // Works like control(), but starts at the button's parent, because the command stands beside
    // the button and not in it. Several commands have a copy button, so the climb ends where a
    // second button comes into view.
    auto copyButton = [&] {
        for (auto* each : testing::all<Gtk::Button>(agents)) {
            for (Gtk::Widget* up = each->get_parent(); up; up = up->get_parent()) {
                if (testing::all<Gtk::Button>(*up).size() > 1) break;
                if (testing::showsLabel(*up, "codex login")) return each;
            }
        }
        return static_cast<Gtk::Button*>(nullptr);
    };
    ASSERT_TRUE(copyButton());
    // Emitting the signal runs the click handler before this call returns, with no pointer or
    // focus involved.
    g_signal_emit_by_name(copyButton()->gobj(), "clicked");
    // Stays empty until the read has finished, which tells "not yet" apart from an empty
    // clipboard. The callback writes to this local by reference, so the wait below has to see it
    // finish before the test ends.
    std::optional<std::string> copied;
    copyButton()->get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = copyButton()->get_clipboard()->read_text_finish(result);
    });
    EXPECT_TRUE(runUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(copied, "codex login");
    EXPECT_TRUE(runUntil([&] { return testing::showsLabel(*copyButton(), "Copied"); }));
    EXPECT_TRUE(runUntil([&] { return testing::showsLabel(*copyButton(), "Copy"); }, 5000)) << "ready to copy again";
    app->settingsWindow()->close();
}

TEST_F(SettingsWindowTest, ShowAgainDropsOneDismissedSite) {
    auto app = launch();
    MainMenu menu(testing::testApplication(), *app);
    bool loaded = false;
    app->workspace().since().start([&] { loaded = true; });
    ASSERT_TRUE(runUntil([&] { return loaded; })) << "the stored sites would replace the ones set here";
    app->workspace().since().dismissedSites.set({"a.example", "b.example", "c.example"});
    settings_pane::select(SettingsPane::history, preferences);
    app->showSettings();
    auto& history = pane(*app, SettingsPane::history);
    ASSERT_TRUE(runUntil([&] { return testing::showsLabel(history, "b.example"); }));
    std::vector<Gtk::Button*> buttons;
    for (auto* each : testing::all<Gtk::Button>(history)) {
        // The pane may hold other buttons, so only those with this label are kept.
        if (testing::showsLabel(*each, "Show again")) buttons.push_back(each);
    }
    ASSERT_EQ(buttons.size(), 3u);
    // The buttons follow the order of the sites, so index 1 belongs to b.example. A middle entry
    // shows that the right one is dropped and that its neighbours keep their order.
    buttons[1]->activate();
    EXPECT_TRUE(runUntil([&] { return !testing::showsLabel(history, "b.example"); }));
    EXPECT_EQ(app->workspace().since().dismissedSites.get(), (std::vector<std::string>{"a.example", "c.example"}));
    EXPECT_TRUE(testing::showsLabel(history, "c.example"));
    app->settingsWindow()->close();
}

// Real clicks and keys: Escape, Ctrl+W and Shift+Ctrl+W close the window after a click on a sidebar
// row, and after a text size is picked from its list.
TEST_F(SettingsWindowTest, EscapeAndCtrlWCloseTheWindowAfterAClickOrAPick) {
    Preferences& shared = Preferences::shared();
    shared.set(OnboardingRecord::kCompletedKey, 1);
    auto app = launch({{""}}, &shared);
    MainMenu menu(testing::testApplication(), *app);
    // Goes back to general each time, so that waiting for the clicked pane proves the click
    // worked. The last two cases both use passwords: without the reset, the pane would already be
    // showing and the wait would pass before the click arrived.
    auto open = [&] {
        settings_pane::select(SettingsPane::general, shared);
        app->showSettings();
        auto* window = app->settingsWindow();
        EXPECT_TRUE(runUntil([&] { return window->get_visible() && window->is_active(); }, 10000));
        // A painted frame means the widgets have their sizes, which click() needs to find their
        // middle.
        EXPECT_TRUE(testing::paintedFrames(*window));
        return window;
    };
    // Turns the widget's middle into window coordinates, which xdotool takes relative to the
    // window that %1 names. ASSERT_TRUE returns from the enclosing function, here the lambda, so
    // the lambda must return void.
    auto click = [&](Gtk::Window& window, Gtk::Widget& widget) {
        double x = 0, y = 0;
        ASSERT_TRUE(widget.translate_coordinates(window, widget.get_width() / 2.0, widget.get_height() / 2.0, x, y));
        testing::xdotoolLive(window, "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
                                         std::to_string(static_cast<int>(y)) + " click 1");
    };
    // The pane's position in panes() is its row in the sidebar: privacy is sixth, so index 5. The
    // pane has to be in that list.
    auto row = [&](SettingsWindow& window, SettingsPane which) -> Gtk::Widget& {
        const auto& panes = window.panes();
        auto at = std::find_if(panes.begin(), panes.end(), [&](const auto& entry) { return entry.pane == which; }) -
                  panes.begin();
        return *window.sidebar()->get_row_at_index(static_cast<int>(at));
    };
    struct Case {
        SettingsPane pane;
        const char* keys;
    };
    for (const Case& each : {Case{SettingsPane::privacy, "Escape"}, Case{SettingsPane::passwords, "Escape"},
                             Case{SettingsPane::privacy, "ctrl+w"}, Case{SettingsPane::passwords, "ctrl+w"},
                             Case{SettingsPane::passwords, "ctrl+shift+w"}}) {
        SCOPED_TRACE(std::string(settings_pane::rawValue(each.pane)) + " then " + each.keys);
        auto* window = open();
        click(*window, row(*window, each.pane));
        ASSERT_TRUE(runUntil([&] { return window->shown() == each.pane; }));
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::xdotoolLive(*window, std::string("key ") + each.keys);
        EXPECT_TRUE(runUntil([&] { return !window->get_visible(); }, 3000)) << "the window is still open";
        // When the key failed, the window is closed here so that the next case still starts from a
        // closed one.
        if (window->get_visible()) window->close();
    }

    for (const char* keys : {"Escape", "ctrl+w"}) {
        SCOPED_TRACE(std::string("a text size picked, then ") + keys);
        auto* window = open();
        click(*window, row(*window, SettingsPane::appearance));
        ASSERT_TRUE(runUntil([&] { return window->shown() == SettingsPane::appearance; }));
        auto* size = control<Gtk::DropDown>(pane(*app, SettingsPane::appearance), "Text size");
        ASSERT_TRUE(size);
        // With a width of 0 the computed middle would be the control's edge, and the click could
        // miss it.
        ASSERT_TRUE(runUntil([&] { return size->get_mapped() && size->get_width() > 0; }));
        ASSERT_TRUE(testing::paintedFrames(*window));
        double before = vesk_text_scale::factor();
        click(*window, *size);
        // A drop-down's popover is its child in the widget tree, so it is found from the control
        // although it is drawn on its own surface. Only a mapped one counts as open.
        Gtk::Popover* list = nullptr;
        EXPECT_TRUE(runUntil([&] {
            for (auto* popover : testing::all<Gtk::Popover>(*size))
                if (popover->get_mapped()) list = popover;
            return list && testing::paintedFrames(*list);
        })) << "the list opens";
        ASSERT_TRUE(list);
        // Picks a size other than the current one, since the wait below needs a change. Starting
        // from 1.0 the first round picks 1.3, and the second, finding 1.3, goes back to 1.0.
        std::string wanted = vesk_text_scale::title(before < 1.25 ? 1.3 : 1.0);
        Gtk::Label* item = nullptr;
        for (auto* label : testing::all<Gtk::Label>(*list))
            if (label->get_text().raw() == wanted && label->get_mapped()) item = label;
        ASSERT_TRUE(item) << wanted;
        // The item's place on the window's surface: the list stands on a surface of its own.
        double x = 0, y = 0, nx = 0, ny = 0;
        ASSERT_TRUE(item->translate_coordinates(*list, item->get_width() / 2.0, item->get_height() / 2.0, x, y));
        // Three offsets add up: the item within the list, the list within its surface, and that
        // surface relative to the window's. An item at x 60, a transform of 8 and a popup at 300
        // give a click at 368.
        list->get_surface_transform(nx, ny);
        GdkSurface* surface = list->get_surface()->gobj();
        x += nx + gdk_popup_get_position_x(GDK_POPUP(surface));
        y += ny + gdk_popup_get_position_y(GDK_POPUP(surface));
        testing::xdotoolLive(*window, "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
                                          std::to_string(static_cast<int>(y)) + " click 1");
        ASSERT_TRUE(runUntil([&] { return vesk_text_scale::factor() != before; })) << "the size was picked";
        ASSERT_TRUE(testing::inputHandled());
        // The new size rebuilds the window's content while the focus was in the list. A focus left
        // on a widget outside the window's tree would keep the next key from reaching the window's
        // shortcuts; no focus at all is accepted.
        Gtk::Widget* focus = window->get_focus();
        EXPECT_TRUE(!focus || gtk_widget_is_ancestor(focus->gobj(), GTK_WIDGET(window->gobj())))
            << "the focus stays inside the window";
        testing::xdotoolLive(*window, std::string("key ") + keys);
        EXPECT_TRUE(runUntil([&] { return !window->get_visible(); }, 3000)) << "the window is still open";
        if (window->get_visible()) window->close();
    }
    shared.remove("VeskTextScale");
}

// GTK keeps an application's windows in the order they were last focused, and that order can lag:
// a window hidden while it had the keyboard and shown again reports no new focus. Ctrl+W goes to the
// window the desktop made active, whatever that order says.
TEST_F(SettingsWindowTest, CtrlWClosesTheActiveSettingsWindowWhenGtksWindowOrderLags) {
    Preferences& shared = Preferences::shared();
    shared.set(OnboardingRecord::kCompletedKey, 1);
    // Two tabs make a misdirected Ctrl+W visible: the browser window would stay open with one tab
    // left.
    auto app = launch({{"A", "B"}}, &shared);
    MainMenu menu(testing::testApplication(), *app);
    const auto& browser = *app->windows().entries().front();
    ASSERT_EQ(browser.model->tabs.get().size(), 2u);
    app->showSettings();
    auto* settings = app->settingsWindow();
    ASSERT_TRUE(runUntil([&] { return settings->get_visible() && settings->is_active(); }, 10000));
    ASSERT_TRUE(testing::paintedFrames(*settings));
    // The browser window rejoins the application, which puts it at the front of GTK's order, while
    // the settings window keeps the keyboard.
    testing::testApplication().remove_window(*browser.window);
    testing::testApplication().add_window(*browser.window);
    // Confirms the situation under test. If the settings window were still first in GTK's order,
    // Ctrl+W would close it even when the code trusted that order.
    ASSERT_EQ(testing::testApplication().get_active_window(), browser.window.get()) << "the order lags";
    ASSERT_TRUE(settings->is_active());
    testing::xdotoolLive(*settings, "key ctrl+w");
    // The key's command has run once the settings window hid.
    EXPECT_TRUE(runUntil([&] { return !settings->get_visible(); }, 3000)) << "the settings window is still open";
    EXPECT_EQ(browser.model->tabs.get().size(), 2u) << "Ctrl+W closed a tab of the browser window instead";
    if (settings->get_visible()) settings->close();
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Settings opens over the window it was asked from, inside the screen.
TEST_F(SettingsWindowTest, OpensOverTheBrowserWindowInsideTheScreen) {
    // Declared before the delegate, so it is destroyed after it and runs for as long as there are
    // windows to place.
    testing::WindowManager manager;
    ASSERT_TRUE(manager.running) << "openbox did not start";
    auto app = launch({{"Alpha"}});
    MainMenu menu(testing::testApplication(), *app);
    auto& window = *app->windows().entries().front()->window;
    ASSERT_TRUE(testing::waitUntilViewable(window));
    // Away from the corner a window manager puts a new window in.
    testing::xdotool(window, "windowmove %1 600 300");
    // The move takes effect later. Positions from 560,260 are accepted, which allows 40 pixels of
    // difference from the requested place.
    ASSERT_TRUE(runUntil(
        [&] {
            auto at = testing::screenPosition(window);
            return at && (*at)[0] >= 560 && (*at)[1] >= 260;
        },
        5000));
    testing::xdotoolLive(window, "key ctrl+comma");
    // The key may not have been handled yet, so the window is tested for null before it is asked
    // whether it is active.
    ASSERT_TRUE(runUntil([&] { return app->settingsWindow() && app->settingsWindow()->is_active(); }, 10000));
    Gtk::Window& settings = *app->settingsWindow();
    std::optional<std::array<int, 2>> at, browser;
    // The single equals signs are meant: each attempt stores both positions, and an empty one
    // makes the wait try again.
    ASSERT_TRUE(runUntil([&] {
        return settings.get_width() > 0 && (at = testing::screenPosition(settings)) &&
               (browser = testing::screenPosition(window));
    }));
    const int width = settings.get_width(), height = settings.get_height();
    GdkRectangle screen{};
    auto* monitor = GDK_MONITOR(g_list_model_get_item(gdk_display_get_monitors(gdk_display_get_default()), 0));
    gdk_monitor_get_geometry(monitor, &screen);
    g_object_unref(monitor);
    EXPECT_GE((*at)[0], 0);
    EXPECT_GE((*at)[1], 0);
    EXPECT_LE((*at)[0] + width, screen.width);
    EXPECT_LE((*at)[1] + height, screen.height);
    // Only the middle of Settings has to lie over the browser window, so its edges may reach past
    // it. At 700,350 with a size of 800 by 600, the middle is 1100,650.
    const int middleX = (*at)[0] + width / 2, middleY = (*at)[1] + height / 2;
    EXPECT_GT(middleX, (*browser)[0]);
    EXPECT_LT(middleX, (*browser)[0] + window.get_width());
    EXPECT_GT(middleY, (*browser)[1]);
    EXPECT_LT(middleY, (*browser)[1] + window.get_height())
        << "Settings at " << (*at)[0] << "," << (*at)[1] << " over the window at " << (*browser)[0] << ","
        << (*browser)[1];
    // The pictures are taken only when there is a path to save them to.
    if (!testing::screenshotPath("settings-over-window-light.png").empty()) {
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            testing::screenshotScreen(settings,
                                      dark ? "settings-over-window-dark.png" : "settings-over-window-light.png");
        }
        // The override sits in a shared object that outlives the test, so it is cleared here.
        AppearanceSettings::shared().setOverride(std::nullopt);
    }
    app->shutdown();
}

}  // namespace
}  // namespace vesk
