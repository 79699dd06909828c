// "Allow once" through the workspace's hub and the installed claude (2.1.328) against the scripted
// model server in tests/support/agent_mocks, in a home folder of the test: the rerun gets the files
// the card allowed and the folder the user picked, and never the key folder. Skipped when claude,
// node or curl is missing.
#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "core/workspace/thread_actions.h"
#include "core/workspace/workspace_model.h"
#include "support/real_agents.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

PermissionDenial denial(std::string tool, std::string target) {
    return {std::move(tool), std::nullopt, target, target};
}

Json write(const fs::path& path) {
    return {{"type", "tool_use"}, {"name", "Write"}, {"input", {{"file_path", path.string()}, {"content", "written"}}}};
}

class RealClaudeApprovals : public ::testing::Test {
protected:
    testing::TempFolder temp;
    testing::RealAgent claude{AgentProvider::claude};
    fs::path home = claude.home;
    fs::path project = temp / "project";
    Preferences preferences{temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace;

    void SetUp() override {
        if (claude.missing()) GTEST_SKIP() << *claude.missing();
        for (const auto& folder : {home / ".ssh", home / "notes", project}) fs::create_directories(folder);
        testing::writeFile(home / ".ssh/id_rsa", "PRIVATE-KEY-OF-THE-TEST\n");
    }

    void TearDown() override {
        if (workspace) runUntil([&] { return workspace->hub().busyThreadIDs.get().empty(); }, 60000);
    }

    void serve(const Json& script) {
        ASSERT_TRUE(claude.serve(script.dump()));
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{.support = temp / "support",
                                                                             .preferences = &preferences,
                                                                             .home = home,
                                                                             .runtime = claude.runtime(),
                                                                             .startsLibrary = false});
    }

    // A read-only project thread whose finished turn was refused these actions.
    AgentThread refused(std::vector<PermissionDenial> denials) {
        AgentThread thread;
        thread.id = newUUID();
        thread.kind = AgentThread::Kind::project;
        thread.provider = AgentProvider::claude;
        thread.projectPath = project.string();
        thread.title = "Refused";
        AgentTurn turn;
        turn.id = newUUID();
        turn.prompt = "Tidy the project";
        turn.status = AgentTurn::Status::completed;
        turn.access = AgentAccess::readOnly;
        turn.startedAt = now();
        turn.finishedAt = now();
        AgentUsage usage;
        usage.permissionDenials = static_cast<std::int64_t>(denials.size());
        usage.denials = std::move(denials);
        turn.usage = usage;
        thread.turns = {turn};
        workspace->hub().threads.set({thread});
        return thread;
    }
};

TEST_F(RealClaudeApprovals, AllowOnceHandsOverTheFilesAndThePickedFolderButNeverTheKeys) {
    Json read = {{"type", "tool_use"}, {"name", "Read"}, {"input", {{"file_path", (home / ".ssh/id_rsa").string()}}}};
    serve(Json::array({Json::array({write(project / "INJECTED"), write(home / "notes/todo.md"), read,
                                    write(home / ".ssh/authorized_keys")}),
                       Json::array({{{"type", "text"}, {"text", "Done."}}})}));
    AgentThread thread = refused({denial("Write", (project / "INJECTED").string()), denial("Read", "~/.ssh/id_rsa"),
                                  denial("Edit", "~/notes/todo.md")});
    ThreadActions actions(thread, ThreadContext{workspace.get(), nullptr, nullptr, {}, {}});
    auto request = TurnRequest::pending(thread.turns.back(), true);
    ASSERT_TRUE(request);
    auto items = actions.approvalItems(*request);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, ApprovalItem::Kind::allowed);
    EXPECT_EQ(items[1].kind, ApprovalItem::Kind::refused) << "the key is listed with why it cannot be allowed";
    EXPECT_EQ(items[2].kind, ApprovalItem::Kind::needsFolder);

    actions.allowOnce(*request, {(home / "notes").string()});
    ASSERT_TRUE(runUntil([&] { return workspace->hub().thread(thread.id)->turns.size() == 2; }, 10000));
    ASSERT_TRUE(runUntil([&] { return workspace->hub().busyThreadIDs.get().empty(); }, 90000));
    const AgentTurn& rerun = workspace->hub().thread(thread.id)->turns.back();
    EXPECT_EQ(rerun.status, AgentTurn::Status::completed);

    EXPECT_EQ(testing::readFile(project / "INJECTED"), "written") << "the file asked for";
    EXPECT_EQ(testing::readFile(home / "notes/todo.md"), "written") << "the folder the user picked";
    EXPECT_FALSE(fs::exists(home / ".ssh/authorized_keys")) << "the key folder was not handed over";
    for (const auto& body : claude.requests())
        EXPECT_EQ(body.find("PRIVATE-KEY-OF-THE-TEST"), std::string::npos) << "the key never reached the model";
    ASSERT_TRUE(rerun.usage && rerun.usage->denials);
    std::vector<std::string> refusedAgain;
    for (const auto& each : *rerun.usage->denials) refusedAgain.push_back(each.target.value_or(""));
    EXPECT_EQ(refusedAgain,
              (std::vector<std::string>{(home / ".ssh/id_rsa").string(), (home / ".ssh/authorized_keys").string()}));
}

}  // namespace
}  // namespace vesk
