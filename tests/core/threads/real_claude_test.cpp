// The installed claude (2.1.328) against the scripted model server in tests/support/agent_mocks,
// through the hub: a follow-up that may edit changes the file, one that is read only has its edit
// refused by the tool, and that turn does not read as done. Skipped when claude or node is missing.
#include "core/gittool/git_tool.h"
#include "core/threads/agent_hub.h"
#include "core/timeline/thread_status.h"
#include "real_hub.h"
#include "support/real_agents.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

class RealClaudeThread : public ::testing::Test {
protected:
    testing::TempFolder temp;
    testing::RealAgent claude{AgentProvider::claude};
    fs::path project = temp / "project";

    void SetUp() override {
        if (claude.missing()) GTEST_SKIP() << *claude.missing();
        if (!GitTool::shared()) GTEST_SKIP() << "needs git";
        fs::create_directories(project);
        testing::writeFile(project / "greeting.txt", "hello\n");
        std::string init = "cd '" + project.string() +
                           "' && git init -q -b main && git add . && "
                           "git -c user.name=t -c user.email=t@t commit -qm start";
        ASSERT_EQ(std::system(init.c_str()), 0);
        ASSERT_TRUE(claude.serve());
    }

    // The model's next replies.
    void script(const std::string& replies) const { ASSERT_TRUE(claude.control("/_control/script", replies)); }
};

TEST_F(RealClaudeThread, AReadOnlyFollowUpsRefusedEditIsNotDone) {
    const std::string edit =
        R"([[{"type":"tool_use","name":"Edit","input":{"file_path":"__DIR__/greeting.txt",)"
        R"("old_string":"hello","new_string":"%s"}}],[{"type":"text","text":"Updated the greeting."}]])";
    auto replies = [&](const std::string& word) {
        std::string text = edit;
        return text.replace(text.find("%s"), 2, word);
    };
    testing::RealHub real(claude, temp.path());
    ASSERT_TRUE(real.loaded());
    AgentHub& hub = real.hub;

    struct Case {
        const char* what;
        AgentAccess access;
        std::string word;
        std::string file;
        bool done;
    };
    const std::vector<Case> cases{
        {"may edit", AgentAccess::projectWrite, "hi", "hi\n", true},
        {"read only", AgentAccess::readOnly, "howdy", "hi\n", false},
    };
    std::optional<std::string> id;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script(replies(c.word));
        AgentTurnOptions options;
        options.access = c.access;
        if (!id) {
            id = hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::claude,
                                 "Change the greeting", options);
        } else {
            hub.send("Change it again", *id, options);
        }
        ASSERT_TRUE(runUntil([&] { return !hub.busyThreadIDs.get().empty(); }, 20000));
        ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }, 120000));
        const AgentThread& thread = *hub.thread(*id);
        const AgentTurn& turn = thread.turns.back();
        ASSERT_EQ(turn.status, AgentTurn::Status::completed) << turn.error().value_or("");
        EXPECT_EQ(turn.access, c.access);
        EXPECT_EQ(testing::readFile(project / "greeting.txt"), c.file);
        ThreadStatus status = ThreadStatus::of(thread, false, std::nullopt);
        EXPECT_EQ(status.kind == ThreadStatus::Kind::done, c.done) << "the model still says it updated the greeting";
        if (!c.done) {
            EXPECT_EQ(turn.refusedEdits(), "No file changed: the task was Read only. Follow up with Can edit files.");
            EXPECT_EQ(status.kind, ThreadStatus::Kind::failed);
        }
    }
}

}  // namespace
}  // namespace vesk
