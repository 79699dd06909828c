#include "core/memory/kept_passages.h"

#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "core/files/private_files.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::writeFile;

Date at(const char* iso) { return *parseISO8601(iso); }

KeptPassage passage(const char* created, std::string quote = "Kept words") {
    KeptPassage p;
    p.id = newUUID();
    p.url = "https://example.com/a/b";
    p.title = "Example";
    p.quote = std::move(quote);
    p.createdAt = at(created);
    return p;
}

TEST(KeptLines, WritesSortedKeysAndReadsWhatItWrote) {
    KeptPassage p = passage("2026-05-31T22:30:00Z");
    p.id = "0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
    p.start = 4;
    p.end = 14;
    p.resurfaced = {1, 7};
    p.sensitive = true;
    std::string line = kept_lines::encode(p);
    EXPECT_EQ(line,
              R"({"createdAt":"2026-05-31T22:30:00Z","end":14,"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","prefix":"",)"
              R"("quote":"Kept words","resurfaced":[1,7],"start":4,"suffix":"","title":"Example","url":"https://example.com/a/b"})");
    auto back = kept_lines::decode(line);
    ASSERT_TRUE(back);
    p.sensitive.reset();
    EXPECT_EQ(*back, p);
}

TEST(KeptLines, DecodesDefensively) {
    struct Case {
        const char* line;
        bool reads;
    } cases[] = {
        {R"({"id":"0f5c2e0a-1b2c-4d5e-8f90-a1b2c3d4e5f6","url":"u","quote":"q","createdAt":"2026-01-02T03:04:05Z"})", true},
        {R"({"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","url":"u","quote":"q","createdAt":"2026-01-02T03:04:05.5Z"})", false},
        {R"({"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","url":"u","createdAt":"2026-01-02T03:04:05Z"})", false},
        {R"({"id":"not-a-uuid","url":"u","quote":"q","createdAt":"2026-01-02T03:04:05Z"})", false},
        {R"({"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","url":"u","quote":"q","createdAt":"2026-01-02T03:04:05+01:00"})", false},
        {"not json", false},
        // Resurfacing steps are whole days in range.
        {R"({"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","url":"u","quote":"q","createdAt":"2026-01-02T03:04:05Z","resurfaced":[1e300]})", false},
        {R"({"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","url":"u","quote":"q","createdAt":"2026-01-02T03:04:05Z","resurfaced":[1.5]})", false},
        {R"({"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","url":"u","quote":"q","createdAt":"2026-01-02T03:04:05Z","resurfaced":[4294967297]})", false},
        {R"({"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","url":"u","quote":"q","createdAt":"2026-01-02T03:04:05Z","resurfaced":7})", false},
        {R"({"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","url":"u","quote":"q","createdAt":"2026-01-02T03:04:05Z","resurfaced":[1,7.0]})", true},
    };
    for (const auto& c : cases) EXPECT_EQ(kept_lines::decode(c.line).has_value(), c.reads) << c.line;
    auto sparse = kept_lines::decode(cases[0].line);
    EXPECT_EQ(sparse->id, "0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6");
    EXPECT_EQ(kept_lines::encode(*sparse).find("\"title\":\"\"") != std::string::npos, true);
    EXPECT_NE(kept_lines::encode(*sparse).find("\"resurfaced\":[]"), std::string::npos);
}

TEST(KeptPassagesStore, KeepsUnreadableLinesAtTheHeadOfTheirFile) {
    testing::TempFolder library;
    fs::path file = library.path() / "marks" / "2026-05.jsonl";
    std::string damaged = R"({"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","quote":"q","url":"u","createdAt":"2026-05-02T03:04:05.25Z"})";
    writeFile(file, damaged + "\n \t \n");
    KeptPassages store(library.path());
    // Kept in another time zone just after midnight of 1 June: still May in UTC.
    KeptPassage later = passage("2026-05-31T22:30:00Z");
    KeptPassage earlier = passage("2026-05-10T08:00:00Z");
    store.add(later);
    store.add(earlier);
    EXPECT_EQ(readFile(file), damaged + "\n" + kept_lines::encode(earlier) + "\n" + kept_lines::encode(later) + "\n");
    EXPECT_EQ(testing::mode(file), 0600u);

    store.remove({later.id, earlier.id});
    EXPECT_EQ(readFile(file), damaged + "\n");

    KeptPassages reread(library.path());
    EXPECT_TRUE(reread.all().empty());
    KeptPassage june = passage("2026-06-01T00:00:00Z");
    reread.add(june);
    EXPECT_EQ(readFile(file), damaged + "\n");
    reread.remove({june.id});
    EXPECT_FALSE(fs::exists(library.path() / "marks" / "2026-06.jsonl"));
}

TEST(KeptPassagesStore, MovesWithheldPassagesBetweenFolders) {
    testing::TempFolder support;
    fs::path library = support.path() / "Library";
    KeptPassages store(library);
    KeptPassage p = passage("2026-03-01T10:00:00Z");
    store.add(p);
    p.sensitive = true;
    store.update({p});
    EXPECT_FALSE(fs::exists(library / "marks" / "2026-03.jsonl"));
    fs::path withheld = support.path() / "Withheld" / "marks" / "2026-03.jsonl";
    EXPECT_EQ(readFile(withheld), kept_lines::encode(p) + "\n");

    KeptPassages reread(library);
    auto all = reread.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].isSensitive());
}

