/*
 * Cuts text into pieces, lines or words and returns views into the input, so the caller's text
 * must outlive the results. Pieces are filtered from the lazy split of the header, while lines
 * advances by the width lineBreakWidth reports. Both forms of words share the loop in wordsOf and
 * differ only in how they measure the unit at a place.
 */
#include "core/text/split.h"

#include <glib.h>

namespace vesk::text {
namespace {

// How many bytes the line break at `at` takes; 0 where none starts.
std::size_t lineBreakWidth(std::string_view text, std::size_t at) {
    switch (static_cast<unsigned char>(text[at])) {
        case '\n':
        case '\v':
        case '\f':
            return 1;
        case '\r':
            // substr stops at the end of the text, so a final "\r" compares as one byte and gives
            // 1.
            return text.substr(at, 2) == "\r\n" ? 2 : 1;
        case 0xC2:
            return text.substr(at, 2) == "\xC2\x85" ? 2 : 0;
        case 0xE2:
            return text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9" ? 3 : 0;
        default:
            return 0;
    }
}

// What starts at a place in a text: how many units it takes, and whether it is white space.
struct Unit {
    std::size_t width;
    bool space;
};

// `unitAt` must report a width of at least 1, or the loop would not advance.
template <class Char, class UnitAt>
std::vector<std::basic_string_view<Char>> wordsOf(std::basic_string_view<Char> text, UnitAt unitAt) {
    std::vector<std::basic_string_view<Char>> found;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        Unit unit = unitAt(at);
        if (unit.space) {
            // Two blanks in a row leave `at` equal to `start`, so no empty word is added: "a  b"
            // gives "a" and "b".
            if (at > start) found.push_back(text.substr(start, at - start));
            start = at + unit.width;
        }
        at += unit.width;
    }
    if (start < text.size()) found.push_back(text.substr(start));
    return found;
}

}  // namespace

std::vector<std::string_view> nonEmptyPieces(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    for (std::string_view piece : split(text, separator))
        if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

std::string_view firstPiece(std::string_view text, std::string_view separator) {
    for (std::string_view piece : split(text, separator))
        if (!piece.empty()) return piece;
    return {};
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> found;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t width = lineBreakWidth(text, at);
        if (width == 0) {
            ++at;
            continue;
        }
        found.push_back(text.substr(start, at - start));
        at += width;
        start = at;
    }
    // Added even when empty: "a\n" gives "a" and "".
    found.push_back(text.substr(start));
    return found;
}

std::vector<std::string_view> words(std::string_view text, bool (*isSpace)(char32_t)) {
    return wordsOf(text, [&](std::size_t at) {
        gunichar c = g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(text.size() - at));
        // Malformed or cut-off UTF-8 advances one byte, so decoding resumes at the very next byte.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return Unit{1, false};
        return Unit{static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(text[at])]), isSpace(c)};
    });
}

std::vector<std::u32string_view> words(std::u32string_view text) {
    return wordsOf(text, [text](std::size_t at) { return Unit{1, unicode::isWhiteSpace(text[at])}; });
}

}  // namespace vesk::text
