/*
 * Implements case handling, white space tests, trimming and sorting for UTF-8 text on top of ICU.
 * Case folding goes through UTF-16 strings, while the scanning functions decode in place with
 * ICU's UTF-8 macros, which yield a negative value for malformed bytes. Both trimming functions
 * return views into their input, so that text must outlive them.
 */
#include "core/text/unicode.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace vesk::unicode {
namespace {

icu::UnicodeString utf16(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string lowercased(std::string_view text) {
    // ASCII text skips the conversion to UTF-16 and back; the result is the same as the root
    // locale gives.
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString wide = utf16(text);
    wide.toLower(icu::Locale::getRoot());
    return utf8(wide);
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    if (part.empty()) return false;
    icu::UnicodeString haystack = utf16(text);
    icu::UnicodeString needle = utf16(part);
    // Folding can change the length: "ß" becomes "ss", so "STRASSE" is found to contain "straße".
    // Hence both sides are folded before the search.
    haystack.foldCase();
    needle.foldCase();
    return haystack.indexOf(needle) >= 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return utf16(a).foldCase() == utf16(b).foldCase();
}

bool isWhiteSpace(char32_t codePoint) { return u_isUWhiteSpace(static_cast<UChar32>(codePoint)); }

bool anyCodePoint(std::string_view text, const std::function<bool(char32_t)>& test) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT has already moved `i` on, even past malformed bytes, so the loop ends whatever
        // the input.
        if (c >= 0 && test(static_cast<char32_t>(c))) return true;
    }
    return false;
}

std::string lowercasedASCII(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string_view trimmedASCII(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // A byte that is not blank exists here, so the last one is at or after `first`: "  ab " has 2
    // and 3, giving length 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string_view trimmed(std::string_view text) {
    auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isWhiteSpace(static_cast<char32_t>(c))) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        // Reading backwards is bounded by `start`, so the two scans cannot cross; a text of blanks
        // alone ends with both equal and gives "".
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !isWhiteSpace(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string collapsedWhiteSpace(std::string_view text) {
    std::string out;
    bool pendingSpace = false;
    const char* s = text.data();
    auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c >= 0 && isWhiteSpace(static_cast<char32_t>(c))) {
            // A space is only noted here and written before the next kept character, so " a  b "
            // gives "a b" with nothing at the ends.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out.append(s + start, static_cast<std::size_t>(i - start));
    }
    return out;
}

bool collatedLess(std::string_view a, std::string_view b) {
    // Built once, on the first call, with the default locale of that moment. A failure is kept as
    // null, and sorting then falls back to byte order.
    static std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::SECONDARY);
        return made;
    }();
    if (!collator) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    return collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                 icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status) == UCOL_LESS;
}

}  // namespace vesk::unicode
