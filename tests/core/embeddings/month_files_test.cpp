/*
 * Exercises the files of index months: an id file with one row per stored vector and a vector file
 * named after its generation. Rows are appended until a compaction, so a replaced row stays in the
 * files and is counted as superseded. Where a second MonthFiles over the same folder does the
 * reading, the check is of what reached the disk and not of memory.
 */
#include "month_folder.h"

namespace vesk {
namespace {

using testing::MonthFolder;

const std::string kModel = "test:model:1";

std::string id(int n) { return testing::visitID(n); }

// A vector exact in half precision, different per n.
Vector vec(int n) { return {float(n % 16) / 16.0f, -0.5f}; }

struct Months : MonthFolder {
    // Takes the visit and the vector apart, so an id can be stored again with another vector. It
    // hides the base's add, which loads the month, starts it when needed and appends.
    MonthFiles::MonthIndex& add(MonthFiles& into, int n, int vector) {
        return MonthFolder::add(into, n, kModel, vec(vector));
    }
    // Needs a row for n, since refs.at throws otherwise; a vector that cannot be read comes back
    // empty and so equals no vec.
    Vector vectorOf(MonthFiles& in, int n) {
        MonthFiles::MonthIndex& index = in.load("2025-03");
        return in.readVector("2025-03", index.refs.at(id(n)), index.generation).value_or(Vector{});
    }
};

TEST(MonthFiles, RowsAddedReadBackFromTheFilesWithTheReplacedOnesCounted) {
    Months months;
    months.add(months.files, 1, 1);
    months.add(months.files, 2, 2);
    // Now there are three rows for two ids, so one is superseded, and a later read has to reach
    // the same count from the file.
    EXPECT_EQ(months.add(months.files, 1, 3).superseded, 1);
    MonthFiles again(months.dir, months.write);
    MonthFiles::MonthIndex& read = again.load("2025-03");
    EXPECT_EQ(read.generation, 1);
    EXPECT_EQ(read.refs.size(), 2u);
    EXPECT_EQ(read.superseded, 1);
    EXPECT_EQ(months.vectorOf(again, 1), vec(3)) << "the later row of an id wins";
    EXPECT_EQ(months.vectorOf(again, 2), vec(2));
    EXPECT_EQ(again.list(), std::vector<std::string>{"2025-03"});
}

TEST(MonthFiles, CompactionWritesTheNextGenerationWithoutTheRemovedRows) {
    Months months;
    for (int n = 1; n <= 3; ++n) months.add(months.files, n, n);
    months.add(months.files, 2, 7);
    // Of four rows, the replaced one of id 2 and the one of id 3 go, which leaves 2 rows x 2
    // numbers x 2 bytes.
    months.files.compact("2025-03", {id(3)});
    EXPECT_FALSE(fs::exists(months.dir / "2025-03.1.f16"));
    EXPECT_EQ(MonthFiles::size(months.dir / "2025-03.2.f16"), 8) << "two rows of two half floats";
    MonthFiles again(months.dir, months.write);
    MonthFiles::MonthIndex& read = again.load("2025-03");
    EXPECT_EQ(read.generation, 2);
    EXPECT_EQ(read.superseded, 0);
    EXPECT_FALSE(read.refs.contains(id(3)));
    EXPECT_EQ(months.vectorOf(again, 1), vec(1));
    EXPECT_EQ(months.vectorOf(again, 2), vec(7));
}

TEST(MonthFiles, CompactingAwayEveryRowLeavesTheMonthWithoutFiles) {
    Months months;
    months.add(months.files, 1, 1);
    months.files.compact("2025-03", {id(1)});
    EXPECT_TRUE(fs::is_empty(months.dir));
    EXPECT_EQ(months.files.load("2025-03").generation, 0);
}

TEST(MonthFiles, RefusedIdsAreLeftOutOfTheMonthsReadLater) {
    Months months;
    months.add(months.files, 1, 1);
    months.add(months.files, 2, 2);
    MonthFiles refusing(months.dir, months.write);
    refusing.refuse({id(1)});
    EXPECT_TRUE(refusing.refused(id(1)));
    MonthFiles::MonthIndex& read = refusing.load("2025-03");
    EXPECT_FALSE(read.refs.contains(id(1)));
    EXPECT_EQ(read.superseded, 1) << "a refused row counts toward compaction";
    MonthFiles withRefused(months.dir, months.write);
    withRefused.refuse({id(1)});
    // Refusing rewrites nothing: the row of id 1 is still in the files, where load leaves it out
    // and this call does not.
    EXPECT_TRUE(withRefused.loadWithRefused("2025-03").refs.contains(id(1)));
}

TEST(MonthFiles, CompactionIsDueOnlyPastAQuarterOfReplacedRows) {
    struct Case {
        std::size_t rows;
        std::int64_t superseded;
        bool due;
    };
    // Two conditions hold together: at least 10 replaced rows, and more than a quarter of all
    // rows. With 29 current and 10 replaced, 39 x 0.25 = 9.75 is below 10; with 30 current it is
    // 10 and not below. Nine are too few even when no current row is left.
    std::vector<Case> cases = {{0, 9, false},   {0, 10, true},    {29, 10, true},
                               {30, 10, false}, {100, 33, false}, {100, 34, true}};
    for (const Case& test : cases) {
        MonthFiles::MonthIndex index{1, {}, test.superseded};
        for (std::size_t n = 0; n < test.rows; ++n) index.refs[id(int(n))] = {};
        EXPECT_EQ(MonthFiles::dueForCompaction(index), test.due)
            << test.rows << " rows, " << test.superseded << " replaced";
    }
}

TEST(MonthFiles, KeepsTheVectorFilesOfTheTwoMonthsUsedLast) {
    Months months;
    for (auto month : {"2025-01", "2025-02", "2025-03"}) months.files.vectors(month, 1);
    EXPECT_EQ(months.files.cachedMonths(), (std::vector<std::string>{"2025-02", "2025-03"}));
    // Using 2025-02 again makes 2025-03 the one unused longest, so 2025-04 pushes that out.
    months.files.vectors("2025-02", 1);
    months.files.vectors("2025-04", 1);
    EXPECT_EQ(months.files.cachedMonths(), (std::vector<std::string>{"2025-02", "2025-04"}));
    EXPECT_TRUE(months.files.cached("2025-02"));
    EXPECT_FALSE(months.files.cached("2025-03"));
}

TEST(MonthFiles, AnAddedRowReachesAVectorFileAlreadyInMemory) {
    Months months;
    months.add(months.files, 1, 1);
    auto before = months.files.vectors("2025-03", 1);
    months.add(months.files, 2, 2);
    auto after = months.files.vectors("2025-03", 1);
    EXPECT_EQ(before->size(), 4u) << "a file a question holds stays as it was";
    EXPECT_EQ(*after, half_floats::encode(vec(1)) + half_floats::encode(vec(2)));
}

TEST(MonthFiles, RemovingAllDeletesEveryMonthButKeepsTheRefusals) {
    Months months;
    months.add(months.files, 1, 1);
    private_files::write("{}", months.dir / "notes.txt");
    // Id 2 has no row here; an id can be refused before anything is stored under it.
    months.files.refuse({id(2)});
    months.files.removeAll();
    EXPECT_EQ(months.files.list(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(months.dir / "notes.txt"));
    EXPECT_TRUE(months.files.cachedMonths().empty());
    EXPECT_TRUE(months.files.refused(id(2)));
}

}  // namespace
}  // namespace vesk
