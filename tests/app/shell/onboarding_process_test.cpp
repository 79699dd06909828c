// The walk-through as a new user meets it: a real process with fresh data, the fake agent tools
// (Claude Code signed in, Codex absent) and real keys.

#include <cstdio>

#include "core/base/json.h"
#include "process_fixture.h"
#include "support/folders.h"
#include "support/xdotool.h"

namespace vesk {
namespace {

using testing::runUntil;
namespace fs = std::filesystem;

using testing::output;

class OnboardingProcess : public testing::VeskProcesses {
protected:
    OnboardingProcess() {
        onboardingDone = false;
        fs::path tools = folder / "tools";
        fs::create_directories(tools);
        fs::create_symlink(fs::canonical(testing::fixturesFolder() / "../core/agents/fake/agent.sh"), tools / "claude");
        testing::writeFile(folder / "auth.claude",
                           "{\"loggedIn\":true,\"authMethod\":\"claude.ai\",\"email\":\"dev@example.com\"}\n");
        // An agent's environment passes no variable of the fake's own: it reads them from its home.
        testing::writeFile(folder / "home/.fake-env", "FAKE_AUTH_SCENARIO='" + (folder / "auth").string() + "'\n");
        extraEnvironment = {"HOME=" + (folder / "home").string(), "PATH=" + tools.string() + ":/usr/bin:/bin",
                            "SHELL=/bin/sh"};
    }

    // The walk-through window of the process, once shown.
    std::string walkOf(GPid pid) {
        std::string window;
        runUntil([&] {
            window = output("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                            " --name '^Welcome to Vesk$' 2>/dev/null | head -1");
            return !window.empty();
        }, 30000);
        return window;
    }

    static void press(const std::string& window, const std::string& keys) {
        ASSERT_TRUE(testing::focusWindow(window)) << "the X server did not focus the walk-through";
        std::string command = "timeout 20 xdotool key --delay 80 " + keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    Json stored() const {
        Json parsed = Json::parse(testing::readFile(preferencesFile), nullptr, false);
        return parsed.is_object() ? parsed : Json::object();
    }
    bool storedStepIs(const std::string& step) {
        return runUntil([&] { return stored().value("VeskOnboardingStep", std::string()) == step; }, 10000);
    }
};

TEST_F(OnboardingProcess, ReturnAndCtrlBracketWalkItAQuitOnTheImportCardResumesThereAndEscapeCompletesIt) {
    GPid vesk = start({});
    std::string walk = walkOf(vesk);
    ASSERT_FALSE(walk.empty()) << "a first launch shows the walk-through";
    ASSERT_TRUE(storedStepIs("welcome"));
    press(walk, "Return");
    ASSERT_TRUE(storedStepIs("agents")) << stored().dump();
    press(walk, "Return");
    ASSERT_TRUE(storedStepIs("browsing")) << stored().dump();
    press(walk, "ctrl+bracketleft");
    ASSERT_TRUE(storedStepIs("agents")) << "Ctrl+[ goes back a step";
    press(walk, "Return");
    ASSERT_TRUE(storedStepIs("browsing")) << stored().dump();
    press(walk, "ctrl+q");
    ASSERT_EQ(waitFor(vesk, 30000), 0);
    EXPECT_FALSE(stored().contains("VeskOnboardingCompleted")) << stored().dump();
    EXPECT_EQ(stored().value("VeskOnboardingStep", std::string()), "browsing");

    vesk = start({});
    walk = walkOf(vesk);
    ASSERT_FALSE(walk.empty()) << "the next launch resumes";
    EXPECT_TRUE(storedStepIs("browsing"));
    press(walk, "Escape");
    // Completion and the step's removal may reach the file in two writes: the test waits for both.
    auto completed = [&] {
        Json now = stored();
        return now.value("VeskOnboardingCompleted", 0) == 1 && !now.contains("VeskOnboardingStep");
    };
    ASSERT_TRUE(runUntil(completed, 10000)) << stored().dump();
    ::kill(vesk, SIGTERM);
    EXPECT_EQ(waitFor(vesk, 30000), 0);

}

}  // namespace
}  // namespace vesk
