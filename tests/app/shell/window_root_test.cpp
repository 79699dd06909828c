// The browser window hosts the window root: the wall beside the page card under the menu bar, no
// system title bar, the wall's commands (Ctrl+\\ too) reach the root, the page strip runs under the
// window controls, the composer shows over its own window's card behind a scrim, the threads panel
// reads its own text size, and the window draws in light and dark.

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <giomm/settings.h>
#include <gtkmm/settings.h>

#include "app/shell/main_menu.h"
#include "core/composer/composer_model.h"
#include "core/toasts/announcement.h"
#include "core/workspace/workspace_model.h"
#include "shell_fixture.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/window_manager.h"
#include "support/xdotool.h"
#include "ui/composer/composer_note.h"
#include "ui/design/design_system.h"
#include "ui/design/fade.h"
#include "ui/design/window_root.h"
#include "ui/pagestrip/page_strip.h"
#include "ui/threads/thread_chips_bar.h"
#include "ui/threads/threads_panel.h"
#include "ui/wall/composer_note_layer.h"
#include "ui/wall/tab_list.h"
#include "ui/wall/wall_view.h"

namespace vesk {
namespace {

// Fixture for tests on whole browser windows. Most go through launch; those that do the same steps
// by hand create the menu in between or need the session before other setup. Layout, fades and
// page loads finish later in the main loop, so results are polled with runUntil, while model
// changes that happen within a call are checked directly.
class BrowserWindowRoot : public testing::ShellFixture {
protected:
    // Launches over one window per list of titles and waits for every root's first layout.
    std::unique_ptr<VeskAppDelegate> launch(const std::vector<std::vector<std::string>>& windows) {
        // The session goes to disk before the delegate starts, because the windows and their tabs
        // are restored from it.
        writeSession(windows);
        auto delegate = makeDelegate();
        delegate->startup();
        delegate->activate();
        for (const auto& entry : delegate->windows().entries()) {
            EXPECT_TRUE(testing::runUntil([&] {
                auto* root = entry->window->rootView();
                // layout() is empty until the root has been given a size, and the tests
                // dereference it without asking, so nobody may go on before this holds.
                return root && root->layout() && root->get_width() > 0;
            }));
        }
        return delegate;
    }
    // The window must have a root with a composer layer. A private window has none, and this would
    // then dereference null.
    static ComposerNoteLayer& layerOf(VeskWindow& window) {
        return *dynamic_cast<ComposerNoteLayer*>(window.rootView()->composerLayer());
    }
    // The widget's frame in the other widget's coordinates, so it can be compared directly with
    // the rectangles of a WindowLayout. Both must be in the same window, or the translation fails
    // and the origin stays at 0, 0.
    static Rect frameIn(Gtk::Widget& widget, Gtk::Widget& in) {
        double x = 0, y = 0;
        widget.translate_coordinates(in, 0, 0, x, y);
        return {x, y, static_cast<double>(widget.get_width()), static_cast<double>(widget.get_height())};
    }
};

TEST_F(BrowserWindowRoot, TheWallStandsBesideThePageAndFollowsItsCommands) {
    writeSession({{"Alpha", "Beta", ""}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    MainMenu menu(testing::testApplication(), *delegate);
    auto entry = delegate->windows().entries().front();
    VeskWindow& window = *entry->window;
    ASSERT_TRUE(testing::runUntil([&] { return window.rootView() && window.rootView()->layout() && window.rootView()->get_width() > 0; }));
    WindowRootView& root = *window.rootView();
    EXPECT_FALSE(window.get_titlebar()->get_visible()) << "no system title bar";
    // A copy, so the values compared below are those of this moment even if the root lays itself
    // out again.
    auto layout = *root.layout();
    EXPECT_EQ(layout.wall, WindowLayout::Wall::full);
    double x = 0, y = 0;
    root.card()->translate_coordinates(root, 0, 0, x, y);
    EXPECT_EQ(x, layout.card.x);
    EXPECT_EQ(y, layout.card.y);
    EXPECT_TRUE(testing::runUntil([&] { return root.wallView().list().builtRows().size() >= 3; }))
        << "the new-tab row and the two pages";

    ASSERT_TRUE(testing::testApplication().lookup_action("toggleWall")->get_enabled());
    testing::testApplication().activate_action("toggleWall");
    // The model changes within the action itself, while the layout follows in the main loop and
    // has to be waited for.
    EXPECT_FALSE(entry->model->sidebarVisible.get());
    EXPECT_TRUE(testing::runUntil([&] { return root.layout()->wall == WindowLayout::Wall::hidden; }));
    // With the wall hidden the window controls sit over the strip, which leads with the wall toggle.
    std::function<PageStrip*(Gtk::Widget&)> findStrip = [&](Gtk::Widget& widget) -> PageStrip* {
        if (auto* found = dynamic_cast<PageStrip*>(&widget)) return found;
        for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
            if (auto* found = findStrip(*child)) return found;
        }
        return nullptr;
    };
    PageStrip* strip = findStrip(window);
    ASSERT_TRUE(strip);
    EXPECT_GT(root.layout()->stripLeadingInset, 0);
    EXPECT_TRUE(testing::runUntil([&] { return strip->wallToggle().get_visible() && strip->wallToggle().get_mapped(); }));
    // The strip's paper and hairline run under the window controls at both ends; only its row makes room.
    EXPECT_EQ(strip->get_width(), root.card()->get_width());
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    testing::render(root, testing::screenshotPath("browser-hidden-wall-light.png"));
    g_signal_emit_by_name(strip->wallToggle().gobj(), "clicked");
    EXPECT_TRUE(testing::runUntil([&] { return root.layout()->wall == WindowLayout::Wall::full; }));
    EXPECT_TRUE(testing::runUntil([&] { return !strip->wallToggle().get_visible(); }));

    testing::testApplication().activate_action("newTabGroup");
    // The group appears and its name goes into editing within the same action, so neither check
    // waits.
    EXPECT_EQ(entry->model->manualGroups.get().size(), 1u) << "the selected tab makes a group";
    EXPECT_EQ(root.wall().renamingGroupID.get(), entry->model->manualGroups.get().front().id);

    // Alpha has to be loaded before another tab is pressed; otherwise the title and loading state
    // waited for below could be mixed up with a load still running.
    EXPECT_TRUE(testing::runUntil([&] { return entry->model->active()->title.get() == "Alpha" && !entry->model->active()->loading.get(); }, 20000));
    // A press on a row shows that tab's live page.
    TabPointer beta;
    for (const auto& tab : entry->model->tabs.get()) {
        if (tab->title.get() == "Beta") beta = tab;
    }
    ASSERT_TRUE(beta);
    root.wall().pressRow(beta, {});
    EXPECT_TRUE(testing::runUntil([&] { return window.get_title() == "Beta" && !entry->model->active()->loading.get(); }, 20000));
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    testing::render(root, testing::screenshotPath("browser-light.png"));
    // This setting belongs to the whole process. It is switched back at the end so later tests
    // start in light.
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    testing::render(*window.rootView(), testing::screenshotPath("browser-dark.png"));
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
}

// Drives real keys and pointer moves, as both the reveal at the top edge and its end depend on
// where the pointer is. Two predicates describe the window's two states, and each step waits for
// one of them.
TEST_F(BrowserWindowRoot, FullScreenShowsOnlyThePageUntilThePointerReachesTheTopEdge) {
    writeSession({{"Alpha", "Beta"}});
    auto delegate = makeDelegate();
    MainMenu menu(testing::testApplication(), *delegate);
    delegate->startup();
    delegate->activate();
    VeskWindow& window = *delegate->windows().entries().front()->window;
    ASSERT_TRUE(testing::runUntil(
        [&] { return window.rootView() && window.rootView()->layout() && window.rootView()->get_width() > 0; }));
    WindowRootView& root = *window.rootView();
    ASSERT_TRUE(testing::runUntil([&] { return !testing::all<PageStrip>(window).empty(); }));
    PageStrip& strip = *testing::all<PageStrip>(window).front();
    testing::WindowManager manager;  // only one grants full screen
    ASSERT_TRUE(manager.running) << "openbox did not start";
    // Measured at every call, because the root's size changes on entering and leaving full screen.
    auto wholeRoot = [&] {
        return Rect{0, 0, static_cast<double>(root.get_width()), static_cast<double>(root.get_height())};
    };
    // Hiding the bars is not enough: the card must also start at 0, 0 and have the root's exact
    // size, so no margin or wall width is left around the page.
    auto onlyThePage = [&] {
        return window.is_fullscreen() && !window.get_show_menubar() && !strip.get_mapped() &&
               !root.wallView().get_mapped() && frameIn(*root.card(), root) == wholeRoot();
    };
    // The wall's width has to be above zero as well. With a hidden wall the card's x and the width
    // could both be 0, and the comparison would hold with nothing revealed.
    auto everything = [&] {
        return window.get_show_menubar() && strip.get_mapped() && root.wallView().get_mapped() &&
               frameIn(*root.card(), root).x == root.layout()->wallWidth && root.layout()->wallWidth > 0;
    };

    // The pointer is put into the page before F11, since a pointer resting at the top edge would
    // bring the bars out at once.
    testing::xdotoolLive(window, "mousemove --sync 900 600 key F11");
    EXPECT_TRUE(testing::runUntil(onlyThePage, 10000)) << "F11 fills the screen with the page";
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    testing::render(root, testing::screenshotPath("full-screen-light.png"));
    testing::xdotoolLive(window, "mousemove --sync 900 0");
    EXPECT_TRUE(testing::runUntil(everything, 10000)) << "the top edge shows the wall, the bars and the menus";
    EXPECT_TRUE(window.is_fullscreen());
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    testing::render(root, testing::screenshotPath("full-screen-revealed-light.png"));
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    testing::render(root, testing::screenshotPath("full-screen-revealed-dark.png"));
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    testing::xdotoolLive(window, "mousemove --sync 900 700");
    EXPECT_TRUE(testing::runUntil(onlyThePage, 10000)) << "down in the page they go again";
    testing::xdotoolLive(window, "key ctrl+l");
    EXPECT_TRUE(testing::runUntil(everything, 10000)) << "Ctrl+L shows the address field";
    // The pointer already stands at 700 from the earlier step, so it goes to 720: moving it to the
    // same place would cause no motion event and the bars would stay.
    testing::xdotoolLive(window, "mousemove --sync 900 720");
    EXPECT_TRUE(testing::runUntil(onlyThePage, 10000)) << "and go when the pointer moves in the page";
    testing::xdotoolLive(window, "key Escape");
    // Waits until the key has been dealt with, because a window that is still full screen proves
    // nothing if Escape has not arrived yet.
    ASSERT_TRUE(testing::inputHandled());
    EXPECT_TRUE(window.is_fullscreen()) << "Escape stays the page's";
    testing::xdotoolLive(window, "key F11");
    EXPECT_TRUE(testing::runUntil([&] { return !window.is_fullscreen() && everything(); }, 10000))
        << "F11 leaves full screen";
    delegate->shutdown();
}

// Ctrl+W closes what stands in front: History or Projects before the tab they hide.
TEST_F(BrowserWindowRoot, CtrlWClosesHistoryOrProjectsBeforeTheTabBehindThem) {
    testing::WindowManager manager;
    ASSERT_TRUE(manager.running) << "openbox did not start";
    auto delegate = launch({{"Alpha", "Beta"}});
    MainMenu menu(testing::testApplication(), *delegate);
    auto entry = delegate->windows().entries().front();
    VeskWindow& window = *entry->window;
    // Keys from xdotool reach a window only once the X server shows it.
    ASSERT_TRUE(testing::waitUntilViewable(window));
    struct Case {
        const char* keys;
        BrowserSurface surface;
    };
    // Both rounds start from the browse surface, which the previous Ctrl+W restored, and the tab
    // count must still be 2 after each. Had a press closed a hidden tab as well, it would have
    // dropped to 1.
    for (const Case& each : {Case{"ctrl+y", BrowserSurface::history}, Case{"ctrl+shift+p", BrowserSurface::projects}}) {
        testing::xdotoolLive(window, std::string("key ") + each.keys);
        ASSERT_TRUE(testing::runUntil([&] { return entry->model->surface.get() == each.surface; }, 10000)) << each.keys;
        testing::xdotoolLive(window, "key ctrl+w");
        EXPECT_TRUE(testing::runUntil([&] { return entry->model->surface.get() == BrowserSurface::browse; }, 10000))
            << each.keys << ": Ctrl+W closes the view";
        EXPECT_EQ(entry->model->tabs.get().size(), 2u) << each.keys << ": no hidden tab is closed";
    }
    // The same key with no view in front takes the count from 2 to 1.
    testing::xdotoolLive(window, "key ctrl+w");
    EXPECT_TRUE(testing::runUntil([&] { return entry->model->tabs.get().size() == 1; }, 10000))
        << "with the page in front Ctrl+W closes its tab";
    delegate->shutdown();
}

TEST_F(BrowserWindowRoot, TheRootTakesTheRoomUnderTheMenuBarAndCtrlBackslashOpensTheOverlayWallInANarrowWindow) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    MainMenu menu(testing::testApplication(), *delegate);
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    VeskWindow& window = *entry->window;
    ASSERT_TRUE(testing::runUntil([&] { return window.rootView() && window.rootView()->layout() && window.rootView()->get_width() > 0; }));
    WindowRootView& root = *window.rootView();
    // The menu bar stands above the root; the layout is made for the root's own size.
    EXPECT_TRUE(testing::runUntil([&] { return root.get_height() < window.get_height(); }))
        << root.get_height() << " in " << window.get_height();
    // The height is compared with the root's, not the window's: a layout made for the full window
    // would push the card's lower end out of sight by the height of the menu bar.
    EXPECT_TRUE(testing::runUntil([&] { return root.layout()->inputs.size.height == root.get_height(); }));
    EXPECT_EQ(root.layout()->inputs.size.width, root.get_width());
    EXPECT_EQ(frameIn(*root.card(), root), root.layout()->card);

    window.set_default_size(740, 600);
    // A resize takes effect some frames later, so the test waits for a width of 701 to 740 before
    // it reads the layout. At that width the layout hides the wall by itself.
    ASSERT_TRUE(testing::runUntil([&] { return root.get_width() <= 740 && root.get_width() > 700; })) << root.get_width();
    EXPECT_EQ(root.layout()->wall, WindowLayout::Wall::hidden);
    auto ctrlBackslash = VeskWindow::keyEvent(GDK_KEY_backslash, Gdk::ModifierType::CONTROL_MASK);
    // The key event is built and handed to the window directly, so this test needs neither a
    // window manager nor keyboard focus.
    EXPECT_TRUE(window.routeKey(ctrlBackslash));
    EXPECT_TRUE(testing::runUntil([&] { return root.overlayWall() != nullptr; })) << "the overlay wall opens";
    // The wall is hidden for lack of room and not by choice. The stored choice must stay true, or
    // the wall would be missing once the window is wide again.
    EXPECT_TRUE(entry->model->sidebarVisible.get()) << "instead of hiding the wall";
    EXPECT_TRUE(window.routeKey(ctrlBackslash));
    EXPECT_TRUE(testing::runUntil([&] { return root.overlayWall() == nullptr; }));
    delegate->shutdown();
}

// Follows one composer through two windows: it opens in the first, moves to the second, is closed
// by a click on the scrim, then opens again and is closed by the threads panel.
TEST_F(BrowserWindowRoot, TheComposerShowsOverItsOwnWindowsCardBehindAScrimThatClosesIt) {
    auto delegate = launch({{"Alpha"}, {"Beta"}});
    ASSERT_EQ(delegate->windows().entries().size(), 2u);
    auto a = delegate->windows().entries()[0], b = delegate->windows().entries()[1];
    WorkspaceModel& workspace = delegate->workspace();
    ComposerModel& composer = workspace.composer();
    std::optional<double> firstLevel;  // the note's level when it is first laid out
    double firstSeenAfter = 0;         // seconds from the summons to that first look
    // Focuses the entry's window first, because the composer shows in whichever window the
    // workspace has in focus, then summons it and waits until note and scrim are both fully in.
    // Used again for the second window, it also tests the move.
    auto summonIn = [&](const auto& entry) {
        workspace.focus(entry->model, entry->toasts.get());
        double summoned = VeskFade::now();
        composer.summon(ComposerModel::Origin::command());
        ComposerNoteLayer& layer = layerOf(*entry->window);
        firstLevel.reset();
        return testing::runUntil([&] {
            // The first level has to be caught inside the polled condition. By the time the wait
            // ends the note is at 1 and nothing could tell a fade from a jump. firstLevel is
            // emptied before each summons so an older reading is not kept.
            if (!firstLevel && layer.note() && layer.note()->get_width() > 0) {
                firstLevel = layer.noteLevel();
                firstSeenAfter = VeskFade::now() - summoned;
            }
            return layer.note() && layer.noteLevel() == 1 && layer.scrimLevel() == 1;
        });
    };
    ASSERT_TRUE(summonIn(a));
    ASSERT_TRUE(firstLevel);
    // A loaded machine may first get back to the loop after the spring has run; judge only prompt looks.
    if (firstSeenAfter < 0.08) {
        EXPECT_LT(*firstLevel, 0.9) << "the note comes in gradually";
    }
    EXPECT_FALSE(layerOf(*b->window).note()) << "only the composer's window shows it";
    EXPECT_EQ(layerOf(*b->window).scrimLevel(), 0);
    // The scrim covers the card below its strip; the note's top is 88 below the card's.
    WindowRootView& rootA = *a->window->rootView();
    Rect card = rootA.layout()->card;
    ComposerNoteLayer& layerA = layerOf(*a->window);
    // With a card at y 8 and 700 high, the scrim starts at 52 and is 656 high, so both end at 708.
    // The note's top is then at 96, which is 44 below the scrim's.
    EXPECT_EQ(frameIn(layerA.scrim(), rootA), (Rect{card.x, card.y + 44, card.width, card.height - 44}));
    ASSERT_TRUE(layerA.noteFrame());
    EXPECT_EQ(layerA.noteFrame()->y, card.y + 88);

    // The block is skipped when the path is empty, which saves two theme changes and their redraws
    // in an ordinary run.
    if (auto path = testing::screenshotPath("composer-scrim-light.png"); !path.empty()) {
        testing::render(rootA, path);
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*a->window->rootView(), testing::screenshotPath("composer-scrim-dark.png"));
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    }

