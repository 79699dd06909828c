/*
 * Checks the on-screen second counter against a clock moved by hand, so no test has to sleep. A
 * count opens with start, pauses and resumes through selectionChanged, and closes with end or
 * drop. The seconds come back from end, or from start when another address takes over the tab,
 * together with the address and version date they belong to.
 */
#include <gtest/gtest.h>

#include "core/memory/since_screen_time.h"
#include "since_fixture.h"

namespace vesk {
namespace {

using testing::at;
using Spent = SinceScreenTime::Spent;

// The lambda captures this, so a copied Counting would still read the first object's clock. Keep
// clock and now above times, because members are initialised in the order they are declared.
struct Counting {
    Date clock = at("2026-12-17T03:00:00Z");
    std::function<Date()> now = [this] { return clock; };
    SinceScreenTime times{now};
    Date v1 = at("2026-12-17T02:00:00Z");
    Date v2 = at("2026-12-17T02:30:00Z");
    void wait(int seconds) { clock += std::chrono::seconds(seconds); }
};

TEST(SinceScreenTime, CountsOnlyWhileTheTabIsSelected) {
    Counting counting;
    EXPECT_FALSE(counting.times.start("t", true, "https://a.example/", counting.v1));
    counting.wait(10);
    counting.times.selectionChanged("t", false);
    counting.wait(100);
    counting.times.selectionChanged("t", true);
    counting.wait(5);
    // The selected stretches add up to 10 + 5 = 15; the 100 seconds between them, spent
    // unselected, are left out.
    EXPECT_EQ(counting.times.end("t"), (Spent{15, "https://a.example/", counting.v1}));
    EXPECT_FALSE(counting.times.end("t")) << "a count ends once";
}

TEST(SinceScreenTime, TheSamePageKeepsCountingUnderItsNewerVersion) {
    Counting counting;
    counting.times.start("t", true, "https://a.example/", counting.v1);
    counting.wait(20);
    EXPECT_FALSE(counting.times.start("t", true, "https://a.example/", counting.v2));
    counting.wait(20);
    EXPECT_EQ(counting.times.end("t"), (Spent{40, "https://a.example/", counting.v2}));
}

TEST(SinceScreenTime, AnotherPageHandsBackTheEarlierPagesSeconds) {
    Counting counting;
    counting.times.start("t", true, "https://a.example/", counting.v1);
    counting.wait(12);
    // The new page starts unselected, so the 30 seconds that follow add nothing to it.
    EXPECT_EQ(counting.times.start("t", false, "https://b.example/", counting.v2),
              (Spent{12, "https://a.example/", counting.v1}));
    counting.wait(30);
    EXPECT_FALSE(counting.times.end("t")) << "the new page was never on screen";
}

TEST(SinceScreenTime, LessThanASecondOrADroppedCountIsNotWritten) {
    Counting counting;
    counting.times.start("t", true, "https://a.example/", counting.v1);
    counting.clock += std::chrono::milliseconds(400);
    EXPECT_FALSE(counting.times.end("t"));
    counting.times.start("u", true, "https://a.example/", counting.v1);
    counting.wait(60);
    counting.times.drop("u");
    EXPECT_FALSE(counting.times.end("u"));
    counting.times.selectionChanged("v", true);
    EXPECT_FALSE(counting.times.end("v")) << "a tab without a read page has no count";
}

}  // namespace
}  // namespace vesk
