// The timeline writer driven on its own over a store and a fake agent: what it tells its host as a
// day is placed, how a failure pauses automatic updates, what waits for a stop, and when a headline
// is asked for.

#include <memory>

#include "core/history/day_headlines.h"
#include "core/history/store_queue.h"
#include "core/history/timeline_writer.h"
#include "fake_intelligence.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;
using State = TimelineWriter::Activity::State;

// Dereferences without a check, so the text must be a valid ISO 8601 time.
Date at(const char* iso) { return *parseISO8601(iso); }

// An answer that puts ids 1 to `count` in one episode.
std::string oneEpisode(int count, const std::string& title = "Reading") {
    // A count of 3 gives "1,2,3". The title is pasted in unescaped, so it must not hold quotes or
    // backslashes.
    std::string ids;
    for (int i = 1; i <= count; ++i) ids += (i > 1 ? "," : "") + std::to_string(i);
    return R"({"episodes":[{"extends_previous":false,"title":")" + title +
           R"(","summary":"Read pages.","visit_ids":[)" + ids + "]}]}";
}

// Records what the writer reports, so that tests can check which calls came, how often and with
// what.
struct Told : TimelineWriter::Host {
    Date today;
    std::vector<std::pair<Date, std::size_t>> placed;  // day and how many episodes
    int recounts = 0;
    int todayUpdates = 0;
    std::vector<DayHeadline> headlines;
    // Exact equality, so a day counts as today only when it is given as the same instant, here
    // midnight UTC.
    bool isToday(Date day) const override { return day == today; }
    void episodesPlaced(Date day, const std::vector<TimelineEpisode>& episodes) override {
        placed.emplace_back(day, episodes.size());
    }
    // Runs `then` before returning, so the writer goes on at once without waiting for a real
    // count.
    void recountToday(std::function<void()> then) override {
        ++recounts;
        then();
    }
    void todayUpdated() override { ++todayUpdates; }
    void headlineWritten(Date, const std::string&, const DayHeadline& headline) override {
        headlines.push_back(headline);
    }
};

// Member order matters: the writer is built from the host, store, calendar and clock, so these
// come before it and are destroyed after it.
struct Writing {
    testing::TempFolder temp;
    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>(VeskLibrary(temp / "Library"));
    Calendar calendar = Calendar::utc();
    Date clock = at("2025-03-01T12:00:00Z");
    Date day = at("2025-03-01T00:00:00Z");
    // Reads `clock` at each call, so a test moves the writer's time by changing that field. It
    // captures `this`, so a copied Writing would still read the first one's clock.
    std::function<Date()> now = [this] { return clock; };
    testing::FakeIntelligence agent;
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    BrowsingIntelligence intelligence{agent, filter};
    Told host;
    TimelineWriter writer{host, {store, calendar, now}};
    Lifetime life;

