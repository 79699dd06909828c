#pragma once
// Unicode-aware basics for UTF-8 text: lower-casing, case-blind search, white space.

#include <functional>
#include <string>
#include <string_view>

namespace vesk::unicode {

// Whether every byte is ASCII: such a text needs none of the Unicode rules below.
inline bool isASCII(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Lower case by the root locale's rules (not the user's).
std::string lowercased(std::string_view text);
// Only the ASCII letters lowered, every other byte kept: for hosts, schemes, media types and file names.
std::string lowercasedASCII(std::string_view text);

// Whether `part` occurs in `text` when both are case-folded. An empty part never occurs.
bool containsIgnoringCase(std::string_view text, std::string_view part);

// Whether the two texts are equal once both are case-folded (no other folding).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Whether a code point has the Unicode White_Space property (blanks and line breaks).
bool isWhiteSpace(char32_t codePoint);

// Whether any code point of the text passes `test`; malformed bytes are passed over.
bool anyCodePoint(std::string_view text, const std::function<bool(char32_t)>& test);

// The text without white space and line breaks at either end.
std::string_view trimmed(std::string_view text);
// The text without ASCII white space (space, tab, line breaks, vertical tab, form feed) at either end.
std::string_view trimmedASCII(std::string_view text);

// Whether `a` sorts before `b` in the user's locale, ignoring case (secondary strength).
bool collatedLess(std::string_view a, std::string_view b);

// White space and line breaks collapsed to single spaces, none at the ends; malformed bytes kept.
std::string collapsedWhiteSpace(std::string_view text);

}  // namespace vesk::unicode
