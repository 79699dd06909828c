/*
 * Pins the wording of relative dates, durations, token counts and clock times at the values where
 * the text changes form. Calendars are passed in explicitly, so the machine's time zone has no
 * effect.
 */
#include "core/timeline/thread_format.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(ThreadFormat, Relative) {
    Calendar berlin{"Europe/Berlin"};
    Date noon = *parseISO8601("2026-03-12T11:00:00Z");        // 12:00 in Berlin, a Thursday
    Date justAfterMidnight = *parseISO8601("2026-03-12T23:05:00Z");  // 00:05 on the 13th
    Date one = *parseISO8601("2026-03-13T00:00:00Z");           // 01:00 on the 13th
    using std::chrono::duration;
    auto before = [](Date date, double seconds) { return date - duration<double>(seconds); };
    struct Case {
        Date date;
        Date now;
        const char* expected;
    };
    // Under an hour the elapsed time wins even across midnight: 23:45 seen at 00:05 is 20 min ago.
    // Beyond that the Berlin calendar day goes first, so 23:00 seen at 01:00 is Yesterday, not 2
    // h. A date 300 s ahead reads now.
    Case cases[] = {
        {before(noon, 59), noon, "now"},
        {before(noon, -300), noon, "now"},
        {before(noon, 61), noon, "1 min ago"},
        {before(noon, 3599), noon, "59 min ago"},
        {before(noon, 2 * 3600 + 59 * 60), noon, "2 h"},
        {before(justAfterMidnight, 20 * 60), justAfterMidnight, "20 min ago"},
        {before(one, 2 * 3600), one, "Yesterday"},
        {before(noon, 3 * 86400), noon, "Monday"},
        {before(noon, 8 * 86400), noon, "Mar 4"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(ThreadFormat::relative(each.date, each.now, berlin), each.expected);
    }
}

TEST(ThreadFormat, DurationsTokensAndClock) {
    // 59.5 s is rounded before the split into units, so it reads 1 m, not 60 s. Zero seconds are
    // dropped at 180 s but zero minutes stay at 3600 s, and 3725 s loses its 5 s.
    std::pair<double, const char*> durations[] = {
        {0.2, "1 s"}, {42, "42 s"}, {59.5, "1 m"}, {185, "3 m 5 s"}, {180, "3 m"}, {3600, "1 h 0 m"}, {3725, "1 h 2 m"}};
    for (auto [seconds, expected] : durations) EXPECT_EQ(ThreadFormat::duration(seconds), expected) << seconds;

    // The unit is chosen from the raw count, before rounding: 999,999 stays in k and reads 1000k.
    std::pair<std::int64_t, const char*> tokens[] = {{999, "999 tokens"},     {1000, "1k tokens"},
                                                     {1049, "1k tokens"},     {1050, "1.1k tokens"},
                                                     {1500, "1.5k tokens"},   {999999, "1000k tokens"},
                                                     {1000000, "1M tokens"},  {2300000, "2.3M tokens"}};
    for (auto [count, expected] : tokens) EXPECT_EQ(ThreadFormat::tokens(count), expected) << count;

    Calendar utc{"UTC"};
    // The character before PM is a narrow no-break space, so an ordinary space would not match.
    EXPECT_EQ(ThreadFormat::clock(*parseISO8601("2026-03-12T15:07:00Z"), utc), "3:07\u202fPM");
}

}  // namespace
}  // namespace vesk
