#include <chrono>

#include <gtest/gtest.h>

#include "core/projectindex/project_indexer.h"
#include "shell.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

const GitTool& git() {
    static const GitTool tool = *GitTool::shared();
    return tool;
}

void runGit(const fs::path& folder, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-c", "user.name=Test", "-c", "user.email=test@example.com"});
    auto output = git().run(arguments, folder.string(), 20);
    ASSERT_TRUE(output);
    ASSERT_EQ(output->status, 0) << output->text;
}

void commit(const fs::path& folder, const std::string& subject) {
    runGit(folder, {"commit", "-q", "--allow-empty", "--allow-empty-message", "-m", subject});
}

TEST(GitSummary, ReadsBranchCommitsCountAndTheOriginRemote) {
    TempFolder root;
    fs::path repo = root / "repo";
    fs::create_directories(repo);
    runGit(repo, {"init", "-q", "-b", "main"});
    std::string longSubject = "Refactor the invoice exporter so that totals are computed once per page and cached well";
    longSubject += " and then some more words";
    for (const std::string& subject : {std::string("First"), std::string("Second"), std::string("Third"),
                                       std::string("Fourth"), longSubject, std::string("")}) {
        commit(repo, subject);
    }
    runGit(repo, {"remote", "add", "upstream", "ssh://me:pass@git.example.com/up.git"});
    runGit(repo, {"remote", "add", "origin", "https://u:tok@example.com/r.git"});

    auto summary = ProjectIndexer::gitSummary(repo.string(), git());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->branch, "main");
    EXPECT_EQ(summary->remote, "https://example.com/r.git");
    EXPECT_EQ(summary->recentCommitCount, 6);
    ASSERT_EQ(summary->recentCommits.size(), 5u);
    EXPECT_EQ(summary->recentCommits[0].subject, "") << "an empty subject is kept";
    EXPECT_TRUE(summary->recentCommits[1].subject.ends_with("…"));
    EXPECT_LE(summary->recentCommits[1].subject.size(), 92u);
    EXPECT_EQ(summary->recentCommits[4].subject, "Second");
    EXPECT_LT(std::chrono::abs(summary->recentCommits[0].date - now()), std::chrono::duration<double>(120));

    runGit(repo, {"remote", "remove", "origin"});
    EXPECT_EQ(ProjectIndexer::gitSummary(repo.string(), git())->remote, "ssh://me@git.example.com/up.git")
        << "without origin the first remote is used; an ssh user stays";

    runGit(repo, {"checkout", "-q", "--detach", "HEAD~1"});
    auto detached = ProjectIndexer::gitSummary(repo.string(), git());
    ASSERT_TRUE(detached);
    EXPECT_FALSE(detached->branch);
    EXPECT_EQ(detached->recentCommits.size(), 5u);
    EXPECT_EQ(detached->recentCommitCount, 5);

    fs::path empty = root / "empty";
    fs::create_directories(empty);
    runGit(empty, {"init", "-q", "-b", "trunk"});
    auto fresh = ProjectIndexer::gitSummary(empty.string(), git());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->branch, "trunk");
    EXPECT_TRUE(fresh->recentCommits.empty());
    EXPECT_EQ(fresh->recentCommitCount, 0);
    EXPECT_FALSE(fresh->remote);

    EXPECT_FALSE(ProjectIndexer::gitSummary((root / "plain").string(), git())) << "not a repository";
}

TEST(GitSummary, AGitThatNeverAnswersGivesNoSummary) {
    TempFolder root;
    writeFile(root / "git", "#!/bin/sh\nsleep 30\n", fs::perms(0755));
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProjectIndexer::gitSummary(root.path().string(), GitTool(root / "git")));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
}

TEST(GitSummary, RemotesLoseTheirCredentials) {
    struct Case {
        const char* address;
        const char* stored;
    };
    const Case cases[] = {
        {"https://u:tok@example.com/r.git", "https://example.com/r.git"},
        {"https://token@example.com/r.git", "https://example.com/r.git"},
        {"HTTP://u:p@Example.com:8080/a%20b.git", "HTTP://Example.com:8080/a%20b.git"},
        {"ssh://u:p@h/r", "ssh://u@h/r"},
        {"ssh://git@h:22/r", "ssh://git@h:22/r"},
        {"https://u:to ken@h/x", "https://h/x"},
        {"https://h/x.git?token=abc#main", "https://h/x.git#main"},
        {"https://example.com/Path/With%2Fcase.git", "https://example.com/Path/With%2Fcase.git"},
        {"git@github.com:me/r.git", "git@github.com:me/r.git"},
        {"/srv/repos/r.git", "/srv/repos/r.git"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectIndexer::sanitizedRemote(c.address), c.stored) << c.address;
}

TEST(Fingerprint, FollowsTheRepositoryOfAWorktreeAndMarksMissingFiles) {
    TempFolder root;
    fs::path plain = root / "plain";
    fs::create_directories(plain);
    std::string print = ProjectIndexer::fingerprint(plain.string());
    EXPECT_TRUE(print.ends_with("|-|-|-")) << print;
    EXPECT_NE(print.substr(0, print.find('|')), "-");

    fs::path repo = root / "repo";
    fs::create_directories(repo);
    runGit(repo, {"init", "-q", "-b", "main"});
    commit(repo, "one");
    runGit(repo, {"worktree", "add", "-q", (root / "feature").string()});
    std::string before = ProjectIndexer::fingerprint((root / "feature").string());
    auto items = [](const std::string& fingerprint) {
        std::vector<std::string> parts;
        for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
            end = fingerprint.find('|', start);
            parts.push_back(fingerprint.substr(start, end - start));
        }
        return parts;
    };
    auto parts = items(before);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_NE(parts[1], "-") << "HEAD and its reflog are found through gitdir: " << before;
    EXPECT_NE(parts[2], "-") << before;
    runGit(root / "feature", {"commit", "-q", "--allow-empty", "-m", "two"});
    EXPECT_NE(ProjectIndexer::fingerprint((root / "feature").string()), before) << "a commit in the worktree";

    writeFile(root / "rel" / ".git", "gitdir: ../repo/.git\n");
    auto repositoryPart = [](const std::string& fingerprint) { return fingerprint.substr(fingerprint.find('|')); };
    EXPECT_EQ(repositoryPart(ProjectIndexer::fingerprint((root / "rel").string())),
              repositoryPart(ProjectIndexer::fingerprint(repo.string())))
        << "a relative gitdir is joined to the project path";
}

}  // namespace
}  // namespace vesk
