/*
 * Follows the timeline of a day from recorded visits to episodes and then to a headline, with a
 * fake agent giving the answers. The visits are counted as pending until an update has sent them
 * to the agent and saved the episodes it returns. A headline is written from those episodes and
 * stored beside them in the day's summary. The tests count the agent's requests to show when work
 * is started, held back or repeated. Many also hold an answer back, to change the day, the site or
 * the selection while a request is open.
 */
#include "core/history/day_headlines.h"
#include "history_model_fixture.h"
#include "support/testing.h"

namespace vesk {
namespace {

using history_testing::at;
using history_testing::Fixture;
using history_testing::page;
using testing::runUntil;
using State = HistoryModel::TimelineActivity::State;

// An answer that puts ids 1 to `count` in one episode.
std::string oneEpisode(int count, const std::string& title = "Reading", bool extends = false) {
    // The ids are positions in the agent's prompt, starting at 1, and not the ids of visits.
    // `count` must therefore fit the visits sent in that request: `oneEpisode(2)` lists "1,2".
    std::string ids;
    for (int i = 1; i <= count; ++i) ids += (i > 1 ? "," : "") + std::to_string(i);
    return R"({"episodes":[{"extends_previous":)" + std::string(extends ? "true" : "false") + R"(,"title":")" + title +
           R"(","summary":"Read pages.","visit_ids":[)" + ids + "]}]}";
}

// Records `count` visits of distinct pages a minute apart.
void browse(Fixture& f, int count, const std::string& site = "a") {
    // The page number is part of the address, so visits of one call do not fold. After the call
    // the clock stands a minute past the last visit, which matters for tests that count minutes.
    for (int i = 0; i < count; ++i) {
        f.model->record(page("https://" + site + ".example/" + std::to_string(i)));
        f.clock += std::chrono::minutes(1);
    }
    f.settle();
}

// True after a failure too, so tests that need a success check the episodes as well.
bool idle(Fixture& f) { return f.model->timelineActivity.get().state != State::updating; }

// Today shown with two visits in one episode.
void dayWithOneEpisode(Fixture& f) {
    // Uses up one agent request. Tests that start from here therefore expect a count of two after
    // the first headline.
    f.model->reload();
    browse(f, 2);
    f.agent.answers = {oneEpisode(2)};
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return idle(f) && !f.model->episodes.get().empty(); }));
}

TEST(HistoryTimelineUpdates, ManualUpdatesExtendOrRegroupTheDay) {
    Fixture f;
    f.model->reload();
    browse(f, 3);
    EXPECT_EQ(f.model->todayPendingCount.get(), 3);

    f.agent.answers = {oneEpisode(3)};
    f.model->updateTimeline(f.clock, false);
    // The activity is set within the call, so it can be read before the loop runs. It names the
    // number of visits being grouped.
    EXPECT_EQ(f.model->timelineActivity.get().state, State::updating);
    EXPECT_EQ(f.model->timelineActivity.get().visits, 3);
    ASSERT_TRUE(runUntil([&] { return idle(f); }));
    EXPECT_EQ(f.model->timelineActivity.get(), HistoryModel::TimelineActivity{});
    ASSERT_EQ(f.model->episodes.get().size(), 1u);
    EXPECT_EQ(f.model->todayPendingCount.get(), 0);
    // The summary in the store must match what is shown, and it records the day and the time zone
    // it was made for.
    auto saved = f.onStore([&](HistoryStore& s) { return s.daySummary(f.clock, Calendar::utc()); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->day, "2025-03-01");
    EXPECT_EQ(saved->timeZone, "Etc/UTC");
    EXPECT_EQ(saved->episodes, f.model->episodes.get());

    // A newer visit extends the latest episode.
    browse(f, 1, "b");
    // Only the new visit is sent, so its id is 1 again. With `extends` set it joins the earlier
    // episode, which then holds 3 + 1 = 4 visits.
    f.agent.answers = {oneEpisode(1, "Reading on", true)};
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return idle(f) && f.model->episodes.get()[0].visitIDs.size() == 4; }));
    EXPECT_NE(f.agent.asked[1].prompt.find("with ids 1 to 1."), std::string::npos);

    // An imported visit older than the latest episode waits for the user, who regroups the whole day.
    f.settle();
    // The visit at 11:00 lies before the episode that began at 12:00, so it cannot be added at the
    // end.
    f.onStore([](HistoryStore& s) {
        return s.importVisits({{"https://old.example/", "Old", at("2025-03-01T11:00:00Z"), std::nullopt}},
                              "chrome/Default", Calendar::utc());
    });
    f.model->reload();
    f.settle();
    EXPECT_EQ(f.model->todayPendingCount.get(), 1);
    f.model->opened();
    // A finished store call can queue another, hence two rounds before checking that opening
    // History asked nothing.
    f.settle();
    f.settle();
    EXPECT_EQ(f.agent.asked.size(), 2u);
    // All 3 + 1 + 1 = 5 visits go out again, and the prompt carries no previous episode, because
    // the answer replaces the day's episodes.
    f.agent.answers = {oneEpisode(5, "Whole day")};
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return idle(f) && f.agent.asked.size() == 3; }));
    EXPECT_NE(f.agent.asked[2].prompt.find("PREVIOUS_EPISODE:\nnull\n"), std::string::npos);
    ASSERT_EQ(f.model->episodes.get().size(), 1u);
    EXPECT_EQ(f.model->episodes.get()[0].title, "Whole day");
    EXPECT_EQ(f.model->todayPendingCount.get(), 0);

    // Nothing pending: the stored episodes are shown and no agent is asked.
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return idle(f); }));
    f.settle();
    EXPECT_EQ(f.agent.asked.size(), 3u);
}

