// A timeline update through the real intelligence service and agent runtime, whose codex is the
// fake tool answering in the recorded exec format.

#include "core/agents/fake_tools.h"
#include "history_model_fixture.h"
#include "support/testing.h"

namespace vesk {
namespace {

using history_testing::Fixture;
using history_testing::page;

TEST(HistoryTimelineWithRuntime, AgentAnswersBecomeTheSavedTimelineAndHeadline) {
    fake_tools::Harness h;
    Fixture f;
    IntelligenceSettings settings(f.preferences);
    settings.setIntelligenceProvider(AgentProvider::codex);
    // The JSON comes inside a Markdown code fence, which has to be stripped before parsing. The
    // ids 2 and 1 are the small numbers of the request, which are mapped back to stored visits.
    auto runtime = h.runtime(fake_tools::codexAnswer(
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
    // Leaving the updating state can mean success or failure. The comparison with an empty
    // Activity below tells them apart, since a failure would leave its state there.
    ASSERT_TRUE(testing::runUntil(
        [&] { return f.model->timelineActivity.get().state != HistoryModel::TimelineActivity::State::updating; }, 20000));
    EXPECT_EQ(f.model->timelineActivity.get(), HistoryModel::TimelineActivity{});
    ASSERT_EQ(f.model->episodes.get().size(), 1u);
    EXPECT_EQ(f.model->episodes.get()[0].title, "Docs");
    EXPECT_EQ(f.model->episodes.get()[0].visitIDs.size(), 2u);
    // The stored day must equal what the model shows, so the episodes were saved as well as
    // published. The store is read through onStore, not straight from the test.
    EXPECT_EQ(f.onStore([&](HistoryStore& s) { return s.daySummary(f.clock, Calendar::utc()); })->episodes,
              f.model->episodes.get());

    // Reads what the fake tool got on its standard input, to check that the prompt names the day
    // and that the address keeps its query.
    std::string sent = testing::readFile(h.record / "codex.stdin");
    EXPECT_NE(sent.find("Continue the user's browsing timeline for 2025-03-01 (times are local)."), std::string::npos);
    EXPECT_NE(sent.find(R"("url":"https://docs.example/b?x=1")"), std::string::npos);
    EXPECT_EQ(service.recentCalls().at(0).operation, IntelligenceOperation::timeline);

    // The day's headline, from the next run.
    testing::writeFile(h.scenarioFile, fake_tools::codexAnswer(R"({"headline":"\u201cReading   the docs\u201d"})"));
    f.model->writeHeadlineIfNeeded();
    // The flag is also false when no headline was ever begun, so the next line has to check that
    // one exists.
    ASSERT_TRUE(testing::runUntil([&] { return !f.model->isWritingHeadline.get(); }, 20000));
    ASSERT_TRUE(f.model->headline.get());
    // The answer's curly quotes are removed, its run of spaces becomes one and a final period is
    // added.
    EXPECT_EQ(f.model->headline.get()->text, "Reading the docs.");
    EXPECT_EQ(f.onStore([&](HistoryStore& s) { return s.daySummary(f.clock, Calendar::utc()); })->headline,
              f.model->headline.get());
    // The file is read again because `sent` still holds the timeline prompt. The match also fixes
    // the layout: the list starts right under its heading, with "ended" as the first key.
    EXPECT_NE(testing::readFile(h.record / "codex.stdin").find("EPISODES:\n[{\"ended\""), std::string::npos);
}

}  // namespace
}  // namespace vesk
