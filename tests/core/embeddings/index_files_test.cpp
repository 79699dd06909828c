/*
 * Fixes the on-disk format of the embedding index and how it copes with damage. Each month has an
 * id file, with a header line naming a generation and then one JSON row per vector, and a vector
 * file whose name carries that generation. A row's offset and dimension locate its half floats in
 * the vector file. The tests write such files by hand or through store, then read them back
 * through monthIndex or candidates, often with a fresh index so that the answer comes from disk.
 */
#include "core/base/identifiers.h"
#include "core/base/json.h"
#include "core/embeddings/embedding_index.h"
#include "core/files/private_files.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::mode;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

const std::string kModel = "test:model:1";
// The same moment as the default date in rowLine, so a row stored with kMarch can be compared with
// a hand-made line.
const Date kMarch = *parseISO8601("2025-03-04T05:06:07Z");
const Date kApril = *parseISO8601("2025-04-10T00:00:00Z");
const Date kMay = *parseISO8601("2025-05-10T00:00:00Z");

// The number is padded to 12 digits, so sorting ids as text also sorts them by number. An id has
// 36 characters and fits the buffer with its terminator.
std::string id(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", n);
    return buffer;
}

// A small vector whose components are exact in half precision, different per n.
Vector vec(int n) { return {float(n % 16) / 16.0f, -0.5f, float(n / 16) / 8.0f}; }

// The keys stand in alphabetical order without spaces because tests compare this text byte for
// byte with what the index writes. The offset counts bytes, not components: the second vector of
// three halves starts at 6.
std::string rowLine(const std::string& rowID, std::int64_t dimension, std::int64_t offset, const std::string& at = "2025-03-04T05:06:07Z") {
    return R"({"at":")" + at + R"(","dimension":)" + std::to_string(dimension) + R"(,"id":")" + rowID +
           R"(","kind":"visit","model":")" + kModel + R"(","offset":)" + std::to_string(offset) + "}";
}

// The member temp must come before dir, which is built from it. Nothing here creates dir, so the
// first store has to make it and its parent.
struct Folder {
    TempFolder temp;
    fs::path dir = temp / "index" / "vectors";
    fs::path operator/(const std::string& name) const { return dir / name; }
};

TEST(IndexFiles, MonthsAreUTCMonths) {
    // 23:30 at five hours behind UTC is 04:30 on the first of February in UTC, so the month
    // differs from the one written in the text.
    EXPECT_EQ(EmbeddingIndex::month(*parseISO8601("2025-01-31T23:30:00-05:00")), "2025-02");
    EXPECT_EQ(EmbeddingIndex::month(*parseISO8601("2025-12-31T23:59:59Z")), "2025-12");
    EXPECT_EQ(EmbeddingIndex::month(*parseISO8601("0999-01-01T00:00:00Z")), "0999-01");
}

TEST(IndexFiles, TheFirstStoreWritesEveryFileByteForByte) {
    Folder folder;
    EmbeddingIndex index(folder.dir, EmbeddingModels::automatic);
    ASSERT_TRUE(index.store(id(1), EmbeddingIndex::Kind::visit, kModel, {1.0f, -0.5f}, kMarch, std::nullopt));
    EXPECT_EQ(mode(folder.dir), 0700u);
    // The length is given because the bytes begin with a zero, which would otherwise end the
    // string at once.
    EXPECT_EQ(readFile(folder / "2025-03.1.f16"), std::string("\x00\x3C\x00\xB8", 4));
    EXPECT_EQ(readFile(folder / "2025-03.ids.jsonl"), "{\"generation\":1,\"version\":2}\n" + rowLine(id(1), 2, 0) + "\n");
    for (auto name : {"2025-03.1.f16", "2025-03.ids.jsonl", "stats.json"}) EXPECT_EQ(mode(folder / name), 0600u) << name;
    auto stats = json::parse(readFile(folder / "stats.json"));
    ASSERT_TRUE(stats);
    // Compared as parsed JSON, so key order and number formatting do not matter here. After one
    // store the sum is that vector itself.
    EXPECT_EQ(*stats, Json::parse(R"({"version":1,"models":{"test:model:1":{"count":1,"sum":[1.0,-0.5]}}})"));
}