    ASSERT_TRUE(summonIn(b)) << "the composer moves to the other window";
    EXPECT_TRUE(testing::runUntil([&] { return !layerA.note() && layerA.scrimLevel() == 0; }));
    // A band window has no strip in its card: the scrim covers all of it and the note stands 44 down.
    WindowRootView& rootB = *b->window->rootView();
    ComposerNoteLayer& layerB = layerOf(*b->window);
    b->model->tabLayout.set(TabLayout::horizontal);
    // The horizontal tab layout turns the wall into a band, and the layout has to show that before
    // its card is used for comparison.
    ASSERT_TRUE(testing::runUntil([&] { return rootB.layout()->wall == WindowLayout::Wall::band; }));
    // The composer is still open while the layout changes, so the note has to move from 88 to 44
    // below the card's top without being summoned again.
    ASSERT_TRUE(testing::runUntil([&] { return layerB.noteFrame() && layerB.noteFrame()->y == rootB.layout()->card.y + 44; }));
    EXPECT_EQ(frameIn(layerB.scrim(), rootB), rootB.layout()->card);
    if (auto path = testing::screenshotPath("composer-scrim-band.png"); !path.empty()) testing::render(rootB, path);

    // A click on the scrim closes the composer.
    Gtk::Widget& scrim = layerB.scrim();
    // The scrim offers no direct way to its click gesture, so it is looked for among the widget's
    // controllers.
    auto controllers = scrim.observe_controllers();
    GtkGesture* click = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(controllers->gobj()); ++i) {
        auto* item = g_list_model_get_item(controllers->gobj(), i);
        if (GTK_IS_GESTURE_CLICK(item)) click = GTK_GESTURE(item);
        // g_list_model_get_item returns a new reference, which is given back for every item. The
        // gesture kept in click stays valid because the scrim itself still owns it.
        g_object_unref(item);
    }
    ASSERT_TRUE(click);
    // Emits the end of a single press at 40, 40 within the scrim, which runs the handler without a
    // real pointer.
    g_signal_emit_by_name(click, "released", 1, 40.0, 40.0);
    // The composer counts as closed within the click itself; note and scrim fade out afterwards.
    // During that fade the scrim must already ignore the pointer, or a quick second click would be
    // lost on it.
    EXPECT_FALSE(workspace.composerOverlay().isPresented.get());
    EXPECT_FALSE(scrim.get_can_target()) << "a scrim fading out lets clicks through";
    EXPECT_TRUE(testing::runUntil([&] { return layerB.scrimLevel() == 0 && layerB.noteLevel() == 0; }));

