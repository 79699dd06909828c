// The installed claude (2.1.328) against the scripted model server in tests/support/agent_mocks:
// what the real tool writes when its model calls fail. Skipped when claude or node is missing.
#include <cstdio>

#include "core/agents/agent_runtime.h"
#include "core/process/child_process.h"
#include "support/real_agents.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

class RealClaude : public ::testing::Test {
protected:
    testing::TempFolder temp;
    testing::RealAgent claude{AgentProvider::claude};
    fs::path project = temp / "project";

    void SetUp() override {
        if (claude.missing()) GTEST_SKIP() << *claude.missing();
        fs::create_directories(project);
        ASSERT_TRUE(claude.serve());
    }

    std::shared_ptr<AgentRun> run(int timeoutMs) {
        runtime = claude.runtime();
        AgentRequest request;
        request.provider = AgentProvider::claude;
        request.profile = AgentProfile::task;
        request.prompt = "Say hello";
        request.workingDirectory = project;
        request.access = AgentAccess::readOnly;
        auto completed = std::make_shared<bool>(false);
        request.onComplete = [completed](const std::shared_ptr<AgentRun>&) { *completed = true; };
        auto started = runtime->start(std::move(request));
        EXPECT_TRUE(testing::runUntil([&] { return *completed; }, timeoutMs));
        return started;
    }

    std::unique_ptr<AgentRuntime> runtime;
};

const TranscriptNote* retryNotice(const std::vector<TranscriptItem>& items) {
    for (const auto& item : items)
        if (item.notice() && item.notice()->isRetry()) return item.notice();
    return nullptr;
}

TEST_F(RealClaude, RetriesOfARefusedSignInShowOnTheTranscriptBeforeTheAnswer) {
    ASSERT_TRUE(claude.control(
        "/_control/error",
        R"({"status":401,"type":"authentication_error","message":"invalid x-api-key","times":2,"only":"main"})"));
    auto result = run(60000);
    EXPECT_EQ(result->status(), AgentRunStatus::completed) << result->error().value_or("");
    const TranscriptNote* notice = retryNotice(result->items());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "Retrying: the model service refused the sign-in (HTTP 401), attempt 2 of 10");
    ASSERT_FALSE(result->items().empty());
    ASSERT_TRUE(result->items().back().assistantText());
    EXPECT_EQ(result->items().back().assistantText()->text, "Done.");
}

TEST_F(RealClaude, ARefusedRequestEndsAsAFailureWithTheToolsReason) {
    ASSERT_TRUE(claude.control(
        "/_control/error",
        R"({"status":400,"type":"invalid_request_error","message":"Scripted refusal","times":20,"only":"main"})"));
    auto result = run(60000);
    EXPECT_EQ(result->status(), AgentRunStatus::failed);
    ASSERT_TRUE(result->error());
    EXPECT_NE(result->error()->find("Scripted refusal"), std::string::npos) << *result->error();
    ASSERT_FALSE(result->items().empty());
    EXPECT_EQ(result->items().back().kind(), TranscriptItem::Kind::error);
}

}  // namespace
}  // namespace vesk
