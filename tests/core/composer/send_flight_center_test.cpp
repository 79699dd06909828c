// The send flight: the slip's path, the tray slots, the slip's words, and what a launch or an
// undo publishes over time.
#include <gtest/gtest.h>

#include <cmath>

#include "core/composer/send_flight_center.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;

// The slots expected below are 232 wide: the wall's 256 less 12 on either side.
WindowLayout trayLayout(double height = 800) {
    WindowLayout layout;
    layout.wall = WindowLayout::Wall::full;
    layout.inputs.size = {1280, height};
    layout.fullWallWidth = 256;
    return layout;
}

// The slip lifts off until 0.12, flies until 0.54 and has faded out at 0.66. Later times keep the
// final frame, as 0.9 shows.
TEST(SendFlightFrame, LiftsOffFliesAndFadesAtItsMoments) {
    const Rect from{100, 200, 600, 120};
    const Rect to{12, 700, 232, 44};
    struct Case {
        double t;
        Rect rect;
        double radius, content, opacity;
    };
    // The lift eases out over 0.16 but the flight takes over at 0.12, three quarters of the way: 1
    // - 0.25^3. The slip therefore leaves just short of its lifted shape, and the expected values
    // at 0.12 are scaled by this.
    const double a = 1 - std::pow(1 - 0.12 / 0.16, 3);  // 0.984375
    // A full lift would move the slip by 18 and 12 and shrink it from 600 by 120 to 240 by 32. At
    // 0.12 it is at x 117.71875 with a width of 245.625. At 0.6 half of the 0.12 long fade is
    // over, hence an opacity of 0.5.
    const Case cases[] = {
        {0, from, 16, 0, 1},
        {0.12, {100 + 18 * a, 200 + 12 * a, 600 - 360 * a, 120 - 88 * a}, 16 - 7 * a, a, 1},
        {0.54, to, 9, 1, 1},
        {0.6, to, 9, 1, 0.5},
        {0.66, to, 9, 1, 0},
        {0.9, to, 9, 1, 0},
    };
    for (const auto& c : cases) {
        auto frame = SendFlightCenter::frame(c.t, from, to);
        EXPECT_NEAR(frame.rect.x, c.rect.x, 1e-6) << c.t;
        EXPECT_NEAR(frame.rect.y, c.rect.y, 1e-6) << c.t;
        EXPECT_NEAR(frame.rect.width, c.rect.width, 1e-6) << c.t;
        EXPECT_NEAR(frame.rect.height, c.rect.height, 1e-6) << c.t;
        EXPECT_NEAR(frame.cornerRadius, c.radius, 1e-6) << c.t;
        EXPECT_NEAR(frame.contentOpacity, c.content, 1e-6) << c.t;
        EXPECT_NEAR(frame.opacity, c.opacity, 1e-6) << c.t;
    }
    // Mid-flight the slip has risen above its lift-off point.
    auto rising = SendFlightCenter::frame(0.12 + 0.42 * 0.4, from, to);
    // The moment is 40% into the flight of 0.42. The y is 211.8125 - 18 = 193.8125, above even the
    // note's top at 200, although the target lies far below at 700.
    EXPECT_NEAR(rising.rect.y, 200 + 12 * a - 18, 1e-6);
}

