#include "core/bookmarksscreen/bookmark_menu_state.h"

#include "core/browser/browser_session.h"

namespace vesk {

void BookmarkMenuState::bind(const std::shared_ptr<BrowserSession>& session) {
    observation_.cut();
    debounce_.cancel();
    delivered_ = BookmarkMenuTree::make(session->bookmarkCollection());
    tree.set(delivered_);
    std::weak_ptr<BrowserSession> weak = session;
    auto rebuild = [this, weak] {
        debounce_.once(std::chrono::milliseconds(300), [this, weak] {
            auto current = weak.lock();
            if (!current) return;
            auto next = BookmarkMenuTree::make(current->bookmarkCollection());
            if (next == delivered_) return;
            delivered_ = next;
            tree.set(std::move(next));
        });
    };
    observation_ += session->bookmarks.observe(rebuild);
    observation_ += session->bookmarkPlaces.observe(rebuild);
}

}  // namespace vesk
