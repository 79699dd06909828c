#include "core/history/visit_import.h"

#include "day_files_fixture.h"

namespace vesk {
namespace {

namespace archive = history_archive;
using day_files_testing::at;
using day_files_testing::visitAt;
using testing::readFile;

struct Importing : day_files_testing::DayFilesFixture {
    VisitImport import{files};

    HistoryImportBatch run(const std::vector<ImportedVisit>& visits, const std::string& source) {
        return import.merge(VisitImport::prepare(visits), source, archive::utc());
    }
    std::vector<HistoryVisit> day(const std::string& date) { return files.records(date + ".jsonl"); }
};

TEST(VisitImport, OnlyWebVisitsOfReadableYearsAreKeptAndTheirAddressesCut) {
    Importing i;
    auto batch =
        i.run({{"https://user:secret@example.com/a?q=1", "A", at("2025-03-01T10:00:00.750Z"), {}},
               {"ftp://example.com/file", "F", at("2025-03-01T10:00:00Z"), {}},
               {"https://example.com/far", "Far", dateFromUnixSeconds(253402387200), {}},  // 2 January 10000
               {"https://example.com/b", std::string(1200, 't'), at("2025-03-02T09:00:00Z"), VisitTransition::typed}},
              "chrome/Default");
    EXPECT_EQ(batch.skipped, 2);
    EXPECT_EQ(batch.added, 2);
    EXPECT_EQ(batch.days,
              (std::map<Date, std::int64_t>{{at("2025-03-01T00:00:00Z"), 1}, {at("2025-03-02T00:00:00Z"), 1}}));
    auto first = i.day("2025-03-01");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].url, "https://example.com/a?q=1");
    EXPECT_EQ(first[0].visitedAt, at("2025-03-01T10:00:00Z"));
    EXPECT_EQ(first[0].source, "chrome/Default");
    auto second = i.day("2025-03-02");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].title.size(), 1000u);
    EXPECT_EQ(second[0].transition, VisitTransition::typed);
}

TEST(VisitImport, AStoredVisitIsPassedOverAndAQuickRevisitFoldsOnlyIntoItsOwnSource) {
    Importing i;
    auto own = visitAt("https://example.com/a", "2025-03-01T10:00:00Z", "Own");
    i.write("2025-03-01.jsonl", {own});

    std::vector<ImportedVisit> visits{
        {"https://example.com/a", "A", at("2025-03-01T10:00:00Z"), {}},  // the visit stored already
        {"https://example.com/a", "A", at("2025-03-01T10:05:00Z"), {}},  // not into the user's own visit
        {"https://example.com/b", "B", at("2025-03-01T11:00:00Z"), {}},
        {"https://example.com/b/", "B2", at("2025-03-01T11:30:00Z"), {}},  // the same page, within the window
        {"https://example.com/b", "B", at("2025-03-01T12:00:01Z"), {}},    // past the window
    };
    auto batch = i.run(visits, "chrome/Default");
    EXPECT_EQ(batch.alreadyImported, 1);
    EXPECT_EQ(batch.added, 3);
    EXPECT_EQ(batch.folded, 1);
    auto day = i.day("2025-03-01");
    ASSERT_EQ(day.size(), 4u);
    EXPECT_EQ(day[0].id, own.id);
    EXPECT_EQ(day[0].visitCount, 1);
    EXPECT_EQ(day[2].url, "https://example.com/b");
    EXPECT_EQ(day[2].visitCount, 2);
    EXPECT_EQ(day[2].lastVisitedAt, at("2025-03-01T11:30:00Z"));
    EXPECT_EQ(day[2].title, "B2");
    // The written file's rows wait for the address index.
    EXPECT_EQ(i.files.keptRows(), 4u);

    // Again, and from another browser: nothing new from the first, no fold across sources.
    auto bytes = readFile(i.files.path("2025-03-01.jsonl"));
    auto again = i.run(visits, "chrome/Default");
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.alreadyImported, 5);
    EXPECT_EQ(readFile(i.files.path("2025-03-01.jsonl")), bytes);
    auto other = i.run({{"https://example.com/b", "B", at("2025-03-01T11:10:00Z"), {}}}, "firefox/default");
    EXPECT_EQ(other.added, 1);
    EXPECT_EQ(other.folded, 0);
}

}  // namespace
}  // namespace vesk
