/*
 * Exercises the store of day files: its small cache of decoded shards, its care for damaged lines,
 * and the counts and rows it keeps beside each file. What is kept goes with a stamp of the file,
 * so a test changes a file, takes the new stamp and checks that the old answer is gone. Reading,
 * appending, rewriting and removing work on real files in a fresh folder, and the bytes on disk
 * are checked as well as the decoded visits.
 */
#include "core/history/day_files.h"

#include "day_files_fixture.h"

namespace vesk {
namespace {

namespace archive = history_archive;
namespace fs = std::filesystem;
using day_files_testing::at;
using day_files_testing::visitAt;
using testing::readFile;

struct Files : day_files_testing::DayFilesFixture {
    // Asks with the stamp the file has now, so a shard decoded from earlier contents counts as not
    // cached.
    bool isCached(const std::string& name) const { return files.cached(name, files.stamp(name)) != nullptr; }
};

TEST(DayFiles, TheLatestFewFilesUsedStayCachedWhileTheyAreUnchanged) {
    Files f;
    std::vector<std::string> names;
    for (int day = 1; day <= 6; ++day) {
        std::string date = "2025-03-0" + std::to_string(day);
        names.push_back(date + ".jsonl");
        f.write(names.back(), {visitAt("https://example.com/" + std::to_string(day), date + "T10:00:00Z")});
    }
    // Five loads into four places: names[0] is pushed out and names[1] to names[4] stay.
    for (int i = 0; i < 5; ++i) f.files.load(names[i], false);
    static_assert(DayFiles::kCachedFiles == 4);
    EXPECT_FALSE(f.isCached(names[0])) << "the least recently used goes";
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(f.isCached(names[i])) << names[i];
    // names[1] is the oldest of the four here. Using it makes names[2] the oldest, so loading
    // names[5] pushes out names[2] instead.
    f.files.use(names[1]);
    f.files.load(names[5], false);
    EXPECT_TRUE(f.isCached(names[1])) << "a use counts as recent";
    EXPECT_FALSE(f.isCached(names[2]));

    // A file written behind the cache's back is read again.
    auto second = visitAt("https://example.com/again", "2025-03-05T11:00:00Z");
    f.write(names[4], {visitAt("https://example.com/5", "2025-03-05T10:00:00Z"), second});
    EXPECT_FALSE(f.isCached(names[4]));
    auto& shard = f.files.load(names[4], true);
    ASSERT_EQ(shard.visits.size(), 2u);
    // `latest` maps an address to the index of its visit in `visits`; the 11:00 visit is the
    // second, so its index is 1.
    ASSERT_TRUE(shard.latest);
    EXPECT_EQ(shard.latest->at("https://example.com/again"), 1u);

    // Taken out, a shard is no longer what the cache answers for its file.
    auto taken = f.files.take(names[4]);
    EXPECT_EQ(taken.visits.size(), 2u);
    EXPECT_FALSE(f.isCached(names[4]));
}

TEST(DayFiles, ADamagedFileIsToldOnceAndItsLinesSurviveWritesAndAppends) {
    Files f;
    // The store was built while `onDamaged` was still empty, so it has to look at the fixture's
    // own member when it reports; a copy made at construction would leave this list empty.
    std::vector<std::string> reports;
    // Set after the files were made: each report reads it then.
    f.onDamaged = [&](const std::string& message) { reports.push_back(message); };
    const std::string name = "2025-03-01.jsonl";
    f.write(name, {visitAt("https://example.com/a", "2025-03-01T10:00:00Z")}, "not a visit\n{\"torn");

    auto shard = f.files.read(name, f.files.stamp(name));
    EXPECT_EQ(shard.visits.size(), 1u);
    EXPECT_EQ(shard.skipped.size(), 2u);
    // Decodes the same damaged file a second time, after `read`, and must add no second report.
    f.files.load(name, false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(name), std::string::npos);

    // The file ends in `{"torn` without a line break. Written straight after it, the new visit
    // would become part of the broken line and be lost to later reads.
    f.files.append(visitAt("https://example.com/b", "2025-03-01T11:00:00Z"), name);
    std::string bytes = readFile(f.files.path(name));
    EXPECT_NE(bytes.find("{\"torn\n{"), std::string::npos) << "an appended visit starts a line of its own";
    auto records = f.files.records(name);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].url, "https://example.com/b");