TEST(HistoryTimelineUpdates, TodayUpdatesItselfAfterFifteenOwnVisitsAndPausesAfterAFailure) {
    Fixture f;
    f.model->reload();
    // One short of the fifteen pending visits that start an update.
    browse(f, 14);
    testing::spin(50);
    EXPECT_TRUE(f.agent.asked.empty());

    browse(f, 1, "b");  // the fifteenth, and no agent answers
    ASSERT_TRUE(runUntil([&] { return f.model->timelineActivity.get().state == State::failed; }));
    EXPECT_EQ(f.model->timelineActivity.get().message, "The timeline was not updated. No agent is available.");
    // A request without an answer counts as asked, so a second attempt during the pause would show
    // up as 2.
    EXPECT_EQ(f.agent.asked.size(), 1u);

    // Automatic requests wait out the pause; the user's request runs at once.
    browse(f, 1, "c");
    testing::spin(50);
    EXPECT_EQ(f.agent.asked.size(), 1u);
    // The failure lost nothing: the user's update covers all 14 + 1 + 1 = 16 visits.
    f.agent.answers = {oneEpisode(16)};
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return f.model->episodes.get().size() == 1 && idle(f); }));
    EXPECT_EQ(f.agent.asked.size(), 2u);

    // After the pause, sixteen more visits update by themselves, extending the day.
    f.clock += std::chrono::minutes(11);
    f.agent.answers = {oneEpisode(16, "Later")};
    browse(f, 16, "d");
    ASSERT_TRUE(runUntil([&] { return f.model->episodes.get().size() == 2 && idle(f); }));
    EXPECT_EQ(f.model->todayPendingCount.get(), 0);

    // Turned off, nothing more happens.
    f.model->setAutoUpdateTimeline(false);
    EXPECT_FALSE(f.preferences.get<bool>("VeskAutoUpdateTimeline", true));
    browse(f, 16, "e");
    testing::spin(50);
    // The three requests are the failed one, the user's and the automatic one. Another sixteen
    // visits add none, since the setting is off.
    EXPECT_EQ(f.agent.asked.size(), 3u);
}

TEST(HistoryTimelineUpdates, AutomaticUpdatesWaitForAReadyAgent) {
    Fixture f;
    bool ready = false;
    // Asked before automatic work only. While it answers false, neither the fifteenth visit nor
    // opening History may reach the agent or show a failure.
    f.model->agentReady = [&] { return ready; };
    f.model->reload();
    browse(f, 15);
    f.model->opened();
    f.settle();
    testing::spin(50);
    EXPECT_TRUE(f.agent.asked.empty());
    EXPECT_EQ(f.model->timelineActivity.get(), HistoryModel::TimelineActivity{}) << "no failure nobody asked for";

    // The user's own request still goes to the agent.
    f.agent.answers = {oneEpisode(15)};
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return idle(f) && f.model->episodes.get().size() == 1; }));

    // Once an agent is ready, the next fifteen update by themselves.
    ready = true;
    // The first fifteen visits are already grouped by the user's request, so the count towards the
    // next automatic update starts afresh.
    f.agent.answers = {oneEpisode(15, "Later")};
    browse(f, 15, "b");
    ASSERT_TRUE(runUntil([&] { return f.agent.asked.size() == 2 && idle(f); }));
}

