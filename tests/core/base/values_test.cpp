#include <limits>
#include <set>

#include "core/base/dates.h"
#include "core/base/identifiers.h"
#include "core/base/json.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(Json, ReadsDefensively) {
    auto value = json::parse(R"({"s": 3, "n": "x", "b": 1, "a": {}, "o": [], "ok": "yes", "i": 7.9})");
    ASSERT_TRUE(value);
    EXPECT_EQ(json::string(*value, "s", "d"), "d");
    EXPECT_EQ(json::number(*value, "n", 1.5), 1.5);
    EXPECT_FALSE(json::boolean(*value, "b"));
    EXPECT_TRUE(json::array(*value, "a").empty());
    EXPECT_TRUE(json::object(*value, "o").empty());
    EXPECT_EQ(json::string(*value, "ok"), "yes");
    EXPECT_EQ(json::integer(*value, "i"), 7);
    EXPECT_EQ(json::string(Json("not an object"), "k", "d"), "d");
    EXPECT_FALSE(json::parse("{broken"));
}

TEST(Json, WritesPlainSlashesAndReplacesInvalidUtf8) {
    auto slashes = json::parse(R"({"url": "https:\/\/example.com\/a"})");
    ASSERT_TRUE(slashes);
    EXPECT_EQ(json::dump(*slashes), R"({"url":"https://example.com/a"})");
    EXPECT_EQ(json::dump(Json(std::string("a\xff" "b"))), "\"a\xEF\xBF\xBD" "b\"");
}

TEST(Identifiers, UUIDsAreUpperCaseVersion4AndDistinct) {
    std::set<std::string> seen;
    auto drawn = newUUIDs(100);
    for (int i = 0; i < 100; ++i) drawn.push_back(newUUID());
    for (const auto& id : drawn) {
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string_view("89AB").find(id[19]), std::string_view::npos) << id;
        EXPECT_EQ(normalizedUUID(id), id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(normalizedUUID("0b7c44f0-9a0e-4c55-8e57-3a2a9a4a1c2d"), "0B7C44F0-9A0E-4C55-8E57-3A2A9A4A1C2D");
    EXPECT_FALSE(normalizedUUID("0b7c44f0-9a0e-4c55-8e57-3a2a9a4a1c2"));
    EXPECT_FALSE(normalizedUUID("0b7c44f0x9a0e-4c55-8e57-3a2a9a4a1c2d"));
}

TEST(Dates, RoundTripsTheStoredForms) {
    auto date = parseISO8601("2026-12-17T07:41:00.250Z");
    ASSERT_TRUE(date);
    EXPECT_EQ(iso8601(*date), "2026-12-17T07:41:00Z");
    EXPECT_EQ(iso8601(*date, true), "2026-12-17T07:41:00.250Z");
    EXPECT_EQ(iso8601(*parseISO8601("2026-12-17T09:41:00+02:00")), "2026-12-17T07:41:00Z");
    EXPECT_DOUBLE_EQ(secondsSince2001(*parseISO8601("2001-01-01T00:01:00Z")), 60.0);
    EXPECT_EQ(iso8601(dateFromSecondsSince2001(60)), "2001-01-01T00:01:00Z");
    EXPECT_FALSE(parseISO8601("yesterday"));
}

TEST(Dates, WritesNothingForDatesOutsideTheYearsOneTo9999) {
    const std::pair<double, std::string> cases[] = {
        {-62135596800.0, "0001-01-01T00:00:00Z"},
        {253402300799.0, "9999-12-31T23:59:59Z"},
        {-62135596801.0, ""},
        {253402300800.0, ""},
        {1e300, ""},
        {-1e300, ""},
        {std::numeric_limits<double>::infinity(), ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(iso8601(dateFromUnixSeconds(seconds)), text) << seconds;
}

TEST(Dates, ReadsOnlyDatesItCanWriteBack) {
    const std::pair<const char*, const char*> cases[] = {
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"0001-01-01T00:30:00-01:00", "0001-01-01T01:30:00Z"},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
        {"9999-12-31T23:59:59+14:00", "9999-12-31T09:59:59Z"},
        {"0001-01-01T00:30:00+01:00", nullptr},
        {"9999-12-31T23:30:00-01:00", nullptr},
    };
    for (const auto& [text, written] : cases) {
        auto date = parseISO8601(text);
        if (!written) {
            EXPECT_FALSE(date) << text;
            continue;
        }
        ASSERT_TRUE(date) << text;
        EXPECT_EQ(iso8601(*date), written) << text;
    }
    // Milliseconds rounding up on the last second stay in year 9999.
    EXPECT_EQ(iso8601(dateFromUnixSeconds(253402300799.9996), true), "9999-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace vesk
