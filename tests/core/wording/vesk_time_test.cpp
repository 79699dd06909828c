#include <cmath>

#include <unicode/locid.h>

#include "core/wording/vesk_time.h"
#include "support/testing.h"

namespace vesk {
namespace {

const std::string nbsp = "\u00A0";

// Fixes the user's locale for one test.
class VeskTimeTest : public ::testing::Test {
protected:
    void SetUp() override { use("en_US"); }
    void TearDown() override { use(saved.getName()); }
    static void use(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    static Date at(const char* iso) { return *parseISO8601(iso); }

    icu::Locale saved = icu::Locale::getDefault();
    Calendar utc{"UTC"};
};

TEST_F(VeskTimeTest, ClockFollowsTheLocaleAndZone) {
    Date date = at("2026-03-10T15:07:00Z");
    EXPECT_EQ(VeskTime::clock(date, utc), "3:07\u202FPM");
    EXPECT_EQ(VeskTime::clock(date, Calendar{"Asia/Tokyo"}), "12:07\u202FAM");
    use("de_DE");
    EXPECT_EQ(VeskTime::clock(date, utc), "15:07");
    EXPECT_EQ(VeskTime::format(date, "EEEE", utc), "Dienstag");
}

TEST_F(VeskTimeTest, AgeInShortUnits) {
    Date now = at("2026-03-20T12:00:00Z");
    const std::vector<std::pair<double, std::string>> cases = {
        {-30, "now"}, {59, "now"}, {60, "1" + nbsp + "min"}, {3599, "59" + nbsp + "min"},
        {3600, "1" + nbsp + "h"}, {86399, "23" + nbsp + "h"}, {86400, "1" + nbsp + "d"},
        {6 * 86400 + 86399, "6" + nbsp + "d"}, {7 * 86400, "Mar 13"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(VeskTime::age(dateFromUnixSeconds(unixSeconds(now) - seconds), now, utc), expected) << seconds;
    EXPECT_EQ(VeskTime::age(dateFromUnixSeconds(std::nan("")), now, utc), "now");
}

TEST_F(VeskTimeTest, AgoWordsRelativeTimesByCalendarDay) {
    struct Case {
        const char* date;
        const char* now;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"2026-03-10T12:00:00Z", "2026-03-10T11:00:00Z", "just now"},
        {"2026-03-10T11:59:01Z", "2026-03-10T12:00:00Z", "just now"},
        {"2026-03-10T11:55:00Z", "2026-03-10T12:00:00Z", "5" + nbsp + "min ago"},
        {"2026-03-09T21:01:00Z", "2026-03-10T03:00:00Z", "5" + nbsp + "h ago"},
        {"2026-03-09T21:00:00Z", "2026-03-10T03:00:00Z", "yesterday"},
        {"2026-03-10T01:00:00Z", "2026-03-10T23:00:00Z", "22" + nbsp + "h ago"},
        {"2026-03-08T23:00:00Z", "2026-03-10T01:00:00Z", "on Sunday"},
        {"2026-03-03T12:00:00Z", "2026-03-10T12:00:00Z", "on Mar 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(VeskTime::ago(at(c.date), at(c.now), utc), c.expected) << c.date << " at " << c.now;
}

TEST_F(VeskTimeTest, DaysFollowTheCalendarsZone) {
    // 23:30 UTC on the 9th is already the 10th in Berlin.
    Calendar berlin{"Europe/Berlin"};
    EXPECT_EQ(VeskTime::ago(at("2026-03-09T23:30:00Z"), at("2026-03-10T22:00:00Z"), berlin), "22" + nbsp + "h ago");
    EXPECT_EQ(VeskTime::ago(at("2026-03-09T23:30:00Z"), at("2026-03-10T22:00:00Z"), utc), "yesterday");
    // The day before, across the change to summer time.
    Date now = at("2026-03-30T00:30:00+02:00");
    EXPECT_EQ(VeskTime::dayLabel(at("2026-03-29T00:10:00+01:00"), now, berlin), "Yesterday");
    EXPECT_TRUE(berlin.isSameDay(berlin.addingDays(now, -1), at("2026-03-29T00:30:00+01:00")));
}

TEST_F(VeskTimeTest, DayLabels) {
    Date now = at("2026-03-10T12:00:00Z");
    EXPECT_EQ(VeskTime::dayLabel(at("2026-03-10T00:00:00Z"), now, utc), "Today");
    EXPECT_EQ(VeskTime::dayLabel(at("2026-03-10T23:00:00Z"), now, utc), "Today");
    EXPECT_EQ(VeskTime::dayLabel(at("2026-03-09T01:00:00Z"), now, utc), "Yesterday");
    EXPECT_EQ(VeskTime::dayLabel(at("2026-03-07T12:00:00Z"), now, utc), "Sat");
    EXPECT_EQ(VeskTime::dayLabel(at("2026-03-13T12:00:00Z"), now, utc), "Mar 13");
    EXPECT_EQ(VeskTime::dayLabel(at("2026-03-03T12:00:00Z"), now, utc), "Mar 3");
}

TEST(VeskTimeSpans, RoundToWholeMinutes) {
    const std::vector<std::tuple<double, std::string, std::string>> cases = {
        {0, "1 m", "1 min"},           {29, "1 m", "1 min"},          {-100, "1 m", "1 min"},
        {90, "2 m", "2 min"},          {3569, "59 m", "59 min"},      {3600, "1 h", "1 h"},
        {5400, "1 h 30 m", "1 h 30 min"}, {7199, "2 h", "2 h"},       {std::nan(""), "1 m", "1 min"},
    };
    for (const auto& [seconds, span, words] : cases) {
        EXPECT_EQ(VeskTime::span(seconds), span) << seconds;
        EXPECT_EQ(VeskTime::spanWords(seconds), words) << seconds;
    }
}

}  // namespace
}  // namespace vesk