    // Opening the threads panel closes it too.
    b->model->tabLayout.set(TabLayout::vertical);
    // The composer has to be open again, or the check after the panel opens would hold without the
    // panel having done anything.
    ASSERT_TRUE(summonIn(b));
    b->model->threadsPanelVisible.set(true);
    EXPECT_FALSE(workspace.composerOverlay().isPresented.get());
    delegate->shutdown();
}

TEST_F(BrowserWindowRoot, TheOverlayWallStandsOverTheComposersScrim) {
    auto delegate = launch({{"Alpha", "Beta"}});
    auto entry = delegate->windows().entries().front();
    VeskWindow& window = *entry->window;
    WindowRootView& root = *window.rootView();
    window.set_default_size(740, 600);
    // The window must be narrow before the wall is toggled: with enough room the toggle would hide
    // the wall beside the page instead of opening one over it.
    ASSERT_TRUE(testing::runUntil([&] { return root.get_width() <= 740 && root.get_width() > 700; })) << root.get_width();
    delegate->workspace().focus(entry->model, entry->toasts.get());
    delegate->workspace().composer().summon(ComposerModel::Origin::command());
    ComposerNoteLayer& layer = layerOf(window);
    ASSERT_TRUE(testing::runUntil([&] { return layer.note() && layer.scrimLevel() == 1; }));
    Rect card = root.layout()->card;
    // Asks for the widget at one fixed point near the card's lower left corner. The same point is
    // picked before and after the wall opens, so a different answer shows which of the two layers
    // is on top.
    auto picked = [&] { return root.pick(card.x + 60, card.maxY() - 40, Gtk::PickFlags::DEFAULT); };  // under the note
    // pick returns the deepest widget at the point, so a child of the scrim is as good as the
    // scrim itself.
    ASSERT_TRUE(picked() && (picked() == &layer.scrim() || picked()->is_ancestor(layer.scrim())));
    entry->model->toggleWall();
    // Waits until the overlay is fully in. While it is still on its way the point might not be
    // covered yet.
    ASSERT_TRUE(testing::runUntil([&] { return root.overlayWall() && root.presence().overlay == 1; }));
    Gtk::Widget* onWall = picked();
    ASSERT_TRUE(onWall);
    EXPECT_TRUE(onWall == root.overlayWall() || onWall->is_ancestor(*root.overlayWall())) << "its rows take the pointer";
    delegate->shutdown();
}

