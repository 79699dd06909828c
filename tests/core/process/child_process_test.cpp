#include <csignal>
#include <optional>
#include <variant>

#include "core/process/child_process.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Exit = ChildProcess::Exit;
using testing::runUntil;

ChildProcess::Environment plainEnvironment() { return {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}}; }

// Runs `script` with /bin/sh and collects its lines and exit on the main loop.
struct ShellRun {
    std::shared_ptr<ChildProcess> child;
    std::vector<std::string> lines;
    std::optional<Exit> exit;
    int exits = 0;
    bool linesAfterExit = false;

    explicit ShellRun(const std::string& script, bool attachNow = true)
        : child(ChildProcess::launch("/bin/sh", {"-c", script}, std::nullopt, plainEnvironment())) {
        if (attachNow) attach();
    }
    void attach() {
        child->attach(
            [this](ChildProcess::Lines batch) {
                if (exit) linesAfterExit = true;
                for (auto& line : batch) lines.push_back(std::move(line));
            },
            [this](const Exit& e) {
                exit = e;
                ++exits;
            });
    }
    bool finish(int timeoutMs = 10000) { return runUntil([&] { return exit.has_value(); }, timeoutMs); }
};

TEST(ChildProcess, DeliversLinesInOrderThenTheExitOnce) {
    struct Case {
        const char* script;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"printf 'a\\n\\nb\\n'", {"a", "b"}},
        {"printf 'no line feed'", {"no line feed"}},
        {"printf 'crlf\\r\\nnext'", {"crlf\r", "next"}},
        {"i=0; while [ $i -lt 2000 ]; do echo line$i; i=$((i+1)); done", {}},
    };
    for (const auto& c : cases) {
        ShellRun run(c.script);
        ASSERT_TRUE(run.finish()) << c.script;
        testing::spin(20);
        EXPECT_EQ(run.exits, 1);
        EXPECT_FALSE(run.linesAfterExit);
        if (!c.lines.empty()) {
            EXPECT_EQ(run.lines, c.lines) << c.script;
        } else {
            ASSERT_EQ(run.lines.size(), 2000u);
            for (int i = 0; i < 2000; ++i) ASSERT_EQ(run.lines[i], "line" + std::to_string(i));
        }
    }
}

TEST(ChildProcess, LinesCollectedBeforeAttachComeFirst) {
    ShellRun run("echo early; echo later", false);
    testing::spin(300);
    run.attach();
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.lines, (std::vector<std::string>{"early", "later"}));
    EXPECT_EQ(run.exits, 1);
}

TEST(ChildProcess, ReportsExitStatusAndSignals) {
    struct Case {
        const char* script;
        int status;
        std::optional<int> signal;
    };
    const Case cases[] = {
        {"exit 3", 3, std::nullopt},
        {"exit 0", 0, std::nullopt},
        {"kill -KILL $$", 137, SIGKILL},
        {"kill -TERM $$", 143, SIGTERM},
    };
    for (const auto& c : cases) {
        ShellRun run(c.script);
        ASSERT_TRUE(run.finish()) << c.script;
        EXPECT_EQ(run.exit->status, c.status) << c.script;
        EXPECT_EQ(run.exit->signal, c.signal) << c.script;
    }
}

TEST(ChildProcess, KeepsTheLast64000BytesOfStandardError) {
    ShellRun run("head -c 36000 /dev/zero | tr '\\0' 'a' >&2; head -c 64000 /dev/zero | tr '\\0' 'b' >&2");
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.exit->diagnostic, std::string(64000, 'b'));
}

