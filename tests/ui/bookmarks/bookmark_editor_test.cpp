// The bookmark editor in a real window: it opens from the page's bookmark command, names and moves
// the bookmark when it closes, and "Remove" takes the bookmark back.

#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/browser/window_fixture.h"
#include "support/rendering.h"
#include "ui/bookmarks/bookmark_editor.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"

namespace vesk {
namespace {

// Opens the bookmark editor on a real anchor button through the model's bookmark command, changes
// name or folder in the popover, closes it and reads the result from the session's bookmarks. The
// model's bookmarkID ties the two sides together: it is set while a bookmark is edited and empty
// again after closing. Folders are stored as one string, with nested names joined by the separator
// seen here.
const std::string kReports = "Work \u203A Reports";


class BookmarkEditorTest : public ::testing::Test {
protected:
    testing::Window window{"docs wiki", {}, "docs"};
    Gtk::Window host;
    Gtk::Button anchor{"Address"};
    std::unique_ptr<BookmarkEditorPopover> popover;
    int published = 0;

    void SetUp() override {
        DesignSystem::shared();
        host.set_default_size(520, 420);
        anchor.set_valign(Gtk::Align::START);
        host.set_child(anchor);
        host.present();
        popover = std::make_unique<BookmarkEditorPopover>(window.model, anchor);
        ASSERT_TRUE(testing::runUntil([&] { return anchor.get_mapped(); }));
        // Counts how often the bookmark list is published, so a test can tell a close that changed
        // nothing from one that wrote the same values again.
        window.session->bookmarks.observe([this] { ++published; });
    }
    void TearDown() override {
        // The popover hangs on the anchor inside the host window, so it has to go before that
        // window is destroyed.
        popover.reset();
        host.destroy();
    }