TEST_F(BrowserWindowRoot, ATabDroppedOnTheLauncherIsShownAndAskedAbout) {
    auto delegate = launch({{"Alpha", "Beta"}});
    auto entry = delegate->windows().entries().front();
    delegate->workspace().focus(entry->model, entry->toasts.get());
    TabPointer beta = entry->model->tabs.get().back();
    // The dropped tab must not be the active one beforehand, or the drop could not be seen to
    // select it.
    ASSERT_NE(entry->model->active(), beta);
    WallModel& wall = entry->window->rootView()->wall();
    // Calling an empty std::function throws, so the hook is required to be set before it is used.
    ASSERT_TRUE(wall.onLauncherDrop);
    wall.onLauncherDrop(beta);
    EXPECT_EQ(entry->model->active(), beta);
    EXPECT_TRUE(delegate->workspace().composerOverlay().isPresented.get());
    const auto& chips = delegate->workspace().composer().chips.get();
    EXPECT_TRUE(std::any_of(chips.begin(), chips.end(), [](const auto& chip) { return chip.attached; })) << "with its page";
    delegate->shutdown();
}

TEST_F(BrowserWindowRoot, APrivateWindowsRootHasTheWallHooksButNoComposer) {
    auto delegate = launch({{"Alpha"}});
    auto secret = delegate->privateWindows().open();
    VeskWindow& window = *secret->window;
    // launch waits for the normal windows only, and this one was opened afterwards, so its first
    // layout is awaited here.
    ASSERT_TRUE(testing::runUntil([&] { return window.rootView() && window.rootView()->layout(); }));
    WindowRootView& root = *window.rootView();
    EXPECT_EQ(root.composerLayer(), nullptr) << "no composer note and no send flight";
    // The hooks that lead to the composer must be empty, while those for the wall, new groups and
    // the selection's animation must be set. Code that calls the composer hooks therefore has to
    // allow for empty ones.
    EXPECT_FALSE(root.wall().onLauncherDrop);
    EXPECT_FALSE(root.wallView().summonComposer);
    EXPECT_FALSE(secret->model->sendElementHandler);
    EXPECT_TRUE(secret->model->toggleWallHandler);
    EXPECT_TRUE(secret->model->newGroupHandler);
    EXPECT_TRUE(secret->model->selectionAnimation);
    EXPECT_FALSE(root.chrome().threadsOpen.get());
    secret->model->threadsPanelVisible.set(true);
    // Pending work is allowed to finish first, since a panel that opens a little later would slip
    // past an immediate check.
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_FALSE(root.chrome().threadsOpen.get()) << "the panel never opens in a private window";
    delegate->shutdown();
}

