// The Bookmarks menu's state follows the session's bookmarks after a quiet 300 ms.

#include <chrono>

#include <gtest/gtest.h>

#include "core/bookmarksscreen/bookmark_menu_state.h"
#include "core/browser/browser_session.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

// Everything here goes through the session, never straight to the menu state, so the test covers
// the whole path from an edit to a published tree.
TEST(BookmarkMenuState, FollowsRenamesAfterTheDebounceAndIgnoresDeclaredFolders) {
    TempFolder folder;
    auto session = BrowserSession::load(SessionFile{folder / "session.json"});
    std::string id = session->editBookmarks([](BookmarkCollection& c) { return c.add("https://a.example/", "A"); });
    BookmarkMenuState state;
    int published = 0;
    state.tree.observe([&] { ++published; });
    state.bind(session);
    ASSERT_EQ(state.tree.get().items.size(), 1u) << "bound at once";
    // Binding publishes the first tree at once. The count starts again from zero so that it holds
    // only what the edits cause.
    published = 0;

    // The clock starts before the first edit, so the wait measured covers the whole burst. The
    // bound of 290 leaves 10 ms of slack below the debounce for timer rounding.
    auto started = std::chrono::steady_clock::now();
    for (const char* name : {"B", "C", "Renamed"}) {
        session->editBookmarks([&](BookmarkCollection& c) { c.update(id, std::string(name)); });
    }
    ASSERT_TRUE(runUntil([&] { return published > 0; }));
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(290));
    EXPECT_EQ(state.tree.get().items[0].title, "Renamed");
    EXPECT_EQ(published, 1) << "a burst rebuilds once";

    session->editBookmarks([](BookmarkCollection& c) { c.folders.push_back("Empty"); });
    session->editBookmarks([](BookmarkCollection& c) { c.bookmarks[0].source = "Elsewhere"; });
    // The wait has to outlast the 300 ms debounce. A shorter one would pass even if a rebuild were
    // still on its way.
    spin(450);
    EXPECT_EQ(published, 1) << "nothing the menu shows changed";
}

TEST(BookmarkMenuState, FollowsAFolderMovedAmongTheBookmarks) {
    TempFolder folder;
    auto session = BrowserSession::load(SessionFile{folder / "session.json"});
    session->editBookmarks([](BookmarkCollection& c) {
        c.add("https://a.example/", "A");
        c.add("https://w.example/", "W", "Work");
    });
    BookmarkMenuState state;
    state.bind(session);
    using Kind = BookmarkMenuTree::Slot::Kind;
    ASSERT_EQ(state.tree.get().order.size(), 2u);
    EXPECT_EQ(state.tree.get().order.front().kind, Kind::item);

    // Only the folder's place changes: the bookmarks stay as they were.
    session->editBookmarks([](BookmarkCollection& c) {
        // This one entry is enough to bring the folder in front of A. No bookmark changes, so a
        // state that compared only the bookmarks would miss the edit.
        c.places.push_back({false, "Work", std::nullopt, std::nullopt, std::nullopt});
    });
    ASSERT_TRUE(runUntil([&] { return state.tree.get().order.front().kind == Kind::folder; }));
}

}  // namespace
}  // namespace vesk::testing