TEST(HistoryTimelineUpdates, ClearingTheDayStopsItsUpdateWithoutAFailure) {
    Fixture f;
    f.model->reload();
    browse(f, 2);
    // The agent never answers here. The update can end only by being stopped, and this must leave
    // the idle state and not a failure.
    f.agent.hold = true;
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return f.agent.waiting() == 1; }));
    std::optional<std::int64_t> cleared;
    f.model->clear(f.clock, false, [&](std::int64_t count) { cleared = count; });
    ASSERT_TRUE(runUntil([&] { return cleared.has_value() && idle(f); }));
    EXPECT_EQ(f.model->timelineActivity.get().state, State::idle);
    // No summary may be left or written afterwards, as its episodes would point at deleted visits.
    EXPECT_FALSE(f.onStore([&](HistoryStore& s) { return s.daySummary(f.clock, Calendar::utc()); }));
    EXPECT_EQ(f.model->todayPendingCount.get(), 0);
}

TEST(HistoryTimelineUpdates, RemovingASiteStopsTheUpdateAndWaitsForIt) {
    Fixture f;
    f.model->reload();
    browse(f, 2);
    // A query typed earlier must be cleared by the removal.
    f.model->query.set("example");
    f.agent.hold = true;
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return f.agent.waiting() == 1; }));
    std::optional<std::int64_t> removed;
    f.model->removeVisits("A.example", [&](std::optional<std::int64_t> count) {
        // Checked inside the callback: the update has to be over by the time the caller is told,
        // otherwise it could still save episodes with the removed visits.
        EXPECT_EQ(f.model->timelineActivity.get().state, State::idle);
        // A failure would show as -1 and not be mistaken for an empty removal.
        removed = count.value_or(-1);
    });
    ASSERT_TRUE(runUntil([&] { return removed.has_value(); }));
    EXPECT_EQ(*removed, 2);
    EXPECT_TRUE(f.stored().empty());
    EXPECT_EQ(f.model->query.get(), "");
    EXPECT_FALSE(f.onStore([&](HistoryStore& s) { return s.daySummary(f.clock, Calendar::utc()); }));
}

TEST(HistoryDays, SelectingADayAndNoticingMidnight) {
    Fixture f;
    f.clock = at("2025-02-28T12:00:00Z");
    browse(f, 1, "yesterday");
    // Ten minutes before midnight, with two visits a minute apart, still falls on 1 March.
    f.clock = at("2025-03-01T23:50:00Z");
    f.model->reload();
    browse(f, 2);
    ASSERT_EQ(f.model->visits.get().size(), 2u);

    int loads = 0;
    auto counting = f.model->visits.observe([&] { ++loads; });
    // Another time on the day already shown is the same selection, so the visits are not published
    // again.
    f.model->select(at("2025-03-01T08:00:00Z"));
    f.settle();
    EXPECT_EQ(loads, 0);

    f.model->select(at("2025-02-28T01:00:00Z"));
    // The list empties at once while `loadedDay` keeps the old day. The difference between the two
    // tells a day not read yet from a day without visits.
    EXPECT_TRUE(f.model->visits.get().empty());
    EXPECT_EQ(f.model->loadedDay.get(), at("2025-03-01T00:00:00Z")) << "the new day is not read yet";
    f.settle();
    EXPECT_EQ(f.model->visits.get().size(), 1u);
    EXPECT_EQ(f.model->loadedDay.get(), at("2025-02-28T00:00:00Z"));
    EXPECT_EQ(f.model->day.get(), at("2025-02-28T00:00:00Z"));

    // Following today again: after midnight the next visit moves the shown day on.
    f.model->select(f.clock);
    f.settle();
    f.clock = at("2025-03-02T00:05:00Z");
    browse(f, 1, "tomorrow");
    EXPECT_EQ(f.model->day.get(), at("2025-03-02T00:00:00Z"));
    ASSERT_EQ(f.model->visits.get().size(), 1u);
    EXPECT_EQ(f.model->todayPendingCount.get(), 1);

    // A day shown in the past stays put at the next midnight.
    f.model->select(at("2025-03-01T12:00:00Z"));
    f.settle();
    f.clock = at("2025-03-03T00:05:00Z");
    browse(f, 1, "later");
    EXPECT_EQ(f.model->day.get(), at("2025-03-01T00:00:00Z"));
    // The pending count belongs to today, 3 March, even while 1 March is shown.
    EXPECT_EQ(f.model->todayPendingCount.get(), 1);
}

