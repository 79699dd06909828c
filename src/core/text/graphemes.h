#pragma once
// Characters as users see them: extended grapheme clusters of UTF-8 text.
// Wherever the browser counts or cuts "characters", it goes through these.

#include <cstddef>
#include <string_view>
#include <vector>

namespace vesk::graphemes {

// How many characters the text holds.
std::size_t count(std::string_view text);

// The first `n` characters (the whole text when it has fewer). Views into `text`.
std::string_view prefix(std::string_view text, std::size_t n);

// The last `n` characters (the whole text when it has fewer). Views into `text`.
std::string_view suffix(std::string_view text, std::size_t n);

// The byte offsets at which characters start, then the text's size: 0, …, size (just 0 when empty).
std::vector<std::size_t> boundaries(std::string_view text);

}  // namespace vesk::graphemes
