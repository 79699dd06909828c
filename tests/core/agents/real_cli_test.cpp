// The installed claude (2.1.328) against the scripted model server in tests/support/agent_mocks:
// what the real tool writes when its model calls fail. Skipped when claude or node is missing.
#include <cstdio>

#include "core/agents/agent_provider_status.h"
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

    std::shared_ptr<AgentRun> run(int timeoutMs, bool signedIn = true) {
        auto environment = claude.environment();
        if (!signedIn) environment.erase("ANTHROPIC_API_KEY");
        runtime = std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{claude.installation()}, std::nullopt,
                                                 environment, claude.home);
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

// A sign-in the model service refuses is not mended by retrying: the run fails at its first
// refusal, in Vesk's words with how to sign in, where the tool alone retries for minutes.
TEST_F(RealClaude, ARefusedSignInFailsAtOnceWithHowToSignIn) {
    for (int status : {401, 403}) {
        SCOPED_TRACE(status);
        std::string type = status == 401 ? "authentication_error" : "permission_error";
        ASSERT_TRUE(
            claude.control("/_control/error", R"({"status":)" + std::to_string(status) + R"(,"type":")" + type +
                                                  R"(","message":"invalid x-api-key","times":50,"only":"main"})"));
        auto started = std::chrono::steady_clock::now();
        auto result = run(30000);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_EQ(result->status(), AgentRunStatus::failed);
        ASSERT_TRUE(result->error());
        // claude retries a 401 and reports its status; a 403 it ends at once in its own words.
        EXPECT_TRUE(*result->error() == signInRefused(AgentProvider::claude, status) ||
                    *result->error() == signInRefused(AgentProvider::claude))
            << *result->error();
        EXPECT_FALSE(retryNotice(result->items())) << "nothing is retried";
        ASSERT_FALSE(result->items().empty());
        ASSERT_TRUE(result->items().back().error());
        EXPECT_EQ(result->items().back().error()->text, *result->error());
    }
}

TEST_F(RealClaude, ASignedOutToolFailsInVesksWords) {
    auto result = run(30000, false);
    EXPECT_EQ(result->status(), AgentRunStatus::failed);
    EXPECT_EQ(result->error(), signInRefused(AgentProvider::claude)) << result->error().value_or("");
}

TEST_F(RealClaude, RetriesOfAnOverloadedServiceShowOnTheTranscriptBeforeTheAnswer) {
    ASSERT_TRUE(
        claude.control("/_control/error",
                       R"({"status":529,"type":"overloaded_error","message":"Overloaded","times":2,"only":"main"})"));
    auto result = run(60000);
    EXPECT_EQ(result->status(), AgentRunStatus::completed) << result->error().value_or("");
    const TranscriptNote* notice = retryNotice(result->items());
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->text.starts_with("Retrying: the model service is overloaded (HTTP 529), attempt 2 of"))
        << notice->text;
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
