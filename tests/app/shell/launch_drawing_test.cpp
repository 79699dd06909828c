// How a launched Vesk draws: on a machine without a graphics device it opens the display without
// readying OpenGL, and the page it was given still reaches the screen.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/shell/window_drawing.h"
#include "process_fixture.h"
#include "support/local_server.h"
#include "support/xdotool.h"

namespace vesk {
namespace {

using testing::runUntil;

// The same colour as #2a7f3c in the page served below, 42, 127, 60 in decimal; change both
// together.
constexpr std::array<int, 3> kPageColour{0x2a, 0x7f, 0x3c};

// The colour at the middle of a window on the screen, as the X server has it.
std::optional<std::array<int, 3>> middleOf(const std::string& window) {
    std::string geometry = testing::output("xdotool getwindowgeometry --shell " + window);
    int width = 0, height = 0;
    // The output has lines such as WIDTH=800; atoi starts after the equals sign and stops at the
    // line's end. The first letter of the field picks the variable to fill.
    for (const char* field : {"WIDTH=", "HEIGHT="}) {
        auto at = geometry.find(field);
        if (at == std::string::npos) return std::nullopt;
        (field[0] == 'W' ? width : height) = std::atoi(geometry.c_str() + at + std::strlen(field));
    }
    // Takes one pixel, at 400,300 in an 800x600 window, as three raw bytes that od prints as
    // decimals, such as 42 127 60.
    std::string rgb = testing::output("import -window " + window + " -crop 1x1+" + std::to_string(width / 2) + "+" +
                                      std::to_string(height / 2) + " -depth 8 rgb:- | od -An -tu1");
    std::array<int, 3> pixel{};
    // Fewer than three numbers means that no pixel was read; the caller polls, so it tries again.
    if (std::sscanf(rgb.c_str(), "%d %d %d", &pixel[0], &pixel[1], &pixel[2]) != 3) return std::nullopt;
    return pixel;
}

class LaunchDrawing : public testing::VeskProcesses {};

TEST_F(LaunchDrawing, WithoutAGraphicsDeviceTheDisplayOpensWithoutOpenGLAndThePageIsDrawn) {
    testing::LocalServer server;
    server.route(
        "/green",
        {200, "text/html; charset=utf-8",
         "<!DOCTYPE html><title>Green</title><style>html,body{margin:0;height:100%;background:#2a7f3c}</style>"});
    extraEnvironment = {"VESK_LAUNCH_TRACE=1"};
    start({"http://127.0.0.1:" + std::to_string(server.port()) + "/green"});
    auto log = [&] { return fs::exists(folder / "vesk.log") ? testing::readFile(folder / "vesk.log") : std::string(); };
    ASSERT_TRUE(runUntil([&] { return log().find(" windows drawn") != std::string::npos; }, 60000)) << log();
    // The test holds on both kinds of machine: the cairo line has to be in the log without a
    // device and absent with one.
    bool device = window_drawing::hasGraphicsDevice("/dev");
    EXPECT_EQ(log().find("windows drawn with cairo, no OpenGL readied") != std::string::npos, !device) << log();

    std::string window = testing::windowNamed("Green");
    ASSERT_FALSE(window.empty()) << "no window shows the page's title";
    std::optional<std::array<int, 3>> seen;
    // Keeps the last reading for the failure message; an empty reading equals no colour, so
    // polling goes on.
    EXPECT_TRUE(runUntil([&] { return (seen = middleOf(window)) == kPageColour; }, 30000))
        << (seen ? std::to_string((*seen)[0]) + "," + std::to_string((*seen)[1]) + "," + std::to_string((*seen)[2])
                 : "nothing read");
}

}  // namespace
}  // namespace vesk