TEST(ChildProcess, UsesExactlyTheGivenEnvironmentAndFolder) {
    testing::TempFolder temp;
    auto child = ChildProcess::launch("/usr/bin/env", {}, temp.path(), {{"ONLY", "this"}});
    std::vector<std::string> lines;
    bool done = false;
    child->attach([&](ChildProcess::Lines batch) { lines.insert(lines.end(), batch.begin(), batch.end()); },
                  [&](const Exit&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(lines, std::vector<std::string>{"ONLY=this"});

    auto captured = ChildProcess::captureSync("/bin/pwd", {}, plainEnvironment(), temp.path(), 5);
    ASSERT_TRUE(std::holds_alternative<ChildProcess::Capture>(captured));
    EXPECT_EQ(std::get<ChildProcess::Capture>(captured).output, temp.path().string());
}

TEST(ChildProcess, SendsStandardInputAndReportsClosedInput) {
    ShellRun run("cat");
    std::vector<std::optional<int>> results;
    run.child->send("first\n", false, [&](std::optional<int> error) { results.push_back(error); });
    run.child->send("second", true, [&](std::optional<int> error) { results.push_back(error); });
    run.child->send("too late", false, [&](std::optional<int> error) { results.push_back(error); });
    ASSERT_TRUE(run.finish());
    ASSERT_TRUE(runUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(run.lines, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(results[0], std::nullopt);
    EXPECT_EQ(results[1], std::nullopt);
    EXPECT_EQ(results[2], EBADF);
}

TEST(ChildProcess, WritingToAChildThatClosedItsInputFailsWithEPIPE) {
    ShellRun run("exec 0<&-; sleep 0.2");
    std::optional<std::optional<int>> result;
    testing::spin(100);
    run.child->send(std::string(1 << 20, 'x'), false, [&](std::optional<int> error) { result = error; });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, EPIPE);
    ASSERT_TRUE(run.finish());
}

TEST(ChildProcess, TerminateKillsTheWholeGroupAfterTheGrace) {
    // The shell ignores SIGTERM, and so does its background child.
    ShellRun run("trap '' TERM; sleep 30 & echo $!; wait");
    ASSERT_TRUE(runUntil([&] { return !run.lines.empty(); }));
    run.child->terminate(0.3);
    ASSERT_TRUE(run.finish(5000));
    EXPECT_EQ(run.exit->signal, SIGKILL);
    // The background sleep dies too (at most a zombie awaiting its new parent); SIGKILL is
    // delivered at once but the process may take a moment to go.
    std::string state;
    auto dead = [&] {
        auto stat = testing::readFile("/proc/" + run.lines.front() + "/stat");
        state = stat.empty() ? std::string("gone") : stat.substr(stat.rfind(')') + 2, 1);
        return state == "gone" || state == "Z";
    };
    EXPECT_TRUE(runUntil(dead, 3000)) << state;
}

TEST(ChildProcess, ABackgroundProcessHoldingThePipeDelaysTheExitBy2Seconds) {
    auto started = std::chrono::steady_clock::now();
    ShellRun run("sleep 5 & echo done");
    ASSERT_TRUE(run.finish(6000));
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::milliseconds(4500));
    EXPECT_EQ(run.lines, std::vector<std::string>{"done"});
    ::kill(-run.child->pid(), SIGKILL);
}

TEST(ChildProcess, CaptureTimesOutWithTheExitOfTheSignal) {
    struct Case {
        const char* script;
        int status;
    };
    const Case cases[] = {{"echo partial; sleep 10", 143}, {"trap '' TERM; echo partial; sleep 10", 137}};
    for (const auto& c : cases) {
        auto result = ChildProcess::captureSync("/bin/sh", {"-c", c.script}, plainEnvironment(), std::nullopt, 0.3);
        ASSERT_TRUE(std::holds_alternative<ChildProcess::Capture>(result));
        const auto& capture = std::get<ChildProcess::Capture>(result);
        EXPECT_TRUE(capture.timedOut);
        EXPECT_EQ(capture.output, "partial");
        EXPECT_EQ(capture.exit.status, c.status) << c.script;
    }
}

TEST(ChildProcess, LaunchFailuresNameTheExecutable) {
    EXPECT_THROW(
        {
            try {
                ChildProcess::launch("/nonexistent/claude", {}, std::nullopt, {});
            } catch (const ChildProcessError& error) {
                EXPECT_EQ(error.message(), "Could not launch claude: No such file or directory");
                throw;
            }
        },
        ChildProcessError);
    std::optional<ChildProcess::CaptureResult> result;
    ChildProcess::capture("/nonexistent/codex", {}, {}, std::nullopt, 1,
                          [&](ChildProcess::CaptureResult r) { result = std::move(r); });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<ChildProcessError>(*result));
    EXPECT_EQ(std::get<ChildProcessError>(*result).message(), "Could not launch codex: No such file or directory");
}

TEST(ChildProcess, OnlyStandardDescriptorsReachTheChild) {
    auto result = ChildProcess::captureSync("/bin/sh", {"-c", "ls /proc/self/fd | wc -l"}, plainEnvironment(),
                                            std::nullopt, 5);
    ASSERT_TRUE(std::holds_alternative<ChildProcess::Capture>(result));
    // 0, 1, 2 and the descriptor ls opens on the folder itself.
    EXPECT_EQ(std::get<ChildProcess::Capture>(result).output, "4");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(ChildProcess, RawCaptureKeepsEveryByteAndFeedsStandardInput) {
    ChildProcess::CaptureOptions options{.input = std::string("a\n\nb\r\n\0z", 8), .rawOutput = true};
    auto result = ChildProcess::captureSync("/bin/cat", {}, {}, std::nullopt, 5, options);
    ASSERT_TRUE(std::holds_alternative<ChildProcess::Capture>(result));
    EXPECT_EQ(std::get<ChildProcess::Capture>(result).output, std::string("a\n\nb\r\n\0z", 8));
}

}  // namespace
}  // namespace vesk
