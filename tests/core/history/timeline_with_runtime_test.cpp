// A timeline update through the real intelligence service and agent runtime, whose codex is the
// fake tool answering in the recorded exec format.

#include "core/agents/fake_tools.h"
#include "history_model_fixture.h"
#include "support/testing.h"

namespace vesk {
namespace {

using history_testing::Fixture;
using history_testing::page;

std::string answerScenario(const std::string& message) {
    Json item = {{"type", "item.completed"}, {"item", {{"id", "item_0"}, {"type", "agent_message"}, {"text", message}}}};
    return "@input\n"
           R"({"type":"thread.started","thread_id":"t"})" "\n" +
           json::dump(item) + "\n" +
           R"({"type":"turn.completed","usage":{"input_tokens":12,"cached_input_tokens":2,"output_tokens":3}})" "\n";
}

TEST(HistoryTimelineWithRuntime, AnAgentAnswerBecomesTheSavedTimeline) {
    fake_tools::Harness h;
    Fixture f;
    IntelligenceSettings settings(f.preferences);
    settings.setIntelligenceProvider(AgentProvider::codex);
    auto runtime = h.runtime(answerScenario(
        "```json\n"
        R"({"episodes":[{"extends_previous":false,"title":"Docs","summary":"Read two pages.","visit_ids":[2,1]}]})"
        "\n```"));
    IntelligenceService service(*runtime, settings, h.project);
    f.model->setClient(service);
    f.model->reload();
    f.model->record(page("https://docs.example/a"));
    f.clock += std::chrono::minutes(1);
    f.model->record(page("https://docs.example/b?x=1"));
    f.settle();

    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(testing::runUntil(
        [&] { return f.model->timelineActivity.get().state != HistoryModel::TimelineActivity::State::updating; }, 20000));
    EXPECT_EQ(f.model->timelineActivity.get(), HistoryModel::TimelineActivity{});
    ASSERT_EQ(f.model->episodes.get().size(), 1u);
    EXPECT_EQ(f.model->episodes.get()[0].title, "Docs");
    EXPECT_EQ(f.model->episodes.get()[0].visitIDs.size(), 2u);
    EXPECT_EQ(f.store->daySummary(f.clock, Calendar::utc())->episodes, f.model->episodes.get());

    std::string sent = testing::readFile(h.record / "codex.stdin");
    EXPECT_NE(sent.find("Continue the user's browsing timeline for 2025-03-01 (times are local)."), std::string::npos);
    EXPECT_NE(sent.find(R"("url":"https://docs.example/b?x=1")"), std::string::npos);
    EXPECT_EQ(service.recentCalls().at(0).operation, IntelligenceOperation::timeline);
}

}  // namespace
}  // namespace vesk
