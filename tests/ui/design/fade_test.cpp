// A fade eases between levels with its animation, starts again from where it stands, and jumps
// without one.

#include <gtest/gtest.h>

#include "ui/design/fade.h"

namespace vesk {
namespace {

TEST(VeskFade, EasesJumpsAndTurnsAroundMidway) {
    VeskFade fade;
    EXPECT_DOUBLE_EQ(fade.level(0), 0);
    fade.set(1, VeskMotion::hoverIn, 10);  // ease-out over 0.12 s
    EXPECT_DOUBLE_EQ(fade.level(10), 0);
    double midway = fade.level(10.06);
    EXPECT_GT(midway, 0.5) << "an ease-out is past half at half time";
    EXPECT_LT(midway, 1);
    EXPECT_TRUE(fade.moving(10.06));
    EXPECT_DOUBLE_EQ(fade.level(10.13), 1);
    EXPECT_FALSE(fade.moving(10.13));

    fade.set(0, VeskMotion::hoverOut, 20);
    double turned = fade.level(20.09);
    fade.set(1, VeskMotion::hoverIn, 20.09);  // back before it settled: from where it stood
    EXPECT_DOUBLE_EQ(fade.level(20.09), turned);
    EXPECT_DOUBLE_EQ(fade.level(20.22), 1);

    fade.set(0, std::nullopt, 30);  // no animation: at once
    EXPECT_DOUBLE_EQ(fade.level(30), 0);
    EXPECT_FALSE(fade.moving(30));
    fade.set(0, VeskMotion::hoverIn, 31);  // the same target starts nothing
    EXPECT_FALSE(fade.moving(31));
}

}  // namespace
}  // namespace vesk
