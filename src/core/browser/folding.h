#pragma once
// Folding for tab search and the white-space rule of group names; the rest of the Unicode
// helpers live in core/text.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::folding {

// The text with letter case, diacritics and character width folded away ("Café" and "ＣＡＦＥ"
// both give "cafe"), as Unicode scalars.
std::u32string folded(std::string_view utf8);

// Every run of white space becomes one space; leading and trailing white space go.
std::string collapsedWhiteSpace(std::string_view utf8);

std::u32string scalars(std::string_view utf8);
std::string utf8(std::u32string_view scalars);

}  // namespace vesk::folding
