#include "core/bookmarksscreen/bookmarks_manager_model.h"

#include <algorithm>

#include "core/browser/browser_session.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

std::string_view trimmedBlanks(std::string_view text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

BookmarksManagerModel::BookmarksManagerModel(std::shared_ptr<BrowserSession> session, Open openAction)
    : open(std::move(openAction)),
      collection(BookmarkCollection{session->bookmarks.get(), session->bookmarkFolders.get()}),
      session_(std::move(session)) {
    auto follow = [this] { adopt(BookmarkCollection{session_->bookmarks.get(), session_->bookmarkFolders.get()}); };
    observation_ += session_->bookmarks.observe(follow);
    observation_ += session_->bookmarkFolders.observe(follow);
    observation_ += collection.observe([this] { searchIndex_.reset(); });
    observation_ += query.observe([this] { keepShownSelection(); });
}

BookmarksManagerModel::~BookmarksManagerModel() {
    observation_.cut();
}

void BookmarksManagerModel::setFolder(const Folder& next) {
    if (next == folder_.get()) return;
    folder_.set(next);
    selection.set({});
}

bool BookmarksManagerModel::isSearching() const { return !trimmedBlanks(query.get()).empty(); }

std::vector<Bookmark> BookmarksManagerModel::rows() const {
    if (isSearching()) {
        if (!searchIndex_) searchIndex_.emplace(collection.get().bookmarks);
        return searchIndex_->search(query.get());
    }
    return collection.get().items(BookmarkCollection::normalForm(folder_.get()));
}

std::optional<Bookmark> BookmarksManagerModel::selected() const {
    if (selection.get().size() != 1) return std::nullopt;
    const std::string& id = *selection.get().begin();
    for (const Bookmark& bookmark : collection.get().bookmarks) {
        if (bookmark.id == id) return bookmark;
    }
    return std::nullopt;
}

std::string BookmarksManagerModel::folderTitle() const {
    if (!folder_.get()) return "Bookmarks Bar";
    auto names = BookmarkCollection::components(folder_.get());
    return names.empty() ? *folder_.get() : names.back();
}

BookmarksManagerModel::Folder BookmarksManagerModel::sharedFolder(const std::set<std::string>& ids) const {
    std::set<std::string> folders;
    for (const Bookmark& bookmark : collection.get().bookmarks) {
        if (ids.contains(bookmark.id)) folders.insert(BookmarkCollection::normalForm(bookmark.folder).value_or(""));
    }
    if (folders.size() != 1 || folders.begin()->empty()) return std::nullopt;
    return *folders.begin();
}

void BookmarksManagerModel::adopt(BookmarkCollection next) {
    const BookmarkCollection& current = collection.get();
    if (next.bookmarks == current.bookmarks && next.folders == current.folders) return;
    collection.set(std::move(next));
    if (folder_.get()) {
        auto paths = collection.get().folderPaths();
        auto exists = [&](const std::string& path) { return std::find(paths.begin(), paths.end(), path) != paths.end(); };
        if (!exists(*folder_.get())) {
            auto parent = BookmarkCollection::parent(*folder_.get());
            setFolder(parent && exists(*parent) ? parent : std::nullopt);
        }
    }
    keepShownSelection();
}

void BookmarksManagerModel::keepShownSelection() {
    if (selection.get().empty()) return;
    std::set<std::string> shown;
    for (const Bookmark& bookmark : rows()) shown.insert(bookmark.id);
    std::set<std::string> kept;
    std::set_intersection(selection.get().begin(), selection.get().end(), shown.begin(), shown.end(),
                          std::inserter(kept, kept.end()));
    if (kept.size() != selection.get().size()) selection.set(std::move(kept));
}

void BookmarksManagerModel::move(const std::set<std::string>& ids, const Folder& target) {
    std::vector<std::string> ordered;
    for (const Bookmark& bookmark : collection.get().bookmarks) {
        if (ids.contains(bookmark.id)) ordered.push_back(bookmark.id);
    }
    session_->editBookmarks([&](BookmarkCollection& c) { c.move(ordered, target); });
}

void BookmarksManagerModel::move(const std::set<std::size_t>& fromOffsets, std::size_t toOffset) {
    if (isSearching()) return;
    session_->editBookmarks([&](BookmarkCollection& c) { c.reorder(folder_.get(), fromOffsets, toOffset); });
}

void BookmarksManagerModel::drop(const std::string& draggedID, std::size_t toOffset) {
    if (isSearching()) return;
    bool withSelection = selection.get().contains(draggedID);
    std::set<std::size_t> from;
    auto shown = rows();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].id == draggedID || (withSelection && selection.get().contains(shown[i].id))) from.insert(i);
    }
    if (!from.empty()) move(from, std::min(toOffset, shown.size()));
}

void BookmarksManagerModel::openInNewTabs(const std::set<std::string>& ids) {
    std::vector<std::string> urls;
    for (const Bookmark& bookmark : collection.get().bookmarks) {
        if (ids.contains(bookmark.id)) urls.push_back(bookmark.url);
    }
    for (const auto& url : urls) open(url, LinkDisposition::foregroundTab);
}

void BookmarksManagerModel::newFolder() {
    Folder parent = folder_.get();
    std::string path = session_->editBookmarks([&](BookmarkCollection& c) { return c.declareFolder("New Folder", parent); });
    query.set("");
    setFolder(path);
    renamingFolder.set(path);
}

void BookmarksManagerModel::renameFolder(const std::string& path, const std::string& name) {
    renamingFolder.set(std::nullopt);
    Folder remembered = folder_.get();
    Folder renamed = session_->editBookmarks([&](BookmarkCollection& c) { return c.renameFolder(path, name); });
    auto old = BookmarkCollection::normalForm(path);
    if (!renamed || !remembered || !old || !BookmarkCollection::isInside(remembered, *old)) return;
    setFolder(*renamed + remembered->substr(old->size()));
}

void BookmarksManagerModel::deleteFolder(const std::string& path) {
    auto target = BookmarkCollection::normalForm(path);
    if (target && folder_.get() && BookmarkCollection::isInside(folder_.get(), *target)) {
        setFolder(BookmarkCollection::parent(*target));
    }
    session_->editBookmarks([&](BookmarkCollection& c) { c.deleteFolder(path); });
}

void BookmarksManagerModel::remove(const std::set<std::string>& ids) {
    if (ids.empty()) return;
    // `ids` may be the selection itself, which changes below.
    const std::set<std::string> removed = ids;
    std::set<std::string> kept;
    std::set_difference(selection.get().begin(), selection.get().end(), removed.begin(), removed.end(), std::inserter(kept, kept.end()));
    selection.set(std::move(kept));
    session_->editBookmarks([&](BookmarkCollection& c) { c.remove(removed); });
}

bool BookmarksManagerModel::update(const std::string& id, const std::string& title, const std::string& url) {
    return session_->editBookmarks([&](BookmarkCollection& c) { return c.update(id, title, url); });
}

}  // namespace vesk
