#include <gtest/gtest.h>

#include "core/base/json.h"
#include "core/projectindex/project_index_document.h"
#include "shell.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Noon UTC keeps every date on its day in the zones tests run in.
Date day(int offset) { return dateFromUnixSeconds(1738324800.0 + offset * 86400.0); }  // 2025-01-31

AgentSession session(AgentProvider provider, const std::string& title, int offset) {
    AgentSession s;
    s.provider = provider;
    s.sessionID = "S" + std::to_string(offset);
    s.title = title;
    s.titleSource = SessionTitleSource::threadName;
    s.modifiedAt = day(offset);
    s.cwd = "/home/u/shop";
    return s;
}

std::vector<AgentProject> sample() {
    AgentProject shop;
    shop.path = "/home/u/shop";
    shop.name = "shop\nfront";
    shop.modifiedAt = day(0);
    shop.firstActivity = day(-30);
    shop.isAvailable = true;
    shop.checkouts = {"/home/u/shop-feature"};
    ProjectMetadata metadata{{"node", "nextjs"}, "shop\nfront", "", "Sells things.", GitSummary{}, day(0)};
    metadata.git->recentCommitCount = 1;
    metadata.git->recentCommits = {{day(-1), "Add the invoice\nexport"}};
    shop.metadata = metadata;
    for (int i = 0; i < 7; ++i) {
        shop.sessions.push_back(session(i < 4 ? AgentProvider::claude : AgentProvider::codex, "Task " + std::to_string(i), -i));
    }
    shop.sessions[0].subpath = "web";

    AgentProject imported;
    imported.path = "/home/u/Invoices";
    imported.name = "Invoices";
    imported.isImported = true;
    imported.isAvailable = true;
    imported.metadata = ProjectMetadata{{}, std::nullopt, std::nullopt, std::nullopt,
                                        GitSummary{std::nullopt, std::nullopt, {}, 0}, day(0)};

    AgentProject gone;
    gone.path = "/home/u/old";
    gone.name = "old";
    gone.modifiedAt = day(-400);
    gone.sessions = {session(AgentProvider::codex, "Old task", -400)};
    return {shop, imported, gone};
}

class Documents : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(Documents, RenderTheIndexForPeopleAndTools) {
    EXPECT_EQ(ProjectIndexDocument::markdown(sample()),
              "# Local projects\n"
              "\n"
              "2 projects, most recent activity first. Each heading is the project id (its absolute path).\n"
              "\n"
              "## /home/u/shop\n"
              "- name: shop front\n"
              "- last activity: 2025-01-31 · first activity: 2025-01-01\n"
              "- stack: node, nextjs\n"
              "- readme: Sells things.\n"
              "- git: 1 commit in the last 30 days\n"
              "- recent commits:\n"
              "  - 2025-01-30 Add the invoice export\n"
              "- sessions: 7 (Codex 3, Claude Code 4)\n"
              "- recent sessions:\n"
              "  - 2025-01-31 Claude Code: Task 0 (in web)\n"
              "  - 2025-01-30 Claude Code: Task 1\n"
              "  - 2025-01-29 Claude Code: Task 2\n"
              "- linked worktrees: /home/u/shop-feature\n"
              "\n"
              "## /home/u/Invoices\n"
              "- name: Invoices\n"
              "- last activity: none\n"
              "- git: 0 commits in the last 30 days\n"
              "- imported into Vesk by the user\n"
              "\n"
              "## Folders that no longer exist\n"
              "- /home/u/old (last activity 2023-12-28, 1 session)\n");
    EXPECT_EQ(ProjectIndexDocument::markdown({}),
              "# Local projects\n\n0 projects, most recent activity first. Each heading is the project id (its "
              "absolute path).\n");
}

TEST_F(Documents, WriteFilesThatRealToolsRead) {
    TempFolder root;
    fs::path folder = root / "Library" / "projects";
    ProjectIndexDocument::write(sample(), folder);

    EXPECT_EQ(testing::shell("wc -c < AGENTS.md", folder), "1047\n");
    EXPECT_EQ(testing::shell("jq -r '.[0].name, .[0].sessionCount.claude, (.[0].recentSessions | length), "
                             ".[0].lastActivity, .[0].git.recentCommits[0].date, .[1].lastActivity, .[2].available' "
                             "projects.json",
                             folder),
              "shop\nfront\n4\n5\n2025-01-31T12:00:00Z\n2025-01-30T12:00:00Z\nnull\nfalse\n");
    EXPECT_EQ(testing::shell("rg -n -i '^## /home/u/invoices' INDEX.md", folder), "20:## /home/u/Invoices\n");
    EXPECT_EQ(testing::readFile(folder / "projects.json").find("\\/"), std::string::npos);
    EXPECT_EQ(testing::mode(folder / "INDEX.md"), 0600u);

    std::map<std::string, fs::file_time_type> times;
    for (const char* name : {"AGENTS.md", "INDEX.md", "projects.json"}) times[name] = fs::last_write_time(folder / name);
    ProjectIndexDocument::write(sample(), folder);
    for (const auto& [name, time] : times) EXPECT_EQ(fs::last_write_time(folder / name), time) << name;

    testing::writeFile(root / "blocked", "a file where a folder should be");
    EXPECT_NO_THROW(ProjectIndexDocument::write(sample(), root / "blocked" / "projects"))
        << "a folder that cannot take the files raises nothing";
    EXPECT_EQ(ProjectIndexDocument::json({}), "[]");
}

TEST(ProjectIndexDocument, BytesThatAreNotUTF8KeepTheJSONCurrent) {
    TempFolder root;
    auto projects = sample();
    projects[1].path = "/home/u/Rechnungen-\xe4";
    projects[0].metadata->git->recentCommits[0].subject = "Fix \xff\xfe";
    ProjectIndexDocument::write(projects, root.path());
    auto parsed = json::parse(testing::readFile(root / "projects.json"));
    ASSERT_TRUE(parsed) << "written, and readable as JSON";
    EXPECT_NE(parsed->dump().find("Rechnungen-\xef\xbf\xbd"), std::string::npos) << "the stray byte is replaced";
}

}  // namespace
}  // namespace vesk
