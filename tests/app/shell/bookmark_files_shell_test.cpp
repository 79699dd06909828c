// Bookmarks › Import from File… and Export to File… in the running application.

#include <gtest/gtest.h>

#include "app/shell/main_menu.h"
#include "core/bookmarkhtml/netscape_bookmarks.h"
#include "shell_fixture.h"
#include "support/folders.h"

namespace vesk::testing {
namespace {

// Drives the bookmark import and export commands with the file chooser replaced by a function that
// answers from `chosen`. A test sets `chosen`, activates the action, and then reads the result
// from the session's bookmarks and the front toast. One import of a damaged file, one of a whole
// file and an export follow each other in the same application, so each step starts from the state
// the last one left.
class BookmarkFilesShell : public ShellFixture {
protected:
    // No value stands for a cancelled dialog, and that is also the initial state.
    std::optional<std::filesystem::path> chosen;
    std::vector<bool> asked;  // whether each question was for a file to save
    std::unique_ptr<VeskAppDelegate> app;
    std::unique_ptr<MainMenu> menu;

    void SetUp() override {
        chooseBookmarkFile = [this](Gtk::Window*, bool save, auto answer) {
            asked.push_back(save);
            answer(chosen);
        };
        writeSession({{""}});
        app = makeDelegate();
        app->startup();
        app->activate();
        menu = std::make_unique<MainMenu>(testApplication(), *app);
    }
    void TearDown() override { app->shutdown(); }

    // Returns a copy of the toast at the front of the list, or nothing when no toast is showing,
    // so callers test it before reading its fields.
    std::optional<ToastCenter::Toast> lastToast() {
        const auto& shown = app->frontToasts().toasts().get();
        if (shown.empty()) return std::nullopt;
        return shown.front();
    }
};

TEST_F(BookmarkFilesShell, TheBookmarksMenuImportsAndExportsAFileAndADamagedOneImportsNothing) {
    std::vector<std::string> all;
    labels(G_MENU_MODEL(menu->menubar()->gobj()), all);
    auto at = std::ranges::find(all, "Bookmark Page…");
    ASSERT_NE(at, all.end());
    // The range ends before `at + 3`, so it covers exactly the two labels after "Bookmark Page…"
    // and checks their order as well.
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 3),
              (std::vector<std::string>{"Import from File…", "Export to File…"}));

    // A cancelled choice changes nothing.
    testApplication().activate_action("importBookmarksFile");
    EXPECT_EQ(asked, std::vector<bool>{false});
    EXPECT_TRUE(app->session()->bookmarks.get().empty());
    EXPECT_FALSE(lastToast());

    std::filesystem::path damaged = folder / "damaged.html";
    std::string firefox = readFile(fixturesFolder() / "bookmarks" / "firefox-esr-export.html");
    // Cutting the export in half leaves folders open, which is the damage the error message
    // describes.
    writeFile(damaged, firefox.substr(0, firefox.size() / 2));
    chosen = damaged;
    testApplication().activate_action("importBookmarksFile");
    // No toast has been shown before this point, so the first one to appear belongs to the damaged
    // file.
    ASSERT_TRUE(runUntil([&] { return lastToast().has_value(); }));
    EXPECT_EQ(lastToast()->kind, ToastCenter::Kind::error);
    EXPECT_EQ(lastToast()->text,
              "The bookmarks file could not be read. Its folders do not all close, so the file may have "
              "been cut short. Nothing was imported.");
    EXPECT_TRUE(app->session()->bookmarks.get().empty());
    EXPECT_TRUE(app->session()->bookmarkFolders.get().empty());

    chosen = fixturesFolder() / "bookmarks" / "firefox-esr-export.html";
    testApplication().activate_action("importBookmarksFile");
    // The wait is for the bookmarks and not for a toast, because the error toast from the step
    // before could satisfy such a wait.
    ASSERT_TRUE(runUntil([&] { return app->session()->bookmarks.get().size() == 5; }));
    EXPECT_EQ(lastToast()->text,
              "Imported 5 bookmarks from firefox-esr-export.html. Your bookmarks are in the Bookmarks menu.");
    EXPECT_EQ(app->session()->bookmarkFolders.get(), std::vector<std::string>{"Empty"});

    chosen = folder / "exported.html";
    testApplication().activate_action("exportBookmarksFile");
    EXPECT_EQ(asked.back(), true);
    // There is no wait here: the export has to be complete when the action returns.
    ASSERT_TRUE(std::filesystem::exists(*chosen));
    EXPECT_EQ(lastToast()->text, "Your bookmarks are saved in exported.html.");
    // Both files go through the same reader, so they are compared by their bookmarks and not by
    // their markup. Equal counts plus a match for each original bookmark show that none was lost;
    // their order is not compared.
    auto again = NetscapeBookmarks::read(readFile(*chosen));
    auto original = NetscapeBookmarks::read(firefox);
    ASSERT_EQ(again.bookmarks.size(), original.bookmarks.size());
    for (const auto& each : original.bookmarks) {
        auto same = std::ranges::find(again.bookmarks, each);
        EXPECT_NE(same, again.bookmarks.end()) << each.title;
    }
}

}  // namespace
}  // namespace vesk::testing
