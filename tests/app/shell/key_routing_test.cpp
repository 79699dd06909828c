/*
 * Hands made-up key events straight to a window's two routing steps and checks what each one
 * claims: routeKey runs before the page gets the key, routeUnhandledKey after nothing else took
 * it. No real command runs, as the fixture swaps the shared VeskWindow::perform for a recorder
 * whose answer a test can set to false. The last two tests use the same window and tabs to check
 * loading on selection and the window title.
 */
#include "app/shell/browser_windows.h"
#include "app/shell/vesk_window.h"
#include "ui/design/controls.h"
#include "core/browser/window_fixture.h"

namespace vesk {
namespace {

using M = Gdk::ModifierType;

class KeyRouting : public ::testing::Test {
protected:
    // Declared before the window, which is built from the model and the toasts and so has to be
    // destroyed first.
    testing::Window tabs{"a b"};
    ToastCenter toasts;
    VeskWindow window{tabs.model, toasts};
    std::vector<VeskCommand> performed;
    // What the recorder returns; false plays a command that had nothing to do, and the key should
    // then count as not handled.
    bool answer = true;

    void SetUp() override {
        VeskWindow::perform = [this](VeskCommand command) {
            performed.push_back(command);
            return answer;
        };
    }
    // perform belongs to the class and its handler captures this fixture, so it must not stay set
    // once the test is over.
    void TearDown() override { VeskWindow::perform = nullptr; }

