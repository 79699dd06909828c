#include "core/agents/agent_provider_status.h"
#include "core/agents/agent_stream_reader.h"
#include "support/testing.h"

namespace vesk {
namespace {

std::shared_ptr<AgentRun> claudeRun(AgentProfile profile) {
    AgentRequest request;
    request.provider = AgentProvider::claude;
    request.profile = profile;
    return std::make_shared<AgentRun>(request);
}

std::string textDelta(const std::string& text) {
    return Json{
        {"type", "stream_event"},
        {"event", {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}}}}
        .dump();
}

TEST(AgentStreamReader, StreamedTextIsPublishedOnceAFlushAfterItCame) {
    AgentStreamReader reader(5);
    auto run = claudeRun(AgentProfile::classify);  // no transcript: the text alone asks for the flush
    int published = 0;
    run->output.observe([&] { ++published; });
    reader.consume(R"({"type":"stream_event","event":{"type":"message_start","message":{"id":"m"}}})", *run);
    reader.consume(textDelta("Hel"), *run);
    reader.consume(textDelta("lo"), *run);
    EXPECT_EQ(run->output(), "");  // held until the flush
    EXPECT_TRUE(run->flushScheduled);
    ASSERT_TRUE(testing::runUntil([&] { return run->output() == "Hello"; }));
    EXPECT_EQ(published, 1);

    // A new message starts its text over; the whole message then replaces what was streamed.
    reader.consume(R"({"type":"stream_event","event":{"type":"message_start","message":{"id":"n"}}})", *run);
    reader.consume(textDelta("Bye"), *run);
    ASSERT_TRUE(testing::runUntil([&] { return run->output() == "Bye"; }));
    reader.consume(R"({"type":"assistant","message":{"content":[{"type":"text","text":"Bye now"}]}})", *run);
    EXPECT_EQ(run->output(), "Bye now");
    EXPECT_FALSE(run->streaming);
    EXPECT_EQ(run->finalMessage, "Bye now");
}

TEST(AgentStreamReader, OnlyARetryRefusedForItsSignInFailsTheRun) {
    struct Case {
        std::string line;
        std::optional<std::string> error;
    };
    std::vector<Case> cases{
        {R"({"type":"system","subtype":"api_retry","error_status":401})", signInRefused(AgentProvider::claude, 401)},
        {R"({"type":"system","subtype":"api_retry","error_status":403.0})", signInRefused(AgentProvider::claude, 403)},
        {R"({"type":"system","subtype":"api_retry","error_status":529})", std::nullopt},
        {R"({"type":"system","subtype":"init","error_status":401})", std::nullopt},
    };
    AgentStreamReader reader(5);
    for (const auto& c : cases) {
        auto run = claudeRun(AgentProfile::classify);
        reader.consume(c.line, *run);
        EXPECT_EQ(run->error(), c.error) << c.line;
    }
    // The first refusal is the one kept.
    auto run = claudeRun(AgentProfile::classify);
    reader.consume(cases[0].line, *run);
    reader.consume(cases[1].line, *run);
    EXPECT_EQ(run->error(), cases[0].error);
}

TEST(AgentStreamReader, ReadableErrorsTakeTheInnermostMessage) {
    std::vector<std::pair<std::string, std::string>> cases{
        {R"({"error":{"message":"inner"},"message":"outer"})", "inner"},
        {R"({"error":"flat","message":"outer"})", "outer"},
        {R"({"error":{}})", R"({"error":{}})"},
        {"plain words", "plain words"},
    };
    for (const auto& [text, readable] : cases) EXPECT_EQ(AgentStreamReader::readableError(text), readable) << text;
}

}  // namespace
}  // namespace vesk
