/*
 * Checks the conversions between UTF-8 bytes, code points and UTF-16 units of one line, and the
 * drawable copy of such a line. The copy must keep the UTF-16 length of the raw text, so that an
 * offset counted on one still fits the other. Ill-formed bytes, line breaks and control characters
 * are the inputs that could break this.
 */
#include "core/diff/line_text.h"

#include <algorithm>

#include <glib.h>

#include "support/testing.h"

namespace vesk {
namespace {

TEST(LineText, ConvertsUtf16OffsetsForGtk) {
    // "a", "é" (2 bytes), "😀" (4 bytes, 2 units), "e" + combining acute, "z".
    const std::string text = "a\u00e9\U0001F600e\u0301z";
    Utf16Offsets offsets(text);
    EXPECT_EQ(offsets.length(), 7);
    EXPECT_EQ(utf16Length(text), 7);
    struct Case {
        std::int64_t utf16;
        std::optional<std::size_t> byte;
        std::optional<std::int64_t> character;
        bool boundary;
    };
    // The emoji takes units 2 and 3 and bytes 3 to 6, so offset 3 has neither a byte nor a code
    // point. Offset 5 converts, to byte 8, yet is no boundary, because the combining accent there
    // belongs to the "e" before it. Offset 7 is the end of the text and still converts.
    const std::vector<Case> cases = {
        {0, 0, 0, true},  {1, 1, 1, true}, {2, 3, 2, true},  {3, std::nullopt, std::nullopt, false},
        {4, 7, 3, true},  {5, 8, 4, false}, {6, 10, 5, true}, {7, 11, 6, true},
        {8, std::nullopt, std::nullopt, false}, {-1, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(offsets.byteOffset(c.utf16), c.byte) << c.utf16;
        EXPECT_EQ(offsets.characterOffset(c.utf16), c.character) << c.utf16;
        EXPECT_EQ(offsets.isCharacterBoundary(c.utf16), c.boundary) << c.utf16;
    }
    EXPECT_TRUE(offsets.holds({2, 4}));
    EXPECT_FALSE(offsets.holds({2, 3}));  // inside the surrogate pair
    EXPECT_FALSE(offsets.holds({4, 5}));  // cuts the composed character
    EXPECT_FALSE(offsets.holds({6, 9}));  // past the end
    EXPECT_FALSE(offsets.holds({4, 2}));
}

TEST(LineText, IllFormedBytesCountAsOneUnitEach) {
    // The byte ff never occurs in UTF-8, and e2 82 begins a three-byte sequence that the "z" cuts
    // short.
    const std::string text = "a\xff\xe2\x82z";
    Utf16Offsets offsets(text);
    EXPECT_EQ(offsets.length(), utf16Length(text));
    EXPECT_EQ(offsets.byteOffset(offsets.length()), text.size());
    std::string drawn = drawnLineText(text);
    EXPECT_EQ(utf16Length(drawn), utf16Length(text));
    EXPECT_TRUE(g_utf8_validate(drawn.data(), static_cast<gssize>(drawn.size()), nullptr));
}

TEST(LineText, DrawsLineBreaksAndControlsAsPicturesOfTheSameLength) {
    using namespace std::string_literals;
    // The s suffix keeps a NUL and what follows it in the string; a plain literal would end there.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc\r", "abc\u240D"},
        {"a\u2028b\u2029c", "a\u2424b\u00B6c"},
        {"plain \u00e9", "plain \u00e9"},
        {"a\0b"s, "a\u2400b"},
        {"\0"s, "\u2400"},
        {"x\x1b[31my\x7f\n"s, "x\u241B[31my\u2421\u240A"},
        {"\tindented\t", "\tindented\t"},
    };
    // Code points, counted past NUL (which ends the count of GLib's functions).
    auto codePoints = [](const std::string& text) {
        // Continuation bytes have the form 10xxxxxx, so the bytes of another form count the code
        // points: of c3 a9 (é) only c3 counts.
        return std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    for (const auto& [text, drawn] : cases) {
        EXPECT_EQ(drawnLineText(text), drawn);
        EXPECT_EQ(utf16Length(drawnLineText(text)), utf16Length(text));
        EXPECT_EQ(codePoints(drawn), codePoints(text));
        EXPECT_TRUE(g_utf8_validate(drawn.data(), static_cast<gssize>(drawn.size()), nullptr)) << "no NUL, valid UTF-8";
    }
}

}  // namespace
}  // namespace vesk
