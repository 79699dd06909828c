#include "core/bookmarks/bookmark_search_index.h"

#include <algorithm>

#include "core/text/folding.h"
#include "core/text/split.h"

namespace vesk {
namespace {

// The query's words, folded. A folded word found in folded text as UTF-8 always starts and ends at
// whole scalars, so byte search equals scalar search.
std::vector<std::string> foldedWords(const std::string& query) {
    std::vector<std::string> words;
    for (std::string_view word : text::words(query)) words.push_back(folding::foldedUTF8(word));
    return words;
}

}  // namespace

BookmarkSearchIndex::BookmarkSearchIndex(std::vector<Bookmark> bookmarks) : bookmarks_(std::move(bookmarks)) {
    folded_.reserve(bookmarks_.size());
    for (const Bookmark& bookmark : bookmarks_) {
        folded_.push_back(folding::foldedUTF8(bookmark.title) + '\n' + folding::foldedUTF8(bookmark.url) + '\n' +
                          folding::foldedUTF8(bookmark.folder.value_or("")));
    }
}

std::vector<Bookmark> BookmarkSearchIndex::search(const std::string& query) const {
    auto words = foldedWords(query);
    if (words.empty()) return bookmarks_;
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < bookmarks_.size(); ++i) {
        const std::string& fields = folded_[i];
        if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return fields.find(w) != std::string::npos; }))
            found.push_back(i);
    }
    std::vector<Bookmark> out;
    out.reserve(found.size());
    for (std::size_t i : found) out.push_back(bookmarks_[i]);
    return out;
}

}  // namespace vesk
