// The bookmarks manager window: one per process, the list follows the folder and the search, the
// form saves only what the user changed, and the window keeps its size.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include <gtkmm/messagedialog.h>

#include "core/browser/window_fixture.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/bookmarks/bookmarks_window.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/vesk_color.h"

namespace vesk {
namespace {

// Drives the bookmarks manager on a live display, through its model and widgets directly or
// through real X input, and checks both the widgets and the browser session's stored bookmarks. A
// test calls show() first, because the model, list, sidebar and form are reached through the open
// manager. Changes reach the screen through the GTK main loop, so tests poll with
// testing::runUntil before they measure a row or send it a pointer. Appearance overrides and
// preferences are shared beyond one test, so they are reset here or at a test's end.
class BookmarksWindowTest : public ::testing::Test {
protected:
    // Declared before the manager so that it is destroyed after it: the session handed to
    // manager.show() lives in this browser.
    testing::Window browser{"docs", {}, "docs"};
    BookmarksWindow manager{testing::Window::preferences()};
    // Filled by the callback that show() gives the manager; a test that expects no bookmark to
    // open checks that it stays empty.
    std::vector<std::string> opened;

    void SetUp() override {
        DesignSystem::shared();
        // The manager is built on these same preferences, so a value left by an earlier test, such
        // as a window size, would change what this one sees.
        testing::Window::preferences().remove("VeskBookmarks");
        auto add = [&](const std::string& title, std::optional<std::string> folder) {
            return browser.session->editBookmarks(
                [&](BookmarkCollection& c) { return c.add("https://" + title + ".example/", title, folder); });
        };
        // Five bookmarks in all: "planner" at the top level, one inside the nested folder "Work ›
        // Reports", and three in "Reading". Tests rely on these counts, on "planner" being first
        // in the session, and on the order one, two, three.
        add("planner", std::nullopt);
        add("caf\u00E9 weekly", "Work \u203A Reports");
        for (const char* name : {"one", "two", "three"}) add(name, "Reading");
    }
    void TearDown() override {
        if (manager.window()) manager.window()->close();
        // The condition is never true, so this turns the main loop for the whole 50 and lets the
        // work queued by close() run before the members are destroyed.
        testing::runUntil([] { return false; }, 50);
    }
    // Returns once the window is mapped. It is void because ASSERT_TRUE needs that, and a failed
    // assertion leaves this helper, not the calling test. Calling it while the window is open is
    // allowed.
    void show() {
        manager.show(browser.session, [this](const std::string& url, LinkDisposition) { opened.push_back(url); });
        ASSERT_TRUE(testing::runUntil([&] { return manager.window() && manager.window()->get_mapped(); }));
    }
    // Dereferences without a check, so the manager must be open. A reopened manager starts from
    // fresh state; fetch the model again instead of keeping this reference across a close.
    BookmarksManagerModel& model() { return *manager.model(); }

