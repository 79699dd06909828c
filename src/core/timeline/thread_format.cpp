/*
 * Words times, durations and token counts by walking thresholds from small to large, where the
 * first match decides the unit. Each function is independent and stateless.
 */
#include "core/timeline/thread_format.h"

#include <cmath>
#include <cstdio>

#include "core/wording/english_date.h"

namespace vesk {

namespace {

constexpr std::string_view kNarrowNoBreakSpace = "\u202f";

// Rounds first, then shortens a zero decimal: 2000 tokens print as "2.0k tokens" and become "2k
// tokens", while 1500 stay "1.5k tokens".
std::string scaled(double value, const char* format, std::string_view whole, std::string_view replacement) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string out = text;
    if (auto at = out.find(whole); at != std::string::npos) out.replace(at, whole.size(), replacement);
    return out;
}

}  // namespace

std::string ThreadFormat::relative(Date date, Date now, const Calendar& calendar) {
    double since = (now - date).count();
    // Dates in the future give a negative difference and also read "now".
    if (since < 60) return "now";
    if (since < 3600) return std::to_string(static_cast<long long>(since / 60)) + " min ago";
    // Minutes are settled before the calendar is asked, so 30 minutes across midnight still reads
    // "30 min ago", not "Yesterday".
    if (calendar.isSameDay(date, now)) return std::to_string(static_cast<long long>(since / 3600)) + " h";
    if (calendar.isSameDay(date, calendar.addingDays(now, -1))) return "Yesterday";
    return englishDate(date, since < 604800 ? "EEEE" : "MMM d", calendar);
}

std::string ThreadFormat::duration(double seconds) {
    // Rounding comes before the split into units, so 59.6 becomes 60 and reads "1 m", never "60
    // s".
    long long total = std::max<long long>(1, std::llround(seconds));
    if (total < 60) return std::to_string(total) + " s";
    if (total < 3600) {
        std::string text = std::to_string(total / 60) + " m";
        if (total % 60) text += " " + std::to_string(total % 60) + " s";
        return text;
    }
    return std::to_string(total / 3600) + " h " + std::to_string((total % 3600) / 60) + " m";
}

std::string ThreadFormat::tokens(std::int64_t count) {
    if (count < 1000) return std::to_string(count) + " tokens";
    if (count < 1000000) return scaled(static_cast<double>(count) / 1000.0, "%.1fk tokens", ".0k", "k");
    return scaled(static_cast<double>(count) / 1000000.0, "%.1fM tokens", ".0M", "M");
}

std::string ThreadFormat::clock(Date date, const Calendar& calendar) {
    std::string text = englishDate(date, "h:mm a", calendar);
    std::string out;
    for (char c : text) {
        if (c == ' ') out += kNarrowNoBreakSpace;
        else out += c;
    }
    return out;
}

}  // namespace vesk
