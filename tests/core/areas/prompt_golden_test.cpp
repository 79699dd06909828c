/*
 * Builds two small Git repositories in a temporary folder, indexes them, and compares the prompts
 * that ProjectAreas makes from the result with stored text files. SetUp makes the repositories
 * anew for each test, and projects() reads them again at each call, so a test can change a
 * repository and see the effect. The second test relies on this: a fingerprint must survive a new
 * file time and an untracked file, but not a new commit.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/areas/project_areas.h"
#include "core/gittool/git_tool.h"
#include "core/projectindex/project_indexer.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

// The ASSERT lines return from this function alone: after a failed command the test is marked
// failed, but the caller goes on to its next line.
void runGit(const fs::path& folder, std::vector<std::string> arguments) {
    // Git takes -c options only before the subcommand, hence the insert at the front. They give
    // commit an identity on machines where none is configured.
    arguments.insert(arguments.begin(), {"-c", "user.name=Test", "-c", "user.email=test@example.com"});
    auto output = GitTool::shared()->run(arguments, folder.string(), 20);
    ASSERT_TRUE(output);
    ASSERT_EQ(output->status, 0) << output->text;
}

// A repository with a README, a package.json, six commits and a remote.
void makeRepository(const fs::path& folder, const std::string& package, const std::string& remote,
                    const std::string& topic) {
    fs::create_directories(folder);
    runGit(folder, {"init", "-q", "-b", "main"});
    writeFile(folder / "README.md", "# " + package + "\n\nA small tool for " + topic + ".\n");
    writeFile(folder / "package.json", "{\"name\": \"" + package + "\", \"version\": \"1.0.0\"}\n");
    runGit(folder, {"add", "."});
    // The first commit takes the two staged files. The other five change nothing, and Git would
    // refuse them without --allow-empty.
    for (int i = 1; i <= 6; ++i) {
        runGit(folder, {"commit", "-q", "--allow-empty", "-m", "Work on " + topic + " step " + std::to_string(i)});
    }
    runGit(folder, {"remote", "add", "origin", remote});
}

struct PromptGolden : ::testing::Test {
    // Must stay above home, which is built from it.
    TempFolder root;
    fs::path home = root / "home";
    Date indexed = dateFromUnixSeconds(1741112525);

    void SetUp() override {
        // tzset() makes the C library read TZ again, so local times come out the same on every
        // machine.
        setenv("TZ", "UTC", 1);
        tzset();
        makeRepository(home / "code" / "notes", "notes-app", "git@host:owner/notes.git", "notes");
        makeRepository(home / "code" / "site", "site", "https://example.com/owner/site.git", "the web site");
    }

    AgentProject indexedProject(const std::string& folder, const std::string& name, std::vector<std::string> titles) {
        AgentProject project;
        project.path = (home / "code" / folder).string();
        project.name = name;
        project.modifiedAt = indexed;
        for (auto& title : titles) {
            AgentSession session;
            session.title = std::move(title);
            project.sessions.push_back(session);
        }
        project.metadata = ProjectIndexer::describe(project.path, GitTool::shared(), indexed);
        return project;
    }

    std::vector<AgentProject> projects() {
        return {indexedProject("notes", "notes", {"Add tags", "Fix sync", "Export", "Old"}),
                indexedProject("site", "site", {})};
    }

    static void expectGolden(const std::string& text, const std::string& name) {
        EXPECT_EQ(text, testing::readFile(testing::fixture("areas/" + name))) << name << ":\n" << text;
    }
};

TEST_F(PromptGolden, ArrangementAndPlacementPromptsFromIndexedRepositories) {
    auto list = projects();
    auto arrangement = ProjectAreas::request(list, home.string(), {{"Writing", true, {list[0].path}}},
                                             {{list[0].path, "Writing"}}, {"The user put notes in Writing."});
    expectGolden(arrangement.prompt, "arrangement-prompt.txt");
    auto placement = ProjectAreas::assignmentRequest({list[1]}, {{"Writing", true, {list[0].path}}}, list,
                                                     home.string(), {});
    expectGolden(placement.prompt, "placement-prompt.txt");
}

TEST_F(PromptGolden, FingerprintsFollowContentNotFileTimes) {
    auto before = ProjectAreas::fingerprint(projects()[0], home.string());
    fs::last_write_time(home / "code" / "notes" / "README.md", fs::file_time_type::clock::now());
    writeFile(home / "code" / "notes" / "scratch.txt", "touched\n");
    // Calling projects() again reads the repository as it is now; reusing the earlier project
    // would compare old metadata with itself.
    EXPECT_EQ(ProjectAreas::fingerprint(projects()[0], home.string()), before);
    runGit(home / "code" / "notes", {"commit", "-q", "--allow-empty", "-m", "A new commit"});
    EXPECT_NE(ProjectAreas::fingerprint(projects()[0], home.string()), before);
}

}  // namespace
}  // namespace vesk
