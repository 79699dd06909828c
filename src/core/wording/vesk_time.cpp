#include "core/wording/vesk_time.h"

#include <cmath>
#include <map>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace vesk {
namespace {

constexpr std::string_view kNoBreakSpace = "\u00A0";
constexpr std::string_view kNarrowNoBreakSpace = "\u202F";

// Formatters cost far more to make than to use: each thread keeps one per locale, template and zone.
icu::SimpleDateFormat* formatter(std::string_view dateTemplate, const Calendar& calendar) {
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> cache;
    const icu::Locale& locale = icu::Locale::getDefault();
    std::string key = std::string(locale.getName()) + "|" + std::string(dateTemplate) + "|" + calendar.timeZone;
    auto found = cache.find(key);
    if (found != cache.end()) return found->second.get();

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return nullptr;
    icu::UnicodeString pattern = generator->getBestPattern(
        icu::UnicodeString::fromUTF8(icu::StringPiece(dateTemplate.data(), static_cast<int32_t>(dateTemplate.size()))), status);
    auto made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    icu::TimeZone* zone = calendar.timeZone.empty()
                              ? icu::TimeZone::createDefault()
                              : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone));
    made->adoptTimeZone(zone);
    return cache.emplace(key, std::move(made)).first->second.get();
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Seconds from `date` to `now`; NaN for dates that cannot be compared.
double secondsBetween(Date date, Date now) { return unixSeconds(now) - unixSeconds(date); }

bool isRecent(double seconds) { return std::isnan(seconds) || seconds < 60; }

std::string whole(double value) { return std::to_string(static_cast<long long>(value)); }

std::string duration(double seconds, std::string_view unit) {
    double rounded = std::round(seconds / 60);
    long long minutes = rounded >= 1 ? (rounded < 1e15 ? static_cast<long long>(rounded) : 1000000000000000LL) : 1;
    if (minutes < 60) return std::to_string(minutes) + std::string(unit);
    long long hours = minutes / 60, rest = minutes % 60;
    if (rest == 0) return std::to_string(hours) + " h";
    return std::to_string(hours) + " h " + std::to_string(rest) + std::string(unit);
}

}  // namespace

std::string VeskTime::format(Date date, std::string_view dateTemplate, const Calendar& calendar) {
    icu::SimpleDateFormat* rendering = formatter(dateTemplate, calendar);
    if (!rendering) return {};
    icu::UnicodeString text;
    rendering->format(unixSeconds(date) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string VeskTime::clock(Date date, const Calendar& calendar) {
    std::string text = format(date, "jmm", calendar);
    for (std::string_view marker : {"AM", "PM", "am", "pm"})
        text = replaceAll(std::move(text), " " + std::string(marker), std::string(kNarrowNoBreakSpace) + std::string(marker));
    return text;
}

std::string VeskTime::age(Date date, Date now, const Calendar& calendar) {
    double s = secondsBetween(date, now);
    if (isRecent(s)) return "now";
    if (s < 3600) return whole(s / 60) + std::string(kNoBreakSpace) + "min";
    if (s < 86400) return whole(s / 3600) + std::string(kNoBreakSpace) + "h";
    double days = s / 86400;
    if (days < 7) return whole(days) + std::string(kNoBreakSpace) + "d";
    return format(date, "MMMd", calendar);
}

std::string VeskTime::ago(Date date, Date now, const Calendar& calendar) {
    double s = secondsBetween(date, now);
    if (isRecent(s)) return "just now";
    if (s < 3600) return whole(s / 60) + std::string(kNoBreakSpace) + "min ago";
    if (s < 21600 || calendar.isSameDay(date, now)) return whole(s / 3600) + std::string(kNoBreakSpace) + "h ago";
    if (calendar.isSameDay(date, calendar.addingDays(now, -1))) return "yesterday";
    return "on " + format(date, s < 604800 ? "EEEE" : "MMMd", calendar);
}

std::string VeskTime::dayLabel(Date date, Date now, const Calendar& calendar) {
    if (calendar.isSameDay(date, now)) return "Today";
    if (calendar.isSameDay(date, calendar.addingDays(now, -1))) return "Yesterday";
    double s = secondsBetween(date, now);
    if (s > 0 && s < 604800) return format(date, "EEE", calendar);
    return format(date, "MMMd", calendar);
}

std::string VeskTime::span(double seconds) { return duration(seconds, " m"); }

std::string VeskTime::spanWords(double seconds) { return duration(seconds, " min"); }

}  // namespace vesk
