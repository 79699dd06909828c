#pragma once
// Offsets in a diff line's text. The model counts UTF-16 code units; GTK takes bytes (Pango
// attributes) and characters, that is code points (text iterators). Ill-formed UTF-8 counts as
// one U+FFFD per bad sequence, as ICU decodes it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/file_diff.h"

namespace vesk {

std::int64_t utf16Length(std::string_view text);

class Utf16Offsets {
public:
    explicit Utf16Offsets(std::string_view text);

    std::int64_t length() const { return static_cast<std::int64_t>(bytes_.size()) - 1; }
    // Nothing when the offset lies outside the text or inside a surrogate pair.
    std::optional<std::size_t> byteOffset(std::int64_t utf16) const;
    std::optional<std::int64_t> characterOffset(std::int64_t utf16) const;
    // Whether the offset is the start or end of a character as users see it (a grapheme cluster).
    bool isCharacterBoundary(std::int64_t utf16) const;
    // Whether both ends of the range lie in the text, in order, on character boundaries.
    bool holds(const TextRange& range) const;

private:
    std::vector<std::int64_t> bytes_;       // by UTF-16 offset; -1 inside a surrogate pair
    std::vector<std::int64_t> characters_;  // likewise, code-point offsets
    std::vector<bool> boundaries_;          // by UTF-16 offset
};

// The text as the diff views draw it: control characters other than tab, line separator and
// paragraph separator (which would start a new line, or make a text buffer refuse the text) become
// one-unit pictures (U+2400 to U+241F, U+2421, U+2424, U+00B6), so UTF-16 and character offsets
// stay the same. Ill-formed bytes become U+FFFD.
std::string drawnLineText(std::string_view text);

}  // namespace vesk
