// What an address field gathers from its window for its suggestions.

#include "../browser/window_fixture.h"

#include "core/addressbar/address_history.h"
#include "core/addressbar/address_inputs.h"

namespace vesk::testing {
namespace {

std::string described(const AddressSuggestions::Tab& tab) { return tab.title + (tab.group ? "@" + *tab.group : ""); }

// The user's tabs in order with their manual group, never an agent's; the bookmarks as they are;
// the history's matches only when there is a history.
TEST(AddressInputs, TakeTheUsersTabsWithTheirGroupsTheBookmarksAndTheHistory) {
    Window window("a b c d", {{"Work", {"b", "d"}}}, "a");
    window.tab("c")->agentOwner = "thread-1";
    const std::vector<Bookmark> bookmarks{{"1", "Docs", "https://docs.example/", std::nullopt, std::nullopt}};
    window.model->bookmarks.set(bookmarks);
    auto history = std::make_shared<AddressHistory>();
    HistoryVisit visit;
    visit.url = "https://docs.example/guide";
    visit.title = "Docs guide";
    visit.visitedAt = visit.lastVisitedAt = now();
    history->record(visit);

    auto in = address_inputs::fromBrowser("docs", *window.model, history.get());
    EXPECT_EQ(in.query, "docs");
    std::vector<std::string> tabs;
    for (const auto& tab : in.tabs) tabs.push_back(described(tab));
    EXPECT_EQ(tabs, (std::vector<std::string>{"a", "b@Work", "d@Work"}));
    EXPECT_EQ(in.tabs.front().id, window.id("a"));
    EXPECT_EQ(in.tabs.front().url, "https://a.example/");
    EXPECT_EQ(in.bookmarks, bookmarks);
    ASSERT_EQ(in.history.size(), 1u);
    EXPECT_EQ(in.history.front().url, "https://docs.example/guide");

    EXPECT_TRUE(address_inputs::fromBrowser("docs", *window.model, nullptr).history.empty());
}

}  // namespace
}  // namespace vesk::testing
