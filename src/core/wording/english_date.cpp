#include "core/wording/english_date.h"

#include <map>
#include <memory>

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace vesk {

std::string englishDate(Date date, std::string_view pattern, const Calendar& calendar) {
    // Formatters cost far more to make than to use: each thread keeps one per pattern and zone.
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> cache;
    std::string key = std::string(pattern) + "|" + calendar.timeZone;
    auto found = cache.find(key);
    if (found == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
            icu::Locale("en", "US"), status);
        if (U_FAILURE(status)) return {};
        made->adoptTimeZone(calendar.timeZone.empty()
                                ? icu::TimeZone::createDefault()
                                : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
        found = cache.emplace(key, std::move(made)).first;
    }
    icu::UnicodeString text;
    found->second->format(unixSeconds(date) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace vesk
