/*
 * Extracts the distinct numbers of a text as comma-free strings, using one ICU regular expression
 * that is compiled on first use and shared by later calls.
 */
#include "core/intelligence/number_tokens.h"

#include <memory>

namespace vesk {

const icu::RegexPattern& NumberTokens::pattern() {
    static const std::unique_ptr<icu::RegexPattern> compiled = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError error;
        return std::unique_ptr<icu::RegexPattern>(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(R"(\d[\d,]*(?:\.\d+)?)"), 0, error, status));
    }();
    return *compiled;
}

std::set<std::string> NumberTokens::tokens(std::string_view text) {
    std::set<std::string> found;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string rather than copying it, so it must outlive the matcher.
    icu::UnicodeString subject = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern().matcher(subject, status));
    if (U_FAILURE(status)) return found;
    while (matcher->find(status) && U_SUCCESS(status)) {
        icu::UnicodeString match = matcher->group(status);
        std::string token;
        // 1,234.50 becomes 1234.50, while 3. gives just 3.
        match.findAndReplace(icu::UnicodeString(u","), icu::UnicodeString()).toUTF8String(token);
        found.insert(std::move(token));
    }
    return found;
}

}  // namespace vesk