// The number of pages given to the agent is the number of different visits of the day an episode
// lists. {0, 0, 1} gives 2, and {2, -1} gives 1 because the second id is unknown to the day.
TEST(HistoryHeadlines, EachEpisodeCountsTheDaysPagesItLists) {
    struct Case {
        std::string name;
        std::vector<int> listed;  // indexes of the day's visits, -1 for an id the day has not
        int pages;
    };
    for (const Case& each : {Case{"each listed visit", {0, 1, 2}, 3}, Case{"a visit listed twice counts once", {0, 0, 1}, 2},
                             Case{"an id not of the day counts none", {2, -1}, 1}, Case{"none of the day", {-1}, 0}}) {
        SCOPED_TRACE(each.name);
        Fixture f;
        f.model->reload();
        browse(f, 3);
        auto visits = f.model->visits.get();
        ASSERT_EQ(visits.size(), 3u);
        TimelineEpisode episode{"E", "Reading", "Read pages.", {}, visits.front().visitedAt, visits.back().visitedAt};
        for (int index : each.listed) episode.visitIDs.push_back(index < 0 ? "elsewhere" : visits[index].id);
        // The episode is set directly, so ids can be repeated or unknown without passing through a
        // timeline update.
        f.model->episodes.set({episode});
        f.agent.answers = {R"({"headline":"Reading"})"};
        f.model->writeHeadlineIfNeeded();
        ASSERT_TRUE(runUntil([&] { return !f.model->isWritingHeadline.get(); }));
        ASSERT_FALSE(f.agent.asked.empty());
        // The comma is part of the search text, so a count of 1 does not match 10 or more.
        EXPECT_NE(f.agent.asked.back().prompt.find("\"pages\":" + std::to_string(each.pages) + ","), std::string::npos)
            << f.agent.asked.back().prompt;
    }
}

TEST(HistoryHeadlines, WrittenOncePerSignatureAndHourlyForToday) {
    Fixture f;
    dayWithOneEpisode(f);

    f.agent.answers = {R"({"headline":"Reading about parsers"})"};
    f.model->writeHeadlineIfNeeded();
    EXPECT_TRUE(f.model->isWritingHeadline.get());
    ASSERT_TRUE(runUntil([&] { return !f.model->isWritingHeadline.get(); }));
    ASSERT_TRUE(f.model->headline.get());
    // The full stop is added when the answer has none.
    EXPECT_EQ(f.model->headline.get()->text, "Reading about parsers.");
    // The signature ties the headline to the episodes it was written for. While it matches,
    // another call asks nothing.
    EXPECT_EQ(f.model->headline.get()->signature, day_headlines::signature(f.model->episodes.get()));
    EXPECT_EQ(f.onStore([&](HistoryStore& s) { return s.daySummary(f.clock, Calendar::utc()); })->headline,
              f.model->headline.get());
    f.model->writeHeadlineIfNeeded();
    EXPECT_EQ(f.agent.asked.size(), 2u);

    // A new episode ten minutes later waits for the hour; a later part keeps the stored headline.
    browse(f, 1, "b");
    f.agent.answers = {oneEpisode(1, "Mail")};
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return idle(f) && f.model->episodes.get().size() == 2; }));
    EXPECT_TRUE(f.onStore([&](HistoryStore& s) { return s.daySummary(f.clock, Calendar::utc()); })->headline);
    // Only some ten minutes have passed since the headline was written, too few for today. The
    // third request was the timeline's.
    f.clock += std::chrono::minutes(10);
    f.model->writeHeadlineIfNeeded();
    EXPECT_EQ(f.agent.asked.size(), 3u);

    // An hour on, it is written; an unusable answer is not tried again for the same episodes.
    f.clock += std::chrono::minutes(55);
    // Without its spaces and quotation mark nothing remains of this answer. The old headline
    // stays, and the same episodes are not tried a second time.
    f.agent.answers = {R"({"headline":" \" "})"};
    f.model->writeHeadlineIfNeeded();
    ASSERT_TRUE(runUntil([&] { return !f.model->isWritingHeadline.get(); }));
    EXPECT_EQ(f.agent.asked.size(), 4u);
    EXPECT_EQ(f.model->headline.get()->text, "Reading about parsers.");
    f.model->writeHeadlineIfNeeded();
    EXPECT_EQ(f.agent.asked.size(), 4u);
}