TEST(IndexFiles, ReadsDamagedIdFilesAsFarAsTheyGo) {
    struct Case {
        const char* name;
        std::string ids;
        // Size of the zero-filled vector file. Rows of three dimensions take 6 bytes, so 12 bytes
        // hold two of them, at offsets 0 and 6.
        std::int64_t vectorBytes;
        // 0 stands for a header that cannot be used; the month then has no rows, even if the lines
        // after it are sound.
        std::int64_t generation;
        std::vector<std::string> rows;
        // Counts rows replaced by a later row with the same id. Rows dropped as unreadable do not
        // count.
        std::int64_t superseded;
    };
    std::string header1 = "{\"generation\":1,\"version\":2}\n";
    // A bad row is skipped and reading goes on with the next. Offset 8 fails because 8 + 6 passes
    // the 12 bytes. 2^62 dimensions at two bytes each make 2^63, one more than a signed 64-bit
    // integer holds, and INT64_MAX - 2 plus 6 overflows too, so the bounds check must not wrap
    // round. The row with too many dimensions gets a file large enough for it, which leaves the
    // dimension limit as the reason to refuse it.
    std::vector<Case> cases = {
        {"only a header", header1, 0, 1, {}, 0},
        {"truncated last line", header1 + rowLine(id(1), 3, 0) + "\n" + rowLine(id(2), 3, 6).substr(0, 40), 12, 1, {id(1)}, 0},
        {"duplicate id: the later row wins", header1 + rowLine(id(1), 3, 0) + "\n" + rowLine(id(1), 3, 6) + "\n", 12, 1, {id(1)}, 1},
        {"dimension 0, negative offset, past the end",
         header1 + rowLine(id(1), 0, 0) + "\n" + rowLine(id(2), 3, -2) + "\n" + rowLine(id(3), 3, 8) + "\n" + rowLine(id(4), 3, 0) + "\r\n",
         12, 1, {id(4)}, 0},
        {"a dimension whose byte count overflows", header1 + rowLine(id(1), std::int64_t(1) << 62, 0) + "\n" + rowLine(id(2), 3, 0) + "\n",
         12, 1, {id(2)}, 0},
        {"an offset near the largest integer", header1 + rowLine(id(1), 3, INT64_MAX - 2) + "\n", 12, 1, {}, 0},
        {"more dimensions than any model has", header1 + rowLine(id(1), EmbeddingIndex::kMaxDimension + 1, 0) + "\n",
         2 * (EmbeddingIndex::kMaxDimension + 1), 1, {}, 0},
        {"fraction of a second in a date", header1 + rowLine(id(1), 3, 0, "2025-03-04T05:06:07.5Z") + "\n", 12, 1, {}, 0},
        {"generation 0", "{\"generation\":0,\"version\":2}\n" + rowLine(id(1), 3, 0) + "\n", 12, 0, {}, 0},
        {"another version", "{\"generation\":1,\"version\":3}\n" + rowLine(id(1), 3, 0) + "\n", 12, 0, {}, 0},
        {"damaged header", "{\"generation\":1,\n" + rowLine(id(1), 3, 0) + "\n", 12, 0, {}, 0},
        {"blank lines", "\n\n" + header1 + "\n" + rowLine(id(1), 3, 0) + "\n\n", 12, 1, {id(1)}, 0},
    };
    for (const auto& test : cases) {
        Folder folder;
        writeFile(folder / "2025-03.ids.jsonl", test.ids);
        writeFile(folder / "2025-03.1.f16", std::string(std::size_t(test.vectorBytes), '\0'));
        EmbeddingIndex index(folder.dir, EmbeddingModels::automatic);
        auto month = index.monthIndex("2025-03");
        ASSERT_TRUE(month) << test.name;
        EXPECT_EQ(month->generation, test.generation) << test.name;
        std::vector<std::string> rows;
        for (const auto& [rowID, ref] : month->refs) rows.push_back(rowID);
        // Sorted so that the comparison does not depend on the order in which refs yields its
        // entries.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, test.rows) << test.name;
        EXPECT_EQ(month->superseded, test.superseded) << test.name;
        if (test.name == std::string("duplicate id: the later row wins")) {
            // Offset 6 belongs to the second line, which shows that the later row won and not
            // merely that one row was left.
            EXPECT_EQ(month->refs.at(id(1)).offset, 6);
        }
    }
}

