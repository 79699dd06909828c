// The bookmarks manager window: one per process, the list follows the folder and the search, the
// form saves only what the user changed, and the window keeps its size.

#include <gtest/gtest.h>

#include "core/browser/window_fixture.h"
#include "support/rendering.h"
#include "ui/bookmarks/bookmarks_window.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"

namespace vesk {
namespace {

class BookmarksWindowTest : public ::testing::Test {
protected:
    testing::Window browser{"docs", {}, "docs"};
    BookmarksWindow manager{testing::Window::preferences()};
    std::vector<std::string> opened;

    void SetUp() override {
        DesignSystem::shared();
        testing::Window::preferences().remove("VeskBookmarks");
        auto add = [&](const std::string& title, std::optional<std::string> folder) {
            return browser.session->editBookmarks(
                [&](BookmarkCollection& c) { return c.add("https://" + title + ".example/", title, folder); });
        };
        add("planner", std::nullopt);
        add("caf\u00E9 weekly", "Work \u203A Reports");
        for (const char* name : {"one", "two", "three"}) add(name, "Reading");
    }
    void TearDown() override {
        if (manager.window()) manager.window()->close();
        testing::runUntil([] { return false; }, 50);
    }
    void show() {
        manager.show(browser.session, [this](const std::string& url, LinkDisposition) { opened.push_back(url); });
        ASSERT_TRUE(testing::runUntil([&] { return manager.window() && manager.window()->get_mapped(); }));
    }
    BookmarksManagerModel& model() { return *manager.model(); }
};

TEST_F(BookmarksWindowTest, ListsTheFolderSearchesAndTitlesTheFolderDeletion) {
    show();
    EXPECT_EQ(manager.window()->get_title(), "Bookmarks");
    EXPECT_EQ(manager.list()->title().get_text(), "Bookmarks Bar");
    EXPECT_EQ(manager.list()->count().get_text(), "1 bookmark");
    model().selection.set({browser.session->bookmarks.get()[0].id});
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        testing::runUntil([] { return false; }, 100);
        testing::render(*manager.window(), testing::screenshotPath(dark ? "bookmarks-manager-dark.png" : "bookmarks-manager-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    model().selection.set({});

    manager.list()->search().setText("cafe report");
    EXPECT_EQ(model().query.get(), "cafe report");
    EXPECT_EQ(manager.list()->title().get_text(), "Search results");
    ASSERT_EQ(manager.list()->shownIDs().size(), 1u);

    manager.list()->search().setText("nothing-here ");
    EXPECT_EQ(manager.list()->count().get_text(), "0 bookmarks");
    EXPECT_EQ(manager.list()->empty().get_text(), "No bookmark matches \u201Cnothing-here\u201D.");

    model().query.set("");
    model().setFolder("Reading");
    EXPECT_EQ(manager.list()->shownIDs().size(), 3u);
    EXPECT_EQ(folderDeleteTitle(model().collection.get(), "Reading"), "Delete \u201CReading\u201D and the 3 bookmarks in it?");
    EXPECT_EQ(folderDeleteTitle(model().collection.get(), "Work"), "Delete \u201CWork\u201D and the bookmark in it?");
    EXPECT_EQ(openTitle(3), "Open 3 in New Tabs");
    EXPECT_EQ(openTitle(1), "Open in New Tab");
}

TEST_F(BookmarksWindowTest, TheFormSavesOnlyWhatTheUserChanged) {
    show();
    const std::string id = browser.session->bookmarks.get()[0].id;
    model().selection.set({id});
    ASSERT_TRUE(manager.detail()->nameField());
    EXPECT_EQ(manager.detail()->nameField()->text(), "planner");

    // Renamed elsewhere while the form shows: leaving the form untouched keeps that name.
    browser.session->editBookmarks([&](BookmarkCollection& c) { c.update(id, std::string("Renamed elsewhere")); });
    manager.detail()->commit();
    EXPECT_EQ(browser.session->bookmarks.get()[0].title, "Renamed elsewhere");

    // A refused address shows the message and still saves the new name.
    manager.detail()->nameField()->setText("Planner");
    manager.detail()->addressField()->setText("not an address");
    manager.detail()->addressField()->signalSubmit().emit();
    EXPECT_EQ(browser.session->bookmarks.get()[0].title, "Planner");
    EXPECT_EQ(browser.session->bookmarks.get()[0].url, "https://planner.example/");
    EXPECT_EQ(manager.detail()->addressField()->text(), "not an address");
    EXPECT_NE(testing::shownLabels(*manager.detail()).find("Enter a web address, such as example.com."), std::string::npos);

    manager.detail()->addressField()->setText("planner.example/new");
    manager.detail()->addressField()->signalSubmit().emit();
    EXPECT_EQ(browser.session->bookmarks.get()[0].url, "https://planner.example/new");
    EXPECT_EQ(testing::shownLabels(*manager.detail()).find("Enter a web address"), std::string::npos);
}

TEST_F(BookmarksWindowTest, OneWindowThatReopensAtTheTopLevelInItsStoredSize) {
    show();
    Gtk::Window* first = manager.window();
    model().setFolder("Reading");
    model().query.set("one");
    show();
    EXPECT_EQ(manager.window(), first) << "shown again, the same window";
    EXPECT_EQ(model().query.get(), "one");
    ASSERT_TRUE(testing::runUntil([&] { return manager.window()->get_width() > 0; }));
    EXPECT_EQ(manager.window()->get_width(), BookmarksWindow::width);

    manager.window()->set_default_size(1000, 640);
    ASSERT_TRUE(testing::runUntil([&] { return manager.window()->get_width() == 1000; }));
    manager.window()->close();
    ASSERT_EQ(manager.window(), nullptr);
    show();
    EXPECT_EQ(model().folder(), std::nullopt);
    EXPECT_EQ(model().query.get(), "");
    EXPECT_EQ(manager.list()->title().get_text(), "Bookmarks Bar");
    int w = 0, h = 0;
    manager.window()->get_default_size(w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 640);
}

}  // namespace
}  // namespace vesk
