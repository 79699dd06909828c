#include <gtest/gtest.h>

#include "core/base/main_loop.h"
#include "core/browser/browser_session.h"
#include "core/browsingdata/quit_clearing.h"
#include "core/files/preferences.h"
#include "support/testing.h"

namespace vesk {
namespace {

// What a quit asked of the cleaner's services; the website data answers on a later turn, or never.
struct QuitServices {
    std::vector<std::optional<Date>> historySince;
    std::vector<std::pair<std::set<std::string>, std::optional<Date>>> websiteRemovals;
    bool websiteAnswers = true;

    BrowsingDataCleaner::Services services() {
        BrowsingDataCleaner::Services s;
        s.clearHistory = [this](std::optional<Date> since, auto done) {
            historySince.push_back(since);
            main_loop::post([done] { done(HistoryRemoval{}, std::nullopt); });
        };
        s.forgetClosed = [] { return 0; };
        s.websiteDataTypes = {"cookies", "localStorage", "diskCache"};
        s.removeWebsiteData = [this](const std::set<std::string>& types, std::optional<Date> since,
                                     BrowsingDataCleaner::Done done) {
            websiteRemovals.emplace_back(types, since);
            if (websiteAnswers) main_loop::post([done] { main_loop::post([done] { done(std::nullopt); }); });
        };
        s.now = [] { return vesk::now(); };
        return s;
    }
};

TEST(QuitClearing, ClearsTheChosenKindsFromAllTimeBeforeAnswering) {
    using Kinds = BrowsingDataKinds;
    struct Case {
        const char* name;
        std::optional<bool> enabled;
        std::optional<int> kinds;
        bool answers;
        bool cleared;
        std::size_t history, website;
        std::set<std::string> types;
    };
    const Case cases[] = {
        {"off by default", std::nullopt, std::nullopt, true, true, 0, 0, {}},
        {"off", false, Kinds::history | Kinds::siteData, true, true, 0, 0, {}},
        // Twice: what the engine was still writing during the first pass goes with the second.
        {"on, the default kinds", true, std::nullopt, true, true, 2, 2, {"cookies", "diskCache", "localStorage"}},
        {"on, cookies only", true, Kinds::siteData, true, true, 0, 2, {"cookies", "localStorage"}},
        {"on, nothing chosen", true, 0, true, true, 0, 0, {}},
        {"the engine never answers", true, Kinds::history | Kinds::cache, false, false, 1, 1, {"diskCache"}},
    };
    for (const auto& c : cases) {
        testing::TempFolder folder;
        Preferences preferences{folder / "preferences.json"};
        if (c.enabled) preferences.set(quit_clearing::enabledKey, *c.enabled);
        if (c.kinds) preferences.set(quit_clearing::kindsKey, *c.kinds);
        QuitServices services;
        services.websiteAnswers = c.answers;
        auto cleaner = BrowsingDataCleaner::make(services.services());
        EXPECT_EQ(quit_clearing::clearNow(*cleaner, preferences, 500), c.cleared) << c.name;
        EXPECT_EQ(services.historySince.size(), c.history) << c.name;
        ASSERT_EQ(services.websiteRemovals.size(), c.website) << c.name;
        for (const auto& since : services.historySince) EXPECT_EQ(since, std::nullopt) << c.name << ": all time";
        if (c.website == 0) continue;
        EXPECT_EQ(services.websiteRemovals[0].first, c.types) << c.name;
        EXPECT_EQ(services.websiteRemovals[0].second, std::nullopt) << c.name << ": all time";
        // Returned only once the cleaner was done: nothing of it is left running.
        EXPECT_EQ(cleaner->isClearing.get(), !c.answers) << c.name;
    }
}

// The session a quit writes: back lists and the closed window go only with history, and the
// tabs themselves only when the user chose to reopen nothing.
TEST(QuitClearing, TheSessionKeepsTheTabsPagesOnlyWhenHistoryGoes) {
    using Kinds = BrowsingDataKinds;
    struct Case {
        const char* name;
        std::string preferences;
        std::size_t windows;
        bool backLists;
    };
    const std::string on = R"("VeskClearDataOnQuit": true)";
    const Case cases[] = {
        {"not clearing", "{}", 1, true},
        {"clearing without history",
         "{" + on + R"(, "VeskClearDataOnQuitKinds": )" + std::to_string(Kinds::siteData) + "}", 1, true},
        {"clearing history", "{" + on + "}", 1, false},
        {"clearing history, reopening nothing", "{" + on + R"(, "VeskClearDataOnQuitReopensTabs": false})", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        testing::writeFile(folder / "preferences.json", c.preferences);
        Preferences preferences(folder / "preferences.json");
        SavedWindow window = SavedWindow::fresh();
        SavedTab tab = SavedTab::fresh();
        tab.url = "https://a.example/third";
        tab.sessionState = "back list";
        window.tabs = {tab};
        FoldedTabGroup folded{"g", "Trip", "", vesk::now(), {tab}};
        auto session = BrowserSession::make({.file = {folder / "session.json"}, .folded = {folded}});
        session->windows = [window] { return std::vector<SavedWindow>{window}; };
        session->closedWindow = [window] { return std::optional<SavedWindow>{window}; };

        quit_clearing::trimSession(*session, preferences);
        Session written = session->snapshot();
        ASSERT_TRUE(written.windows);
        EXPECT_EQ(written.windows->size(), c.windows);
        for (const auto& kept : *written.windows) {
            ASSERT_EQ(kept.tabs.size(), 1u);
            EXPECT_EQ(kept.tabs[0].url, tab.url);
            EXPECT_EQ(kept.tabs[0].sessionState.has_value(), c.backLists);
        }
        EXPECT_EQ(written.closedWindow.has_value(), c.backLists);
        ASSERT_TRUE(written.folded);
        EXPECT_EQ(written.folded->at(0).tabs.at(0).sessionState.has_value(), c.backLists);
    }
}

}  // namespace
}  // namespace vesk
