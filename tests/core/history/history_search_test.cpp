// Word search over many day files, searched side by side: what a scan of each line must find, the
// order the files' hits merge in, and how a search stops.

#include <algorithm>

#include "core/files/private_files.h"
#include "core/history/history_store.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace archive = history_archive;
using testing::TempFolder;
using testing::writeFile;

constexpr int kDays = 70;  // more files than a search takes ahead of its merge

Date day(int n) { return *parseISO8601("2025-01-01T00:00:00Z") + std::chrono::seconds(std::int64_t(n) * 86400); }

struct Library {
    TempFolder temp;
    HistoryStore store{VeskLibrary(temp / "Library")};

    Library() {
        store.prepare();
        fs::create_directories(folder());
    }
    fs::path folder() const { return temp / "Library" / "history"; }
    void write(const std::vector<HistoryVisit>& visits, Date file) {
        writeFile(folder() / archive::fileName(file), archive::encode(visits), fs::perms(0600));
    }
    std::vector<std::string> ids(const std::string& query, int limit = 100000) {
        std::vector<std::string> found;
        for (const auto& visit : store.lexicalSearch(query, limit)) found.push_back(visit.id);
        return found;
    }
};

HistoryVisit visit(int n, Date time, std::string title, std::string text) {
    HistoryVisit made;
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    made.id = id;
    made.url = "https://page" + std::to_string(n) + ".example/";
    made.title = std::move(title);
    made.textExcerpt = std::move(text);
    made.visitedAt = made.lastVisitedAt = time;
    return made;
}

TEST(HistorySearchScan, FindsEachSpellingAtEveryPlaceInALine) {
    struct Case {
        const char* query;
        std::vector<const char*> found;   // spellings the query matches
        std::vector<const char*> missed;  // near ones it does not
    };
    const Case cases[] = {
        {"quantum", {"quantum", "QUANTUM", "QuAnTuM", "xquantumx"}, {"quantu m", "quantun", "qu\u00e4ntum", "uantum"}},
        // Letters that lower-case to ASCII ones: the Kelvin sign, and a capital I with a dot.
        {"kelvin", {"\u212Aelvin", "KELVIN", "kelvin"}, {"kelvi", "\u212Aelvi"}},
        {"i\u0307stanbul", {"\u0130STANBUL", "i\u0307stanbul"}, {"istanbul", "ISTANBUL"}},
        {"\u00e9cole", {"\u00c9COLE", "\u00e9cole"}, {"ecole", "e\u0301cole"}},
        {"stra\u00dfe", {"STRA\u00dfE"}, {"strasse", "STRASSE"}},
        {"\"quoted\"", {"\"QUOTED\""}, {"quoted"}},
    };
    for (const auto& c : cases) {
        Library library;
        std::vector<std::string> expected;  // newest first
        int n = 0;
        for (int d = 0; d < kDays; ++d) {
            std::vector<HistoryVisit> visits;
            for (int i = 0; i < 24; ++i, ++n) {
                // The spellings in turn, after a filler whose length walks over the scan's blocks,
                // at the start of the title, or ending the page text, the last thing on its line.
                bool hit = n % 2 == 0;
                const auto& spellings = hit ? c.found : c.missed;
                std::string spelling = spellings[std::size_t(n / 2) % spellings.size()];
                std::string filler(std::size_t(n * 7 % 131), 'z');
                Date time = day(d) + std::chrono::seconds(i * 60);
                switch (n / 2 % 3) {
                    case 0:
                        visits.push_back(visit(n, time, "Title", filler + " " + spelling + " " + filler));
                        break;
                    case 1:
                        visits.push_back(visit(n, time, spelling + " title", filler));
                        break;
                    default:
                        visits.push_back(visit(n, time, "Title", filler + spelling));
                        break;
                }
                if (hit) expected.insert(expected.begin(), visits.back().id);
            }
            library.write(visits, day(d));
        }
        EXPECT_EQ(library.ids(c.query), expected) << c.query;
        expected.resize(7);
        EXPECT_EQ(library.ids(c.query, 7), expected) << c.query;
    }
}

TEST(HistorySearchScan, MergesTheFilesHitsInNameOrder) {
    Library library;
    // Every file holds a hit at the same time with the same score: ties keep the earlier file's
    // hit ahead, as one search file after file would, and within a file the earlier line's. A
    // second word scores the odd days higher.
    Date same = day(0) + std::chrono::hours(12);
    std::vector<std::string> higher, lower;
    for (int d = 0; d < kDays; ++d) {
        bool both = d % 2 == 1;
        std::vector<HistoryVisit> visits;
        for (int k = 0; k < (d % 10 == 4 ? 3 : 1); ++k) {
            visits.push_back(visit(d * 10 + k, same, both ? "rust borrow" : "rust", "Text"));
            (both ? higher : lower).push_back(visits.back().id);
        }
        library.write(visits, day(d));
    }
    std::vector<std::string> all = higher;
    all.insert(all.end(), lower.begin(), lower.end());
    for (int limit : {1, 5, 36, 50, 1000}) {
        std::vector<std::string> expected(all.begin(), all.begin() + std::min<std::size_t>(all.size(), limit));
        EXPECT_EQ(library.ids("rust borrow", limit), expected) << limit;
    }
    // The same with a day read into the store's cache.
    library.store.visits(day(0), archive::utc());
    EXPECT_EQ(library.ids("rust borrow"), all);
}

TEST(HistorySearchScan, StopsWhenCancelledOrAFileCannotBeRead) {
    Library library;
    for (int d = 0; d < kDays; ++d) library.write({visit(d, day(2 * d), "rust", "Text")}, day(2 * d));
    // A search asks once for each file, and not again once told to stop.
    for (int cancelAt : {1, 2, 30, kDays}) {
        int asked = 0;
        EXPECT_THROW(library.store.lexicalSearch("rust", 60,
                                                 [&] {
                                                     ++asked;
                                                     return asked >= cancelAt;
                                                 }),
                     HistoryCancelled)
            << cancelAt;
        EXPECT_EQ(asked, cancelAt);
        EXPECT_EQ(library.ids("rust").size(), std::size_t(kDays)) << cancelAt;
    }
    int asked = 0;
    EXPECT_EQ(library.store.lexicalSearch("rust", 1000, [&] { return ++asked > kDays; }).size(), std::size_t(kDays));
    EXPECT_EQ(asked, kDays);
    // A folder with a day file's name, first, among the others or last, fails the search.
    for (int d : {-1, 41, 2 * kDays}) {
        auto unreadable = library.folder() / archive::fileName(day(d));
        fs::create_directory(unreadable);
        EXPECT_THROW(library.store.lexicalSearch("rust", 60), FileError) << d;
        fs::remove(unreadable);
        EXPECT_EQ(library.ids("rust").size(), std::size_t(kDays)) << d;
    }
}

}  // namespace
}  // namespace vesk
