#include "core/wording/number_words.h"

#include <memory>

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace vesk::number_words {

std::string grouped(std::int64_t number) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !format) return std::to_string(number);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(number), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string spelled(std::int64_t number) {
    static const char* words[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    if (number >= 0 && number <= 9) return words[number];
    return grouped(number);
}

}  // namespace vesk::number_words
