#include <gtest/gtest.h>

#include "core/memory/since_wording.h"
#include "since_fixture.h"

namespace vesk {
namespace {

using testing::at;
using Unit = ThreadSite::Unit;

struct Wording {
    Calendar calendar = Calendar::utc();
    Date clock = at("2025-03-07T15:00:00Z");  // a Friday
    std::function<Date()> now = [this] { return clock; };
    SinceWording wording{calendar, now};
};

SinceChange change(const char* previous, std::optional<Unit> unit, long count) {
    SinceChange made;
    made.previousAt = at(previous);
    made.unit = unit;
    made.count = count;
    return made;
}

TEST(SinceWording, TheChipSaysSinceWhenWhereTheLongLabelFits) {
    Wording words;
    struct Case {
        const char* previous;
        std::optional<Unit> unit;
        long count;
        const char* label;
    };
    const Case cases[] = {
        {"2025-03-07T09:41:00Z", Unit::comment, 3, "3 new comments since 9:41\u202FAM"},
        {"2025-03-06T21:05:00Z", Unit::post, 1, "1 new post since yesterday"},
        {"2025-03-01T09:41:00Z", Unit::answer, 2, "2 new answers since Sat"},
        {"2025-02-28T09:41:00Z", Unit::comment, 2, "2 new comments since Feb 28"},
        {"2025-02-28T09:41:00Z", std::nullopt, 2, "Updated since Feb 28"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(words.wording.label(change(test.previous, test.unit, test.count), {}), test.label) << test.previous;
}

TEST(SinceWording, AChipTooNarrowForTheLongLabelDropsTheTime) {
    Wording words;
    std::vector<std::string> measured;
    auto narrow = [&](const std::string& label) {
        measured.push_back(label);
        return false;
    };
    EXPECT_EQ(words.wording.label(change("2025-03-06T21:05:00Z", Unit::comment, 3), narrow), "3 new comments");
    EXPECT_EQ(measured, std::vector<std::string>{"3 new comments since yesterday"});
    EXPECT_EQ(words.wording.label(change("2025-03-06T21:05:00Z", std::nullopt, 3), narrow), "Updated since yesterday")
        << "a page without replies has one label";
}

TEST(SinceWording, ReadsTheClockAtEachUse) {
    Wording words;
    auto earlier = change("2025-03-07T09:41:00Z", std::nullopt, 1);
    EXPECT_EQ(words.wording.eyebrow(earlier), "Since 9:41\u202FAM today");
    words.clock = at("2025-03-08T10:00:00Z");
    EXPECT_EQ(words.wording.eyebrow(earlier), "Since yesterday, Mar 7");
    EXPECT_EQ(words.wording.lastRead(earlier).time, "yesterday 9:41\u202FAM");
    EXPECT_EQ(words.wording.label(earlier, {}), "Updated since yesterday");
}

}  // namespace
}  // namespace vesk