TEST_F(BrowserWindowRoot, AWorkspaceErrorShowsInTheFrontWindowEachTimeItHappens) {
    auto delegate = launch({{"Alpha"}});
    auto entry = delegate->windows().entries().front();
    const std::string text = "Couldn’t add the folder: it is not a folder.";
    auto shown = [&] {
        const auto& toasts = entry->toasts->toasts().get();
        return std::count_if(toasts.begin(), toasts.end(), [&](const auto& toast) {
            return toast.kind == ToastCenter::Kind::error && toast.text == text;
        });
    };
    // The same text is set twice to show that a repeated error is reported again. The toasts are
    // dismissed between the rounds, so the count is 1 each time and not 2 in the second.
    for (int time = 0; time < 2; ++time) {
        delegate->workspace().error().set(text);
        EXPECT_EQ(shown(), 1) << time;
        EXPECT_FALSE(delegate->workspace().error().get()) << "cleared once shown";
        // Walks over a copy, because dismiss changes the list the toasts come from and would
        // invalidate the loop's iterators.
        for (const auto& toast : std::vector(entry->toasts->toasts().get())) entry->toasts->dismiss(toast.id);
    }
    delegate->shutdown();
}

TEST_F(BrowserWindowRoot, AnnouncementsAreSaidByTheFrontWindowsLiveStatus) {
    auto delegate = launch({{"Alpha"}});
    auto entry = delegate->windows().entries().front();
    auto* root = VeskWindowRoot::ofWindow(*entry->window);
    ASSERT_NE(root, nullptr);
    Gtk::Label& status = root->liveStatus();
    EXPECT_TRUE(gtk_test_accessible_has_role(GTK_ACCESSIBLE(status.gobj()), GTK_ACCESSIBLE_ROLE_STATUS));
    // The last text equals the one before it. The label must still report a change then, since a
    // screen reader speaks a status only when it changes.
    for (const std::string text : {"Compared 3 tabs.", "2 of 3", "2 of 3"}) {
        int changes = 0;
        auto watch = status.property_label().signal_changed().connect([&] { ++changes; });
        announcement::post(text, announcement::kMedium);
        // The handler refers to a counter that ends with this round, so it is disconnected before
        // the counter goes away.
        watch.disconnect();
        EXPECT_EQ(status.get_text().raw(), text);
        EXPECT_GE(changes, 1) << "a repeat is a change too: " << text;
    }
    // Out of sight, yet laid out and shown, so the accessibility tree keeps it.
    ASSERT_TRUE(testing::runUntil([&] { return status.get_mapped() && status.get_width() > 0; }));
    EXPECT_TRUE(status.get_visible());
    EXPECT_EQ(status.get_opacity(), 0);
    EXPECT_FALSE(status.get_can_target());
    delegate->shutdown();
}

