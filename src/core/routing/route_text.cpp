/*
 * Shapes short pieces of text for the routing code: one pair of functions puts text on a single
 * line, and trimmedBlanks trims the ends but stops at line breaks.
 */
#include "core/routing/route_text.h"

#include <unicode/utf8.h>

#include "core/sessions/session_text.h"
#include "core/text/unicode.h"

namespace vesk::route_text {
namespace {

bool isLineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string collapsed(std::string_view text) { return unicode::collapsedWhiteSpace(text); }

std::string line(std::string_view text, std::size_t limit) { return SessionText::truncate(collapsed(text), limit); }

// Walks inward from both ends by code point and returns a view into the given text. Text of blanks
// alone gives an empty view, since the second loop stops at begin.
std::string_view trimmedBlanks(std::string_view text) {
    const char* s = text.data();
    auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        // Ill-formed UTF-8 gives a negative c, which must be ruled out before the cast to an
        // unsigned type.
        if (c < 0 || !unicode::isWhiteSpace(static_cast<char32_t>(c)) || isLineBreak(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s, 0, previous, c);
        if (c < 0 || !unicode::isWhiteSpace(static_cast<char32_t>(c)) || isLineBreak(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace vesk::route_text
