#include "core/history/visit_remover.h"

#include "day_files_fixture.h"

namespace vesk {
namespace {

namespace archive = history_archive;
namespace fs = std::filesystem;
using day_files_testing::at;
using day_files_testing::visitAt;
using testing::writeFile;

struct Removing : day_files_testing::DayFilesFixture {
    DaySummaries summaries{temp / "days"};
    VisitRemover remover{files, summaries};

    // One visit a URL, each an hour after the one before, from 10:00 on the day.
    std::vector<HistoryVisit> write(const std::string& date, const std::vector<std::string>& urls) {
        std::vector<HistoryVisit> visits;
        for (std::size_t n = 0; n < urls.size(); ++n)
            visits.push_back(visitAt(urls[n], date + "T1" + std::to_string(n) + ":00:00Z"));
        DayFilesFixture::write(date + ".jsonl", visits);
        return visits;
    }
    std::vector<std::string> urls(const std::string& date) { return DayFilesFixture::urls(date + ".jsonl"); }
};

TEST(VisitRemover, ASiteTakesItsOwnHostsAndNoHostThatOnlyEndsLikeIt) {
    Removing r;
    auto visits = r.write("2025-03-01", {"https://example.com/", "https://WWW.Example.com/a", "https://notexample.com/",
                                         "https://example.com.evil.net/", "https://other.net/?u=example.com"});
    r.write("2025-03-02", {"https://other.net/"});
    r.summaries.save({1,
                      "2025-03-01",
                      "UTC",
                      at("2025-03-01T20:00:00Z"),
                      {{"e1", "T", "S", {visits[0].id}, visits[0].visitedAt, visits[0].visitedAt},
                       {"e2", "T", "S", {visits[2].id}, visits[2].visitedAt, visits[2].visitedAt}},
                      std::nullopt});

    auto removal = r.remover.removeSite("Example.COM");
    EXPECT_EQ(removal.ids, (std::set<std::string>{visits[0].id, visits[1].id}));
    EXPECT_EQ(removal.visits, 2);
    EXPECT_EQ(removal.timelines, 1);
    EXPECT_TRUE(removal.problems.empty());
    EXPECT_EQ(r.urls("2025-03-01"),
              (std::vector<std::string>{"https://notexample.com/", "https://example.com.evil.net/",
                                        "https://other.net/?u=example.com"}));
    EXPECT_EQ(r.urls("2025-03-02"), std::vector<std::string>{"https://other.net/"});
    auto summary = r.summaries.read(at("2025-03-01T12:00:00Z"), archive::utc());
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->episodes.size(), 1u);
    EXPECT_EQ(summary->episodes[0].id, "e2");
}

TEST(VisitRemover, AFileThatCannotBeReadIsAProblemAndTheOthersStillGo) {
    Removing r;
    r.write("2025-03-01", {"https://a.example/", "https://b.example/"});
    fs::create_directories(r.files.path("2025-03-02.jsonl"));  // stands where a day file would
    r.write("2025-03-03", {"https://a.example/"});

    auto removal = r.remover.removeSince(at("2025-03-01T10:30:00Z"), archive::utc());
    EXPECT_EQ(removal.visits, 2);
    ASSERT_EQ(removal.problems.size(), 1u);
    EXPECT_EQ(removal.problems[0].substr(0, 12), "2025-03-02: ");
    EXPECT_EQ(r.urls("2025-03-01"), std::vector<std::string>{"https://a.example/"});
    EXPECT_FALSE(fs::exists(r.files.path("2025-03-03.jsonl"))) << "a file left with nothing goes";

    // The visit of an address, as it is normalised, and the visits taken out with their ids.
    auto address = r.remover.removeAddress("HTTPS://A.example");
    ASSERT_EQ(address.visits.size(), 1u);
    EXPECT_EQ(address.visits[0].url, "https://a.example/");
    EXPECT_EQ(address.removal.problems.size(), 1u);
    EXPECT_FALSE(fs::exists(r.files.path("2025-03-01.jsonl")));
}

TEST(VisitRemover, ClearingAllTakesEveryDayFileAndSummary) {
    Removing r;
    auto kept = r.write("2025-03-01", {"https://a.example/"});
    writeFile(r.files.path("10000-01-01.jsonl"), "", fs::perms(0600));
    writeFile(r.files.path("notes.txt"), "mine");
    r.summaries.save({1, "2025-03-01", "UTC", at("2025-03-01T20:00:00Z"), {}, std::nullopt});

    auto removal = r.remover.removeAll();
    EXPECT_EQ(removal.ids, std::set<std::string>{kept[0].id});
    EXPECT_EQ(removal.timelines, 1);
    EXPECT_EQ(r.files.names(archive::isAnyYearFileName), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(r.files.path("notes.txt")));
}

}  // namespace
}  // namespace vesk
