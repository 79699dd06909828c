// The bookmarks manager's model over a session: folder, search, selection and the edits.

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "core/bookmarksscreen/bookmarks_manager_model.h"
#include "core/browser/browser_session.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

// Nested folder paths are joined with this, spaces included, as in "Work › Reports".
const std::string kSep = " \u203A ";

// The order of the members matters. The model is declared last and so destroyed first, while the
// session it works on, the list its callback fills and the temporary folder still exist.
struct Fixture {
    TempFolder folder;
    std::shared_ptr<BrowserSession> session = BrowserSession::load(SessionFile{folder / "session.json"});
    std::vector<std::pair<std::string, LinkDisposition>> opened;
    std::unique_ptr<BookmarksManagerModel> model;

    // The callback keeps a pointer to this fixture, so a fixture has to stay where it was built
    // and must not be copied or moved.
    Fixture() {
        model = std::make_unique<BookmarksManagerModel>(
            session, [this](const std::string& url, LinkDisposition d) { opened.emplace_back(url, d); });
    }
    std::string add(const std::string& name, std::optional<std::string> folderPath = std::nullopt) {
        return session->editBookmarks(
            [&](BookmarkCollection& c) { return c.add("https://" + name + ".example/", name, folderPath); });
    }
    std::vector<std::string> rowTitles() const {
        std::vector<std::string> out;
        for (const auto& b : model->rows()) out.push_back(b.title);
        return out;
    }
};

TEST(BookmarksManagerModel, StartsAtTheTopLevelAndSearchesEveryFolder) {
    Fixture f;
    EXPECT_EQ(f.model->folderTitle(), "Bookmarks Bar");
    EXPECT_TRUE(f.model->rows().empty());
    EXPECT_EQ(f.model->selected(), std::nullopt);

    f.add("top");
    f.add("report", "Work" + kSep + "Reports");
    f.add("plan", "Work");
    // Only the bookmark without a folder is listed. Those in Work and Work › Reports show up once
    // a search is on.
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"top"}));
    // A query of nothing but blanks does not count as a search, so the folder's own list stays.
    f.model->query.set("  \t ");
    EXPECT_FALSE(f.model->isSearching());
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"top"}));
    f.model->query.set("example");
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"top", "report", "plan"}));
    // The folder is changed while the search is still on and shows once the query is empty. Its
    // list holds "plan" but not "report", which lies one level deeper.
    f.model->setFolder("Work");
    f.model->query.set("");
    EXPECT_EQ(f.model->folderTitle(), "Work");
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"plan"}));
}

TEST(BookmarksManagerModel, ASearchShowsEditsMadeWhileItIsTyped) {
    Fixture f;
    f.add("Café weekly");
    // The query has no accent, yet it has to find "Café".
    f.model->query.set("cafe");
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"Café weekly"}));
    f.add("cafe notes");
    // The shorter query follows an edit made during the search. Results kept from the earlier
    // query would lack the new bookmark.
    f.model->query.set("caf");
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"Café weekly", "cafe notes"}));
    f.session->editBookmarks([](BookmarkCollection& c) {
        // Title and address both change, because the old name is part of the address too and a
        // match in either would keep the row.
        c.update(c.bookmarks.front().id, std::string("Tea weekly"), std::string("https://tea.example/"));
        return 0;
    });
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"cafe notes"})) << "the renamed one no longer matches";
}

TEST(BookmarksManagerModel, SelectionAndFolderFollowEditsMadeElsewhere) {
    Fixture f;
    // The third bookmark lies directly in A, which keeps that folder alive once A › B is empty.
    std::string a = f.add("a", "A" + kSep + "B"), b = f.add("b", "A" + kSep + "B"), keep = f.add("keep", "A");
    f.model->setFolder("A" + kSep + "B");
    f.model->selection.set({a, b});
    // The removal goes to the session, not the model, so the model has to notice it and drop the
    // id by itself. With one id left, selected() has a single bookmark to return.
    f.session->removeBookmark(a);
    EXPECT_EQ(f.model->selection.get(), (std::set<std::string>{b}));
    ASSERT_TRUE(f.model->selected());
    EXPECT_EQ(f.model->selected()->id, b);

    // A › B existed only through its bookmarks, so the last removal ends it and the model falls
    // back to the parent, A.
    f.session->removeBookmark(b);
    EXPECT_EQ(f.model->folder(), "A") << "one step up";
    EXPECT_TRUE(f.model->selection.get().empty());

    std::string deep = f.add("deep", "A" + kSep + "B" + kSep + "C");
    f.model->setFolder("A" + kSep + "B" + kSep + "C");
    // This removal ends both C and B. The parent tried, A › B, is gone as well, so the model goes
    // to the top level, although A still exists.
    f.session->removeBookmark(deep);
    EXPECT_EQ(f.model->folder(), std::nullopt) << "only one step is tried";
    (void)keep;
}

