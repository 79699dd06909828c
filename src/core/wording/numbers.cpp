#include "core/wording/numbers.h"

#include <memory>

#include <unicode/numfmt.h>

namespace vesk::vesk_number {

std::string whole(long long value, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(chosen, status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    std::string out;
    return text.toUTF8String(out);
}

}  // namespace vesk::vesk_number
