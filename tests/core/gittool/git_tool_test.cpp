/*
 * Checks how git is run and how a folder is traced to its repository. Small shell scripts take
 * git's place where the environment, the time limit or the exit status matters, as they can print,
 * hang or fail on demand. The tests about repositories use the real git, which has to be
 * installed, and build their folders through the same run() that they test. A fault in run() can
 * therefore show up first as a failed setup.
 */
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "core/gittool/git_tool.h"
#include "core/localfile/background_io.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

// Found once and copied, then shared by the tests. The result is used without a check, so a git
// must be present on the machine.
const GitTool& git() {
    static const GitTool tool = *GitTool::shared();
    return tool;
}

// ASSERT leaves only this helper. The calling test is marked as failed but carries on with its
// next line, so later failures may merely follow from the first.
void runGit(const fs::path& folder, const std::vector<std::string>& arguments) {
    auto output = git().run(arguments, folder.string(), 20);
    ASSERT_TRUE(output);
    ASSERT_EQ(output->status, 0) << output->text;
}

// The branch name and the author are given outright, so the machine's own git settings do not
// matter and a missing identity does not stop the commit. The commit is needed because the
// worktree added later has to have something to check out.
void makeRepository(const fs::path& folder) {
    fs::create_directories(folder);
    runGit(folder, {"init", "-q", "-b", "main"});
    writeFile(folder / "README", "hi\n");
    runGit(folder, {"add", "README"});
    runGit(folder, {"-c", "user.name=T", "-c", "user.email=t@example.com", "commit", "-q", "-m", "Init"});
}

TEST(GitTool, FindsTheFirstExecutableCandidate) {
    TempFolder folder;
    writeFile(folder / "plain", "", fs::perms(0644));
    writeFile(folder / "git", "#!/bin/sh\n", fs::perms(0755));
    // The candidates are tried in order: the first does not exist and the second lacks the
    // executable bit, so both are passed over.
    auto tool = GitTool::locate({folder / "missing", folder / "plain", folder / "git"});
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->executable, folder / "git");
    EXPECT_FALSE(GitTool::locate({folder / "missing", folder / "plain"}));
    ASSERT_TRUE(GitTool::shared());
}

TEST(GitTool, ChildGetsNoGitVariablesOfOurOwn) {
    ::setenv("GIT_DIR", "/nowhere", 1);
    ::setenv("GIT_OPTIONAL_LOCKS", "1", 1);
    // The variables set above stay in this process after the test. Later tests that run the real
    // git in it depend on run() dropping GIT_DIR, as git would otherwise look for its repository
    // in /nowhere.
    TempFolder folder;
    // A stand-in that prints the environment it was given and its arguments.
    writeFile(folder / "fake-git", "#!/bin/sh\nenv\necho \"args: $*\"\n", fs::perms(0755));
    auto output = GitTool(folder / "fake-git").run({"status"}, "/some/folder", 5);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->status, 0);
    EXPECT_EQ(output->text.find("GIT_DIR"), std::string::npos);
    // The parent has this variable at 1, so finding 0 shows that the child's value replaces the
    // inherited one.
    EXPECT_NE(output->text.find("GIT_OPTIONAL_LOCKS=0"), std::string::npos);
    EXPECT_NE(output->text.find("GIT_TERMINAL_PROMPT=0"), std::string::npos);
    // The folder and the two settings have to come before the caller's arguments, because git
    // takes such options only ahead of the command name.
    EXPECT_NE(output->text.find("args: -C /some/folder -c log.showSignature=false -c core.fsmonitor=false status"),
              std::string::npos);
}