    // Runs xdotool on the manager, which gets the keyboard first, while the main loop turns (a drag
    // needs GTK to answer as the pointer moves).
    bool xdotool(const std::string& actions) {
        std::string window = testing::windowID(*manager.window());
        EXPECT_TRUE(testing::focusWindow(window)) << "the X server did not focus the manager";
        // -1 means still running. It is atomic because the worker thread writes it while the main
        // loop's condition reads it.
        std::atomic<int> status{-1};
        std::thread run([&] { status = testing::runXdotool(window, actions); });
        bool ran = testing::runUntil([&] { return status != -1; }, 20000);
        // The join comes before any return even when the wait timed out: the thread uses the local
        // variables by reference, and destroying a joinable std::thread ends the process.
        run.join();
        EXPECT_EQ(status, 0) << actions;
        return ran && status == 0;
    }
    // "mousemove" to a point of `widget`, in the window's coordinates; `fy` is the height's fraction.
    std::string over(Gtk::Widget& widget, double fy = 0.5) {
        // The point is the widget's horizontal centre. For a widget 200 wide and 40 high, an `fy`
        // of 0.25 gives (100, 10) inside it, then shifted to the window's origin. An `fy` below 0
        // gives a point above the widget, which the drag uses. The trailing space lets callers
        // append the next action directly.
        double x = 0, y = 0;
        EXPECT_TRUE(widget.translate_coordinates(*manager.window(), widget.get_width() / 2.0, widget.get_height() * fy, x, y));
        return "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) + " ";
    }
    // A mapped widget can still have no size before its first layout, and over() would then aim at
    // a meaningless point.
    static bool placed(Gtk::Widget& widget) { return widget.get_mapped() && widget.get_width() > 0 && widget.get_height() > 0; }
    // The list's row showing the bookmark titled `title`.
    Gtk::Widget* bookmarkRow(const std::string& title) {
        for (auto* box : testing::all<Gtk::Box>(manager.list()->list())) {
            // The data key tells bookmark rows from the other boxes inside the list. Until a
            // matching row is laid out the result is null, so callers wait for it with runUntil.
            if (box->get_data("vesk-bookmark-id") && testing::showsLabel(*box, title) && placed(*box)) return box;
        }
        return nullptr;
    }
    Gtk::Widget* folderRow(const std::string& name) {
        for (auto* row : testing::all<Gtk::ListBoxRow>(manager.sidebar()->rows())) {
            if (testing::showsLabel(*row, name) && placed(*row)) return row;
        }
        return nullptr;
    }
    // Titles come in the collection's own order, so comparing the vector also checks the result of
    // a drag.
    std::vector<std::string> titlesIn(const std::string& folder) {
        std::vector<std::string> titles;
        for (const Bookmark& b : model().collection.get().items(folder)) titles.push_back(b.title);
        return titles;
    }
    // Gives the first match, or an empty string when no title matches, so the titles used in a
    // test have to be distinct.
    std::string idOf(const std::string& title) {
        for (const Bookmark& b : model().collection.get().bookmarks)
            if (b.title == title) return b.id;
        return {};
    }
};

TEST_F(BookmarksWindowTest, ListsTheFolderSearchesAndTitlesTheFolderDeletion) {
    show();
    EXPECT_EQ(manager.window()->get_title(), "Bookmarks");
    EXPECT_EQ(manager.list()->title().get_text(), "Bookmarks Bar");
    // "Bookmarks Bar" counts the bookmarks lying directly at the top level: one of the five, with
    // those in folders left out.
    EXPECT_EQ(manager.list()->count().get_text(), "1 bookmark");
    // Selecting "planner" brings its form into the two screenshots; the selection is emptied again
    // before the search part.
    model().selection.set({browser.session->bookmarks.get()[0].id});
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // Gives the new appearance time to reach the widgets before the picture is taken.
        testing::runUntil([] { return false; }, 100);
        testing::render(*manager.window(), testing::screenshotPath(dark ? "bookmarks-manager-dark.png" : "bookmarks-manager-light.png"));
    }
    // The settings object is shared by the process, so a dark override left here would carry over
    // into later tests.
    AppearanceSettings::shared().setOverride(std::nullopt);
    model().selection.set({});

    // Matches "café weekly" in "Work › Reports": "cafe" matches without the accent, and "report"
    // is found in the folder's name whatever its case. Both words must match, though in different
    // fields.
    manager.list()->search().setText("cafe report");
    EXPECT_EQ(model().query.get(), "cafe report");
    EXPECT_EQ(manager.list()->title().get_text(), "Search results");
    ASSERT_EQ(manager.list()->shownIDs().size(), 1u);

    // The trailing space is dropped from the quoted text in the message checked below.
    manager.list()->search().setText("nothing-here ");
    EXPECT_EQ(manager.list()->count().get_text(), "0 bookmarks");
    EXPECT_EQ(manager.list()->empty().get_text(), "No bookmark matches \u201Cnothing-here\u201D.");

