#include "core/atwork/at_work.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(AtWorkModel, ElapsedAndFirstLine) {
    std::pair<double, const char*> elapsed[] = {{-5, "0:00"}, {42.9, "0:42"}, {725, "12:05"}, {3599, "59:59"},
                                                {3600, "1 h 0 m"}, {3720, "1 h 2 m"}};
    for (auto [seconds, expected] : elapsed) EXPECT_EQ(AtWorkModel::elapsed(seconds), expected) << seconds;

    EXPECT_EQ(AtWorkModel::firstLine(std::nullopt), "the agent exited");
    EXPECT_EQ(AtWorkModel::firstLine("\n  \n  Command failed.  \nmore"), "Command failed");
    EXPECT_EQ(AtWorkModel::firstLine("..."), "the agent exited");
    EXPECT_EQ(AtWorkModel::firstLine("  ..exit 1..\n"), "exit 1");
}

}  // namespace
}  // namespace vesk
