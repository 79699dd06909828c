// The workspace's areas over the real agent runtime, whose claude is the fake tool.

#include "core/agents/fake_tools.h"
#include "core/workspace/workspace_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

using fake_tools::Harness;
using testing::runUntil;
namespace fs = std::filesystem;

std::string claudeAnswer(const std::string& text) {
    return "@input-line\n" + json::dump(Json{{"type", "result"}, {"is_error", false}, {"result", text}}) +
           "\n@input-end\n";
}

const std::string kTwoAreas =
    "```json\n{\"areas\":[{\"name\":\"Odd\",\"reuses\":null,\"projectIDs\":[\"p1\",\"p3\",\"p5\"]},"
    "{\"name\":\"Even\",\"reuses\":null,\"projectIDs\":[\"p2\",\"p4\",\"p6\"]}]}\n```";

class WorkspaceAreas : public ::testing::Test {
protected:
    Harness h;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace;

    void make(std::unique_ptr<AgentRuntime> runtime) {
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{.support = h.temp / "support",
                                                                             .preferences = &preferences,
                                                                             .home = h.temp / "home",
                                                                             .runtime = std::move(runtime),
                                                                             .startsLibrary = false});
        workspace->intelligenceSettings().setIntelligenceProvider(AgentProvider::claude);
        // The library's index folder is the test process's; no earlier test's areas.
        fs::remove_all(workspace->projectLibrary().indexDirectory());
    }
    void signIn() {
        testing::writeFile(h.authFile.string() + ".claude",
                           "{\"loggedIn\":true,\"authMethod\":\"claude.ai\",\"email\":\"dev@example.com\"}\n");
        testing::writeFile(h.authFile.string() + ".codex", "@exit 1\n");
    }
    void show(int count) {
        std::vector<AgentProject> list;
        std::set<std::string> ids;
        for (int i = 1; i <= count; ++i) {
            AgentProject project;
            project.path = (h.temp / ("p" + std::to_string(i))).string();
            project.name = "project " + std::to_string(i);
            project.modifiedAt = now() - std::chrono::seconds(i);
            list.push_back(project);
            ids.insert(project.path);
        }
        workspace->projectLibrary().availableProjectIDs.set(ids);
        workspace->projectLibrary().projects.set(list);
    }
    // Runs the main loop until everything posted so far has run.
    static void settle() {
        bool reached = false;
        main_loop::post([&] { reached = true; });
        ASSERT_TRUE(runUntil([&] { return reached; }));
    }
    bool claudeReady() const { return workspace->runtime().readyProviders().contains(AgentProvider::claude); }
};

TEST_F(WorkspaceAreas, SixProjectsAreArrangedOnceClaudeTurnsReady) {
    signIn();
    make(h.runtime(claudeAnswer(kTwoAreas)));
    ProjectAreasModel& areas = workspace->areas();
    EXPECT_EQ(areas.fileURL(), workspace->projectLibrary().indexDirectory() / "areas.json");
    show(6);
    workspace->start();
    ASSERT_TRUE(runUntil([&] { return areas.file.get().areas.size() == 2; }, 20000));
    EXPECT_EQ(areas.file.get().areas[0].name, "Odd");
    EXPECT_EQ(areas.file.get().provider, "claude");
    EXPECT_EQ(workspace->inputFilter().counts(ModelInputSite::projectAreas).passes, 1);
    workspace->shutdown();
    EXPECT_EQ(testing::readFile(areas.fileURL()), *areas.file.get().encoded());
}

TEST_F(WorkspaceAreas, FiveProjectsNeverStartAnArrangement) {
    signIn();
    make(h.runtime(claudeAnswer(kTwoAreas)));
    show(5);
    workspace->start();
    ASSERT_TRUE(runUntil([&] { return claudeReady() && workspace->areas().isLoaded.get(); }, 20000));
    settle();
    EXPECT_EQ(workspace->areas().activity.get(), ProjectAreasModel::Activity::idle());
    EXPECT_FALSE(workspace->areas().failure.get());
    workspace->shutdown();
}

TEST_F(WorkspaceAreas, AFailingToolGivesTheSentenceAndBacksOff) {
    signIn();
    make(h.runtime("@input-line\n" R"({"type":"result","is_error":true,"result":"API Error: overloaded"})" "\n@exit 1\n"));
    show(6);
    workspace->start();
    ProjectAreasModel& areas = workspace->areas();
    ASSERT_TRUE(runUntil([&] { return areas.failure.get().has_value(); }, 20000));
    EXPECT_EQ(areas.failure.get()->message, "Couldn\u2019t arrange projects just now.");
    EXPECT_FALSE(areas.failure.get()->needsSignIn);
    ASSERT_TRUE(areas.lastFailureAt());
    workspace->runtime().providers.update([](auto&) {});
    settle();
    EXPECT_EQ(areas.activity.get(), ProjectAreasModel::Activity::idle()) << "no automatic run within 600 s";
    workspace->shutdown();
}

TEST_F(WorkspaceAreas, WithoutAToolARearrangementAsksForSignIn) {
    make(std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt, AgentRuntime::Environment{},
                                        h.temp / "home"));
    show(8);
    workspace->start();
    ASSERT_TRUE(runUntil([&] { return workspace->areas().isLoaded.get(); }));
    workspace->areas().arrange(ProjectAreasModel::Reason::manual);
    ASSERT_TRUE(workspace->areas().failure.get());
    EXPECT_EQ(workspace->areas().failure.get()->message,
              "Sign in to Claude Code or Codex to arrange projects into areas.");
    EXPECT_TRUE(workspace->areas().failure.get()->needsSignIn);
}

TEST_F(WorkspaceAreas, ADamagedFileReachesTheWorkspaceErrorAndAnEditSurvivesShutdown) {
    make(std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt, AgentRuntime::Environment{},
                                        h.temp / "home"));
    fs::path file = workspace->areas().fileURL();
    testing::writeFile(file, R"({"areas":5})");
    show(2);
    workspace->start();
    ASSERT_TRUE(runUntil([&] { return workspace->error().get().has_value(); }));
    EXPECT_NE(workspace->error().get()->find("\"areas.json.damaged\""), std::string::npos);
    EXPECT_EQ(testing::readFile(file.string() + ".damaged"), R"({"areas":5})");
    workspace->areas().newArea("Mine", std::nullopt, "");
    workspace->shutdown();
    auto saved = AreasFile::decode(testing::readFile(file));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->areas.at(0).name, "Mine");
}

}  // namespace
}  // namespace vesk
