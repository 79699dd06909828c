/*
 * Mirrors the session's bookmarks, folders and places into the window's own published lists, and
 * points the bookmark editor at one entry. Changes go the other way round: they are made in the
 * session and come back through the observers. follow therefore has to run before a bookmark is
 * added or removed here, and the session has to outlive these links.
 */
#include "core/browser/window_bookmarks.h"

#include <algorithm>

#include <glib.h>

namespace vesk {
namespace {

std::string lowerScheme(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    // Text that does not parse as a URI gives an empty scheme, which the caller turns away like
    // any scheme that is not web.
    if (!uri) return {};
    std::string scheme = g_uri_get_scheme(uri);
    g_uri_unref(uri);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return scheme;
}

}  // namespace

void WindowBookmarks::follow(BrowserSession& session) {
    session_ = &session;
    bookmarks.set(session.bookmarks.get());
    folders.set(session.bookmarkFolders.get());
    places.set(session.bookmarkPlaces.get());
    links_ += session.bookmarks.observe([this] { bookmarks.set(session_->bookmarks.get()); });
    links_ += session.bookmarkFolders.observe([this] { folders.set(session_->bookmarkFolders.get()); });
    links_ += session.bookmarkPlaces.observe([this] { places.set(session_->bookmarkPlaces.get()); });
}

void WindowBookmarks::bookmarkPage(const BrowserTab& page) {
    const std::string url = page.url.get();
    if (url.empty() || page.isSourceView) return;
    std::string scheme = lowerScheme(url);
    if (scheme != "http" && scheme != "https") return;
    std::optional<std::string> id;
    for (const auto& bookmark : bookmarks.get()) {
        if (bookmark.url == url) {
            id = bookmark.id;
            break;
        }
    }
    // Set before the ID, because the ID is the published half: whoever observes it can then read
    // the right isNew.
    editor.isNew = !id;
    if (!id) {
        const std::string title = page.title.get();
        id = session_->editBookmarks([&](BookmarkCollection& collection) { return collection.add(url, title); });
    }
    editor.bookmarkID.set(id);
}

void WindowBookmarks::remove(const std::string& bookmarkID) {
    // The editor lets go of the bookmark before it is removed, so it does not point at an entry
    // that is gone.
    if (editor.bookmarkID.get() == bookmarkID) editor.bookmarkID.set(std::nullopt);
    session_->removeBookmark(bookmarkID);
}

}  // namespace vesk