    bool capture(guint key, M state) { return window.routeKey(VeskWindow::keyEvent(key, state)); }
    bool unhandled(guint key, M state) { return window.routeUnhandledKey(VeskWindow::keyEvent(key, state)); }
};

TEST_F(KeyRouting, TheWindowAnswersTheSecondCombinationsOfItsCommands) {
    struct Case {
        guint key;
        M state;
        // Empty when the window must leave the key alone: routeKey returns false and nothing is
        // recorded.
        std::optional<VeskCommand> command;
    };
    // Modifiers have to match exactly, apart from Caps Lock: Ctrl+Alt+Right is nextTab, while
    // Ctrl+Right and Ctrl+Shift+equal run nothing. With Caps Lock on, the key arrives as a capital
    // R with LOCK_MASK and still means readerView.
    const Case cases[] = {
        {GDK_KEY_r, M::CONTROL_MASK | M::ALT_MASK, VeskCommand::readerView},  // menu first
        {GDK_KEY_Right, M::CONTROL_MASK | M::ALT_MASK, VeskCommand::nextTab},
        {GDK_KEY_Left, M::CONTROL_MASK | M::ALT_MASK, VeskCommand::previousTab},
        {GDK_KEY_equal, M::CONTROL_MASK, VeskCommand::zoomIn},
        {GDK_KEY_j, M::CONTROL_MASK | M::ALT_MASK, VeskCommand::webInspector},
        {GDK_KEY_R, M::CONTROL_MASK | M::ALT_MASK | M::LOCK_MASK, VeskCommand::readerView},
        {GDK_KEY_Left, M::ALT_MASK, VeskCommand::back},
        {GDK_KEY_Right, M::ALT_MASK, VeskCommand::forward},
        {GDK_KEY_F5, M{}, VeskCommand::reload},
        {GDK_KEY_F5, M::CONTROL_MASK, VeskCommand::reloadIgnoringCache},
        {GDK_KEY_Page_Down, M::CONTROL_MASK, VeskCommand::nextTab},
        {GDK_KEY_KP_Page_Up, M::CONTROL_MASK, VeskCommand::previousTab},
        {GDK_KEY_e, M::CONTROL_MASK, VeskCommand::sendTask},  // menu first
        {GDK_KEY_p, M::CONTROL_MASK | M::SHIFT_MASK, VeskCommand::projects},
        {GDK_KEY_Page_Down, M{}, std::nullopt},  // the page scrolls
        {GDK_KEY_F5, M::SHIFT_MASK, std::nullopt},
        {GDK_KEY_r, M::CONTROL_MASK, std::nullopt},                      // the menu's own Reload
        {GDK_KEY_Right, M::CONTROL_MASK, std::nullopt},                  // a modifier missing
        {GDK_KEY_equal, M::CONTROL_MASK | M::SHIFT_MASK, std::nullopt},  // one too many
        {GDK_KEY_1, M::CONTROL_MASK, std::nullopt},                      // go-to-tab stays with the menu
    };
    for (const auto& c : cases) {
        performed.clear();
        bool handled = capture(c.key, c.state);
        EXPECT_EQ(handled, c.command.has_value()) << gdk_keyval_name(c.key);
        if (c.command) {
            EXPECT_EQ(performed, std::vector<VeskCommand>{*c.command}) << gdk_keyval_name(c.key);
        } else {
            EXPECT_TRUE(performed.empty()) << gdk_keyval_name(c.key);
        }
    }
    answer = false;
    EXPECT_FALSE(capture(GDK_KEY_Right, M::CONTROL_MASK | M::ALT_MASK)) << "a refused command goes on to the page";
}

TEST_F(KeyRouting, TypingInAPageFieldKeepsTheMenuFirstKeysAndCtrlZ) {
    bool editing = true;
    // Reads `editing` by reference, so setting it to false further down changes the answer without
    // a new handler.
    window.pageHasEditableFocus = [&] { return editing; };
    int undos = 0;
    window.undoHandler = [&] {
        ++undos;
        return true;
    };
    EXPECT_FALSE(capture(GDK_KEY_e, M::CONTROL_MASK));
    EXPECT_FALSE(unhandled(GDK_KEY_z, M::CONTROL_MASK)) << "the field undoes its own typing";
    EXPECT_TRUE(capture(GDK_KEY_Left, M::ALT_MASK)) << "Alt+Left goes back even from a field";
    // The whole list is compared, so this also shows that Ctrl+E ran no command while the field
    // was being edited.
    EXPECT_EQ(performed, std::vector<VeskCommand>{VeskCommand::back});
    EXPECT_EQ(undos, 0);

    editing = false;
    EXPECT_TRUE(capture(GDK_KEY_e, M::CONTROL_MASK));
    EXPECT_TRUE(unhandled(GDK_KEY_z, M::CONTROL_MASK));
    EXPECT_EQ(undos, 1);
}

TEST_F(KeyRouting, AFocusedComposerFieldClaimsItsKeysBeforeAnyShortcut) {
    auto* area = Gtk::make_managed<VeskTextArea>("", "Task or question");
    std::vector<ComposerKey> keys;
    area->handle = [&](const ComposerKey& key) {
        keys.push_back(key);
        return true;
    };
    window.setPageStrip(*area);
    // Focus goes to the view inside the area, which must already be in the window to receive it.
    window.set_focus(area->view());
    EXPECT_TRUE(capture(GDK_KEY_1, M::CONTROL_MASK));
    EXPECT_TRUE(capture(GDK_KEY_e, M::CONTROL_MASK));
    EXPECT_TRUE(capture(GDK_KEY_p, M::CONTROL_MASK));
    EXPECT_TRUE(capture(GDK_KEY_Return, M{}));
    EXPECT_TRUE(performed.empty()) << "no command ran";
    EXPECT_EQ(keys, (std::vector<ComposerKey>{ComposerKey::pick(1), ComposerKey::of(ComposerKey::Kind::pointAt),
                                              ComposerKey::of(ComposerKey::Kind::chooseProject),
                                              ComposerKey::of(ComposerKey::Kind::send)}));
    EXPECT_FALSE(capture(GDK_KEY_r, M::CONTROL_MASK)) << "other keys go on as before";

    // Without the field's focus, the same Ctrl+E that gave pointAt above falls through to the
    // window's own shortcut.
    window.unset_focus();
    keys.clear();
    EXPECT_TRUE(capture(GDK_KEY_e, M::CONTROL_MASK));
    EXPECT_EQ(performed, std::vector<VeskCommand>{VeskCommand::sendTask}) << "elsewhere Ctrl+E sends a task";
    EXPECT_TRUE(keys.empty());
}

TEST_F(KeyRouting, EscapeStopsLoadingAndCtrlZReachesTheWindowsUndoWhenNothingTookThem) {
    int undos = 0;
    window.undoHandler = [&] {
        ++undos;
        return true;
    };
    EXPECT_TRUE(unhandled(GDK_KEY_Escape, M{}));
    EXPECT_EQ(performed, std::vector<VeskCommand>{VeskCommand::stopLoading});
    answer = false;
    EXPECT_FALSE(unhandled(GDK_KEY_Escape, M{})) << "nothing loading: Escape passes on";
    // The recorder notes a command before it refuses it, so the refused stopLoading has to be
    // cleared away first.
    performed.clear();
    EXPECT_FALSE(unhandled(GDK_KEY_Escape, M::SHIFT_MASK));
    EXPECT_TRUE(performed.empty()) << "Escape with a modifier is not stop loading";

    // `answer` is still false here: the true result comes from undoHandler, not from perform.
    EXPECT_TRUE(unhandled(GDK_KEY_z, M::CONTROL_MASK));
    EXPECT_FALSE(unhandled(GDK_KEY_Z, M::CONTROL_MASK | M::SHIFT_MASK)) << "redo never reaches the undo handler";
    EXPECT_EQ(undos, 1);
}

TEST_F(KeyRouting, AShownTabLoadsItsSavedPageOrWakesWhereItWas) {
    auto restored = tabs.tab("b");
    tabs.model->select(restored);
    EXPECT_EQ(tabs.pages[restored->id()]->loads, std::vector<std::string>{"https://b.example/"});
    EXPECT_EQ(restored->pendingTransition, VisitTransition::restored);

    // The tab must lose the selection first, so that selecting it again is what wakes it.
    tabs.model->select(tabs.tab("a"));
    restored->hibernate();
    restored->hibernatedState = "kept back and forward list";
    tabs.model->select(restored);
    ASSERT_TRUE(restored->webView);
    EXPECT_TRUE(tabs.pages[restored->id()]->loads.empty()) << "a sleeping tab wakes from its kept state, not a new load";
    EXPECT_FALSE(restored->hibernatedState);
}

TEST_F(KeyRouting, TheWindowShowsItsSelectedTabsTitle) {
    // The card sets the title through the window model, which applies it a moment later.
    auto frame = makeWindowFrame(window);
    tabs.model->window = frame;
    tabs.model->select(tabs.tab("b"));
    EXPECT_TRUE(testing::runUntil([&] { return std::string(window.get_title()) == "b"; }));
    // A new title on the tab that is already selected has to reach the window too, with no new
    // selection.
    tabs.tab("b")->title.set("Renamed");
    EXPECT_TRUE(testing::runUntil([&] { return std::string(window.get_title()) == "Renamed"; }));
}

}  // namespace
}  // namespace vesk
