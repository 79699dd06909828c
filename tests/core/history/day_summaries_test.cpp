/*
 * Checks the stored summaries of days, one JSON file a day named by its date. Pruning takes
 * deleted visits out of the episodes and removes what is left empty, and a headline is accepted
 * only for the episodes it was written from. The tests save summaries, change them through the
 * store and read them back, with ids compared in place of whole episodes.
 */
#include "core/history/day_summaries.h"

#include "core/base/identifiers.h"
#include "core/history/day_headlines.h"
#include "core/history/history_archive.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
using testing::writeFile;

Date at(const char* iso) { return *parseISO8601(iso); }

// Title, summary and times are the same for every episode, so tests tell them apart by id and
// visits.
TimelineEpisode episodeOf(const std::string& id, std::vector<std::string> visits) {
    return {id, "Title", "Summary", std::move(visits), at("2025-03-01T08:00:00Z"), at("2025-03-01T09:00:00Z")};
}

// The last member is the headline, left empty here, so a headline found later came in through
// `saveHeadline`.
DaySummary summaryOf(const std::string& day, std::vector<TimelineEpisode> episodes) {
    return {1, day, "UTC", at("2025-03-01T10:00:00Z"), std::move(episodes), std::nullopt};
}

// A missing summary and one without episodes both give an empty list; a test that goes on to use
// the summary has to check that it exists.
std::vector<std::string> episodeIDs(const std::optional<DaySummary>& summary) {
    std::vector<std::string> ids;
    if (summary) {
        for (const auto& episode : summary->episodes) ids.push_back(episode.id);
    }
    return ids;
}

TEST(DaySummaries, PruningKeepsThePagesThatStayAndDropsWhatIsLeftEmpty) {
    TempFolder temp;
    DaySummaries summaries(temp / "days");
    const std::string a = newUUID(), b = newUUID(), c = newUUID();
    // Visit `a` is the one to be pruned: it is all of e1, part of e3 and not in e2.
    summaries.save(summaryOf("2025-03-01", {episodeOf("e1", {a}), episodeOf("e2", {b}), episodeOf("e3", {a, c})}));
    summaries.save(summaryOf("2025-03-02", {episodeOf("e4", {a})}));
    summaries.save(summaryOf("2025-03-03", {episodeOf("e5", {a})}));
    // A file that cannot be read cannot have one visit taken out, so pruning deletes it whole if
    // its text contains the id. The next one does not contain it and stays, and "notes.json" is
    // not a day, so it is not among the keys.
    writeFile(temp / "days" / "2025-02-27.json", "{ broken " + a);
    writeFile(temp / "days" / "2025-02-26.json", "{ broken }");
    writeFile(temp / "days" / "notes.json", "{}");

    // Without visits to remove nothing changes, even though `where` accepts every day.
    EXPECT_EQ(summaries.prune({}, [](const std::string&) { return true; }), 0);
    // 1 March rewritten, 2 March left with nothing, the broken file that names the visit: three.
    int changed = summaries.prune({a}, [](const std::string& key) { return key < "2025-03-03"; });
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(summaries.keys(), (std::vector<std::string>{"2025-02-26", "2025-03-01", "2025-03-03"}));
    auto first = summaries.read(at("2025-03-01T12:00:00Z"), history_archive::utc());
    EXPECT_EQ(episodeIDs(first), (std::vector<std::string>{"e2", "e3"}));
    ASSERT_TRUE(first);
    // e1 lost its only visit and is gone; e3 moved up to index 1 and keeps `c`.
    EXPECT_EQ(first->episodes[1].visitIDs, std::vector<std::string>{c});
    EXPECT_EQ(episodeIDs(summaries.read(at("2025-03-03T12:00:00Z"), history_archive::utc())),
              std::vector<std::string>{"e5"})
        << "a day `where` passes over keeps the visit";

    EXPECT_EQ(summaries.remove([](const std::string& key) { return key >= "2025-03-01"; }), 2);
    EXPECT_EQ(summaries.keys(), std::vector<std::string>{"2025-02-26"});
}

TEST(DaySummaries, AHeadlineStaysWithTheEpisodesItWasWrittenFrom) {
    TempFolder temp;
    DaySummaries summaries(temp / "days");
    const Date noon = at("2025-03-01T12:00:00Z");
    const auto& utc = history_archive::utc();
    const std::string a = newUUID(), b = newUUID();
    auto episodes = std::vector<TimelineEpisode>{episodeOf("e1", {a})};
    DayHeadline headline{"A day.", day_headlines::signature(episodes), at("2025-03-01T11:00:00Z")};

    EXPECT_FALSE(summaries.saveHeadline(noon, utc, headline)) << "no summary to put it in";
    summaries.save(summaryOf("2025-03-01", episodes));
    // The day exists now, so only the signature can be the reason for the refusal, and the next
    // check shows that nothing was stored.
    DayHeadline stale{"Another day.", "not the episodes' signature", at("2025-03-01T11:00:00Z")};
    EXPECT_FALSE(summaries.saveHeadline(noon, utc, stale));
    EXPECT_FALSE(summaries.read(noon, utc)->headline);
    EXPECT_TRUE(summaries.saveHeadline(noon, utc, headline));
    EXPECT_EQ(summaries.read(noon, utc)->headline, headline);

    // A timeline part written without a headline keeps the one stored meanwhile.
    summaries.saveTimelinePart(summaryOf("2025-03-01", {episodeOf("e1", {a}), episodeOf("e2", {b})}));
    auto read = summaries.read(noon, utc);
    EXPECT_EQ(episodeIDs(read), (std::vector<std::string>{"e1", "e2"}));
    // The headline stays although its signature covers e1 alone and the day now has e2 too: saving
    // a timeline part does not compare signatures.
    EXPECT_EQ(read->headline, headline);
}

}  // namespace
}  // namespace vesk
