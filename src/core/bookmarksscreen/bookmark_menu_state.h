#pragma once
// Keeps the Bookmarks menu's tree in step with the session's bookmarks and where its folders and
// separators stand, 300 ms after the last
// change; an unchanged tree is not published again.

#include <memory>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/bookmarks/bookmark_menu_tree.h"

namespace vesk {

class BrowserSession;

class BookmarkMenuState {
public:
    BookmarkMenuState() = default;

    Published<BookmarkMenuTree> tree;

    // Takes the session's tree at once, then follows its bookmarks; a second bind replaces the first.
    void bind(const std::shared_ptr<BrowserSession>& session);

private:
    Subscriptions observation_;
    OwnedTimer debounce_;
    BookmarkMenuTree delivered_;
};

}  // namespace vesk