    Writing() {
        store->prepare();
        host.today = day;
        writer.setIntelligence(&intelligence);
    }
    int pages = 0;
    // Visits `count` pages not visited before, a minute apart.
    void browse(int count) {
        // The clock moves before each visit, so the first one is at 12:01. `pages` keeps counting
        // across calls, which keeps later addresses new.
        for (int i = 0; i < count; ++i) {
            clock += std::chrono::minutes(1);
            store->append({"https://a.example/" + std::to_string(++pages), "Page", "Body text", clock, std::nullopt,
                           std::nullopt, VisitTransition::link, false});
        }
    }
    // A failed update is idle too, so tests that expect success also compare the activity with an
    // empty one.
    bool idle() const { return writer.activity.get().state != State::updating; }
    // Queues a job that does nothing and waits for its reply, so that store work queued earlier is
    // done before the test goes on.
    void settle() {
        bool done = false;
        onStoreQueue(
            *store, life, [](HistoryStore&) { return true; }, [&](bool) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
};

TEST(TimelineWriterUpdates, PlacesTheDayAndTellsTheHostWhatChanged) {
    Writing w;
    w.browse(3);
    w.agent.answers = {oneEpisode(3)};
    w.writer.update(w.day, false, 3);
    // The activity changes inside update() itself, before any answer, and carries the pending
    // count that was passed in.
    EXPECT_EQ(w.writer.activity.get(), (TimelineWriter::Activity{State::updating, w.day, 3, {}}));
    ASSERT_TRUE(runUntil([&] { return w.idle(); }));
    EXPECT_EQ(w.writer.activity.get(), TimelineWriter::Activity{});
    EXPECT_EQ(w.host.placed, (std::vector<std::pair<Date, std::size_t>>{{w.day, 1}}));
    EXPECT_EQ(w.host.recounts, 1);
    EXPECT_EQ(w.host.todayUpdates, 1);
    auto saved = w.store->daySummary(w.day, w.calendar);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->episodes.size(), 1u);
    EXPECT_EQ(saved->episodes[0].visitIDs.size(), 3u);

    // Another day is placed without counting today again.
    w.host.today = at("2025-03-02T00:00:00Z");
    // This visit is at 12:04 on March 1, so it still belongs to w.day although the host's today is
    // now March 2.
    w.browse(1);
    w.agent.answers = {oneEpisode(1, "More")};
    w.writer.update(w.day, false, 1);
    // Waits for the second placing as well as for idle. The settle() after it gives a wrong
    // recount time to show up before the counts are checked.
    ASSERT_TRUE(runUntil([&] { return w.idle() && w.host.placed.size() == 2; }));
    w.settle();
    EXPECT_EQ(w.host.recounts, 1);
    EXPECT_EQ(w.host.todayUpdates, 1);

    // Nothing pending: the stored episodes are handed back and no agent is asked.
    w.writer.update(w.day, false, 0);
    // Waits for the placing, because with nothing pending idle() proves nothing.
    ASSERT_TRUE(runUntil([&] { return w.host.placed.size() == 3; }));
    EXPECT_TRUE(w.idle());
    EXPECT_EQ(w.agent.asked.size(), 2u);
}

TEST(TimelineWriterUpdates, AFailedAutomaticUpdatePausesAutomaticOnesButNotTheUser) {
    Writing w;
    w.browse(2);
    // The second argument marks an automatic update. With no answers set, the agent fails it.
    w.writer.update(w.day, true, 2);  // no agent answers
    ASSERT_TRUE(runUntil([&] { return w.writer.activity.get().state == State::failed; }));
    EXPECT_EQ(w.writer.activity.get().message, "The timeline was not updated. No agent is available.");
    EXPECT_EQ(w.host.todayUpdates, 0);

    // Nine minutes after the failure the pause still holds, so update() returns with the failed
    // state untouched. The two minutes added below make eleven, which is past it.
    w.clock += std::chrono::minutes(9);
    w.writer.update(w.day, true, 2);
    EXPECT_EQ(w.writer.activity.get().state, State::failed);

    w.clock += std::chrono::minutes(2);
    bool ready = false;
    // Once the pause is over, an automatic update still needs agentReady to return true; until
    // then the failed state stays.
    w.writer.agentReady = [&] { return ready; };
    w.writer.update(w.day, true, 2);
    EXPECT_EQ(w.writer.activity.get().state, State::failed);
    ready = true;
    w.agent.answers = {oneEpisode(2)};
    w.writer.update(w.day, true, 2);
    EXPECT_EQ(w.writer.activity.get().state, State::updating);
    ASSERT_TRUE(runUntil([&] { return w.idle(); }));
    EXPECT_EQ(w.writer.activity.get(), TimelineWriter::Activity{});
    // One request failed and one succeeded; the two updates turned away in between never reached
    // the agent.
    EXPECT_EQ(w.agent.asked.size(), 2u);

    // The user's update runs at once after a failure, and ends the pause.
    w.browse(1);
    w.writer.update(w.day, true, 1);
    ASSERT_TRUE(runUntil([&] { return w.writer.activity.get().state == State::failed; }));
    w.agent.answers = {oneEpisode(1, "More")};
    // The clock has not moved since the failure, so an automatic update would still be paused
    // here. Passing false marks it as the user's, which makes the fourth request.
    w.writer.update(w.day, false, 1);
    ASSERT_TRUE(runUntil([&] { return w.idle() && w.agent.asked.size() == 4; }));
    EXPECT_EQ(w.writer.activity.get(), TimelineWriter::Activity{});
}

TEST(TimelineWriterStop, WhatWaitsForAStopRunsOnceTheUpdateHasEnded) {
    Writing w;
    int ran = 0;
    // With no update running there is nothing to wait for, so the callback runs within the call.
    w.writer.stopUpdate([&] { ++ran; });
    EXPECT_EQ(ran, 1);

    w.browse(2);
    // Keeps the agent from answering, so the update stays under way until it is stopped.
    w.agent.hold = true;
    w.writer.update(w.day, false, 2);
    ASSERT_TRUE(runUntil([&] { return w.agent.waiting() == 1; }));
    // Names a day other than the running one, so the update must go on.
    w.writer.stopUpdateOf(at("2025-02-28T00:00:00Z"));
    w.writer.update(w.day, false, 2);  // one runs already
    testing::spin(20);
    EXPECT_EQ(w.agent.waiting(), 1u);
    EXPECT_EQ(w.writer.activity.get().state, State::updating);
    EXPECT_EQ(w.agent.asked.size(), 1u);
    w.writer.stopUpdate([&] { ++ran; });
    // The stop is only requested so far; the callback waits until the update has really ended.
    EXPECT_EQ(ran, 1);
    ASSERT_TRUE(runUntil([&] { return ran == 2; }));
    EXPECT_EQ(w.writer.activity.get(), TimelineWriter::Activity{});
    // A stopped update leaves nothing behind: no episodes reach the host and no summary is stored.
    EXPECT_TRUE(w.host.placed.empty());
    EXPECT_FALSE(w.store->daySummary(w.day, w.calendar));

    // Stopping the running day's update by its day.
    w.writer.update(w.day, false, 2);
    // A new update can start after a stop, and it waits on the agent again because `hold` is still
    // set.
    ASSERT_TRUE(runUntil([&] { return w.agent.waiting() == 1; }));
    w.writer.stopUpdateOf(w.day);
    ASSERT_TRUE(runUntil([&] { return w.idle(); }));
    EXPECT_EQ(w.writer.activity.get(), TimelineWriter::Activity{});
}

TEST(TimelineWriterHeadlines, AskedOnceForNewEpisodesAndAgainAfterAFailureIsForgotten) {
    Writing w;
    std::vector<HistoryVisit> visits;
    std::vector<TimelineEpisode> episodes{{"E1", "Reading", "Read pages.", {}, w.clock, w.clock}};
    std::optional<DayHeadline> none;
    TimelineWriter::Day shown{w.day, visits, episodes, none};

    w.writer.writeHeadlineIfNeeded(shown);  // no agent answers
    EXPECT_TRUE(w.writer.isWritingHeadline.get());
    ASSERT_TRUE(runUntil([&] { return !w.writer.isWritingHeadline.get(); }));
    // The failure is remembered for these episodes, so the same request is not repeated and the
    // agent's count stays at one.
    w.writer.writeHeadlineIfNeeded(shown);
    EXPECT_FALSE(w.writer.isWritingHeadline.get());
    EXPECT_EQ(w.agent.asked.size(), 1u);

    // Returns whether there was a failure to forget, so the second call returns false.
    EXPECT_TRUE(w.writer.forgetFailedHeadlines());
    EXPECT_FALSE(w.writer.forgetFailedHeadlines());
    w.agent.answers = {R"({"headline":"Reading about parsers"})"};
    w.writer.writeHeadlineIfNeeded(shown);
    ASSERT_TRUE(runUntil([&] { return w.host.headlines.size() == 1; }));
    EXPECT_FALSE(w.writer.isWritingHeadline.get());
    const DayHeadline& written = w.host.headlines[0];
    EXPECT_EQ(written.text, "Reading about parsers.");
    // The signature ties the headline to the episodes it was written for, which is how a later
    // call can tell that it is still current.
    EXPECT_EQ(written.signature, day_headlines::signature(episodes));

    // The same episodes with their headline ask for nothing more.
    std::optional<DayHeadline> current = written;
    w.writer.writeHeadlineIfNeeded({w.day, visits, episodes, current});
    EXPECT_FALSE(w.writer.isWritingHeadline.get());

    // A headline stopped while written is neither stored nor handed on.
    w.agent.hold = true;
    // A second episode changes the signature, so a headline is due again and there is one to stop.
    episodes.push_back({"E2", "More", "More pages.", {}, w.clock, w.clock});
    w.writer.writeHeadlineIfNeeded({w.day, visits, episodes, none});
    ASSERT_TRUE(runUntil([&] { return w.agent.waiting() == 1; }));
    w.writer.stopHeadline();
    ASSERT_TRUE(runUntil([&] { return !w.writer.isWritingHeadline.get(); }));
    // Gives a late result time to arrive, so that the unchanged count of one headline means
    // something.
    w.settle();
    EXPECT_EQ(w.host.headlines.size(), 1u);
    // A stop is not recorded as a failure, so there is nothing to forget.
    EXPECT_FALSE(w.writer.forgetFailedHeadlines());
}

}  // namespace
}  // namespace vesk
