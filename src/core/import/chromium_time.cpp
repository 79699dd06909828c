/*
 * Converts whole seconds and the fraction apart, because present-day microsecond counts exceed
 * what a double holds exactly.
 */
#include "core/import/chromium_time.h"

#include <cmath>

namespace vesk::ChromiumTime {
namespace {

constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

}  // namespace

std::int64_t microseconds(Date date) {
    double t = unixSeconds(date);
    // Rounding down keeps the fraction from going negative before 1970: -0.5 becomes second -1
    // plus 500000 microseconds.
    double s = std::floor(t);
    return (static_cast<std::int64_t>(s) + kSecondsFrom1601To1970) * 1000000 +
           static_cast<std::int64_t>(std::floor((t - s) * 1e6));
}

Date date(std::int64_t microseconds) {
    auto seconds = microseconds / 1000000 - kSecondsFrom1601To1970;
    return dateFromUnixSeconds(static_cast<double>(seconds) + static_cast<double>(microseconds % 1000000) / 1e6);
}

}  // namespace vesk::ChromiumTime
