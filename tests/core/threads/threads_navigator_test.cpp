/*
 * Checks that opening a thread page records the page in the navigator and moves the window to the
 * projects surface where its mode permits, and that a project path maps to a repeatable draft ID.
 * Each case builds its own window and navigator, so nothing carries over between cases.
 */
#include "core/threads/threads_navigator.h"

#include <set>

#include "core/base/identifiers.h"
#include "core/browser/window_fixture.h"

namespace vesk {
namespace {

using testing::Window;

TEST(ThreadsNavigator, OpensThePageAndSwitchesOnlyAWindowThatCan) {
    struct Case {
        BrowsingMode mode;
        BrowserSurface before;
        BrowserSurface after;
    };
    for (auto [mode, before, after] : {Case{BrowsingMode::normal, BrowserSurface::browse, BrowserSurface::projects},
                                       Case{BrowsingMode::normal, BrowserSurface::projects, BrowserSurface::projects},
                                       Case{BrowsingMode::private_, BrowserSurface::browse, BrowserSurface::browse}}) {
        Window window("a", {}, "a", mode);
        // The case table counts on a new window starting on browse, so toggling is needed just for
        // the case that begins on projects.
        if (before != BrowserSurface::browse) window.model->toggleSurface(before);
        ThreadsNavigator navigator;
        navigator.openFullThread(std::nullopt, "/work/p", *window.model);
        // The page is recorded for the private window too, although its surface then stays on
        // browse.
        EXPECT_EQ(navigator.fullThread.get(), (ThreadsNavigator::FullThread{"/work/p", std::nullopt}));
        EXPECT_EQ(window.model->surface.get(), after);
    }
}

TEST(ThreadsNavigator, DraftIDsAreStableVersionFourUUIDsPerProject) {
    std::string first = ThreadsNavigator::draftID("/home/u/project");
    EXPECT_EQ(first, ThreadsNavigator::draftID("/home/u/project"));
    EXPECT_EQ(normalizedUUID(first), first);
    EXPECT_EQ(first[14], '4');                             // version nibble
    EXPECT_EQ(first.substr(19), "8000-000000000000");      // variant bits 10, the rest zero
    std::set<std::string> ids;
    // The paths differ by one added character, by letter case or by being empty; five distinct IDs
    // mean that none are folded together.
    for (const char* project : {"/home/u/project", "/home/u/project2", "/", "", "/home/u/Project"}) {
        ids.insert(ThreadsNavigator::draftID(project));
    }
    EXPECT_EQ(ids.size(), 5u);
    // FNV-1a of "" is the offset basis 0x811C9DC5, written least significant byte first.
    EXPECT_EQ(ThreadsNavigator::draftID("").substr(0, 8), "C59D1C81");
}

}  // namespace
}  // namespace vesk
