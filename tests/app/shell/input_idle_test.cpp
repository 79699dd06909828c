#include "app/shell/input_idle.h"

#include <glib.h>

#include "support/testing.h"

namespace vesk {
namespace {

TEST(InputIdle, XInputResetsTheIdleTime) {
    // Xvfb answers through the screen-saver extension; a pointer move by xdotool is real input.
    ASSERT_TRUE(testing::runUntil([] { return input_idle::seconds() >= 1.0; }, 10000));
    double before = input_idle::seconds();
    gint status = 0;
    ASSERT_TRUE(g_spawn_command_line_sync("xdotool mousemove_relative 3 3", nullptr, nullptr, &status, nullptr));
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(testing::runUntil([&] { return input_idle::seconds() < before; }, 5000));
    EXPECT_LT(input_idle::seconds(), 1.0);
}

}  // namespace
}  // namespace vesk