// A slot's y is the window height less 52, less the tray's height, plus 30, plus 44 for each slot
// above it. The tray is 78 high without rows, 122 with two and 196 in the cases with more than
// three, where it stops growing.
TEST(SendFlightFrame, TraySlotsFollowTheTrayHeight) {
    struct Case {
        const char* what;
        WindowLayout layout;
        int rows, index;
        bool newRow;
        std::optional<Rect> frame;
    };
    // A collapsed tray and a rail have no slot to land in, so they give no frame rather than an
    // empty one.
    WindowLayout collapsed = trayLayout();
    collapsed.trayCollapsed = true;
    WindowLayout rail = trayLayout();
    rail.wall = WindowLayout::Wall::rail;
    // With two rows the second slot is at 800 - 52 - 122 + 30 + 44 = 700, the same place as the
    // first slot of an empty tray. A third slot beside a new row is at 670. The index is limited
    // too: a fourth slot has no frame even with five rows.
    const Case cases[] = {
        {"no rows, new row", trayLayout(), 0, 0, true, Rect{12, 800 - 52 - 78 + 30, 232, 44}},
        {"no rows", trayLayout(), 0, 0, false, Rect{12, 800 - 52 - 78 + 30, 232, 44}},
        {"two rows, second slot", trayLayout(), 2, 1, false, Rect{12, 800 - 52 - 122 + 30 + 44, 232, 44}},
        {"three rows and a new one", trayLayout(), 3, 2, true, Rect{12, 800 - 52 - 196 + 30 + 88, 232, 44}},
        {"five rows", trayLayout(), 5, 0, false, Rect{12, 800 - 52 - 196 + 30, 232, 44}},
        {"fourth slot", trayLayout(), 5, 3, false, std::nullopt},
        {"collapsed tray", collapsed, 1, 0, false, std::nullopt},
        {"rail", rail, 1, 0, false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SendFlightCenter::newRowFrame(c.layout, c.rows, c.index, c.newRow), c.frame) << c.what;
}

// Tabs, line breaks and repeated spaces all become one space between words. The ellipsis appears
// when a word was left out, so exactly six words stay unmarked.
TEST(SendFlightFrame, FirstWordsJoinsAtMostTheLimitAndMarksTheRest) {
    struct Case {
        const char* text;
        const char* words;
    };
    const Case cases[] = {
        {"one two three four five six seven eight nine ten", "one two three four five six\u2026"},
        {"one two three four five six", "one two three four five six"},
        {"  fix\tthe\n\nbutton  ", "fix the button"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SendFlightCenter::firstWords(c.text, 6), c.words) << c.text;
}

// The key is the same whatever the name, and no pigment or monogram is set. Tests that need a
// given seal, a docked slip or another row change the returned request.
SendFlightCenter::Launch launchTo(std::string name, bool reduceMotion = false) {
    SendFlightCenter::Launch request;
    request.text = "fix the export button";
    request.projectName = std::move(name);
    request.projectKey = "/code/web";
    request.reduceMotion = reduceMotion;
    request.now = now();
    request.from = Rect{100, 100, 600, 120};
    request.rowIndex = 0;
    return request;
}

// A project's slip flies with the seal the other views give it.
TEST(SendFlightCenter, ASlipCarriesTheSealItIsGiven) {
    SendFlightCenter center;
    center.layout = trayLayout();
    center.trayRows = [] { return 1; };
    auto request = launchTo("web");
    // A seal in the request wins. The next test leaves it out and gets the pigment hashed from the
    // project key and the monogram "W" instead.
    request.pigment = SealPigment::madder;
    request.monogram = "We";
    center.launch(request);
    ASSERT_TRUE(center.flight.get());
    EXPECT_EQ(center.flight.get()->pigment, SealPigment::madder);
    EXPECT_EQ(center.flight.get()->monogram, "We");
}

TEST(SendFlightCenter, ASlipLandsAt054AndIsGoneAt066) {
    SendFlightCenter center;
    center.layout = trayLayout();
    center.trayRows = [] { return 1; };
    int haptics = 0;
    center.haptic = [&] { ++haptics; };
    // Taken before the launch, so the time measured covers the whole flight. The check below asks
    // for 530 ms, 10 less than the landing time, to leave room for timer rounding.
    auto started = std::chrono::steady_clock::now();
    center.launch(launchTo("web"));
    ASSERT_TRUE(center.flight.get());
    EXPECT_EQ(center.flight.get()->text, "fix the export button");
    EXPECT_EQ(center.flight.get()->pigment, seal_pigment::hashed("/code/web"));
    EXPECT_EQ(center.flight.get()->monogram, "W");
    EXPECT_FALSE(center.flight.get()->landsOnCard);
    // The rows are held from launch to landing: this is set while the slip is in the air and
    // cleared once the landing is published.
    EXPECT_TRUE(center.holdingRowsSince.get());
    // With a flight on its way the acknowledgment is not shown at launch, unlike in the cases
    // without a target.
    EXPECT_FALSE(center.acknowledgment.get());
    // The landing comes before the flight is removed. Waiting for the flight to end first would
    // miss the stretch in which both are there.
    ASSERT_TRUE(runUntil([&] { return center.landing.get().has_value(); }, 2000));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(530));
    EXPECT_FALSE(center.landing.get()->reduceMotion);
    EXPECT_FALSE(center.holdingRowsSince.get());
    EXPECT_EQ(haptics, 1);
    EXPECT_TRUE(center.flight.get()) << "the slip fades before it goes";
    ASSERT_TRUE(runUntil([&] { return !center.flight.get(); }, 2000));
}

// One condition for a flight fails in each case. The acknowledgment and the landing are then
// published by launch() itself, so nothing here waits for the event loop.
TEST(SendFlightCenter, WithoutATargetOrWithReducedMotionOnlyTheAcknowledgmentShows) {
    struct Case {
        const char* what;
        bool reduceMotion;
        std::optional<WindowLayout> layout;
        std::optional<int> rowIndex;
        std::optional<Rect> from;
    };
    WindowLayout rail = trayLayout();
    rail.wall = WindowLayout::Wall::rail;
    // The last case gives an empty rectangle instead of none: a note without a size is no place to
    // fly from.
    const Case cases[] = {
        {"reduce motion", true, trayLayout(), 0, Rect{1, 1, 10, 10}},
        {"no layout yet", false, std::nullopt, 0, Rect{1, 1, 10, 10}},
        {"fourth slot", false, trayLayout(), 3, Rect{1, 1, 10, 10}},
        {"rail", false, rail, 0, Rect{1, 1, 10, 10}},
        {"no note frame", false, trayLayout(), 0, Rect{}},
    };
    for (const auto& c : cases) {
        // A new center for each case keeps an acknowledgment from an earlier one from passing the
        // check.
        SendFlightCenter center;
        center.layout = c.layout;
        auto request = launchTo("web", c.reduceMotion);
        request.rowIndex = c.rowIndex;
        request.from = c.from;
        center.launch(request);
        EXPECT_FALSE(center.flight.get()) << c.what;
        ASSERT_TRUE(center.acknowledgment.get()) << c.what;
        EXPECT_EQ(center.acknowledgment.get()->projectName, "web");
        // The acknowledgment repeats the request's own setting, whereas the landing is marked as
        // reduced motion in all five cases because nothing flew.
        EXPECT_EQ(center.acknowledgment.get()->reduceMotion, c.reduceMotion) << c.what;
        ASSERT_TRUE(center.landing.get()) << c.what;
        EXPECT_TRUE(center.landing.get()->reduceMotion) << c.what;
    }
}

// A docked slip asks for its project's card before it looks at the tray.
TEST(SendFlightCenter, DockedSlipsLandOnTheirProjectCard) {
    SendFlightCenter center;
    center.layout = trayLayout();
    center.projectCard = [](const std::string& key) -> std::optional<Rect> {
        if (key == "/code/web") return Rect{400, 300, 180, 90};
        if (key == "/code/empty") return Rect{};
        return std::nullopt;
    };
    auto request = launchTo("web");
    request.docked = true;
    center.launch(request);
    ASSERT_TRUE(center.flight.get());
    EXPECT_TRUE(center.flight.get()->landsOnCard);
    EXPECT_EQ(center.flight.get()->to, (Rect{400, 300, 180, 90}));
    // The second launch comes while the first slip is still in the air and takes its place. The
    // key alone changes, so the different target is due to the empty card.
    request.projectKey = "/code/empty";
    center.launch(request);
    ASSERT_TRUE(center.flight.get());
    EXPECT_FALSE(center.flight.get()->landsOnCard) << "an empty card falls back to the tray row";
}

TEST(SendFlightCenter, TheLaterAcknowledgmentReplacesTheFirstAndLastsTwoSeconds) {
    SendFlightCenter center;
    center.launch(launchTo("first", true));
    // The first acknowledgment would end at 2000 ms, the second at 3000. The two spins reach 2300,
    // past the first timer and before the second, where a timer left running would show.
    testing::spin(1000);
    center.launch(launchTo("second", true));
    ASSERT_TRUE(center.acknowledgment.get());
    EXPECT_EQ(center.acknowledgment.get()->projectName, "second");
    testing::spin(1300);
    EXPECT_TRUE(center.acknowledgment.get()) << "the first timer no longer removes it";
    ASSERT_TRUE(runUntil([&] { return !center.acknowledgment.get(); }, 2000));
}

TEST(SendFlightCenter, UndoFliesTheLastSlipBackOrClearsWhenItCannot) {
    SendFlightCenter center;
    center.layout = trayLayout();
    // Two rows include the one just sent. An undo takes that one away, so the expected slot is
    // worked out with one row and a new one.
    center.trayRows = [] { return 2; };
    center.launch(launchTo("web"));
    ASSERT_TRUE(runUntil([&] { return !center.flight.get(); }, 2000));
    center.returnToNote(false, false);
    ASSERT_TRUE(center.flight.get());
    EXPECT_TRUE(center.flight.get()->reverse);
    // The ends are not swapped for the way back: `from` is still the note and `to` the tray, and
    // `reverse` tells the direction.
    EXPECT_EQ(center.flight.get()->from, (Rect{100, 100, 600, 120}));
    EXPECT_EQ(center.flight.get()->to, SendFlightCenter::newRowFrame(trayLayout(), 1, 0, true));
    ASSERT_TRUE(runUntil([&] { return !center.flight.get(); }, 2000));

    // Has a layout but has never launched, so there is no slip to bring back.
    SendFlightCenter fresh;
    fresh.layout = trayLayout();
    fresh.returnToNote(false, false);
    EXPECT_FALSE(fresh.flight.get()) << "no earlier flight";
    // This center does have an earlier flight, so reduced motion is the one thing that stops the
    // return.
    center.returnToNote(false, true);
    EXPECT_FALSE(center.flight.get()) << "reduce motion";
}

}  // namespace
}  // namespace vesk
