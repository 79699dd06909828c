#include "core/threads/git_branch_reader.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/gittool/git_tool.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

std::string git(const fs::path& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"-c", "user.name=T", "-c", "user.email=t@example.com", "-c", "protocol.file.allow=always"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto output = GitTool::shared()->run(all, folder.string(), 20);
    EXPECT_TRUE(output && output->status == 0) << (output ? output->text : "git did not run");
    return output ? output->text : "";
}

void makeRepository(const fs::path& folder, const std::string& branch = "main") {
    fs::create_directories(folder);
    git(folder, {"init", "-q", "-b", branch});
    writeFile(folder / "README", "hi\n");
    git(folder, {"add", "README"});
    git(folder, {"commit", "-q", "-m", "Init"});
}

// What git itself names: the branch, else the abbreviated commit of a detached HEAD.
std::string gitsOwnAnswer(const fs::path& folder) {
    auto symbolic = GitTool::shared()->run({"symbolic-ref", "--short", "-q", "HEAD"}, folder.string(), 20);
    if (symbolic && symbolic->status == 0) return symbolic->text;
    return git(folder, {"rev-parse", "HEAD"}).substr(0, 7);
}

TEST(GitBranchReader, AgreesWithGitInRealRepositories) {
    ASSERT_TRUE(GitTool::shared());
    TempFolder root;
    fs::path repo = root / "repo";
    makeRepository(repo, "feature/a-b");
    fs::create_directories(repo / "one/two/three");

    git(repo, {"worktree", "add", "-q", "-b", "linked", (root / "linked").string()});
    fs::create_directories(root / "linked/sub");

    makeRepository(root / "library");
    git(repo, {"submodule", "add", "-q", (root / "library").string(), "vendor/library"});

    fs::path detached = root / "detached";
    makeRepository(detached);
    git(detached, {"checkout", "-q", "--detach"});

    struct Case {
        fs::path folder;
        fs::path gitFolder;
        std::string expected;
    };
    std::vector<Case> cases{
        {repo / "one/two/three", repo, "feature/a-b"},
        {root / "linked/sub", root / "linked", "linked"},
        {repo / "vendor/library", repo / "vendor/library", ""},
        {detached, detached, ""},
    };
    for (const auto& each : cases) {
        std::string expected = each.expected.empty() ? gitsOwnAnswer(each.gitFolder) : each.expected;
        EXPECT_EQ(gitsOwnAnswer(each.gitFolder), expected) << each.folder;
        EXPECT_EQ(GitBranchReader::read(each.folder.string()), expected) << each.folder;
    }
    EXPECT_EQ(GitBranchReader::read(detached.string())->size(), 7u);
    EXPECT_EQ(GitBranchReader::read((repo / "one/../one/two/./three/").string()), "feature/a-b");
}

TEST(GitBranchReader, GivesNoBranchForBrokenOrForeignRepositories) {
    TempFolder root;
    struct Case {
        const char* name;
        std::string dotGitFile;  // empty: a .git folder with `head` as its HEAD
        std::string head;
        std::optional<std::string> expected;
    };
    std::vector<Case> cases{
        {"reftable stub", "", "ref: refs/heads/.invalid\n", std::nullopt},
        {"three letters", "", "abc\n", std::nullopt},
        {"full commit", "", "0123456789abcdef0123456789abcdef01234567\n", "0123456"},
        {"branch with slashes", "", "ref: refs/heads/team/feature/x\n", "team/feature/x"},
        {"not a branch", "", "ref: refs/tags/v1\n", std::nullopt},
        {"git file without gitdir", "worktree: somewhere\n", "", std::nullopt},
        {"relative gitdir with spaces", "gitdir:   ../store/linked \t\n", "ref: refs/heads/rel\n", "rel"},
    };
    for (const auto& each : cases) {
        fs::path folder = root / each.name / "work";
        fs::create_directories(folder);
        if (each.dotGitFile.empty()) {
            fs::create_directories(folder / ".git");
            writeFile(folder / ".git/HEAD", each.head);
        } else {
            writeFile(folder / ".git", each.dotGitFile);
            fs::create_directories(root / each.name / "store/linked");
            writeFile(root / each.name / "store/linked/HEAD", each.head);
        }
        EXPECT_EQ(GitBranchReader::read(folder.string()), each.expected) << each.name;
    }

    fs::path unreadable = root / "unreadable";
    fs::create_directories(unreadable / ".git/HEAD");  // a folder where the file should be
    EXPECT_EQ(GitBranchReader::read(unreadable.string()), std::nullopt);

    fs::path absolute = root / "absolute";
    fs::create_directories(absolute);
    fs::create_directories(root / "elsewhere");
    writeFile(root / "elsewhere/HEAD", "ref: refs/heads/far\n");
    writeFile(absolute / ".git", "gitdir: " + (root / "elsewhere").string() + "\n");
    EXPECT_EQ(GitBranchReader::read(absolute.string()), "far");

    EXPECT_EQ(GitBranchReader::read((root / "no/repository/here").string()), std::nullopt);
}

TEST(GitBranchReader, KeepsEachAnswerForAMinute) {
    TempFolder root;
    fs::path folder = root / "project";
    fs::create_directories(folder / ".git");
    writeFile(folder / ".git/HEAD", "ref: refs/heads/first\n");
    auto start = std::chrono::steady_clock::now();
    auto clock = start;
    GitBranchReader reader([&] { return clock; });

    auto ask = [&](const fs::path& path) {
        std::optional<std::optional<std::string>> answer;
        reader.branch(path.string(), [&](std::optional<std::string> branch) { answer = branch; });
        EXPECT_TRUE(testing::runUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    };

    EXPECT_EQ(ask(folder), "first");
    writeFile(folder / ".git/HEAD", "ref: refs/heads/second\n");
    clock = start + std::chrono::seconds(10);
    EXPECT_EQ(ask(folder), "first");
    clock = start + std::chrono::seconds(60);
    EXPECT_EQ(ask(folder), "second");

    fs::path outside = root / "outside";
    fs::create_directories(outside);
    EXPECT_EQ(ask(outside), std::nullopt);
    fs::create_directories(outside / ".git");
    writeFile(outside / ".git/HEAD", "ref: refs/heads/late\n");
    clock = start + std::chrono::seconds(100);
    EXPECT_EQ(ask(outside), std::nullopt);
    clock = start + std::chrono::seconds(121);
    EXPECT_EQ(ask(outside), "late");
}

}  // namespace
}  // namespace vesk
