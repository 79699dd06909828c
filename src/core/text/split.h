#pragma once
// A text cut at each occurrence of a separator, at its line breaks or at its white space, as views into it.

#include <ranges>
#include <string_view>
#include <vector>

#include "core/text/unicode.h"

namespace vesk::text {

// The pieces of `text` between the separators, read lazily, empty ones kept: "a//b/" and "/"
// give "a", "", "b", ""; an empty text gives none.
inline auto split(std::string_view text, std::string_view separator) {
    return std::views::split(text, separator) |
           std::views::transform([](auto piece) { return std::string_view(piece.begin(), piece.end()); });
}

// The pieces of `text` between the separators that are not empty: "/a//b/" and "/" give "a", "b".
std::vector<std::string_view> nonEmptyPieces(std::string_view text, std::string_view separator);

// The first piece that is not empty, or "".
std::string_view firstPiece(std::string_view text, std::string_view separator);

// The lines of `text`, cut at every line break Unicode knows (LF, VT, FF, CR, CR LF, NEL, LS, PS),
// empty ones kept: "a\r\n\nb\n" gives "a", "", "b", ""; an empty text gives one empty line.
std::vector<std::string_view> lines(std::string_view text);

// The words of `text`: the runs between white space, none empty: " a\u00A0 b\n" gives "a", "b". A byte
// that is not UTF-8 is no white space and stays in its word. `isSpace` says what white space is.
std::vector<std::string_view> words(std::string_view text, bool (*isSpace)(char32_t) = unicode::isWhiteSpace);
// The same over scalars.
std::vector<std::u32string_view> words(std::u32string_view text);

}  // namespace vesk::text
