#include "core/transcripts/file_patch.h"

#include "support/testing.h"

namespace vesk {
namespace {

using Hunk = FilePatch::Hunk;

std::vector<std::string> lines(int count, const std::string& line) { return std::vector<std::string>(count, line); }

TEST(FilePatch, HunkHeadersReadLikeTheUnifiedFormat) {
    struct Case {
        std::string header;
        std::optional<std::array<std::int64_t, 4>> numbers;
    } cases[] = {
        {"@@ -3,4 +5,6 @@", {{3, 4, 5, 6}}},
        {"@@ -3 +3 @@", {{3, 1, 3, 1}}},
        {"@@ -0,0 +1,2 @@", {{0, 0, 1, 2}}},
        {"@@ -7 +7,2 @@ int main() {", {{7, 1, 7, 2}}},
        {"@@ -1,99999999999999999999 +1 @@", {{1, 1, 1, 1}}},
        {"@@@ -1,2 +1,2 @@@", std::nullopt},
        {" @@ -1 +1 @@", std::nullopt},
        {"@@ -1, +1 @@", std::nullopt},
        {"@@ -a +1 @@", std::nullopt},
    };
    for (const auto& c : cases) {
        auto patch = FilePatch::unified(c.header + "\n+x\n", "f");
        if (!c.numbers) {
            EXPECT_FALSE(patch) << c.header;
            continue;
        }
        ASSERT_TRUE(patch) << c.header;
        const Hunk& hunk = patch->hunks.at(0);
        EXPECT_EQ((std::array{hunk.oldStart, hunk.oldLines, hunk.newStart, hunk.newLines}), *c.numbers) << c.header;
    }
}

TEST(FilePatch, UnifiedKeepsBodyLinesOnly) {
    const std::string diff =
        "diff --git a/f b/f\n--- a/f\n+++ b/f\n"
        "@@ -1,3 +1,3 @@\n"
        " context\n"
        "--- removed line that looks like a header\n"
        "+++ added line that looks like a header\n"
        "\n"
        "stray text\n"
        "\\ No newline at end of file\n"
        "+\u0301 starts with a combining mark\n";
    auto patch = FilePatch::unified(diff, "f");
    ASSERT_TRUE(patch);
    ASSERT_EQ(patch->hunks.size(), 1u);
    EXPECT_EQ(patch->hunks[0].lines,
              (std::vector<std::string>{" context", "--- removed line that looks like a header",
                                        "+++ added line that looks like a header", "\\ No newline at end of file",
                                        "+\u0301 starts with a combining mark"}));
    EXPECT_EQ(patch->additions, 2);
    EXPECT_EQ(patch->deletions, 1);
    EXPECT_FALSE(FilePatch::unified("--- a/f\n+++ b/f\n", "f"));
    EXPECT_FALSE(FilePatch::unified("", "f"));
}

TEST(FilePatch, CrlfTextGivesTheSamePatchAsLfText) {
    const std::string lf = "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n a\n-b\n+c\n@@ -9 +9 @@\n-x\n+y\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto fromLf = FilePatch::unified(lf, "f");
    auto fromCrlf = FilePatch::unified(crlf, "f");
    ASSERT_TRUE(fromCrlf);
    EXPECT_EQ(fromCrlf, fromLf);
    EXPECT_EQ(fromCrlf->hunks.size(), 2u);
    EXPECT_EQ(fromCrlf->additions, 2);
    EXPECT_EQ(fromCrlf->deletions, 2);
    EXPECT_EQ(fromCrlf->hunks[0].lines, (std::vector<std::string>{" a", "-b", "+c"}));

    auto whole = FilePatch::whole("one\r\ntwo\r\n", "f", true);
    EXPECT_EQ(whole.hunks.at(0).lines, (std::vector<std::string>{"+one", "+two"}));
    EXPECT_EQ(whole.hunks[0].newLines, 2);
}

TEST(FilePatch, KeepsAtMostFourHundredLines) {
    struct Case {
        const char* what;
        std::vector<Hunk> hunks;
        std::vector<std::size_t> kept;
        std::int64_t additions;
        bool truncated;
    } cases[] = {
        {"one hunk of 401", {{0, 0, 1, 401, lines(401, "+a")}}, {400}, 401, true},
        {"two hunks of 300", {{1, 300, 1, 300, lines(300, "+a")}, {400, 300, 400, 300, lines(300, "+a")}}, {300, 100}, 600, true},
        {"exactly 400 then an empty hunk", {{0, 0, 1, 400, lines(400, "+a")}, {9, 0, 9, 0, {}}}, {400}, 400, true},
        {"exactly 400", {{0, 0, 1, 400, lines(400, "+a")}}, {400}, 400, false},
    };
    for (const auto& c : cases) {
        FilePatch patch("f", c.hunks);
        std::vector<std::size_t> kept;
        for (const auto& hunk : patch.hunks) kept.push_back(hunk.lines.size());
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_EQ(patch.additions, c.additions) << c.what;
        EXPECT_EQ(patch.truncated, c.truncated) << c.what;
    }
    FilePatch cut("f", {{1, 300, 1, 300, lines(300, "-a")}, {400, 300, 400, 300, lines(300, "-a")}});
    EXPECT_EQ(cut.hunks[1].oldLines, 300);
}

TEST(FilePatch, WholeContentIsOneHunk) {
    auto added = FilePatch::whole("a\nb\n", "f", true);
    ASSERT_EQ(added.hunks.size(), 1u);
    EXPECT_EQ(added.hunks[0], (Hunk{0, 0, 1, 2, {"+a", "+b"}}));
    EXPECT_EQ(added.additions, 2);
    auto removed = FilePatch::whole("a\nb", "f", false);
    EXPECT_EQ(removed.hunks[0], (Hunk{1, 2, 0, 0, {"-a", "-b"}}));
    EXPECT_EQ(removed.deletions, 2);
    auto empty = FilePatch::whole("", "f", true);
    EXPECT_EQ(empty.hunks.at(0), (Hunk{0, 0, 1, 0, {}}));
    EXPECT_EQ(empty.additions, 0);
}

TEST(FilePatch, StructuredHunksSkipWhatDoesNotRead) {
    Json hunks = Json::parse(R"([
        {"oldStart": 1, "oldLines": 2, "newStart": 1, "newLines": 3, "lines": [" a", "-b", "+c", "+d"]},
        {"oldStart": 5},
        {"lines": ["+x", 3]},
        {"lines": ["+only"], "oldStart": "7", "newLines": 1.5}
    ])");
    auto patch = FilePatch::structured("f", hunks);
    ASSERT_TRUE(patch);
    ASSERT_EQ(patch->hunks.size(), 2u);
    EXPECT_EQ(patch->hunks[0], (Hunk{1, 2, 1, 3, {" a", "-b", "+c", "+d"}}));
    EXPECT_EQ(patch->hunks[1], (Hunk{0, 0, 0, 0, {"+only"}}));
    EXPECT_EQ(patch->additions, 3);
    EXPECT_FALSE(FilePatch::structured("f", Json::array()));
    EXPECT_FALSE(FilePatch::structured("f", Json::parse(R"([{"oldStart": 1}])")));
    EXPECT_FALSE(FilePatch::structured("f", Json("not a list")));
}

}  // namespace
}  // namespace vesk