    auto again = f.files.read(name, f.files.stamp(name));
    // Rewriting writes the skipped lines back with the visits and gives the shard the stamp of the
    // new file, so the shard still matches what is on disk.
    f.files.rewrite(again, name);
    bytes = readFile(f.files.path(name));
    EXPECT_NE(bytes.find("not a visit\n"), std::string::npos);
    EXPECT_EQ(again.stamp, f.files.stamp(name));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_THROW(f.files.records("notes.txt"), HistoryStoreError);
}

TEST(DayFiles, CountsAndRowsAreTrustedOnlyWhileTheirFileIsUnchanged) {
    Files f;
    const std::string name = "2025-03-01.jsonl";
    f.write(name, {visitAt("https://example.com/a", "2025-03-01T10:00:00Z"),
                   visitAt("https://example.com/b", "2025-03-01T23:30:00Z")});
    Calendar cairo{"Africa/Cairo"};  // UTC+2: the late visit is on the 2nd there
    auto stamp = *f.files.stamp(name);
    // Counts are keyed by the instant a day starts in the given calendar. In Cairo 1 March starts
    // at 22:00Z on 28 February, and the 23:30Z visit falls at 01:30 on 2 March, so two visits in
    // one file become two days.
    EXPECT_EQ(f.files.dayCounts(name, stamp, archive::utc()), (DayFiles::Counts{{at("2025-03-01T00:00:00Z"), 2}}));
    EXPECT_EQ(f.files.dayCounts(name, stamp, cairo),
              (DayFiles::Counts{{at("2025-02-28T22:00:00Z"), 1}, {at("2025-03-01T22:00:00Z"), 1}}))
        << "counts of another calendar are counted again";

    // The file holds 2 visits, so getting 7 back proves that the kept count was used and nothing
    // was counted again.
    DayFiles::Counts told{{at("2025-03-01T00:00:00Z"), 7}};
    f.files.keepCounts(name, archive::utc(), stamp, told);
    EXPECT_EQ(f.files.dayCounts(name, stamp, archive::utc()), told);

    AddressIndexRow row{"https://kept.example/", "Kept", at("2025-03-01T10:00:00Z"), at("2025-03-01T10:00:00Z")};
    f.files.keepRows(name, stamp, {row});
    EXPECT_EQ(f.files.keptRows(), 1u);
    EXPECT_EQ(f.files.takeRows(name, stamp), std::vector<AddressIndexRow>{row});
    EXPECT_FALSE(f.files.takeRows(name, stamp)) << "rows are handed out once";

    f.files.keepRows(name, stamp, {row});
    // Appending changes the stamp: the kept row is refused, and the count becomes 3, from the
    // file, not the 7 kept before.
    f.files.append(visitAt("https://example.com/c", "2025-03-01T12:00:00Z"), name);
    auto changed = *f.files.stamp(name);
    EXPECT_FALSE(f.files.takeRows(name, changed));
    EXPECT_EQ(f.files.dayCounts(name, changed, archive::utc()), (DayFiles::Counts{{at("2025-03-01T00:00:00Z"), 3}}));

    // Rows kept under the current stamp must go with the file, and removing a file that is already
    // gone is no error.
    f.files.keepRows(name, changed, {row});
    f.files.remove(name);
    EXPECT_FALSE(fs::exists(f.files.path(name)));
    EXPECT_EQ(f.files.keptRows(), 0u);
    EXPECT_NO_THROW(f.files.remove(name));
    EXPECT_TRUE(f.files.names().empty());
}

}  // namespace
}  // namespace vesk
