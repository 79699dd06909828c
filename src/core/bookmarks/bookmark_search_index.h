#pragma once
// The bookmarks with their title, address and folder folded once, for searching as the user types.

#include <string>
#include <vector>

#include "core/bookmarks/bookmark.h"

namespace vesk {

class BookmarkSearchIndex {
public:
    explicit BookmarkSearchIndex(std::vector<Bookmark> bookmarks);

    // Bookmarks whose title, address and folder hold every word of the query, folded (letter case,
    // diacritics, width); all of them for a query of blanks.
    std::vector<Bookmark> search(const std::string& query) const;

private:
    std::vector<Bookmark> bookmarks_;
    // Each bookmark's fields folded, as UTF-8, joined by a line break (no query word holds one).
    std::vector<std::string> folded_;
};

}  // namespace vesk