TEST(BookmarksManagerModel, FolderOperations) {
    Fixture f;
    f.add("r", "Work" + kSep + "Reports");
    f.add("w", "Work");
    // The folder is declared without bookmarks, yet its name counts as taken, so the new folder
    // below gets the suffix 2.
    f.session->editBookmarks([](BookmarkCollection& c) { c.folders.push_back("Work \u203A New Folder"); });

    f.model->setFolder("Work");
    f.model->query.set("r");
    // A new folder is opened at once and marked for renaming. The query has to be emptied too, or
    // the search results would hide the new, empty folder.
    f.model->newFolder();
    EXPECT_EQ(f.model->folder(), "Work" + kSep + "New Folder 2");
    EXPECT_EQ(f.model->renamingFolder.get(), "Work" + kSep + "New Folder 2");
    EXPECT_EQ(f.model->query.get(), "");
    EXPECT_TRUE(f.model->rows().empty());

    f.model->setFolder("Work" + kSep + "Reports");
    // A blank name ends the renaming and leaves the paths as they are.
    f.model->renameFolder("Work", "   ");
    EXPECT_EQ(f.model->renamingFolder.get(), std::nullopt);
    EXPECT_EQ(f.model->folder(), "Work" + kSep + "Reports");
    f.model->selection.set({f.model->rows()[0].id});
    // Renaming an ancestor rewrites the start of the open path, so Work › Reports becomes Job ›
    // Reports and the same folder stays open. The selection is cleared on the way.
    f.model->renameFolder("Work", "Job");
    EXPECT_EQ(f.model->folder(), "Job" + kSep + "Reports");
    EXPECT_TRUE(f.model->selection.get().empty());

    // Deleting a folder takes its subfolders and their bookmarks along. The open folder lay inside
    // it, so the model returns to the top level.
    f.model->deleteFolder("Job");
    EXPECT_EQ(f.model->folder(), std::nullopt);
    EXPECT_TRUE(f.session->bookmarks.get().empty());
}

TEST(BookmarksManagerModel, BookmarkOperations) {
    Fixture f;
    std::string a = f.add("a"), b = f.add("b"), c = f.add("c");
    // The ids are given with c first, but the tabs open in the order of the list, a before c.
    f.model->openInNewTabs({c, a});
    ASSERT_EQ(f.opened.size(), 2u);
    EXPECT_EQ(f.opened[0].first, "https://a.example/");
    EXPECT_EQ(f.opened[1].second, LinkDisposition::foregroundTab);

    // This form of move takes row numbers: row 2, which is c, goes to position 0.
    f.model->move(std::set<std::size_t>{2}, 0);
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"c", "a", "b"}));
    f.model->query.set("a");
    // All three bookmarks match "a" through "example", so row 0 exists and the order is kept only
    // because a search is on.
    f.model->move(std::set<std::size_t>{0}, 2);
    f.model->query.set("");
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"c", "a", "b"})) << "no reordering while searching";

    f.model->selection.set({b});
    // This form takes ids and a folder path, and the folder need not exist beforehand.
    f.model->move({b}, "Work");
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"c", "a"}));
    EXPECT_TRUE(f.model->selection.get().empty()) << "a bookmark moved out of the list leaves the selection";
    EXPECT_EQ(f.model->sharedFolder({b}), "Work");
    // One of the two is at the top level and the other in Work, so there is no common folder to
    // report.
    EXPECT_EQ(f.model->sharedFolder({a, b}), std::nullopt);

    // A host with a space is refused, and the valid title given with it is not stored either: an
    // update applies as a whole or not at all.
    EXPECT_FALSE(f.model->update(a, "New name", "has space.example"));
    EXPECT_EQ(f.session->bookmarks.get()[1].title, "a");
    // An address typed without a scheme gets https in front.
    EXPECT_TRUE(f.model->update(a, "New name", "other.example"));
    EXPECT_EQ(f.session->bookmarks.get()[1].url, "https://other.example");

    int changes = 0;
    f.session->bookmarks.observe([&] { ++changes; });
    // Removing nothing must not publish the list, or its observers would work for no change.
    f.model->remove({});
    EXPECT_EQ(changes, 0);
    f.model->remove({b});
    EXPECT_TRUE(f.model->selection.get().empty());
    EXPECT_EQ(f.session->bookmarks.get().size(), 2u);

    // The Delete key passes the selection itself, which the removal clears.
    f.model->selection.set({a});
    f.model->remove(f.model->selection.get());
    EXPECT_TRUE(f.model->selection.get().empty());
    EXPECT_EQ(f.session->bookmarks.get().size(), 1u);
}

