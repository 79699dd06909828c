#include "core/text/untrusted_text.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/text/unicode.h"

namespace vesk {
namespace {

constexpr std::string_view kPageTag = "untrusted_web_page";

// The "<" goes, the look-alike's slash, blanks and name stay.
const icu::UnicodeString kReplacement = icu::UnicodeString::fromUTF8("\u2039$1");

std::unique_ptr<icu::RegexPattern> compile(std::string_view tag) {
    icu::UnicodeString pattern(u"<(\\s*/?\\s*");
    // Every character but a plain letter or digit is written as a code point escape, so the
    // name is matched literally whatever it holds.
    icu::UnicodeString name = icu::UnicodeString::fromUTF8(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())));
    for (int32_t i = 0; i < name.length();) {
        UChar32 c = name.char32At(i);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            pattern.append(c);
        } else {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\x{%X}", static_cast<unsigned>(c));
            pattern.append(icu::UnicodeString(escape, -1, US_INV));
        }
        i += U16_LENGTH(c);
    }
    pattern.append(u")");
    UParseError where;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, UREGEX_CASE_INSENSITIVE, where, status));
    if (U_FAILURE(status)) return nullptr;
    return compiled;
}

// Every match of `pattern` neutralised; nothing when the matcher fails.
bool neutralize(const icu::RegexPattern& pattern, std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(wide, status));
    if (U_FAILURE(status)) return false;
    icu::UnicodeString replaced = matcher->replaceAll(kReplacement, status);
    if (U_FAILURE(status)) return false;
    text.clear();
    replaced.toUTF8String(text);
    return true;
}

bool mayHoldTag(std::string_view text, std::string_view tag) {
    // Every look-alike starts with "<"; most texts have none and need no further look.
    return text.find('<') != std::string_view::npos && unicode::containsIgnoringCase(text, tag);
}

}  // namespace

const icu::RegexPattern& UntrustedText::pageTagPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        auto compiled = compile(kPageTag);
        if (!compiled) std::abort();  // A constant pattern; failing to build it is a program error.
        return compiled;
    }();
    return *pattern;
}

std::string UntrustedText::neutralizePageTags(std::string_view text) {
    std::string out(text);
    if (mayHoldTag(out, kPageTag)) neutralize(pageTagPattern(), out);
    return out;
}

std::string UntrustedText::field(std::string_view text, std::string_view tag) {
    std::string out = neutralizePageTags(text);
    if (!mayHoldTag(out, tag)) return out;
    auto pattern = compile(tag);
    if (pattern) neutralize(*pattern, out);
    return out;
}

}  // namespace vesk