    model().query.set("");
    model().setFolder("Reading");
    EXPECT_EQ(manager.list()->shownIDs().size(), 3u);
    EXPECT_EQ(folderDeleteTitle(model().collection.get(), "Reading"), "Delete \u201CReading\u201D and the 3 bookmarks in it?");
    // "Work" holds no bookmark directly. The one counted is in "Work › Reports", so the question
    // covers subfolders, and a count of one is worded without a number.
    EXPECT_EQ(folderDeleteTitle(model().collection.get(), "Work"), "Delete \u201CWork\u201D and the bookmark in it?");
    EXPECT_EQ(openTitle(3), "Open 3 in New Tabs");
    EXPECT_EQ(openTitle(1), "Open in New Tab");
}

TEST_F(BookmarksWindowTest, RowsResultsAndTheFormShowAddressesAsTheAddressBarDoes) {
    struct Case {
        const char* url;
        const char* line;  // under the title in its folder
        const char* host;  // in search results and the form
    };
    const Case cases[] = {
        {"https://www.menus.example/caf%C3%A9/plat%20du%20jour", "menus.example / caf\u00E9 / plat du jour", "menus.example"},
        {"http://localhost:8080/admin/", "localhost:8080 / admin", "localhost:8080"},
        {"https://www.ports.example:8443/x", "ports.example / x", "ports.example"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Titles are shown0, shown1 and shown2. The second loop restarts `n` and counts the same
        // way, so a title finds its case again.
        std::string title = "shown" + std::to_string(n++);
        browser.session->editBookmarks([&](BookmarkCollection& b) { return b.add(c.url, title, std::nullopt); });
    }
    show();
    n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string title = "shown" + std::to_string(n++);
        // The previous case left its search in place, and the full address line is shown in the
        // folder, not in results.
        model().query.set("");
        model().setFolder(std::nullopt);
        ASSERT_TRUE(testing::runUntil([&] { return bookmarkRow(title) != nullptr; }));
        EXPECT_TRUE(testing::showsLabel(*bookmarkRow(title), c.line)) << testing::shownLabels(*bookmarkRow(title));

        manager.list()->search().input().grab_focus();  // typed, as a user searches
        manager.list()->search().setText(title);
        // A search result names the bookmark's folder first, then the host without the path,
        // separated by a middle dot with two spaces on both sides.
        std::string folderLine = std::string("Bookmarks Bar  \u00B7  ") + c.host;
        EXPECT_TRUE(testing::runUntil([&] {
            Gtk::Widget* row = bookmarkRow(title);
            return row && testing::showsLabel(*row, folderLine);
        })) << testing::shownLabels(*manager.list());

        model().selection.set({idOf(title)});
        EXPECT_TRUE(testing::runUntil([&] { return testing::showsLabel(*manager.detail(), c.host); }))
            << testing::shownLabels(*manager.detail());
        model().selection.set({});
    }
}

TEST_F(BookmarksWindowTest, ASidebarRowUnderThePointerLiesOnPaperAtSixtyPercent) {
    show();
    Gtk::Widget* row = nullptr;
    ASSERT_TRUE(testing::runUntil([&] { return (row = folderRow("Reading")) != nullptr; }));
    // Renders the sidebar and reads one pixel, 3 in from the row's left edge at half its height,
    // where the background shows. Bounds are computed again on every call, so a layout change
    // between polls does no harm.
    auto pixel = [&] {
        graphene_rect_t bounds{};
        EXPECT_TRUE(gtk_widget_compute_bounds(row->gobj(), GTK_WIDGET(manager.sidebar()->gobj()), &bounds));
        return testing::render(*manager.sidebar())
            .premultiplied(static_cast<int>(bounds.origin.x) + 3, static_cast<int>(bounds.origin.y + bounds.size.height / 2));
    };
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        const auto appearance = DesignSystem::shared().appearance();
        const VeskRGBA sunk = vesk_color::value(VeskColor::Token::paperSunk, appearance);
        const VeskRGBA paper = vesk_color::value(VeskColor::Token::paper, appearance);
        // Paper at 60% over the sunk paper, channel by channel: a sunk value of 0.90 under a paper
        // value of 1.00 gives 0.90 × 0.4 + 1.00 × 0.6 = 0.96.
        auto mix = [](double under, double over) { return under * 0.4 + over * 0.6; };
        const VeskRGBA hovered{mix(sunk.red, paper.red), mix(sunk.green, paper.green), mix(sunk.blue, paper.blue), 1};
        row->unset_state_flags(Gtk::StateFlags::PRELIGHT);
        // The poll asks for a painted frame before reading the pixel, and goes on until the colour
        // is within 2 per channel, so a change still under way is not mistaken for the result.
        EXPECT_TRUE(testing::runUntil([&] { return testing::paintedFrames(*row, 1) && testing::close(pixel(), testing::premultiplied(sunk), 2); }))
            << "the sidebar's own paper at rest: " << pixel()[0] << "," << pixel()[1] << "," << pixel()[2];
        // Hover is set as a state flag, so the real pointer's place does not matter; `false` keeps
        // the row's other flags.
        row->set_state_flags(Gtk::StateFlags::PRELIGHT, false);
        EXPECT_TRUE(testing::runUntil([&] { return testing::paintedFrames(*row, 1) && testing::close(pixel(), testing::premultiplied(hovered), 2); }));
        testing::render(*manager.window(), testing::screenshotPath(dark ? "bookmarks-sidebar-hover-dark.png" : "bookmarks-sidebar-hover-light.png"));
    }
    row->unset_state_flags(Gtk::StateFlags::PRELIGHT);
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST_F(BookmarksWindowTest, TheFormSavesOnlyWhatTheUserChanged) {
    show();
    // Kept from the start because the title changes several times below, while the id still finds
    // the bookmark.
    const std::string id = browser.session->bookmarks.get()[0].id;
    model().selection.set({id});
    ASSERT_TRUE(manager.detail()->nameField());
    EXPECT_EQ(manager.detail()->nameField()->text(), "planner");

    // Renamed elsewhere while the form shows: leaving the form untouched keeps that name.
    browser.session->editBookmarks([&](BookmarkCollection& c) { c.update(id, std::string("Renamed elsewhere")); });
    // Nothing was typed, so nothing may be written. Saving the name the form was loaded with would
    // turn the title back to "planner".
    manager.detail()->commit();
    EXPECT_EQ(browser.session->bookmarks.get()[0].title, "Renamed elsewhere");

    // A refused address shows the message and still saves the new name.
    manager.detail()->nameField()->setText("Planner");
    manager.detail()->addressField()->setText("not an address");
    manager.detail()->addressField()->signalSubmit().emit();
    EXPECT_EQ(browser.session->bookmarks.get()[0].title, "Planner");
    // The two fields are saved independently: the stored address stays as it was, while the field
    // keeps the refused text so the user can correct it.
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
    // Showing an open manager keeps its folder and search; those are reset when it opens after a
    // close.
    show();
    EXPECT_EQ(manager.window(), first) << "shown again, the same window";
    EXPECT_EQ(model().query.get(), "one");
    ASSERT_TRUE(testing::runUntil([&] { return manager.window()->get_width() > 0; }));
    EXPECT_EQ(manager.window()->get_width(), BookmarksWindow::width);

    manager.window()->set_default_size(1000, 640);
    // The resize takes effect through the main loop, so the test waits for it before closing the
    // window whose size is to be remembered.
    ASSERT_TRUE(testing::runUntil([&] { return manager.window()->get_width() == 1000; }));
    manager.window()->close();
    // The manager drops its window during close() itself, with no turn of the main loop in
    // between.
    ASSERT_EQ(manager.window(), nullptr);
    show();
    EXPECT_EQ(model().folder(), std::nullopt);
    EXPECT_EQ(model().query.get(), "");
    EXPECT_EQ(manager.list()->title().get_text(), "Bookmarks Bar");
    int w = 0, h = 0;
    // Reads the size requested for the new window, which is known before layout has settled.
    manager.window()->get_default_size(w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 640);
}

// Real keys and pointer: typed search, a click on a folder, a drag up, Ctrl-click, the Delete key and a
// rename typed in place.
TEST_F(BookmarksWindowTest, KeysAndThePointerSearchReorderSelectDeleteAndRename) {
    show();
    // The process id makes the title distinct from that of a manager opened by another test
    // process on the same X server.
    manager.window()->set_title("vesk-bookmarks-manager-" + std::to_string(::getpid()));
    VeskField& search = manager.list()->search();
    // Pointer positions are computed from the current layout, so the window must have reached its
    // opening width before the first click.
    ASSERT_TRUE(testing::runUntil([&] { return manager.window()->get_width() == BookmarksWindow::width && placed(search); }));

    ASSERT_TRUE(xdotool(over(search) + "click 1"));
    ASSERT_TRUE(testing::runUntil([&] { return search.input().has_focus(); }));
    ASSERT_TRUE(xdotool("type 'cafe report'"));
    ASSERT_TRUE(testing::runUntil([&] { return model().query.get() == "cafe report"; })) << model().query.get();
    ASSERT_EQ(manager.list()->shownIDs(), std::vector<std::string>{idOf("caf\u00E9 weekly")});
    EXPECT_EQ(manager.list()->title().get_text(), "Search results");

    Gtk::Widget* reading = nullptr;
    ASSERT_TRUE(testing::runUntil([&] { return (reading = folderRow("Reading")); }));
    ASSERT_TRUE(xdotool(over(*reading) + "click 1"));
    // The model changes before the list is laid out, so both are awaited; the rows are measured
    // next.
    ASSERT_TRUE(testing::runUntil([&] { return model().folder() == "Reading" && bookmarkRow("three"); }));
    EXPECT_EQ(model().query.get(), "") << "a folder click ends the search";

    // Dropped on the top half of "one": "three" goes first.
    Gtk::Widget* three = bookmarkRow("three");
    Gtk::Widget* one = bookmarkRow("one");
    // A strong reference, because the controller is still queried after the drop has reordered the
    // list, when its row may have been replaced.
    Glib::RefPtr<Glib::Object> dragging;
    auto controllers = three->observe_controllers();
    for (guint i = 0; i < controllers->get_n_items(); ++i) {
        auto controller = controllers->get_object(i);
        if (GTK_IS_DRAG_SOURCE(controller->gobj())) dragging = std::dynamic_pointer_cast<Glib::Object>(controller);
    }
    ASSERT_TRUE(dragging);
    std::string steps = over(*three) + "mousedown 1 ";
    // Small upward moves carry the pointer past GTK's drag threshold. With a row 40 high and the
    // button pressed at 20, they go to 12, 0 and -20. The pauses give GTK time to handle each
    // move.
    for (double f : {0.3, 0.0, -0.5}) steps += "sleep 0.05 " + over(*three, f);
    // Enters "one" in its lower half, then moves to a quarter of its height and releases there.
    // All these points are computed before the script starts, from the order one, two, three.
    steps += "sleep 0.05 " + over(*one, 0.6) + "sleep 0.05 " + over(*one, 0.25) + "sleep 0.1 mouseup 1";
    ASSERT_TRUE(xdotool(steps));
    ASSERT_TRUE(testing::runUntil([&] { return titlesIn("Reading") == std::vector<std::string>{"three", "one", "two"}; }));
    ASSERT_TRUE(testing::runUntil([&] { return manager.list()->shownIDs().front() == idOf("three"); }));
    // The pointer is the drag's until the drop is answered.
    ASSERT_TRUE(testing::runUntil([&] { return !gtk_drag_source_get_drag(GTK_DRAG_SOURCE(dragging->gobj())); }));

    ASSERT_TRUE(testing::runUntil([&] { return bookmarkRow("one") && bookmarkRow("two"); }));
    // The rows are looked up again because the drop moved them. The plain click selects "one", and
    // the click with Ctrl held adds "two" to it.
    ASSERT_TRUE(xdotool(over(*bookmarkRow("one")) + "click 1 " + over(*bookmarkRow("two")) + "keydown ctrl click 1 keyup ctrl"));
    const std::set<std::string> chosen{idOf("one"), idOf("two")};
    ASSERT_TRUE(testing::runUntil([&] { return model().selection.get() == chosen; }));

    ASSERT_TRUE(xdotool("key Delete"));
    ASSERT_TRUE(testing::runUntil([&] { return titlesIn("Reading") == std::vector<std::string>{"three"}; }));
    // Five bookmarks less the two deleted; the session is read here to show that the deletion
    // reached it and not just the manager's view.
    EXPECT_EQ(browser.session->bookmarks.get().size(), 3u);
    EXPECT_TRUE(opened.empty()) << "no click opened a bookmark";

    // "Rename" from the folder's context menu shows the field in the row, focused; typing and Return rename.
    ASSERT_TRUE(testing::runUntil([&] { return (reading = folderRow("Reading")); }));
    ASSERT_TRUE(xdotool(over(*reading) + "click 3"));
    Gtk::Widget* rename = nullptr;
    ASSERT_TRUE(testing::runUntil([&] { return (rename = testing::menuItem(*reading, "Rename")) && rename->get_mapped(); }));
    // Return goes to whatever has the focus, so it is sent once "Rename" holds it.
    ASSERT_TRUE(testing::runUntil([&] { return rename->has_focus(); })) << "the menu opens on its first item";
    ASSERT_TRUE(xdotool("key Return"));
    ASSERT_TRUE(testing::runUntil([&] {
        Gtk::Entry* field = manager.sidebar()->renameField();
        Gtk::Widget* focus = manager.window()->get_focus();
        // In GTK 4 the focus of an entry lies on the text widget inside it, so the test looks for
        // a focused descendant of the field.
        return field && field->get_mapped() && focus && focus->is_ancestor(*field);
    }));
    // Ctrl+A selects the old name so that the typed text replaces it.
    ASSERT_TRUE(xdotool("key ctrl+a type 'Read later'"));
    ASSERT_TRUE(xdotool("key Return"));
    auto paths = [&] { return model().collection.get().folderPaths(); };
    ASSERT_TRUE(testing::runUntil([&] {
        // One copy is searched twice; calling paths() for each iterator would mix iterators of
        // different vectors.
        auto p = paths();
        return std::find(p.begin(), p.end(), "Read later") != p.end() && std::find(p.begin(), p.end(), "Reading") == p.end();
    }));
    // The folder's remaining bookmark follows it to the new name.
    EXPECT_EQ(titlesIn("Read later"), std::vector<std::string>{"three"});
    EXPECT_TRUE(testing::runUntil([&] { return !manager.sidebar()->renameField() && folderRow("Read later"); }));

    // The keys that close a window close this one, each time it is shown again.
    for (const char* keys : {"key Escape", "key ctrl+w", "key shift+ctrl+w"}) {
        SCOPED_TRACE(keys);
        // The first round closes the window already open; later rounds open a new one, which needs
        // its distinct title set again.
        if (!manager.window()) {
            show();
            manager.window()->set_title("vesk-bookmarks-manager-" + std::to_string(::getpid()));
        }
        ASSERT_TRUE(xdotool(keys));
        EXPECT_TRUE(testing::runUntil([&] { return manager.window() == nullptr; }));
    }
}

// A bookmark moved out of the shown folder leaves the selection: a click on another row and the
// Delete key remove only that row.
TEST_F(BookmarksWindowTest, DeleteRemovesOnlyWhatTheListShowsSelected) {
    show();
    manager.window()->set_title("vesk-bookmarks-moved-" + std::to_string(::getpid()));
    model().setFolder("Reading");
    ASSERT_TRUE(testing::runUntil([&] { return manager.window()->get_width() > 0 && bookmarkRow("one") && bookmarkRow("two"); }));
    ASSERT_TRUE(xdotool(over(*bookmarkRow("one")) + "click 1"));
    ASSERT_TRUE(testing::runUntil([&] { return model().selection.get() == std::set<std::string>{idOf("one")}; }));
    BookmarkFolderPicker* picker = nullptr;
    // The picker belongs to the form, which appears once a single bookmark is selected, so it is
    // polled for.
    ASSERT_TRUE(testing::runUntil([&] { return (picker = testing::first<BookmarkFolderPicker>(*manager.detail())); }));
    picker->onChoose(std::string("Work \u203A Reports"));  // as the form's Folder picker answers a pick
    ASSERT_TRUE(testing::runUntil([&] { return titlesIn("Reading") == std::vector<std::string>{"two", "three"}; }));
    // "one" no longer appears in "Reading", so it must leave the selection at once; otherwise
    // Delete could still reach a row the user cannot see.
    EXPECT_TRUE(model().selection.get().empty());

    ASSERT_TRUE(testing::runUntil([&] { return bookmarkRow("two") != nullptr; }));
    ASSERT_TRUE(xdotool(over(*bookmarkRow("two")) + "click 1"));
    ASSERT_TRUE(testing::runUntil([&] { return model().selection.get() == std::set<std::string>{idOf("two")}; }));
    // This label would mean that the form still counted the moved bookmark along with "two".
    EXPECT_FALSE(testing::showsLabel(*manager.detail(), "2 bookmarks"));
    ASSERT_TRUE(xdotool("key Delete"));
    ASSERT_TRUE(testing::runUntil([&] { return titlesIn("Reading") == std::vector<std::string>{"three"}; }));
    // "one" survives the Delete key in its new folder, placed after the bookmark that was already
    // there.
    EXPECT_EQ(titlesIn("Work \u203A Reports"), (std::vector<std::string>{"caf\u00E9 weekly", "one"}));
}

// The manager closing while the sidebar still waits: a rename field that had the focus, and the
// question before deleting a folder with bookmarks in it, answered after the model went.
TEST_F(BookmarksWindowTest, ASidebarWaitingWhenTheManagerClosesLeavesTheModelAlone) {
    show();
    model().setFolder("Reading");
    // Starts the rename through the model, without the context menu, and the sidebar then shows
    // the focused field.
    model().renamingFolder.set("Reading");
    ASSERT_TRUE(testing::runUntil([&] {
        Gtk::Entry* field = manager.sidebar()->renameField();
        Gtk::Widget* focus = manager.window()->get_focus();
        return field && field->get_mapped() && focus && focus->is_ancestor(*field);
    }));
    // The new name is put in the field but not submitted, so the rename is still pending when the
    // window closes.
    manager.sidebar()->renameField()->set_text("Read later");
    // "Work" has a bookmark below it, so the sidebar asks before deleting and the question stays
    // open.
    manager.sidebar()->confirmDelete("Work");
    Gtk::MessageDialog* question = nullptr;
    ASSERT_TRUE(testing::runUntil([&] {
        // The question is a top-level window of its own, so it is found among GTK's toplevels and
        // not under the manager.
        for (auto* window : Gtk::Window::list_toplevels())
            if (auto* dialog = dynamic_cast<Gtk::MessageDialog*>(window); dialog && dialog->get_mapped()) question = dialog;
        return question != nullptr;
    }));
    manager.window()->close();
    ASSERT_TRUE(testing::runUntil([&] { return !manager.window(); }));
    // Lets work queued by the closing run first, so the answer below arrives when the manager is
    // fully gone.
    ASSERT_TRUE(testing::runUntilIdle());
    question->response(Gtk::ResponseType::ACCEPT);
    ASSERT_TRUE(testing::runUntilIdle());
    // Built from the session's stored values, since the manager's model can no longer be asked.
    BookmarkCollection kept{browser.session->bookmarks.get(), browser.session->bookmarkFolders.get()};
    EXPECT_EQ(kept.count("Work \u203A Reports"), 1u) << "nothing deleted once the manager had gone";
}

}  // namespace
}  // namespace vesk