TEST(IndexFiles, AppendingAfterATornLineStartsANewLine) {
    Folder folder;
    fs::create_directories(folder.dir);
    writeFile(folder / "f", "{\"torn");
    // The torn text has 6 bytes and the added line feed is the seventh, so the row starts at 7.
    // The answer is where the new bytes begin, which is what a row needs as its offset.
    EXPECT_EQ(EmbeddingIndex::append("row\n", folder / "f", true), 7);
    EXPECT_EQ(readFile(folder / "f"), "{\"torn\nrow\n");
    // Without the line flag nothing is put between the pieces, as vector bytes need: "ab" starts
    // at 0 and "cd" directly after it at 2.
    EXPECT_EQ(EmbeddingIndex::append("ab", folder / "g", false), 0);
    EXPECT_EQ(EmbeddingIndex::append("cd", folder / "g", false), 2);
    EXPECT_EQ(mode(folder / "g"), 0600u);

    // A store into a month whose id file lost its final line feed keeps both rows readable.
    writeFile(folder / "2025-03.ids.jsonl", "{\"generation\":1,\"version\":2}\n" + rowLine(id(1), 3, 0));
    writeFile(folder / "2025-03.1.f16", EmbeddingIndex::half(vec(1)));
    {
        // The block ends this index before the next one opens, so the check below relies on what
        // reached the disk.
        EmbeddingIndex index(folder.dir, EmbeddingModels::automatic);
        ASSERT_TRUE(index.store(id(2), EmbeddingIndex::Kind::visit, kModel, vec(2), kMarch, std::nullopt));
    }
    EmbeddingIndex reread(folder.dir, EmbeddingModels::automatic);
    auto month = reread.monthIndex("2025-03");
    ASSERT_EQ(month->refs.size(), 2u);
    EXPECT_EQ(month->refs.at(id(2)).offset, 6);
}

TEST(IndexFiles, AStaleGenerationFileIsIgnoredAndLaterDeleted) {
    Folder folder;
    // Generation 2 is live; generation 1 was left behind by an interrupted rewrite.
    std::string live;
    std::string ids = "{\"generation\":2,\"version\":2}\n";
    for (int n = 1; n <= 30; ++n) {
        // The offset is taken before the vector is added, so id n starts at 6 * (n - 1), for
        // example 36 for id 7.
        ids += rowLine(id(n), 3, std::int64_t(live.size())) + "\n";
        live += EmbeddingIndex::half(vec(n));
    }
    writeFile(folder / "2025-03.ids.jsonl", ids);
    writeFile(folder / "2025-03.2.f16", live);
    // Long enough to cover each offset in use and filled with other bytes, so reading the wrong
    // generation would give a wrong vector instead of an error.
    writeFile(folder / "2025-03.1.f16", std::string(400, '\x55'));
    EmbeddingIndex index(folder.dir, EmbeddingModels::automatic);
    std::vector<std::string> asked = {id(7)};
    auto groups = index.candidates(asked, std::nullopt);
    ASSERT_EQ(groups.at(kModel).rows.size(), 1u);
    const auto& row = groups.at(kModel).rows[0];
    EXPECT_EQ(EmbeddingIndex::floats({reinterpret_cast<const char*>(row.vector), 6}), vec(7));
    // Eleven re-stores compact the month into generation 3, which deletes both older files.
    for (int n = 1; n <= 11; ++n)
        ASSERT_TRUE(index.store(id(n), EmbeddingIndex::Kind::visit, kModel, vec(n + 1), kMarch, std::nullopt));
    EXPECT_EQ(index.monthIndex("2025-03")->generation, 3);
    EXPECT_TRUE(fs::exists(folder / "2025-03.3.f16"));
    EXPECT_FALSE(fs::exists(folder / "2025-03.2.f16"));
    EXPECT_FALSE(fs::exists(folder / "2025-03.1.f16"));
}