// What Delete would remove is always what the list shows selected.
TEST(BookmarksManagerModel, TheSelectionKeepsOnlyShownBookmarks) {
    // Each edit runs with both bookmarks selected and gets the id of the first. The last field
    // tells whether that id should still be selected afterwards.
    struct Case {
        const char* name;
        std::function<void(Fixture&, const std::string& moved)> edit;
        bool stays;
    };
    const Case cases[] = {
        {"moved to another folder", [](Fixture& f, const std::string& id) { f.model->move({id}, "Work"); }, false},
        {"moved elsewhere", [](Fixture& f, const std::string& id) {
             // The same move made through the session, past the model's own method, so only the
             // model's watching of the session can correct the selection.
             f.session->editBookmarks([&](BookmarkCollection& c) { c.move({id}, std::string("Work")); });
         }, false},
        {"left out of a search", [](Fixture& f, const std::string&) { f.model->query.set("other"); }, false},
        {"matched by a search", [](Fixture& f, const std::string&) { f.model->query.set("first"); }, true},
        {"reordered in its folder", [](Fixture& f, const std::string&) { f.model->move(std::set<std::size_t>{1}, 0); }, true},
        {"renamed", [](Fixture& f, const std::string& id) { f.model->update(id, "first again", "first.example"); }, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Neither name occurs in the other bookmark's title or address, so each of the two
        // searches matches exactly one row.
        std::string first = f.add("first"), other = f.add("other");
        f.model->selection.set({first, other});
        c.edit(f, first);
        EXPECT_EQ(f.model->selection.get().contains(first), c.stays) << c.name;
        // Beyond the expected outcome for the first bookmark, whatever is still selected must be
        // among the rows shown.
        std::set<std::string> shown;
        for (const auto& b : f.model->rows()) shown.insert(b.id);
        for (const auto& id : f.model->selection.get()) EXPECT_TRUE(shown.contains(id)) << c.name;
    }
}

TEST(BookmarksManagerModel, ADroppedRowTakesTheSelectionAlongWhenSelected) {
    struct Case {
        const char* name;
        std::set<std::string> selected;
        std::string dragged;
        // The target is a gap between rows, counted before the dragged row is taken out. Dropping
        // c at 2 leaves it in place, and a has to be dropped at 4 to end up last.
        std::size_t to;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"one row up", {}, "d", 1, {"a", "d", "b", "c"}},
        {"one row to the end", {}, "a", 4, {"b", "c", "d", "a"}},
        {"past the end stays at the end", {}, "b", 99, {"a", "c", "d", "b"}},
        {"an unselected row goes alone", {"a", "b"}, "d", 0, {"d", "a", "b", "c"}},
        {"a selected row takes the others", {"b", "d"}, "d", 0, {"b", "d", "a", "c"}},
        {"dropped onto itself", {}, "c", 2, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::map<std::string, std::string> ids;
        // Ids are made by the session, so the cases use names and this map translates them.
        for (const char* name : {"a", "b", "c", "d"}) ids[name] = f.add(name);
        std::set<std::string> selection;
        for (const auto& name : c.selected) selection.insert(ids[name]);
        f.model->selection.set(selection);
        // With b and d selected, dragging d to 0 moves both and keeps their order in the list,
        // giving b, d, a, c. With a and b selected, the same drag moves d alone.
        f.model->drop(ids[c.dragged], c.to);
        EXPECT_EQ(f.rowTitles(), c.after) << c.name;
    }
    Fixture f;
    f.add("a");
    std::string b = f.add("b");
    // Both rows match, so without the search this drop would put b first.
    f.model->query.set("example");
    f.model->drop(b, 0);
    f.model->query.set("");
    EXPECT_EQ(f.rowTitles(), (std::vector<std::string>{"a", "b"})) << "no drop while searching";
}

}  // namespace
}  // namespace vesk::testing
