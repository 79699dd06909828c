#pragma once
// The state behind the bookmarks manager window: the shown folder, the search, the selected
// bookmarks and the folder being renamed, over a mirror of the session's bookmarks. Every change
// goes through BrowserSession::editBookmarks and comes back through the session.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/bookmarks/bookmark_collection.h"
#include "core/bookmarks/bookmark_search_index.h"
#include "core/browser/browser_tab.h"

namespace vesk {

class BrowserSession;

class BookmarksManagerModel {
public:
    using Open = std::function<void(const std::string& url, LinkDisposition disposition)>;
    using Folder = std::optional<std::string>;

    BookmarksManagerModel(std::shared_ptr<BrowserSession> session, Open open);
    ~BookmarksManagerModel();
    BookmarksManagerModel(const BookmarksManagerModel&) = delete;
    BookmarksManagerModel& operator=(const BookmarksManagerModel&) = delete;

    const std::shared_ptr<BrowserSession>& session() const { return session_; }
    Open open;

    Published<BookmarkCollection> collection;
    Published<std::string> query;
    // Only bookmarks the list shows: one moved to another folder, deleted or left out of the
    // search leaves the selection.
    Published<std::set<std::string>> selection;
    Published<Folder> renamingFolder;

    const Folder& folder() const { return folder_.get(); }
    // A different folder empties the selection.
    void setFolder(const Folder& folder);
    sigc::signal<void()>& folderChanged() { return folder_.changed(); }

    bool isSearching() const;
    std::vector<Bookmark> rows() const;
    std::optional<Bookmark> selected() const;
    std::string folderTitle() const;
    // The one folder all the bookmarks lie in; none for the top level or for several folders.
    Folder sharedFolder(const std::set<std::string>& ids) const;

    void move(const std::set<std::string>& ids, const Folder& folder);
    void move(const std::set<std::size_t>& fromOffsets, std::size_t toOffset);
    // A row dragged to a place in the shown rows: with it go the other selected rows when it is
    // selected. Nothing while searching.
    void drop(const std::string& draggedID, std::size_t toOffset);
    void openInNewTabs(const std::set<std::string>& ids);
    void newFolder();
    void renameFolder(const std::string& path, const std::string& name);
    void deleteFolder(const std::string& path);
    void remove(const std::set<std::string>& ids);
    bool update(const std::string& id, const std::string& title, const std::string& url);

private:
    void adopt(BookmarkCollection next);
    void keepShownSelection();

    std::shared_ptr<BrowserSession> session_;
    Published<Folder> folder_;
    // Made at the first search of a collection, kept for the next keystrokes.
    mutable std::optional<BookmarkSearchIndex> searchIndex_;
    Subscriptions observation_;
};

}  // namespace vesk