TEST(KeptPassagesStore, ARemovedPassageComesBackOnlyByRestore) {
    testing::TempFolder library;
    KeptPassages store(library.path());
    KeptPassage p = passage("2026-03-01T10:00:00Z");
    store.add(p);
    EXPECT_EQ(store.remove({p.id, newUUID()}).size(), 1u);
    store.add(p);
    EXPECT_TRUE(store.all().empty());
    store.restore(p);
    EXPECT_EQ(store.all().size(), 1u);
    store.update({passage("2026-03-02T10:00:00Z")});  // unknown: ignored
    EXPECT_EQ(store.all().size(), 1u);
}

TEST(KeptPassagesStore, AFailedWriteKeepsTheChangeForTheNextWrite) {
    testing::TempFolder support;
    fs::path library = support.path() / "Library";
    writeFile(support.path() / "Withheld", "in the way");
    KeptPassages store(library);
    KeptPassage first = passage("2026-03-01T10:00:00Z");
    first.sensitive = true;
    EXPECT_THROW(store.add(first), std::exception);
    EXPECT_EQ(store.all().size(), 1u);
    fs::remove(support.path() / "Withheld");
    KeptPassage second = passage("2026-03-05T10:00:00Z");
    second.sensitive = true;
    store.add(second);
    KeptPassage firstOnDisk = first;
    firstOnDisk.sensitive.reset();
    KeptPassage secondOnDisk = second;
    secondOnDisk.sensitive.reset();
    EXPECT_EQ(readFile(support.path() / "Withheld" / "marks" / "2026-03.jsonl"),
              kept_lines::encode(firstOnDisk) + "\n" + kept_lines::encode(secondOnDisk) + "\n");
}

TEST(KeptPassagesStore, NormalizedURL) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://Example.COM/a?utm_source=x&id=3#frag", "https://example.com/a?id=3"},
        {"https://example.com/a?UTM_Medium=mail", "https://example.com/a"},
        {"https://example.com/a?", "https://example.com/a"},
        {"HTTPS://EXAMPLE.COM", "https://example.com/"},
        {"https://example.com/Path/", "https://example.com/Path"},
        {"http://localhost:8080/t/1?b=2&a=1", "http://localhost:8080/t/1?b=2&a=1"},
        {"https://user:secret@example.com/p", "https://example.com/p"},
        {"file:///home/me/a.html#x", "file:///home/me/a.html#x"},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases) EXPECT_EQ(KeptPassages::normalizedURL(c.in), c.out) << c.in;
}

