/*
 * Runs AnywhereWorkspace against real temporary folders, covering which paths count as inside,
 * what prepare() writes and the wording shown for the folder. prepare() is called more than once
 * on the same folder, because it has to restore its guides without touching a repository that is
 * already there. Its git argument is optional, and a failing git becomes an AgentRuntimeError.
 */
#include "core/agents/anywhere_workspace.h"
#include "core/files/library_paths.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

TEST(AnywhereWorkspace, ContainsTheFolderItsFilesAndLinksToIt) {
    TempFolder temp;
    fs::create_directories(temp / "Anywhere");
    // Shares its first letters with the real folder, so a plain text prefix test would wrongly
    // accept it.
    fs::create_directories(temp / "Anywhere2");
    fs::create_directory_symlink(temp / "Anywhere", temp / "link");
    AnywhereWorkspace anywhere(temp / "Anywhere");
    EXPECT_TRUE(anywhere.contains((temp / "Anywhere").string()));
    EXPECT_TRUE(anywhere.contains((temp / "Anywhere/notes/new.md").string()));
    EXPECT_FALSE(anywhere.contains((temp / "Anywhere2").string()));
    EXPECT_TRUE(anywhere.contains((temp / "link").string()));
    // The link has to be resolved even though the rest of the path does not exist yet.
    EXPECT_TRUE(anywhere.contains((temp / "link/missing/file.txt").string()));
    EXPECT_FALSE(anywhere.contains(""));
}

TEST(AnywhereWorkspace, PreparesAPrivateFolderWithGuidesAndARepository) {
    TempFolder temp;
    AnywhereWorkspace anywhere(temp / "Anywhere");
    std::optional<fs::path> git = fs::path("/usr/bin/git");
    anywhere.prepare(git);
    // Owner only: the folder is 0700 and the guide in it 0600.
    EXPECT_EQ(testing::mode(temp / "Anywhere"), 0700u);
    EXPECT_EQ(testing::readFile(temp / "Anywhere/AGENTS.md"), AnywhereWorkspace::guide());
    EXPECT_EQ(testing::readFile(temp / "Anywhere/CLAUDE.md"), AnywhereWorkspace::guide());
    EXPECT_EQ(testing::mode(temp / "Anywhere/AGENTS.md"), 0600u);
    EXPECT_EQ(testing::readFile(temp / "Anywhere/.git/HEAD"), "ref: refs/heads/main\n");
    EXPECT_FALSE(fs::exists(temp / "Anywhere/.git/hooks"));  // no template files
    EXPECT_EQ(AnywhereWorkspace::guide().find("osascript"), std::string::npos);

    // A hand-edited guide is written back; an existing repository is left alone.
    testing::writeFile(temp / "Anywhere/AGENTS.md", "mine");
    // Removing HEAD makes a second git init visible, since that would write the file again.
    fs::remove(temp / "Anywhere/.git/HEAD");
    anywhere.prepare(git);
    EXPECT_EQ(testing::readFile(temp / "Anywhere/AGENTS.md"), AnywhereWorkspace::guide());
    EXPECT_FALSE(fs::exists(temp / "Anywhere/.git/HEAD"));
}

TEST(AnywhereWorkspace, AFailedGitInitIsReported) {
    TempFolder temp;
    testing::writeFile(temp / "git", "#!/bin/sh\nexit 128\n", fs::perms(0755));
    AnywhereWorkspace anywhere(temp / "Anywhere");
    try {
        anywhere.prepare(temp / "git");
        // Reached only when prepare() throws nothing; without it the test would pass silently.
        FAIL() << "no error";
    } catch (const AgentRuntimeError& error) {
        EXPECT_EQ(error.message(), "Vesk could not set up the Anywhere folder. Try again.");
    }
    // The guides are on disk even though git failed.
    EXPECT_TRUE(fs::exists(temp / "Anywhere/AGENTS.md"));
    anywhere.prepare(std::nullopt);  // without git the folder still works
}

TEST(AnywhereWorkspace, DestinationDetail) {
    EXPECT_EQ(AnywhereWorkspace::destinationDetail((library_paths::support() / "Anywhere").string(), "/home/u"),
              "not in a project");
    EXPECT_EQ(AnywhereWorkspace::destinationDetail("/home/u/src/shop", "/home/u"), "~/src/shop");
}

TEST(AnywhereWorkspace, InstructionsFollowTheAccess) {
    std::string writes = AnywhereWorkspace::instructions(AgentProvider::claude, AgentAccess::projectWrite);
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(writes.rfind("You are working in the user's Anywhere folder", 0), 0u);
    EXPECT_EQ(writes.find("read-only"), std::string::npos);
    EXPECT_NE(AnywhereWorkspace::instructions(AgentProvider::codex, AgentAccess::readOnly).find("This task is read-only"),
              std::string::npos);
    EXPECT_EQ(AnywhereWorkspace::provider(AgentProvider::codex, {AgentProvider::codex, AgentProvider::claude}), AgentProvider::codex);
}

}  // namespace
}  // namespace vesk
