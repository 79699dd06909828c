/*
 * Pins down the format of the history archive, one JSON object a line in a file for each UTC day.
 * Encoding is compared as exact text, including key order and escapes, since files already on disk
 * have to stay readable. Decoding is checked for what it fills in, what it refuses, and how it
 * hands refused lines back so that the next encoding writes them out again. The last test covers
 * file names, which come from the visit's date.
 */
#include "core/history/history_archive.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace archive = history_archive;

const std::string kID = "6F1C2E2A-5B8C-4F70-9E0B-2F4D8A1C3B5E";

Date at(const char* iso) { return *parseISO8601(iso); }

// The smallest visit, with quotes and a line break in the title and an accent in the excerpt to
// show the escaping. Tests copy it and change only what they are about.
HistoryVisit plain() {
    HistoryVisit visit;
    visit.id = kID;
    visit.url = "https://example.com/a/b";
    visit.title = "Say \"hi\"\nthere";
    visit.textExcerpt = "café";
    visit.visitedAt = at("2025-03-01T14:05:09Z");
    visit.lastVisitedAt = visit.visitedAt;
    return visit;
}

TEST(HistoryLines, KeyOrderEscapesAndDates) {
    // Members that are not set, such as the tab ids and the source, are left out of the line.
    // Slashes and "é" are written as they are.
    EXPECT_EQ(archive::jsonLine(plain()),
              R"({"id":"6F1C2E2A-5B8C-4F70-9E0B-2F4D8A1C3B5E","visitedAt":"2025-03-01T14:05:09Z",)"
              R"("lastVisitedAt":"2025-03-01T14:05:09Z","visitCount":1,"url":"https://example.com/a/b",)"
              R"("title":"Say \"hi\"\nthere","textExcerpt":"café"})");

    HistoryVisit full = plain();
    full.tabID = "00000000-0000-4000-8000-000000000001";
    full.openerTabID = "00000000-0000-4000-8000-000000000002";
    full.transition = VisitTransition::backForward;
    full.source = "chrome/Default";
    full.markSensitive(true);
    full.foregroundSeconds = 12;
    full.textExcerpt.clear();
    // With every optional member set, the line shows the full key order. An empty excerpt is still
    // written, as `"textExcerpt":""`.
    std::string line = archive::jsonLine(full);
    std::vector<std::string> keys{"\"id\"", "\"visitedAt\"", "\"lastVisitedAt\"", "\"visitCount\"", "\"url\"",
                                  "\"title\"", "\"transition\"", "\"tabID\"", "\"openerTabID\"", "\"source\"",
                                  "\"sensitive\":true", "\"foregroundSeconds\"", "\"textExcerpt\":\"\""};
    std::size_t last = 0;
    for (const auto& key : keys) {
        auto found = line.find(key);
        ASSERT_NE(found, std::string::npos) << key;
        // Each key has to come after the one before it. `last` starts at 0 and "id" is found at 1,
        // right after the brace, so the first comparison is 2 > 0.
        EXPECT_GT(found + 1, last) << key;
        last = found;
    }
    EXPECT_EQ(archive::decodeLine(line), full);

    // A visit marked as not sensitive is written without the key, not with `false`.
    full.markSensitive(false);
    EXPECT_EQ(archive::jsonLine(full).find("sensitive"), std::string::npos);

    // A revisit folded in a second before the next day.
    HistoryVisit folded = plain();
    folded.title = "Notes";
    folded.textExcerpt.clear();
    folded.lastVisitedAt = at("2025-03-01T23:59:59Z");
    folded.visitCount = 3;
    EXPECT_EQ(archive::jsonLine(folded),
              R"({"id":"6F1C2E2A-5B8C-4F70-9E0B-2F4D8A1C3B5E","visitedAt":"2025-03-01T14:05:09Z",)"
              R"("lastVisitedAt":"2025-03-01T23:59:59Z","visitCount":3,"url":"https://example.com/a/b",)"
              R"("title":"Notes","textExcerpt":""})");
}

