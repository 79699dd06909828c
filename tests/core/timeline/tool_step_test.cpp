#include "core/timeline/tool_step.h"

#include <gtest/gtest.h>
#include <glib.h>

#include "core/timeline/thread_timeline.h"

namespace vesk {
namespace {

using Kind = ToolCall::Kind;

ToolCall call(Kind kind, std::string summary, ToolCall::Status status = ToolCall::Status::done) {
    ToolCall made;
    made.id = summary;
    made.kind = kind;
    made.summary = std::move(summary);
    made.status = status;
    return made;
}

ToolCall edit(std::vector<std::string> paths, std::optional<std::string> change = std::nullopt) {
    ToolCall made = call(Kind::fileChange, "");
    for (auto& path : paths) made.files.push_back({path, change});
    return made;
}

ToolCall failedEdit(std::vector<std::string> paths, std::optional<std::string> change = std::nullopt) {
    ToolCall made = edit(std::move(paths), std::move(change));
    made.status = ToolCall::Status::failed;
    return made;
}

TEST(ToolStep, Verbs) {
    ToolCall browser = call(Kind::mcp, "x");
    browser.name = "mcp__vesk_browser__open";
    struct Case {
        ToolCall call;
        const char* expected;
    };
    Case cases[] = {
        {edit({"/p/a", "/p/b"}, "add"), "Edited"},
        {edit({"/p/a"}, "write"), "Created"},
        {call(Kind::web, "https://example.com"), "Opened"},
        {call(Kind::web, "rust borrow checker"), "Searched"},
        {call(Kind::web, "https://example.com", ToolCall::Status::running), "Searching"},
        {call(Kind::shell, "false", ToolCall::Status::failed), "Ran"},
        {call(Kind::todo, "plan", ToolCall::Status::running), "Planned"},
        {browser, "Opened"},
    };
    for (const auto& each : cases) EXPECT_EQ(ToolStep::verb(each.call), each.expected) << each.call.summary;
}

TEST(ToolStep, TargetsAndRelativePaths) {
    std::string home = g_get_home_dir();
    EXPECT_EQ(ToolStep::target(edit({"/p/src/a.c", "/p/b.c", "/p/c.c"}), "/p/"), "src/a.c and 2 more");
    EXPECT_EQ(ToolStep::target(call(Kind::search, "TODO in /p"), "/p"), "TODO");
    EXPECT_EQ(ToolStep::relative("/p", "/p"), "/p") << "the folder itself is not cut to nothing";
    EXPECT_EQ(ToolStep::relative(home + "/x/y", "/p"), "~/x/y");

    ToolCall browser = call(Kind::mcp, "vesk_browser \u00b7 open");
    browser.inputPreview = R"({"url": "about:blank"})";
    EXPECT_EQ(ToolStep::target(browser, std::nullopt), "about:blank");
    EXPECT_EQ(ToolStep::shortTarget(browser), "about:blank") << "no host: the URL text";
    browser.inputPreview = R"({"url": "https://docs.example.org/a"})";
    EXPECT_EQ(ToolStep::shortTarget(browser), "docs.example.org");
    EXPECT_FALSE(ToolStep::argument("url", call(Kind::mcp, "[1]")));
}

TEST(ToolStep, CommandNamesAndOutputLines) {
    std::pair<const char*, const char*> commands[] = {{"   ", "a command"},
                                                      {"git -C x status", "git"},
                                                      {"npm run build", "npm run"},
                                                      {"ls -la", "ls"},
                                                      {"python3 manage.py migrate", "python3 manage.py"},
                                                      {"echo hi", "echo"}};
    for (auto [command, expected] : commands) EXPECT_EQ(ToolStep::commandName(command), expected) << command;

    std::string output = "a\n\n  \r\nb\u2028\u3000\tc";
    EXPECT_EQ(ToolStep::head(output, 5), (std::vector<std::string>{"a", "b", "\u3000\tc"}));
    EXPECT_EQ(ToolStep::tail(output, 1), (std::vector<std::string>{"\u3000\tc"}));
    EXPECT_EQ(ToolStep::head("a\n\n  \nb", 5), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(ToolStep::head(std::nullopt, 3).empty());
}

// A file the confinement hides reads as missing to the tool: the step says why.
TEST(ToolStep, AReadOutsideTheFolderSaysTheConfinementHidesIt) {
    const std::string hidden = "Outside the project: read-only tasks see only their folder";
    struct Case {
        const char* output;
        ToolCall::Status status;
        std::optional<std::string> reason;
    } cases[] = {
        {"cat: /home/u/.ssh/id_ed25519: No such file or directory", ToolCall::Status::failed, hidden},
        {"ls: cannot access '/home/u/Documents': No such file or directory", ToolCall::Status::failed, hidden},
        {"bash: line 1: ~/notes.txt: No such file or directory", ToolCall::Status::failed, hidden},
        {"cat: /home/u/project/gone.txt: No such file or directory", ToolCall::Status::failed, std::nullopt},
        {"cat: gone.txt: No such file or directory", ToolCall::Status::failed, std::nullopt},
        {"cat: /etc/missing: No such file or directory", ToolCall::Status::failed, std::nullopt},
        {"cat: /home/u/.ssh/id_ed25519: Permission denied", ToolCall::Status::failed, std::nullopt},
        {"cat: /home/u/.ssh/id_ed25519: No such file or directory", ToolCall::Status::done, std::nullopt},
        {"cat: /home/user2/x: No such file or directory", ToolCall::Status::failed, std::nullopt},
    };
    for (const auto& c : cases) {
        ToolCall made = call(Kind::shell, "cat", c.status);
        made.resultPreview = std::string("first line\n") + c.output;
        EXPECT_EQ(ToolStep::hiddenRead(made, "/home/u/project", "/home/u", AgentAccess::readOnly), c.reason)
            << c.output;
    }
    ToolCall made = call(Kind::shell, "cat", ToolCall::Status::failed);
    made.resultPreview = cases[0].output;
    EXPECT_EQ(ToolStep::hiddenRead(made, "/home/u/project", "/home/u", AgentAccess::projectWrite),
              "Outside the project: tasks see only their folder");
    EXPECT_FALSE(ToolStep::hiddenRead(made, "", "/home/u", AgentAccess::readOnly)) << "a page thread has no folder";
}

TEST(ToolGroup, WordsItsTitleSymbolsAndSummary) {
    ToolGroup empty;
    EXPECT_EQ(empty.liveTitle(), "Working");
    EXPECT_EQ(empty.summary(), "Explored the code");

    ToolCall reading = call(Kind::read, "/p/main.c", ToolCall::Status::running);
    EXPECT_EQ((ToolGroup{{call(Kind::shell, "ls"), reading}, true, {}}).liveTitle(), "Reading main.c");

    ToolGroup many;
    for (int i = 0; i < 9; ++i) many.calls.push_back(call(Kind::shell, "ls"));
    many.calls[1].kind = Kind::mcp;
    many.calls[1].name = "mcp__vesk_browser__read";
    auto symbols = many.stepSymbols();
    ASSERT_EQ(symbols.size(), 6u);
    EXPECT_EQ(symbols[1], "globe");

    struct Case {
        std::vector<ToolCall> calls;
        const char* expected;
    };
    Case cases[] = {
        {{edit({"/p/a.c"}), edit({"/p/a.c"}), edit({"/p/b.c"})}, "Edited 2 files"},
        {{edit({"/p/a.c"})}, "Edited a.c"},
        {{failedEdit({"/p/hello.txt"}, "write")}, "Could not edit hello.txt"},
        {{failedEdit({"/p/a.c"}), failedEdit({"/p/b.c"})}, "Could not edit 2 files"},
        {{failedEdit({"/p/a.c"}), edit({"/p/a.c"})}, "Edited a.c"},
        {{edit({"/p/a.c"}), failedEdit({"/p/b.c"})}, "Edited a.c and could not edit b.c"},
        {{edit({"/p/a.c"}), call(Kind::shell, "make"), call(Kind::web, "https://x.org")}, "Edited a.c and ran make"},
        {{call(Kind::read, "a"), call(Kind::search, "b")}, "Explored the code"},
        {{call(Kind::read, "a"), call(Kind::todo, "plan the work")}, "Used plan the work"},
        {{call(Kind::read, "a"), call(Kind::shell, "npm test")}, "Ran npm test"},
        {{call(Kind::web, "a"), call(Kind::web, "b")}, "Opened 2 pages"},
        {{call(Kind::mcp, "a"), call(Kind::other, "b"), call(Kind::agent, "c"), call(Kind::todo, "d")}, "Used 4 tools"},
    };
    for (const auto& each : cases) EXPECT_EQ((ToolGroup{each.calls, false, {}}).summary(), each.expected);
}

}  // namespace
}  // namespace vesk
