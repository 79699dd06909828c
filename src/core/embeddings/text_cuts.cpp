/*
 * Converts UTF-8 to ICU's UTF-16 strings, trims or cuts there and converts back. Indexes count
 * UTF-16 units, so the loops step by whole code points or clusters and never split a surrogate
 * pair.
 */
#include "core/embeddings/text_cuts.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vesk::text_cuts {
namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string trimmed(std::string_view text) {
    icu::UnicodeString value = unicode(text);
    int32_t start = 0, end = value.length();
    while (start < end && u_isUWhiteSpace(value.char32At(start))) start = value.moveIndex32(start, 1);
    // Stops at start, so text that is all white space gives an empty string.
    while (end > start) {
        int32_t before = value.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(value.char32At(before))) break;
        end = before;
    }
    return utf8(value.tempSubStringBetween(start, end));
}

std::string joinedWords(std::string_view text) {
    icu::UnicodeString value = unicode(text), out;
    bool pendingSpace = false;
    for (int32_t i = 0; i < value.length(); i = value.moveIndex32(i, 1)) {
        UChar32 c = value.char32At(i);
        if (u_isUWhiteSpace(c)) {
            // A space is owed only once a word has been written, and is paid when the next one
            // begins: leading and trailing white space vanish, and " a \n b " becomes "a b".
            pendingSpace = out.length() > 0;
            continue;
        }
        if (pendingSpace) out.append(UChar32(' '));
        pendingSpace = false;
        out.append(c);
    }
    return utf8(out);
}

std::string prefix(std::string_view text, std::size_t count) {
    icu::UnicodeString value = unicode(text);
    // A cluster takes at least one UTF-16 unit, so text this short can't hold more than count
    // clusters.
    if (std::size_t(value.length()) <= count) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the text is returned uncut.
    if (U_FAILURE(status)) return std::string(text);
    clusters->setText(value);
    int32_t end = clusters->first();
    for (std::size_t i = 0; i < count; ++i) {
        int32_t next = clusters->next();
        if (next == icu::BreakIterator::DONE) return std::string(text);
        end = next;
    }
    return utf8(value.tempSubStringBetween(0, end));
}

}  // namespace vesk::text_cuts
