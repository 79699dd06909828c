#pragma once
// Folding for tab search and the white-space rule of group names; the rest of the Unicode
// helpers live in core/text.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::folding {

// The text with letter case, diacritics and character width folded away ("Café" and "ＣＡＦＥ"
// both give "cafe"), as Unicode scalars.
std::u32string folded(std::string_view utf8);
// The same folded text as UTF-8, made without a detour through scalars.
std::string foldedUTF8(std::string_view utf8);

// The folded text with, for each folded scalar, the byte range of the scalar of the UTF-8 input it
// came from ("ß" folds to "ss": both come from the same two bytes).
struct FoldedWithOrigins {
    std::u32string text;
    std::vector<std::pair<std::size_t, std::size_t>> origins;  // [begin, end) in the input's bytes
};
FoldedWithOrigins foldedWithOrigins(std::string_view utf8);

// Every run of white space becomes one space; leading and trailing white space go.
std::string collapsedWhiteSpace(std::string_view utf8);

std::u32string scalars(std::string_view utf8);
std::string utf8(std::u32string_view scalars);

}  // namespace vesk::folding
