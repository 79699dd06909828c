#include "core/toasts/toast_place.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// A card 800 × 600 and toasts 440 × 60, 16 from the sides.
TEST(ToastPlace, TakesTheFirstPlaceThatCoversNoControl) {
    const Size room{800, 600}, toasts{440, 60};
    struct Case {
        const char* name;
        std::vector<Rect> controls;
        Point expected;
    };
    const Case cases[] = {
        {"nothing under the bottom middle", {{20, 20, 100, 30}}, {180, 540}},
        {"a group card's Close all under the middle's end", {{600, 560, 80, 28}}, {16, 540}},
        {"tab rows under the middle and the start", {{100, 550, 240, 30}}, {344, 540}},
        {"a reply box across the whole bottom", {{0, 500, 800, 100}}, {180, 432}},
        {"a reply box and a row above it", {{0, 500, 800, 100}, {300, 440, 200, 30}}, {180, 372}},
        {"a control in the middle too wide to pass", {{360, 560, 80, 28}}, {180, 492}},
        {"controls up to the top", {{0, 0, 800, 600}}, {180, 540}},
    };
    for (const auto& c : cases) {
        Point at = toast_place::clear(room, toasts, 16, c.controls);
        EXPECT_EQ(at, c.expected) << c.name << ": " << at.x << ", " << at.y;
    }
}

}  // namespace
}  // namespace vesk
