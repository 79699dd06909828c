#include <chrono>

#include "core/browser/window_fixture.h"
#include "core/menusscreen/menu_bar_state.h"
#include "core/menusscreen/menu_states.h"
#include "support/testing.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::Window;

TEST(ReopenMenuState, ReopensAWindowOnlyWhenItClosedStrictlyAfterTheNewestTab) {
    const Date base = now();
    struct Case {
        const char* name;
        std::optional<Date> lastTab;
        std::optional<Date> lastWindow;
        bool expected;
    };
    const Case cases[] = {
        {"nothing closed", std::nullopt, std::nullopt, false}, {"only a tab", base, std::nullopt, false},
        {"only a window", std::nullopt, base, true},           {"window after tab", base, base + 1s, true},
        {"tab after window", base + 1s, base, false},          {"same instant: the tab wins", base, base, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReopenMenuState::reopensWindowRule(c.lastTab, c.lastWindow), c.expected) << c.name;
    }
}

TEST(ReopenMenuState, FollowsTheKeyWindowsClosedTabsAndTheClosedWindows) {
    Window window("a b c", {}, "a");
    KeyWindowEvents events;
    sigc::signal<void()> closedWindowsChanged;
    std::optional<Date> lastWindow;
    bool privateKey = false;
    std::shared_ptr<BrowserModel> key = window.model;
    ReopenMenuState state;
    state.bind(
        events, closedWindowsChanged, [&] { return lastWindow; }, [&] { return privateKey; }, [&] { return key; });
    EXPECT_FALSE(state.reopensWindow.get());

    lastWindow = now() - 10s;  // a window kept from the previous run
    closedWindowsChanged.emit();
    EXPECT_TRUE(state.reopensWindow.get());

    window.model->close(window.tab("b"));
    EXPECT_FALSE(state.reopensWindow.get()) << "a tab closed after the window";

    lastWindow = now() + 1s;
    closedWindowsChanged.emit();
    EXPECT_TRUE(state.reopensWindow.get());

    privateKey = true;
    events.keyWindowChanged.emit();
    EXPECT_FALSE(state.reopensWindow.get()) << "never a window while a private window is key";
}

TEST(KeyWindowFollowers, FollowTheKeyModelAndKeepTheLastValueWithoutOne) {
    Window first("a");
    Window second("b");
    KeyWindowEvents events;
    std::shared_ptr<BrowserModel> key = first.model;
    CompactMenuState compact;
    LayoutMenuState layout;
    compact.bind(events, [&] { return key; });
    layout.bind(events, [&] { return key; });

    first.model->toggleCompactWindow();
    EXPECT_EQ(compact.compact().get(), first.model->compact.get());
    bool firstCompact = first.model->compact.get();

    second.model->setTabLayout(TabLayout::horizontal);
    key = second.model;
    events.keyWindowChanged.emit();
    EXPECT_EQ(layout.layout().get(), TabLayout::horizontal);
    EXPECT_EQ(compact.compact().get(), second.model->compact.get());

    first.model->setTabLayout(TabLayout::horizontal);
    second.model->setTabLayout(TabLayout::vertical);
    EXPECT_EQ(layout.layout().get(), TabLayout::vertical) << "only the key window counts";

    key = nullptr;
    events.keyWindowChanged.emit();
    second.model->setTabLayout(TabLayout::horizontal);
    EXPECT_EQ(layout.layout().get(), TabLayout::vertical) << "without a key window the last value stays";
    (void)firstCompact;
}

TEST(MenuBarState, WordsItsCountsAndBadge) {
    struct Case {
        int atWork;
        int needsYou;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "Vesk"},
        {2, 1, "Vesk, 2 at work, 1 needs you"},
        {0, 3, "Vesk, 3 need you"},
        {1, 0, "Vesk, 1 at work"},
    };
    for (const auto& c : cases) {
        MenuBarState state;
        state.tasksAtWork.set(c.atWork);
        state.needsYou.set(c.needsYou);
        EXPECT_EQ(state.accessibilityText(), c.text);
    }
    EXPECT_EQ(MenuBarState::badgeLabel(0), std::nullopt);
    EXPECT_EQ(MenuBarState::badgeLabel(-1), std::nullopt);
    EXPECT_EQ(MenuBarState::badgeLabel(7), "7");
    EXPECT_EQ(MenuBarState::badgeLabel(99), "99");
    EXPECT_EQ(MenuBarState::badgeLabel(150), "99+");
}

}  // namespace
}  // namespace vesk