TEST(HistoryLines, TextIsQuotedAsJSON) {
    struct Case {
        std::string title;
        std::string written;
    };
    // Quotes, backslashes and control characters are escaped, DEL and valid UTF-8 pass unchanged,
    // and a byte that is not UTF-8 becomes U+FFFD. The longer titles move the special byte around
    // the words of eight: the quote in "0123456\"89abcdef" is byte 7, the last of the first word,
    // the backslash in the next title is byte 8, the first of the second, and the quote after "f"
    // is byte 16, in the tail.
    std::vector<Case> cases{
        {"Plain page ~ 100%", R"("Plain page ~ 100%")"},
        {"back\\slash", R"("back\\slash")"},
        {"tab\there", R"("tab\there")"},
        {"del\x7f", "\"del\x7f\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"bad\xff", "\"bad\xef\xbf\xbd\""},
        {"", R"("")"},
        // Eight bytes are looked at together: what needs escaping in a word, at its edges or in the tail.
        {"0123456\"89abcdef", R"("0123456\"89abcdef")"},
        {"01234567\\9abcdef", R"("01234567\\9abcdef")"},
        {"0123456789abcdef\"x", R"("0123456789abcdef\"x")"},
        {"\n123456789abcdef", R"("\n123456789abcdef")"},
        {"0123456789abcde\x1f", R"("0123456789abcde\u001f")"},
        {"0123456789abcde\x7f", "\"0123456789abcde\x7f\""},
        {"01234567caf\xc3\xa9 au lait", "\"01234567caf\xc3\xa9 au lait\""},
        {"01234567bad\xff tail", "\"01234567bad\xef\xbf\xbd tail\""},
        {"~~~~~~~~        !!!!!!!!}}}}}}}}", R"("~~~~~~~~        !!!!!!!!}}}}}}}}")"},
        {"https://example.com/a/b?c=d&e=f#g", R"("https://example.com/a/b?c=d&e=f#g")"},
    };
    for (const auto& [title, written] : cases) {
        HistoryVisit visit = plain();
        visit.title = title;
        auto line = archive::jsonLine(visit);
        // The comma after the closing quote makes sure that the title ends there and nothing
        // follows it.
        EXPECT_NE(line.find("\"title\":" + written + ","), std::string::npos) << line;
    }
}

