#include "core/text/split.h"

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
            return text.substr(at, 2) == "\r\n" ? 2 : 1;
        case 0xC2:
            return text.substr(at, 2) == "\xC2\x85" ? 2 : 0;
        case 0xE2:
            return text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9" ? 3 : 0;
        default:
            return 0;
    }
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
    found.push_back(text.substr(start));
    return found;
}

}  // namespace vesk::text