TEST(HistoryHeadlines, AFailedHeadlineIsAskedOnceMoreAtTheNextOpeningOrRefresh) {
    Fixture f;
    dayWithOneEpisode(f);
    // Keeps `opened` from updating the timeline, so the requests counted below are the headline's
    // alone.
    f.model->autoUpdateTimeline.set(false);

    // The answer fails: nothing more is asked until History opens again.
    f.agent.answers = {};
    f.model->writeHeadlineIfNeeded();
    ASSERT_TRUE(runUntil([&] { return !f.model->isWritingHeadline.get(); }));
    EXPECT_FALSE(f.model->headline.get());
    f.model->writeHeadlineIfNeeded();
    EXPECT_EQ(f.agent.asked.size(), 2u);

    // Opening History asks once; a second failure waits for the next opening again.
    f.model->opened();
    ASSERT_TRUE(runUntil([&] { return f.agent.asked.size() == 3u && !f.model->isWritingHeadline.get(); }));
    f.settle();
    f.model->writeHeadlineIfNeeded();
    EXPECT_EQ(f.agent.asked.size(), 3u);

    f.agent.answers = {R"({"headline":"Reading about parsers"})"};
    f.model->opened();
    ASSERT_TRUE(runUntil([&] { return f.model->headline.get().has_value(); }));
    EXPECT_EQ(f.model->headline.get()->text, "Reading about parsers.");
    EXPECT_EQ(f.agent.asked.size(), 4u);
}

TEST(HistoryHeadlines, AFailedHeadlineIsAskedAgainAfterTheNextTimelineRefresh) {
    Fixture f;
    dayWithOneEpisode(f);

    f.agent.answers = {};
    f.model->writeHeadlineIfNeeded();
    ASSERT_TRUE(runUntil([&] { return !f.model->isWritingHeadline.get(); }));
    f.model->writeHeadlineIfNeeded();
    EXPECT_EQ(f.agent.asked.size(), 2u);

    // A refresh with nothing new keeps the episodes, and the headline is asked for again once.
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return idle(f); }));
    f.agent.answers = {R"({"headline":"Reading about parsers"})"};
    f.model->writeHeadlineIfNeeded();
    ASSERT_TRUE(runUntil([&] { return !f.model->isWritingHeadline.get(); }));
    ASSERT_TRUE(f.model->headline.get());
    EXPECT_EQ(f.model->headline.get()->text, "Reading about parsers.");
}

TEST(HistoryHeadlines, NoneWhileTheTimelineUpdatesAndNoneForAStaleDay) {
    Fixture f;
    dayWithOneEpisode(f);

    browse(f, 1, "b");
    f.agent.hold = true;
    f.model->updateTimeline(f.clock, false);
    ASSERT_TRUE(runUntil([&] { return f.agent.waiting() == 1; }));
    // The episodes are about to change, so a headline started now would soon be outdated; the call
    // does nothing.
    f.model->writeHeadlineIfNeeded();
    EXPECT_FALSE(f.model->isWritingHeadline.get());
    f.agent.answer(oneEpisode(1, "Mail"));
    ASSERT_TRUE(runUntil([&] { return idle(f); }));

    // The user switches days while the headline is written: saved for its day, not shown.
    f.model->writeHeadlineIfNeeded();
    ASSERT_TRUE(f.model->isWritingHeadline.get());
    // The headline was requested for 1 March and is answered after the switch. It must be saved
    // under its own day and must not appear on the one now selected.
    f.model->select(at("2025-02-27T12:00:00Z"));
    f.agent.answer(R"({"headline":"Docs and mail"})");
    ASSERT_TRUE(runUntil([&] { return !f.model->isWritingHeadline.get(); }));
    f.settle();
    EXPECT_FALSE(f.model->headline.get());
    EXPECT_EQ(f.onStore([&](HistoryStore& s) { return s.daySummary(f.clock, Calendar::utc()); })->headline->text,
              "Docs and mail.");
}

TEST(HistoryHeadlines, ATimelinePartSavedLaterKeepsTheHeadline) {
    Fixture f;
    dayWithOneEpisode(f);
    browse(f, 1, "b");
    f.agent.hold = true;
    // Order matters: the held answers are handed out in the order of the requests, so the
    // headline's request has to come first.
    f.model->writeHeadlineIfNeeded();
    f.model->updateTimeline(f.clock, false);  // reads the day before the headline is saved
    ASSERT_TRUE(runUntil([&] { return f.agent.waiting() == 2; }));
    f.agent.answer(R"({"headline":"Docs"})");
    ASSERT_TRUE(runUntil([&] { return !f.model->isWritingHeadline.get(); }));
    // This update read the day while it had no headline. Saving its copy of the summary as a whole
    // would wipe out "Docs.", so it may add the episode only.
    f.agent.answer(oneEpisode(1, "Mail"));
    ASSERT_TRUE(runUntil([&] { return idle(f); }));
    auto saved = f.onStore([&](HistoryStore& s) { return s.daySummary(f.clock, Calendar::utc()); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->episodes.size(), 2u);
    ASSERT_TRUE(saved->headline);
    EXPECT_EQ(saved->headline->text, "Docs.");
}

}  // namespace
}  // namespace vesk
