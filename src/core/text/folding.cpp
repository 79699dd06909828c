/*
 * Converts between UTF-8 and Unicode scalars and folds text so that case, diacritics and width no
 * longer matter. Both folding functions handle ASCII directly and send other scalars through
 * foldScalar(), keeping its results in a cache per thread, so no lock is needed.
 * foldedWithOrigins() builds on folded() to tie each result back to input bytes. Ill-formed input
 * never fails: a bad byte becomes the replacement character.
 */
#include "core/text/folding.h"

#include "core/text/unicode.h"

#include <memory>

#include <glib.h>
#include <unordered_map>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vesk::folding {
namespace {

}  // namespace

std::u32string scalars(std::string_view utf8Text) {
    std::u32string out;
    out.reserve(utf8Text.size());
    const char* at = utf8Text.data();
    const char* end = at + utf8Text.size();
    while (at < end) {
        gunichar c = g_utf8_get_char_validated(at, end - at);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // Steps over one byte only, so a valid character right after a bad byte is still read.
            // A sequence cut short gives one replacement for each of its bytes.
            out.push_back(U'\uFFFD');
            ++at;
            continue;
        }
        out.push_back(static_cast<char32_t>(c));
        at = g_utf8_next_char(at);
    }
    return out;
}

std::string utf8(std::u32string_view input) {
    std::string out;
    out.reserve(input.size());
    char bytes[6];
    for (char32_t c : input) {
        // Surrogates and values past Unicode are no scalars: they become the replacement character.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = U'\uFFFD';
        // The buffer gets no terminating zero, so the returned length decides how much is
        // appended.
        out.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(c), bytes)));
    }
    return out;
}

namespace {

// The folded form of one scalar: compatibility decomposition (width), without its non-spacing
// marks (diacritics), case-folded, composed again.
std::u32string foldScalar(char32_t scalar) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2* compose = icu::Normalizer2::getNFCInstance(status);
    // Without the ICU data the scalar stays as it is, so folding still gives a usable result.
    if (U_FAILURE(status)) return std::u32string(1, scalar);
    icu::UnicodeString decomposed = decompose->normalize(icu::UnicodeString(static_cast<UChar32>(scalar)), status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        // Decomposition must come first, as it splits "é" into "e" and a separate mark that can be
        // dropped here. A scalar that is itself such a mark folds to nothing.
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    }
    // Case folding can lengthen the text: "ß" becomes "ss", which is why the result is a string
    // and not one scalar.
    bare.foldCase();
    // Joins what decomposition split but the mark filter kept, such as the parts of a Korean
    // syllable.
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

}  // namespace

std::u32string folded(std::string_view utf8Text) {
    std::u32string out;
    out.reserve(utf8Text.size());
    if (unicode::isASCII(utf8Text)) {
        for (unsigned char c : utf8Text) out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return out;
    }
    // Folding works scalar by scalar, so each one is folded once per thread and remembered.
    thread_local std::unordered_map<char32_t, std::u32string> known;
    for (char32_t c : scalars(utf8Text)) {
        if (c < 128) {
            out.push_back(c >= U'A' && c <= U'Z' ? c + 32 : c);
            continue;
        }
        auto found = known.find(c);
        if (found == known.end()) found = known.emplace(c, foldScalar(c)).first;
        out += found->second;
    }
    return out;
}

// Has to agree with folded() on every input, including one replacement character per bad byte. Its
// cache holds UTF-8, so a known scalar is appended without being encoded again.
std::string foldedUTF8(std::string_view utf8Text) {
    std::string out;
    out.reserve(utf8Text.size());
    thread_local std::unordered_map<char32_t, std::string> known;
    const char* at = utf8Text.data();
    const char* end = at + utf8Text.size();
    while (at < end) {
        auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte));
            ++at;
            continue;
        }
        gunichar c = g_utf8_get_char_validated(at, end - at);
        const char* next = at + 1;
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            c = 0xFFFD;
        } else {
            next = g_utf8_next_char(at);
        }
        auto found = known.find(c);
        if (found == known.end()) found = known.emplace(c, utf8(foldScalar(c))).first;
        out += found->second;
        at = next;
    }
    return out;
}

FoldedWithOrigins foldedWithOrigins(std::string_view utf8Text) {
    FoldedWithOrigins out;
    const char* begin = utf8Text.data();
    const char* end = begin + utf8Text.size();
    for (const char* at = begin; at < end;) {
        gunichar c = g_utf8_get_char_validated(at, end - at);
        const char* next = (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) ? at + 1 : g_utf8_next_char(at);
        // Folding one scalar at a time gives the same text as folding the whole, because no
        // scalar's result depends on its neighbours.
        std::u32string piece = folded(std::string_view(at, static_cast<std::size_t>(next - at)));
        for (char32_t folded : piece) {
            out.text.push_back(folded);
            // For "aß" the text is "ass" and the ranges are [0,1), [1,3) and [1,3). A separate
            // combining mark adds no entry, so its bytes lie in no range.
            out.origins.emplace_back(static_cast<std::size_t>(at - begin), static_cast<std::size_t>(next - begin));
        }
        at = next;
    }
    return out;
}

std::string collapsedWhiteSpace(std::string_view utf8Text) {
    std::u32string out;
    bool pendingSpace = false;
    for (char32_t c : scalars(utf8Text)) {
        if (unicode::isWhiteSpace(c)) {
            // A space is only noted here and written before the next visible character. Leading
            // white space is dropped because out is still empty, and trailing white space because
            // nothing follows: "  a \t b " gives "a b".
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out.push_back(U' ');
        pendingSpace = false;
        out.push_back(c);
    }
    return utf8(out);
}

}  // namespace vesk::folding
