#pragma once
// Keeps the Bookmarks menu's tree in step with the session's bookmarks, 300 ms after the last
// change; an unchanged tree is not published again.

#include <memory>

#include <sigc++/connection.h>

#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/bookmarks/bookmark_menu_tree.h"

namespace vesk {

class BrowserSession;

class BookmarkMenuState {
public:
    BookmarkMenuState() = default;
    ~BookmarkMenuState() { observation_.disconnect(); }

    Published<BookmarkMenuTree> tree;

    // Takes the session's tree at once, then follows its bookmarks; a second bind replaces the first.
    void bind(const std::shared_ptr<BrowserSession>& session);

private:
    sigc::connection observation_;
    OwnedTimer debounce_;
    BookmarkMenuTree delivered_;
};

}  // namespace vesk