    const std::vector<Bookmark>& bookmarks() { return window.session->bookmarks.get(); }
    BookmarkEditor& editor() { return *popover->editor(); }
    void open() {
        window.model->bookmarkPage();
        ASSERT_TRUE(testing::runUntil([&] { return popover->get_visible() && popover->editor(); }));
    }
    void closed() { ASSERT_TRUE(testing::runUntil([&] { return !popover->get_visible(); })); }
};

TEST_F(BookmarkEditorTest, BookmarkingAPageShowsItAsAddedAndDoneKeepsOne) {
    open();
    EXPECT_EQ(testing::shownLabels(editor()), "Bookmark added|Name|Folder|Bookmarks Bar|Remove|Done|");
    EXPECT_EQ(editor().name().text(), "docs");
    ASSERT_EQ(bookmarks().size(), 1u);
    EXPECT_EQ(published, 1);

    // Blanks alone count as a cleared name, so the title falls back to the page's host instead of
    // being stored as spaces.
    editor().name().setText("   ");
    g_signal_emit_by_name(editor().done().gobj(), "clicked");
    closed();
    EXPECT_EQ(window.model->bookmarkEditor.bookmarkID.get(), std::nullopt);
    ASSERT_EQ(bookmarks().size(), 1u);
    EXPECT_EQ(bookmarks()[0].title, "docs.example") << "a cleared name becomes the host";

    open();  // the page has a bookmark now: the same one is edited
    // The first 14 characters are exactly the heading and its bar, which tells an edit from an
    // addition without repeating the remaining labels.
    EXPECT_EQ(testing::shownLabels(editor()).substr(0, 14), "Edit bookmark|");
    EXPECT_EQ(bookmarks().size(), 1u);
    int before = published;
    popover->popdown();  // dismissed without a change: nothing published
    closed();
    EXPECT_EQ(published, before);
    EXPECT_EQ(window.model->bookmarkEditor.bookmarkID.get(), std::nullopt);
}

TEST_F(BookmarkEditorTest, RemoveTakesBackTheBookmarkJustAdded) {
    window.session->editBookmarks([](BookmarkCollection& c) { c.add("https://other.example/", "Other"); });
    // This is a copy, as bookmarks() returns a reference to the live list. Comparing whole lists
    // also proves that the other bookmark kept its place and content.
    auto before = bookmarks();
    open();
    g_signal_emit_by_name(editor().remove().gobj(), "clicked");
    closed();
    EXPECT_EQ(bookmarks(), before);
    EXPECT_EQ(window.model->bookmarkEditor.bookmarkID.get(), std::nullopt);
}

TEST_F(BookmarkEditorTest, AnotherFolderMovesTheBookmarkToItsEnd) {
    window.session->editBookmarks([](BookmarkCollection& c) {
        c.add("https://docs.example/", "Docs");
        c.add("https://a.example/", "A", kReports);
        c.folders.push_back("Reading");
    });
    open();
    EXPECT_EQ(testing::shownLabels(editor()).substr(0, 14), "Edit bookmark|");
    editor().folder().activate_action("folder.choose", Glib::Variant<Glib::ustring>::create(kReports));
    EXPECT_EQ(std::string(editor().folder().face().get_text()), kReports);
    g_signal_emit_by_name(editor().name().input().gobj(), "activate");  // Return in the name closes
    closed();
    ASSERT_EQ(bookmarks().size(), 2u);
    // The page's bookmark started at index 0 with A after it. Moving it to A's folder puts it
    // behind A, so it is now at index 1.
    EXPECT_EQ(bookmarks()[1].url, "https://docs.example/");
    EXPECT_EQ(bookmarks()[1].folder, kReports);

    using Choice = bookmark_folders::Choice;
    // The bar comes first and has no folder value. A nested folder shows its last name with four
    // spaces before it, while the value keeps the full path, so "Work › Reports" is listed as an
    // indented "Reports".
    EXPECT_EQ(bookmark_folders::choices({"Work", kReports, "Reading"}),
              (std::vector<Choice>{{std::nullopt, "Bookmarks Bar"}, {"Work", "Work"}, {kReports, "    Reports"},
                                   {"Reading", "Reading"}}));
    EXPECT_EQ(bookmark_folders::choices({}), (std::vector<Choice>{{std::nullopt, "Bookmarks Bar"}}));
}

// The band layout keeps the page strip, hidden, beside the card: both carry an editor that follows
// the same bookmark, and the hidden one must not write back what it loaded.
TEST_F(BookmarkEditorTest, AHiddenEditorOfTheSameBookmarkUndoesNoEdit) {
    window.session->editBookmarks([](BookmarkCollection& c) { c.folders.push_back("Reading"); });
    // A GTK widget has one parent at a time, so the anchor must leave the window before the column
    // can take it.
    host.unset_child();
    Gtk::Box column{Gtk::Orientation::VERTICAL, 0};
    Gtk::Button strip{"Strip"};
    strip.set_visible(false);
    column.append(anchor);
    column.append(strip);
    host.set_child(column);
    ASSERT_TRUE(testing::runUntil([&] { return anchor.get_mapped(); }));
    struct Case {
        const char* name;
        bool hiddenFirst;
        std::function<void(BookmarkEditor&)> edit;
        std::string title;
        std::optional<std::string> folder;
    };
    // The cases build on one bookmark: it is named "Guide", then "Manual", and the third case
    // moves it while expecting "Manual" to remain. Changing their order changes the expected
    // values.
    const Case cases[] = {
        {"rename, hidden made after", false, [](BookmarkEditor& e) { e.name().setText("Guide"); }, "Guide", std::nullopt},
        {"rename, hidden made before", true, [](BookmarkEditor& e) { e.name().setText("Manual"); }, "Manual", std::nullopt},
        {"move, hidden made after", false,
         [](BookmarkEditor& e) { e.folder().activate_action("folder.choose", Glib::Variant<Glib::ustring>::create("Reading")); },
         "Manual", "Reading"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<BookmarkEditorPopover> hidden;
        if (c.hiddenFirst) {
            // The visible popover from before is dropped and made again after the hidden one,
            // which reverses the order in which the two editors are created.
            popover.reset();
            hidden = std::make_unique<BookmarkEditorPopover>(window.model, strip);
            popover = std::make_unique<BookmarkEditorPopover>(window.model, anchor);
        } else {
            hidden = std::make_unique<BookmarkEditorPopover>(window.model, strip);
        }
        open();
        c.edit(editor());
        g_signal_emit_by_name(editor().done().gobj(), "clicked");
        closed();
        ASSERT_EQ(bookmarks().size(), 1u) << c.name;
        EXPECT_EQ(bookmarks()[0].title, c.title) << c.name;
        EXPECT_EQ(bookmarks()[0].folder, c.folder) << c.name;
        hidden.reset();
    }
    // The column and the strip are local and end with this test, while the window and the popover
    // belong to the fixture, so both are detached before the locals go.
    popover.reset();
    host.unset_child();
}

TEST_F(BookmarkEditorTest, ScreenshotsInLightAndDark) {
    window.session->editBookmarks([](BookmarkCollection& c) { c.folders.push_back("Reading \u203A Long folder name"); });
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        open();
        editor().folder().select("Reading \u203A Long folder name");
        EXPECT_TRUE(testing::runUntil([&] { return testing::drawsSomething(editor()); }, 20000)) << dark;
        testing::render(*popover, testing::screenshotPath(dark ? "bookmark-editor-dark.png" : "bookmark-editor-light.png"));
        popover->popdown();
        closed();
    }
    // The appearance settings are shared by the process, so the override is lifted to keep later
    // tests from running dark.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk
