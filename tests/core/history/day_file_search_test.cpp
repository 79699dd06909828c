/*
 * Runs word queries and address row listings over day files written to a fresh folder. The store
 * inherited from the fixture and the search are tied together, so a file loaded or rows kept
 * through `files` are what the next search meets. Pages are named by host, which lets a test
 * compare results as short lists. Both kinds of search also take a callback, and its true answer
 * ends the call with HistoryCancelled.
 */
#include "core/history/day_file_search.h"

#include "day_files_fixture.h"

namespace vesk {
namespace {

using day_files_testing::at;
using day_files_testing::visitAt;

struct Searching : day_files_testing::DayFilesFixture {
    DayFileSearch search{files};

    // One page a host and title, each an hour after the one before, from 10:00 on the day.
    void write(const std::string& date, const std::vector<std::pair<std::string, std::string>>& pages,
               const std::string& more = "") {
        std::vector<HistoryVisit> visits;
        // The hour is "1" followed by n, so a day holds at most ten pages: n = 9 gives 19:00,
        // while n = 10 would give "T110", which `at` could not turn into a date.
        for (std::size_t n = 0; n < pages.size(); ++n)
            visits.push_back(visitAt("https://" + pages[n].first + ".example/",
                                     date + "T1" + std::to_string(n) + ":00:00Z", pages[n].second));
        DayFilesFixture::write(date + ".jsonl", visits, more);
    }
    std::vector<std::string> hosts(const std::string& query, int limit) {
        std::vector<std::string> hosts;
        for (const auto& visit : search.words(query, limit))
            hosts.push_back(visit.url.substr(8, visit.url.find('.') - 8));
        return hosts;
    }
};

TEST(DayFileSearch, TheBestOfEveryFileByScoreThenTheLatestUpToTheLimit) {
    Searching s;
    s.write("2025-03-01", {{"old", "borrow checker"}, {"both", "rust borrow"}});
    s.write("2025-03-02", {{"new", "rust"}, {"none", "python"}});
    s.write("2025-03-03", {{"latest", "Borrowing rust"}});
    s.files.load("2025-03-02.jsonl", false);  // a cached file is searched as it is kept

    struct Case {
        const char* query;
        int limit;
        std::vector<std::string> hosts;
    };
    // Titles matching both words come before those matching one, and the later visit wins a tie:
    // for "rust" alone all three tie and go from 3 March back to 1 March. "Borrowing" counts for
    // the query word "borrow".
    const Case cases[] = {
        {"rust borrow", 10, {"latest", "both", "new", "old"}},
        {"rust borrow", 2, {"latest", "both"}},
        {"rust", 10, {"latest", "new", "both"}},
        {"python", 10, {"none"}},
        {"rust", 0, {}},
        {"   ", 10, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(s.hosts(c.query, c.limit), c.hosts) << c.query << " " << c.limit;

    int asked = 0;
    EXPECT_THROW(s.search.words("rust", 10, [&] { return ++asked == 2; }), HistoryCancelled);
    EXPECT_EQ(asked, 2) << "no file is asked about after the caller gave up";
}

TEST(DayFileSearch, AddressRowsTakeWhatAWriteLeftAndSkipBrokenLines) {
    Searching s;
    s.write("2025-03-01", {{"one", "One"}}, "not a visit\n");
    s.write("2025-03-02", {{"two", "Two"}});
    AddressIndexRow left{"https://left.example/", "Left", at("2025-03-02T10:00:00Z"), at("2025-03-02T10:00:00Z")};
    // The row differs from the visit in the file on purpose: "left" in the result shows that the
    // kept row was used, "two" that the file was read.
    s.files.keepRows("2025-03-02.jsonl", *s.files.stamp("2025-03-02.jsonl"), {left});

    auto rowURLs = [&] {
        std::vector<std::string> urls;
        for (const auto& row : s.search.addressRows()) urls.push_back(row.url);
        return urls;
    };
    EXPECT_EQ(rowURLs(), (std::vector<std::string>{"https://one.example/", "https://left.example/"}));
    EXPECT_EQ(rowURLs(), (std::vector<std::string>{"https://one.example/", "https://two.example/"}))
        << "the rows a write left are handed over once";
    EXPECT_THROW(s.search.addressRows([] { return true; }), HistoryCancelled);
}

}  // namespace
}  // namespace vesk