TEST(IndexFiles, MigratesTheLegacyLayoutUpToTheFirstBadRow) {
    Folder folder;
    // Legacy rows carry no offset. Each position follows from the dimensions of the rows before
    // it, which is why nothing after a bad row can be located.
    auto legacyRow = [](const std::string& rowID, int dimension) {
        return R"({"id":")" + rowID + R"(","kind":"visit","model":")" + kModel + R"(","dimension":)" +
               std::to_string(dimension) + R"(,"at":"2025-03-04T05:06:07Z"})";
    };
    writeFile(folder / "2025-03.ids.json", R"({"version":1,"rows":[)" + legacyRow(id(1), 3) + "," + legacyRow(id(2), 3) +
                                               "," + legacyRow(id(3), 0) + "," + legacyRow(id(4), 3) + "]}");
    // The bytes of id 4 are present, yet its row follows the one with dimension 0 and is dropped.
    // Two of the three vectors move over: 12 of the 18 bytes.
    writeFile(folder / "2025-03.f16", EmbeddingIndex::half(vec(1)) + EmbeddingIndex::half(vec(2)) + EmbeddingIndex::half(vec(4)));
    EmbeddingIndex index(folder.dir, EmbeddingModels::automatic);
    auto month = index.monthIndex("2025-03");
    EXPECT_EQ(month->generation, 1);
    EXPECT_EQ(month->refs.size(), 2u);
    EXPECT_EQ(month->refs.at(id(2)).offset, 6);
    // Both old files must be gone once the new pair exists, leaving one layout for the month.
    EXPECT_FALSE(fs::exists(folder / "2025-03.ids.json"));
    EXPECT_FALSE(fs::exists(folder / "2025-03.f16"));
    EXPECT_EQ(readFile(folder / "2025-03.1.f16").size(), 12u);
    EXPECT_EQ(readFile(folder / "2025-03.ids.jsonl"),
              "{\"generation\":1,\"version\":2}\n" + rowLine(id(1), 3, 0) + "\n" + rowLine(id(2), 3, 6) + "\n");

    // A legacy file of another version stays untouched and the month counts as empty.
    Folder other;
    writeFile(other / "2025-03.ids.json", R"({"version":2,"rows":[]})");
    EmbeddingIndex otherIndex(other.dir, EmbeddingModels::automatic);
    EXPECT_EQ(otherIndex.monthIndex("2025-03")->generation, 0);
    EXPECT_TRUE(fs::exists(other / "2025-03.ids.json"));
}

TEST(IndexFiles, ListsStoredMonthsByName) {
    Folder folder;
    // Empty files are enough, since a month is listed by its file name. Both the current and the
    // legacy ending count, while "notes" is not a month.
    writeFile(folder / "2025-03.ids.jsonl", "");
    writeFile(folder / "2025-04.ids.json", "");
    writeFile(folder / "notes.ids.jsonl", "");
    EmbeddingIndex index(folder.dir, EmbeddingModels::automatic);
    EXPECT_EQ(index.storedMonths(), (std::vector<std::string>{"2025-03", "2025-04"}));
    // A folder that does not exist gives an empty list rather than an error.
    EmbeddingIndex missing(folder.temp / "absent", EmbeddingModels::automatic);
    EXPECT_TRUE(missing.storedMonths().empty());
}

}  // namespace
}  // namespace vesk
