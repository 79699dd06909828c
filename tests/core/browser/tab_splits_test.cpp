// Split view in the window model: making and ending splits, closing a side, the session's record.

#include "window_fixture.h"

namespace vesk::testing {
namespace {

std::string sides(const Window& window) {
    std::string out;
    for (const auto& split : window.model->splits.get()) {
        if (!out.empty()) out += ", ";
        out += nameOf(window.model->tab(split.leading)) + "|" + nameOf(window.model->tab(split.trailing));
    }
    return out;
}

TEST(TabSplits, OpenInSplitPairsTheSelectedTabWithTheTabAskedFor) {
    struct Case {
        const char* name;
        std::string splitFirst;  // the tab split beside "a" first; empty for none
        std::string selected;    // then selected
        std::string asked;       // the tab whose menu asks
        bool offered;
        std::string sides;
        std::string selectedAfter;
    };
    const Case cases[] = {
        {"another tab joins the selected one and is selected", "", "a", "c", true, "a|c", "c"},
        {"the selected tab gets a new tab beside it", "", "a", "a", true, "a|-", "-"},
        {"a selected tab in a split takes no second", "b", "a", "c", false, "a|b", "a"},
        {"a tab of a split joins no other", "c", "b", "c", false, "a|c", "b"},
    };
    for (const auto& each : cases) {
        Window window("a b c", {}, "a");
        if (!each.splitFirst.empty()) window.model->openInSplit(window.tab(each.splitFirst));
        window.model->select(window.tab(each.selected));
        EXPECT_EQ(window.model->canOpenInSplit(window.tab(each.asked)), each.offered) << each.name;
        window.model->openInSplit(window.tab(each.asked));
        EXPECT_EQ(sides(window), each.sides) << each.name;
        EXPECT_EQ(window.selectedName(), each.selectedAfter) << each.name;
    }
}

TEST(TabSplits, TheNewTabBesideTheSelectedOneStandsAfterItAndIsNotReusedByNewTab) {
    Window window("a b", {}, "a");
    window.model->openInSplit(window.tab("a"));
    EXPECT_EQ(window.layout(), " | a - b");
    auto blank = window.model->active();
    window.model->select(window.tab("b"));
    window.model->newTab();
    EXPECT_NE(window.model->active(), blank) << "the split's blank side stays where it is";
    EXPECT_EQ(sides(window), "a|-");
}

TEST(TabSplits, ClosingOneSideLeavesTheOther) {
    struct Case {
        const char* name;
        std::string closed;
        std::string selectedBefore;
        std::string selectedAfter;
    };
    const Case cases[] = {
        {"the active side closes: the other side is selected", "c", "c", "a"},
        {"the other side closes: the active side stays", "a", "c", "c"},
        {"the active leading side closes", "a", "a", "c"},
    };
    for (const auto& each : cases) {
        Window window("a b c d", {}, "a");
        window.model->openInSplit(window.tab("c"));
        window.model->select(window.tab(each.selectedBefore));
        window.model->close(window.tab(each.closed));
        EXPECT_EQ(window.selectedName(), each.selectedAfter) << each.name;
        EXPECT_EQ(sides(window), "") << each.name;
        EXPECT_FALSE(window.model->showsSplit.get()) << each.name;
        EXPECT_EQ(window.model->tabs.get().size(), 3u) << each.name;
    }
}

TEST(TabSplits, SplitViewTogglesAndSelectingAnotherTabLeavesTheSplitStanding) {
    Window window("a b c", {}, "a");
    window.model->openInSplit(window.tab("b"));
    window.model->select(window.tab("c"));
    EXPECT_FALSE(window.model->showsSplit.get());
    window.model->select(window.tab("a"));
    EXPECT_TRUE(window.model->showsSplit.get()) << "back on a side, the split shows again";
    window.model->toggleSplitView();
    EXPECT_EQ(sides(window), "");
    EXPECT_FALSE(window.model->showsSplit.get());
    EXPECT_EQ(window.model->tabs.get().size(), 3u) << "both sides stay as tabs";
    window.model->toggleSplitView();
    EXPECT_EQ(sides(window), "a|-");
}

TEST(TabSplits, TheSideBesideTheSelectedOneDoesNotSleep) {
    Window window("a b c", {}, "a");
    ASSERT_TRUE(window.tab("b")->hiddenSince);
    window.model->openInSplit(window.tab("b"));
    window.model->select(window.tab("a"));
    EXPECT_FALSE(window.tab("b")->hiddenSince) << "shown beside the selected tab";
    window.model->select(window.tab("c"));
    EXPECT_TRUE(window.tab("a")->hiddenSince);
    EXPECT_TRUE(window.tab("b")->hiddenSince) << "out of sight with its split";
    window.model->select(window.tab("b"));
    window.model->separate(window.id("b"));
    EXPECT_TRUE(window.tab("a")->hiddenSince) << "no longer shown once separated";
}

TEST(TabSplits, TheDividersShareKeepsBothSidesInSight) {
    struct Case {
        double asked;
        double kept;
    };
    const Case cases[] = {
        {0.3, 0.3}, {0.05, TabSplit::kNarrowest}, {0.97, 1 - TabSplit::kNarrowest}, {std::nan(""), 0.5}};
    for (const auto& each : cases) {
        Window window("a b", {}, "a");
        window.model->openInSplit(window.tab("b"));
        window.model->setSplitRatio(window.id("a"), each.asked);
        EXPECT_DOUBLE_EQ(window.model->splits.get().front().ratio, each.kept) << each.asked;
    }
}

TEST(TabSplits, TheSessionKeepsSplitsAndReadsFilesWithoutThem) {
    Window window("a b c d", {}, "a");
    window.model->openInSplit(window.tab("c"));
    window.model->setSplitRatio(window.id("c"), 0.35);
    SavedWindow saved = savedWindowFromJson(json::parse(toJson(window.model->windowSnapshot()).dump()).value());
    ASSERT_TRUE(saved.splits);
    ASSERT_EQ(saved.splits->size(), 1u);
    EXPECT_EQ(saved.splits->front(), (TabSplit{window.id("a"), window.id("c"), 0.35}));

    BrowserModel::Options options;
    options.preferences = &Window::preferences();
    options.session = window.session;
    options.restoring = saved;
    auto restored = BrowserModel::make(std::move(options));
    EXPECT_EQ(restored->splits.get(), *saved.splits);
    EXPECT_TRUE(restored->showsSplit.get()) << "the selected tab was the active side";

    SavedWindow old = Window::record("a b");
    SavedWindow read = savedWindowFromJson(json::parse(toJson(old).dump()).value());
    EXPECT_EQ(read.splits, std::nullopt) << "a window of an older file has no splits";
}

TEST(TabSplits, ASplitTheFileGetsWrongIsLeftOutAndTheWindowStays) {
    SavedWindow saved = Window::record("a b c");
    const std::string a = saved.tabs[0].id, b = saved.tabs[1].id, c = saved.tabs[2].id;
    OrderedJson record = toJson(saved);
    record["splits"] = OrderedJson::array({
        {{"leading", a}, {"trailing", b}, {"ratio", 0.99}},
        {{"leading", "not-a-uuid"}, {"trailing", c}},
        {{"leading", b}, {"trailing", c}},
        {{"leading", c}, {"trailing", newUUID()}},
        {{"leading", c}, {"trailing", c}},
    });
    int skipped = 0;
    SavedWindow read = savedWindowFromJson(json::parse(record.dump()).value(), &skipped);
    EXPECT_EQ(skipped, 1) << "the split without a tab id";
    ASSERT_EQ(read.tabs.size(), 3u);

    BrowserModel::Options options;
    options.preferences = &Window::preferences();
    options.session =
        BrowserSession::make(BrowserSession::Contents{.file = {Window::unsavedSessionPath()}, .saves = false});
    options.restoring = read;
    auto model = BrowserModel::make(std::move(options));
    ASSERT_EQ(model->splits.get().size(), 1u)
        << "a tab in a second split, a missing tab and a tab beside itself are dropped";
    EXPECT_EQ(model->splits.get().front(), (TabSplit{a, b, 1 - TabSplit::kNarrowest}));
}

}  // namespace
}  // namespace vesk::testing
