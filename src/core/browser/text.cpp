/*
 * Converts between UTF-8 and Unicode scalars, folds text for comparison, cuts it by visible
 * characters and tidies white space. Pure ASCII input takes a plain byte loop in scalars, folded
 * and prefixCharacters, which spares the ICU conversions; such a loop has to agree with the ICU
 * path below it. trimmed and collapsedWhiteSpace work on scalars, so a space of several bytes is
 * tested whole, and then encode the result through utf8.
 */
#include "core/browser/text.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vesk::text {
namespace {

bool isAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::u32string scalars(std::string_view utf8Text) {
    std::u32string out;
    // The byte count is an upper bound, as a scalar takes at least one byte in UTF-8.
    out.reserve(utf8Text.size());
    if (isAscii(utf8Text)) {
        for (unsigned char c : utf8Text) out.push_back(c);
        return out;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8Text.data(), static_cast<int32_t>(utf8Text.size())));
    for (int32_t i = 0; i < unicode.length();) {
        UChar32 c = unicode.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        // ICU strings are UTF-16: a scalar above U+FFFF takes two units, and stepping by one would
        // read its second half as a character.
        i += U16_LENGTH(c);
    }
    return out;
}

std::string utf8(std::u32string_view input) {
    icu::UnicodeString unicode;
    for (char32_t c : input) unicode.append(static_cast<UChar32>(c));
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::u32string folded(std::string_view utf8Text) {
    if (isAscii(utf8Text)) {
        std::u32string out;
        out.reserve(utf8Text.size());
        // Capitals lie 32 below their small letters in ASCII: 'A' is 65 and becomes 97, 'a'.
        for (unsigned char c : utf8Text) out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Compatibility decomposition folds width; dropping the combining marks folds diacritics.
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2* compose = icu::Normalizer2::getNFCInstance(status);
    // Without the normalizers the text comes back unfolded, with its case and accents, rather than
    // empty.
    if (U_FAILURE(status)) return scalars(utf8Text);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8Text.data(), static_cast<int32_t>(utf8Text.size())));
    icu::UnicodeString decomposed = decompose->normalize(source, status);
    if (U_FAILURE(status)) return scalars(utf8Text);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        // "é" has become "e" and U+0301 here, and the accent is dropped as a non-spacing mark.
        // Spacing marks stay, since they are of another type.
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    }
    bare.foldCase();
    // Decomposition also took Korean syllables apart into their letters; composing joins them
    // again, so that they count as single scalars.
    icu::UnicodeString result = compose->normalize(bare, status);
    if (U_FAILURE(status)) result = bare;
    std::u32string out;
    for (int32_t i = 0; i < result.length();) {
        UChar32 c = result.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

std::string prefixCharacters(std::string_view utf8Text, std::size_t count) {
    if (isAscii(utf8Text)) {
        // Only CR LF joins two ASCII characters into one.
        std::size_t taken = 0, i = 0;
        // From "a\r\nb" a count of 2 takes "a" and then both line break bytes, so the cut falls
        // after 3 bytes.
        while (i < utf8Text.size() && taken < count) {
            i += (utf8Text[i] == '\r' && i + 1 < utf8Text.size() && utf8Text[i + 1] == '\n') ? 2 : 1;
            ++taken;
        }
        return std::string(utf8Text.substr(0, i));
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8Text.data(), static_cast<int32_t>(utf8Text.size())));
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::string(utf8Text);
    breaks->setText(unicode);
    int32_t end = breaks->first();
    // Moves one cluster boundary per round and stops early when the text is shorter than the
    // count. A count of 0 leaves the end at the start and gives an empty string.
    for (std::size_t taken = 0; taken < count; ++taken) {
        int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    std::string out;
    unicode.tempSubString(0, end).toUTF8String(out);
    return out;
}

bool isWhiteSpace(char32_t scalar) { return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE); }

std::string trimmed(std::string_view utf8Text) {
    std::u32string all = scalars(utf8Text);
    std::size_t start = 0, end = all.size();
    while (start < end && isWhiteSpace(all[start])) ++start;
    while (end > start && isWhiteSpace(all[end - 1])) --end;
    return utf8(std::u32string_view(all).substr(start, end - start));
}

std::string collapsedWhiteSpace(std::string_view utf8Text) {
    std::u32string out;
    bool pendingSpace = false;
    for (char32_t c : scalars(utf8Text)) {
        if (isWhiteSpace(c)) {
            // The space is held back until another visible scalar follows, and is not noted while
            // the output is empty. So "  a \t b " gives "a b", with nothing at either end.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out.push_back(U' ');
        pendingSpace = false;
        out.push_back(c);
    }
    return utf8(out);
}

}  // namespace vesk::text
