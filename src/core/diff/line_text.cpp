/*
 * Decodes UTF-8 one code point at a time to measure text in UTF-16 units, to tabulate byte,
 * character and grapheme positions per unit, and to rewrite characters that would disturb drawing.
 * The lookups only read tables filled once by the constructor.
 */
#include "core/diff/line_text.h"

#include <unicode/utf8.h>

#include "core/text/graphemes.h"

namespace vesk {
namespace {

// Calls `each(byteStart, codePoint)` for every code point; ill-formed sequences give U+FFFD.
template <typename Each>
void forEachCodePoint(std::string_view text, Each&& each) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto size = static_cast<std::int32_t>(text.size());
    std::int32_t at = 0;
    while (at < size) {
        std::int32_t start = at;
        UChar32 c = 0;
        // The macro moves the index past the sequence it read and gives a negative value for an
        // ill-formed one.
        U8_NEXT(bytes, at, size, c);
        each(static_cast<std::size_t>(start), c < 0 ? 0xFFFD : c);
    }
}

}  // namespace

std::int64_t utf16Length(std::string_view text) {
    std::int64_t length = 0;
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    // In pure ASCII each byte is one UTF-16 unit, so no decoding is needed.
    if (ascii) return static_cast<std::int64_t>(text.size());
    forEachCodePoint(text, [&](std::size_t, UChar32 c) { length += U16_LENGTH(c); });
    return length;
}

// For "a" followed by an emoji of four bytes, the byte table is 0, 1, -1, 5 and the character
// table 0, 1, -1, 2. The last entry stands for the end of the text, which makes the end a valid
// offset and the length one less than the table size.
Utf16Offsets::Utf16Offsets(std::string_view text) {
    std::int64_t character = 0;
    forEachCodePoint(text, [&](std::size_t byte, UChar32 c) {
        bytes_.push_back(static_cast<std::int64_t>(byte));
        characters_.push_back(character++);
        if (U16_LENGTH(c) == 2) {
            bytes_.push_back(-1);
            characters_.push_back(-1);
        }
    });
    bytes_.push_back(static_cast<std::int64_t>(text.size()));
    characters_.push_back(character);

    boundaries_.assign(bytes_.size(), false);
    std::size_t unit = 0;
    // The unit index only moves forward, so this relies on boundaries in ascending order. Slots
    // inside a surrogate pair are skipped, and a boundary that matches no code point start is
    // dropped.
    for (std::size_t byte : graphemes::boundaries(text)) {
        while (unit < bytes_.size() && (bytes_[unit] < 0 || static_cast<std::size_t>(bytes_[unit]) < byte)) ++unit;
        if (unit < bytes_.size() && static_cast<std::size_t>(bytes_[unit]) == byte) boundaries_[unit] = true;
    }
}

std::optional<std::size_t> Utf16Offsets::byteOffset(std::int64_t utf16) const {
    if (utf16 < 0 || utf16 > length() || bytes_[static_cast<std::size_t>(utf16)] < 0) return std::nullopt;
    return static_cast<std::size_t>(bytes_[static_cast<std::size_t>(utf16)]);
}

std::optional<std::int64_t> Utf16Offsets::characterOffset(std::int64_t utf16) const {
    if (utf16 < 0 || utf16 > length() || characters_[static_cast<std::size_t>(utf16)] < 0) return std::nullopt;
    return characters_[static_cast<std::size_t>(utf16)];
}

bool Utf16Offsets::isCharacterBoundary(std::int64_t utf16) const {
    return utf16 >= 0 && utf16 <= length() && boundaries_[static_cast<std::size_t>(utf16)];
}

// An empty range passes when its offset is a character boundary.
bool Utf16Offsets::holds(const TextRange& range) const {
    return range.start <= range.end && isCharacterBoundary(range.start) && isCharacterBoundary(range.end);
}

std::string drawnLineText(std::string_view text) {
    std::string drawn;
    // A control character grows from one byte to three, so byte offsets of the original text do
    // not fit the drawn one.
    drawn.reserve(text.size() + 8);
    forEachCodePoint(text, [&](std::size_t, UChar32 c) {
        // Control characters (NUL would make a text buffer refuse the whole text) become their
        // pictures, U+2400 to U+241F and U+2421; tabs stay.
        if (c < 0x20 && c != '\t') c = 0x2400 + c;
        else if (c == 0x7F) c = 0x2421;
        else if (c == 0x2028) c = 0x2424;
        else if (c == 0x2029) c = 0x00B6;
        // Four bytes hold the longest UTF-8 form; the macro below does not check for room.
        char bytes[4];
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, c);
        drawn.append(bytes, static_cast<std::size_t>(length));
    });
    return drawn;
}

}  // namespace vesk