TEST_F(BrowserWindowRoot, TheThreadsPanelReadsItsOwnTextSizeAndKeepsItsButtonsClearOfTheWindowControls) {
    auto settings = Gtk::Settings::get_default();
    Glib::ustring saved = settings->property_gtk_decoration_layout();
    // Everything after the colon goes to the window's trailing end, so all three controls stand on
    // the side where the threads panel is. It is set before launch so the windows are built with
    // it, whatever the desktop prefers.
    settings->property_gtk_decoration_layout() = ":minimize,maximize,close";
    auto delegate = launch({{"Alpha"}});
    auto entry = delegate->windows().entries().front();
    entry->model->threadsPanelVisible.set(true);
    WindowRootView& root = *entry->window->rootView();
    auto* panel = dynamic_cast<ThreadsPanel*>(root.panelSlot().get_first_child());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->context().textSize.size, 13);
    EXPECT_EQ(panel->context().textSize.lineHeight, 19);

    // The panel's last button (Close threads) ends left of the first window control.
    auto rightmostButton = [&](Gtk::Widget& in, auto&& keep) {
        std::optional<Rect> found;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
            if (dynamic_cast<Gtk::Button*>(&widget) && widget.is_drawable() && keep(widget)) {
                Rect frame = frameIn(widget, root);
                if (!found || frame.x > found->x) found = frame;
                return;
            }
            for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
        };
        walk(in);
        return found;
    };
    std::optional<Rect> close, control;
    ASSERT_TRUE(testing::runUntil([&] {
        close = rightmostButton(panel->chipsBar(), [](Gtk::Widget&) { return true; });
        // Buttons inside the panel are left out, so what remains furthest to the right is the last
        // window control.
        control = rightmostButton(root, [&](Gtk::Widget& widget) { return !widget.is_ancestor(*panel); });
        // The root works out the inset and the chips bar takes it over later. Measuring before the
        // two agree would give the Close button's old place.
        return close && control && root.panelTrailingInset() > 0 && panel->chipsBar().trailingInset() == root.panelTrailingInset();
    })) << root.panelTrailingInset();
    // With controls ending at 1270, the Close button has to end at 1270 - 60 + 8 = 1218 or further
    // left.
    EXPECT_LE(close->maxX(), control->maxX() - 3 * 20 + 8) << close->maxX() << " under controls ending at " << control->maxX();
    // The decoration layout is a setting of the whole process, so the saved value goes back for
    // the tests that follow.
    settings->property_gtk_decoration_layout() = saved;
    delegate->shutdown();
}