TEST(HistoryLines, DecodingRules) {
    // Everything a line needs except `visitedAt`; each tail adds that and closes the object, so a
    // refusal comes from the tail.
    const std::string head = R"({"id":")" + kID + R"(","url":"https://a.example/","title":"","textExcerpt":"",)";
    struct Case {
        std::string tail;
        bool reads;
        std::int64_t visitCount = 1;
        std::optional<VisitTransition> transition = std::nullopt;
        bool lastEqualsVisited = true;
    };
    // Gaps are filled and odd values softened: a missing or zero count reads as 1, an unknown
    // transition word as none, a null tab id as missing, and a missing `lastVisitedAt` takes the
    // value of `visitedAt`. Wrong types are not: a count in quotes or a transition given as a
    // number refuses the whole line. So does a date with fractions of a second or an offset other
    // than Z.
    const Case cases[] = {
        {R"("visitedAt":"2025-03-01T00:00:00Z"})", true},
        {R"("visitedAt":"2025-03-01T00:00:00Z","visitCount":0})", true, 1},
        {R"("visitedAt":"2025-03-01T00:00:00Z","visitCount":7,"transition":"teleport"})", true, 7},
        {R"("visitedAt":"2025-03-01T00:00:00Z","transition":"typed","sensitive":false,"tabID":null})", true, 1,
         VisitTransition::typed},
        {R"("visitedAt":"2025-03-01T00:00:00Z","lastVisitedAt":"2025-03-01T00:10:00Z"})", true, 1, std::nullopt, false},
        {R"("visitedAt":"2025-03-01T00:00:00.250Z"})", false},
        {R"("visitedAt":"2025-03-01T01:00:00+01:00"})", false},
        {R"("visitedAt":null})", false},
        {R"("visitedAt":"2025-03-01T00:00:00Z","visitCount":"2"})", false},
        {R"("visitedAt":"2025-03-01T00:00:00Z","tabID":"not-a-uuid"})", false},
        {R"("visitedAt":"2025-03-01T00:00:00Z","transition":3})", false},
    };
    for (const auto& c : cases) {
        auto visit = archive::decodeLine(head + c.tail);
        ASSERT_EQ(visit.has_value(), c.reads) << c.tail;
        // A refused line has no visit to look into.
        if (!visit) continue;
        EXPECT_EQ(visit->visitCount, c.visitCount) << c.tail;
        EXPECT_EQ(visit->transition, c.transition) << c.tail;
        EXPECT_EQ(visit->lastVisitedAt == visit->visitedAt, c.lastEqualsVisited) << c.tail;
        // `"sensitive":false` reads the same as no key at all.
        EXPECT_FALSE(visit->sensitive.has_value()) << c.tail;
    }
    EXPECT_FALSE(archive::decodeLine(R"({"url":"https://a.example/"})"));
}

TEST(HistoryArchive, DamagedLinesAreSkippedKeptAndWrittenBack) {
    HistoryVisit early = plain();
    HistoryVisit later = plain();
    later.id = "00000000-0000-4000-8000-0000000000AA";
    later.visitedAt = later.lastVisitedAt = at("2025-03-01T15:00:00Z");
    // Has the id of `later` with another title, so the test can tell which of the two lines was
    // kept.
    HistoryVisit repeat = later;
    repeat.title = "second copy";
    std::string garbage = "{\"this is\": not json";
    std::string torn = R"({"id":"00000000-0000-4000-8000-0000000000BB","url":"https:)";
    // The lines count from 0: `later`, a blank, the garbage at 2, `early`, the repeat at 4 and the
    // torn one at 5, without a line break at its end. The blank line takes a number but is not
    // reported as skipped.
    std::string bytes = archive::jsonLine(later) + "\n\n" + garbage + "\n" + archive::jsonLine(early) + "\n" +
                        archive::jsonLine(repeat) + "\n" + torn;

    auto day = archive::decode(bytes);
    ASSERT_EQ(day.visits.size(), 2u);
    EXPECT_EQ(day.visits[0], early);  // sorted by visit time
    EXPECT_EQ(day.visits[1], later);  // the first line of a repeated id wins
    std::vector<SkippedLine> skipped{{2, garbage}, {4, archive::jsonLine(repeat)}, {5, torn}};
    EXPECT_EQ(day.skipped, skipped);

    // The torn line gets a line break when it is written back, so whatever follows starts on its
    // own line.
    auto rewritten = archive::encode(day.visits, day.skipped);
    EXPECT_NE(rewritten.find("\n" + garbage + "\n"), std::string::npos);
    EXPECT_NE(rewritten.find("\n" + torn + "\n"), std::string::npos);
    // A second round must lose nothing: the visits are the same and all three skipped lines are
    // still there.
    auto again = archive::decode(rewritten);
    EXPECT_EQ(again.visits, day.visits);
    EXPECT_EQ(again.skipped.size(), 3u);

    EXPECT_TRUE(archive::decode("").visits.empty());
    EXPECT_EQ(archive::encode({}), "");
}

TEST(HistoryArchive, FileNames) {
    // One second apart, across midnight UTC, the two visits go to different files.
    EXPECT_EQ(archive::fileName(at("2025-03-01T23:59:59Z")), "2025-03-01.jsonl");
    EXPECT_EQ(archive::fileName(at("2025-03-02T00:00:00Z")), "2025-03-02.jsonl");
    // The form is strict: four, two and two digits with dashes, then ".jsonl". The first digit of
    // "２024" is a full-width one and does not count, and a name with a path in it is refused.
    for (const char* name : {"notes.jsonl", "2024-5-01.jsonl", "2024-05-01.json", "2024_05_01.jsonl",
                             "２024-05-01.jsonl", "../05-01.jsonl"}) {
        EXPECT_FALSE(archive::isFileName(name)) << name;
    }
    EXPECT_TRUE(archive::isFileName("2024-05-01.jsonl"));
    // This wider check also takes years beyond four digits and negative ones, but a year still
    // fills at least four characters: "-001" passes, "1" and "-01" do not. Month and day keep
    // their two digits.
    for (const char* name : {"2024-05-01.jsonl", "10000-01-01.jsonl", "-001-11-30.jsonl"}) {
        EXPECT_TRUE(archive::isAnyYearFileName(name)) << name;
    }
    for (const char* name : {"notes.jsonl", "1-01-01.jsonl", "-01-01-01.jsonl", "10000-1-01.jsonl", "2024-05-01.json",
                             "a0000-01-01.jsonl", "--001-01-01.jsonl"}) {
        EXPECT_FALSE(archive::isAnyYearFileName(name)) << name;
    }
    // The message carries the file name and the record number just as they were passed in.
    EXPECT_EQ(HistoryStoreError::corruptArchive("2025-03-01.jsonl", 3).what(),
              std::string("History archive 2025-03-01.jsonl, record 3, could not be read. The original file has been "
                          "preserved."));
}

}  // namespace
}  // namespace vesk
