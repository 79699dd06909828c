#pragma once
// Unicode helpers of the tab model: folding for search, character cuts, white space.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::text {

// The text with letter case, diacritics and character width folded away ("Café" and "ＣＡＦＥ"
// both give "cafe"), as Unicode scalars.
std::u32string folded(std::string_view utf8);

// The first `count` characters (extended grapheme clusters) of the text.
std::string prefixCharacters(std::string_view utf8, std::size_t count);

// A scalar with the Unicode White_Space property (line breaks included).
bool isWhiteSpace(char32_t scalar);

// The text without white space and line breaks at either end.
std::string trimmed(std::string_view utf8);

// Every run of white space becomes one space; leading and trailing white space go.
std::string collapsedWhiteSpace(std::string_view utf8);

std::u32string scalars(std::string_view utf8);
std::string utf8(std::u32string_view scalars);

}  // namespace vesk::text