TEST_F(BrowserWindowRoot, GtksOwnMenuBarTurnsDarkWithADarkDesktop) {
    // The test changes the desktop's own color scheme key and not GTK's dark setting, so it covers
    // the whole way from the desktop's preference to the pixels of the menu bar.
    auto desktop = Gio::Settings::create("org.gnome.desktop.interface");
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    MainMenu menu(testing::testApplication(), *delegate);
    delegate->startup();
    delegate->activate();
    VeskWindow& window = *delegate->windows().entries().front()->window;
    Gtk::Widget* bar = nullptr;
    ASSERT_TRUE(testing::runUntil([&] {
        for (auto* widget : testing::all<Gtk::Widget>(window)) {
            // A bar without a height has not been laid out and would offer no pixels to measure,
            // so the search goes on until it has one.
            if (GTK_IS_POPOVER_MENU_BAR(widget->gobj()) && widget->get_height() > 0) bar = widget;
        }
        return bar != nullptr;
    }, 20000));
    // The bar's mean luminance as the window draws it, 0 to 1.
    auto luminance = [&] {
        const auto image = testing::render(window);
        double x = 0, y = 0;
        bar->translate_coordinates(window, 0, 0, x, y);
        double sum = 0;
        int count = 0;
        // The rows and columns stop at the image's edge, so a bar that reaches beyond the picture
        // does not lead to reads outside it.
        for (int row = int(y); row < std::min(int(y) + bar->get_height(), image.height); ++row) {
            for (int column = int(x); column < std::min(int(x) + bar->get_width(), image.width); ++column) {
                auto pixel = image.premultiplied(column, row);
                sum += (0.2126 * pixel[0] + 0.7152 * pixel[1] + 0.0722 * pixel[2]) / 255;
                ++count;
            }
        }
        return count ? sum / count : -1.0;
    };
    double seen = -1;
    // Dark comes first, so the light bar in the second round is a change back and not just the
    // state the window started in.
    for (const char* scheme : {"prefer-dark", "default"}) {
        bool dark = std::string(scheme) == "prefer-dark";
        desktop->set_string("color-scheme", scheme);
        EXPECT_TRUE(testing::runUntil([&] {
            // The window is drawn anew at every poll, because the scheme reaches the bar only
            // after a while. The value is kept outside the loop for the failure message, and
            // anything from 0.35 to 0.65 counts as neither dark nor light.
            seen = luminance();
            return dark ? seen >= 0 && seen < 0.35 : seen > 0.65;
        }, 20000)) << scheme << ": " << seen;
        testing::render(window, testing::screenshotPath(dark ? "menu-bar-dark.png" : "menu-bar-light.png"));
    }
    // Takes the test's value off the key, so the desktop's default applies again to whatever runs
    // next.
    desktop->reset("color-scheme");
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