TEST(GitTool, HangingGitGivesNothingOnceTheLimitPasses) {
    TempFolder folder;
    writeFile(folder / "fake-git", "#!/bin/sh\nsleep 30\n", fs::perms(0755));
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(GitTool(folder / "fake-git").run({"status"}, "/", 0.5));
    // The script sleeps for 30 seconds, so returning within 5 shows that run() gave up on it and
    // did not wait for its end. The margin above the limit of 0.5 allows for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(GitTool(folder / "not-there").run({"status"}, "/", 1));

    writeFile(folder / "failing-git", "#!/bin/sh\necho out\nexit 3\n", fs::perms(0755));
    auto failed = GitTool(folder / "failing-git").run({}, "/", 5);
    ASSERT_TRUE(failed);
    // A command that ran and failed still gives an output, with its status. An empty result is for
    // one that could not start or did not finish in time. The text comes without the newline that
    // echo adds.
    EXPECT_EQ(failed->status, 3);
    EXPECT_EQ(failed->text, "out");
}

TEST(GitTool, LocatesCheckoutsWorktreesAndBareRepositories) {
    TempFolder folder;
    // git reports paths with links resolved, so the expected ones must start from a resolved root,
    // or they would differ wherever the temp folder lies behind a link.
    auto root = fs::canonical(folder.path());
    makeRepository(root / "app");
    fs::create_directories(root / "app" / "src" / "deep");
    runGit(root / "app", {"worktree", "add", "-q", (root / "app-feature").string(), "-b", "feature"});
    runGit(root, {"clone", "-q", "--bare", (root / "app").string(), (root / "bare.git").string()});
    fs::create_symlink(root / "app", root / "link");
    fs::create_directories(root / "plain");

    struct Case {
        fs::path folder;
        std::optional<GitLocation> expected;
        std::optional<std::string> mainCheckout;
    };
    const std::string app = (root / "app").string();
    // A folder deep in a checkout, or one reached by a link, gives the checkout's real top. The
    // added worktree has its own top but shares app/.git, and so leads to app as its main
    // checkout. The inside of .git and the bare repository belong to git but have no working
    // files, and count as no location.
    const Case cases[] = {
        {root / "app", GitLocation{app, app + "/.git"}, app},
        {root / "app" / "src" / "deep", GitLocation{app, app + "/.git"}, app},
        {root / "link" / "src", GitLocation{app, app + "/.git"}, app},
        {root / "app-feature", GitLocation{(root / "app-feature").string(), app + "/.git"}, app},
        {root / "plain", std::nullopt, std::nullopt},
        {root / "missing", std::nullopt, std::nullopt},
        {root / "app" / ".git", std::nullopt, std::nullopt},
        {root / "bare.git", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto location = git().location(c.folder.string());
        EXPECT_EQ(location, c.expected) << c.folder;
        if (location) {
            EXPECT_EQ(location->mainCheckout(), c.mainCheckout) << c.folder;
        }
    }
    // The main checkout is the folder that holds .git. A shared directory with another name, as in
    // a bare repository, has none.
    EXPECT_EQ((GitLocation{"/srv/bare.git", "/srv/bare.git"}.mainCheckout()), std::nullopt);
}

TEST(GitTool, RunsInTheBackgroundAndAnswersOnTheMainLoop) {
    // The outer optional says whether the callback has come, the inner one whether git ran. With a
    // single optional, a failed run would look like one still pending.
    std::optional<std::optional<GitTool::Output>> answer;
    git().run({"--version"}, "/", 10, [&](std::optional<GitTool::Output> output) { answer = output; });
    ASSERT_TRUE(testing::runUntil([&] { return answer.has_value(); }, 10000));
    ASSERT_TRUE(*answer);
    EXPECT_TRUE((*answer)->text.starts_with("git version"));
}

TEST(GitLocation, JsonNeedsBothKeys) {
    GitLocation location{"/a", "/a/.git"};
    Json json = location;
    // The keys come out in alphabetical order, not in the order of the fields.
    EXPECT_EQ(json.dump(), R"({"commonDirectory":"/a/.git","toplevel":"/a"})");
    EXPECT_EQ(json.get<GitLocation>(), location);
    EXPECT_ANY_THROW(Json::parse(R"({"toplevel":"/a"})").get<GitLocation>());
    EXPECT_ANY_THROW(Json::parse(R"({"toplevel":"/a","commonDirectory":3})").get<GitLocation>());
}

}  // namespace
}  // namespace vesk