TEST(KeptPassagesStore, StepsFollowCalendarDays) {
    Calendar utc = Calendar::utc();
    KeptPassage late = passage("2026-03-01T23:50:00Z");
    EXPECT_EQ(KeptPassages::age(late, at("2026-03-02T00:10:00Z"), utc), 1);
    struct Case {
        const char* now;
        std::vector<int> resurfaced;
        std::vector<int> due;
    } cases[] = {
        {"2026-03-01T23:59:00Z", {}, {}},
        {"2026-03-09T12:00:00Z", {1}, {7}},
        {"2026-03-20T12:00:00Z", {1, 7}, {}},
        {"2026-04-10T12:00:00Z", {}, {1, 7, 30}},
    };
    for (const auto& c : cases) {
        KeptPassage p = late;
        p.resurfaced = c.resurfaced;
        EXPECT_EQ(KeptPassages::dueSteps(p, at(c.now), utc), c.due) << c.now;
    }
    KeptPassage older = passage("2026-02-01T10:00:00Z");
    older.sensitive = true;
    KeptPassage newer = passage("2026-02-10T10:00:00Z");
    EXPECT_EQ(KeptPassages::due({newer, older}, at("2026-03-01T10:00:00Z"), utc)->id, newer.id);
    EXPECT_FALSE(KeptPassages::due({}, at("2026-03-01T10:00:00Z"), utc));
}

TEST(KeptPassagesStore, APassageInAnotherMonthsFileSurvivesRewritesOfThatFile) {
    testing::TempFolder library;
    fs::path may = library.path() / "marks" / "2026-05.jsonl";
    fs::path june = library.path() / "marks" / "2026-06.jsonl";
    KeptPassage stray = passage("2026-06-03T09:00:00Z", "moved here by hand");
    KeptPassage gone = passage("2026-07-01T09:00:00Z", "removed while astray");
    KeptPassage local = passage("2026-05-20T09:00:00Z");
    writeFile(may, kept_lines::encode(local) + "\n" + kept_lines::encode(stray) + "\n" + kept_lines::encode(gone) + "\n");
    auto quotes = [](const std::vector<KeptPassage>& list) {
        std::vector<std::string> out;
        for (const auto& each : list) out.push_back(each.quote);
        return out;
    };
    {
        KeptPassages store(library.path());
        store.add(passage("2026-05-21T09:00:00Z"));
        store.remove({gone.id});
    }
    EXPECT_EQ(quotes(KeptPassages(library.path()).all()),
              (std::vector<std::string>{"Kept words", "Kept words", "moved here by hand"}))
        << "kept through a rewrite of its file; a removed one stays removed";

    // A change takes it to its own month.
    stray.resurfaced = {1};
    KeptPassages(library.path()).update({stray});
    EXPECT_EQ(readFile(june), kept_lines::encode(stray) + "\n");
    EXPECT_EQ(readFile(may).find("moved here by hand"), std::string::npos);
    EXPECT_EQ(KeptPassages(library.path()).all().size(), 3u);
}

TEST(KeptPassagesStore, NamesTheFilesWithUnreadableLines) {
    testing::TempFolder library;
    writeFile(library.path() / "marks" / "2026-05.jsonl", "{\"id\":\"x\"}\n");
    writeFile(library.path() / "marks" / "2026-06.jsonl", kept_lines::encode(passage("2026-06-01T00:00:00Z")) + "\n");
    KeptPassages store(library.path());
    EXPECT_EQ(store.all().size(), 1u);
    EXPECT_EQ(store.damagedFiles(), std::vector<std::string>{"2026-05.jsonl"});
}

TEST(KeptPassagesStore, WritesAndReadsBackPassagesAtTheEdgesOfTheYears) {
    testing::TempFolder library;
    std::vector<KeptPassage> written;
    for (const char* created : {"0001-01-01T00:00:00Z", "0001-12-31T23:59:59Z", "9999-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
        written.push_back(passage(created));
    }
    {
        KeptPassages store(library.path());
        for (const auto& each : written) store.add(each);
    }
    EXPECT_TRUE(fs::exists(library.path() / "marks" / "0001-01.jsonl"));
    EXPECT_TRUE(fs::exists(library.path() / "marks" / "9999-12.jsonl"));
    EXPECT_EQ(KeptPassages(library.path()).all(), written);
}

TEST(KeptPassagesStore, SweepsTemporariesKilledWritesLeft) {
    testing::TempFolder support;
    fs::path library = support.path() / "Library";
    const fs::path leftovers[] = {testing::leaveTemporary(library / "marks" / "2026-05.jsonl"),
                                  testing::leaveTemporary(support.path() / "Withheld" / "marks" / "2026-05.jsonl")};
    KeptPassages store(library);
    EXPECT_TRUE(store.all().empty());
    for (const auto& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
}
}  // namespace
}  // namespace vesk
