#pragma once
// The bookmarks one window shows, kept in step with its session, and the bookmark editor the
// window opens on them. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_session.h"
#include "core/browser/browser_tab.h"

namespace vesk {

struct BookmarkEditorState {
    Published<std::optional<std::string>> bookmarkID;
    bool isNew = false;
};

class WindowBookmarks {
public:
    WindowBookmarks() = default;
    WindowBookmarks(const WindowBookmarks&) = delete;
    WindowBookmarks& operator=(const WindowBookmarks&) = delete;

    Published<std::vector<Bookmark>> bookmarks;
    Published<std::vector<std::string>> folders;
    Published<std::vector<BookmarkPlace>> places;
    BookmarkEditorState editor;

    // Takes the session's lists and follows them from now on.
    void follow(BrowserSession& session);
    // Opens the editor on the page's bookmark, made first when the page has none. Only web pages.
    void bookmarkPage(const BrowserTab& page);
    void remove(const std::string& bookmarkID);

private:
    BrowserSession* session_ = nullptr;
    Subscriptions links_;
};

}  // namespace vesk
