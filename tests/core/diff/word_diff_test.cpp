/*
 * Checks the word diff from the bottom up: a line is cut into tokens, the tokens of an old and a
 * new line are compared, the changed ranges are merged, and a whole parsed diff gets these ranges
 * as the emphasis of its lines. Ranges are half-open and count UTF-16 units. Fixed tables cover
 * the small cases, a generated patch compares a large file with its hunks taken alone, and git's
 * own word diff gives the expected ranges for single-token edits.
 */
#include "core/diff/word_diff.h"

#include <cstdlib>
#include <sstream>

#include <unistd.h>

#include "core/diff/line_text.h"
#include "shell_quote.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Ranges = std::vector<TextRange>;
using testing::readFile;
using testing::shellQuoted;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

TEST(WordDiff, TokensCoverTheLineByCharacters) {
    struct Case {
        std::string line;
        std::vector<std::string> tokens;
        std::vector<std::int64_t> starts;  // UTF-16
    };
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"let  x=1;", {"let", "  ", "x", "=", "1", ";"}, {0, 3, 5, 6, 7, 8}},
        {"a_b\t\tc", {"a_b", "\t\t", "c"}, {0, 3, 5}},
        // Letters and numbers of any script; a combining mark stays with its letter.
        {"caf\u00e9 ne\u0301e \u0664\u0662", {"caf\u00e9", " ", "ne\u0301e", " ", "\u0664\u0662"}, {0, 4, 5, 9, 10}},
        // An emoji outside the BMP is one token of two UTF-16 units; a flag is one character.
        {"x\U0001F600\U0001F1E9\U0001F1EA\u00a0y", {"x", "\U0001F600", "\U0001F1E9\U0001F1EA", "\u00a0", "y"}, {0, 1, 3, 7, 8}},
    };
    for (const auto& c : cases) {
        auto tokens = WordDiff::tokens(c.line);
        std::vector<std::string> texts;
        std::vector<std::int64_t> starts;
        std::int64_t end = 0;
        // Each token must start where the one before it ended, and the last must end at the line's
        // length, so the tokens leave no gap and never overlap.
        for (const auto& token : tokens) {
            texts.emplace_back(token.text);
            starts.push_back(token.range.start);
            EXPECT_EQ(token.range.start, end) << c.line;
            end = token.range.end;
        }
        EXPECT_EQ(texts, c.tokens) << c.line;
        EXPECT_EQ(starts, c.starts) << c.line;
        EXPECT_EQ(end, utf16Length(c.line)) << c.line;
    }
}

TEST(WordDiff, RangesOfALinePair) {
    struct Case {
        std::string oldLine, newLine;
        Ranges oldRanges, newRanges;
    };
    // A line that is empty or shares no word with its partner gets no ranges, as marking all of it
    // would tell nothing. In "a X Y d e f" the changes at 2 to 3 and 4 to 5 come out as the single
    // range 2 to 5.
    const std::vector<Case> cases = {
        {"let x = 1", "let x = 2", {{8, 9}}, {{8, 9}}},
        {"ab", "ab cd", {}, {{2, 5}}},
        {"", "abc", {}, {}},
        {"abc", "", {}, {}},
        {"alpha beta", "gamma delta", {}, {}},  // both rewritten
        {"a b c d e f", "a X Y d e f", {{2, 5}}, {{2, 5}}},  // joined across one space
        {"f(a, b)", "f(a, c)", {{5, 6}}, {{5, 6}}},
        // Equal under canonical equivalence: composed and decomposed é.
        {"caf\u00e9 x", "cafe\u0301 y", {{5, 6}}, {{6, 7}}},
        // After an emoji, offsets count UTF-16 units.
        {"\U0001F600 one two", "\U0001F600 one three", {{7, 10}}, {{7, 12}}},
    };
    for (const auto& c : cases) {
        auto [oldRanges, newRanges] = WordDiff::ranges(c.oldLine, c.newLine);
        EXPECT_EQ(oldRanges, c.oldRanges) << c.oldLine << " | " << c.newLine;
        EXPECT_EQ(newRanges, c.newRanges) << c.oldLine << " | " << c.newLine;
    }
}

std::string words(int count, const std::string& last) {
    std::string line;
    // The last word is added as given, without a semicolon of its own, so the caller decides how
    // many tokens it makes.
    for (int i = 0; i < count; ++i) line += i + 1 == count ? last : std::string(1, static_cast<char>('a' + i % 26)) + ";";
    return line;
}

TEST(WordDiff, ComparesWithinTheCellBudget) {
    // 200 tokens: 99 pairs of letter and ";" plus two tokens at the end.
    std::string old200 = words(100, "zz;");
    std::string new200 = words(100, "yy;");
    ASSERT_EQ(WordDiff::tokens(old200).size(), 200u);
    auto [oldRanges, newRanges] = WordDiff::ranges(old200, new200);
    // The 99 pairs before the last word take 198 units, so "zz" lies at 198 to 200 and the final
    // semicolon is unchanged.
    EXPECT_EQ(oldRanges, (Ranges{{198, 200}}));
    EXPECT_EQ(newRanges, (Ranges{{198, 200}}));

    // One more semicolon is one more token. 200 by 200 tokens make 40000 cells and are still
    // compared; 201 by 200 make 40200, and the pair gets no ranges at all, although only its end
    // differs.
    std::string old201 = old200 + ";";
    ASSERT_EQ(WordDiff::tokens(old201).size(), 201u);
    auto [none1, none2] = WordDiff::ranges(old201, new200);
    EXPECT_TRUE(none1.empty());
    EXPECT_TRUE(none2.empty());
}

TEST(WordDiff, MergesAcrossWhiteSpaceOnly) {
    // The tokens lie at aa 0-2, bb 3-5, the comma 5-6, cc 7-9 and dd 11-13. The ranges are passed
    // out of order on purpose: aa joins bb and cc joins dd over blanks, while the comma keeps the
    // two results apart.
    auto tokens = WordDiff::tokens("aa bb, cc  dd");
    EXPECT_EQ(WordDiff::merged({{11, 13}, {0, 2}, {3, 5}, {7, 9}}, tokens), (Ranges{{0, 5}, {7, 13}}));
    EXPECT_EQ(WordDiff::merged({{0, 2}, {2, 3}}, WordDiff::tokens("aa bb")), (Ranges{{0, 3}}));
    EXPECT_TRUE(WordDiff::merged({}, tokens).empty());
}

TEST(WordDiff, EmphasizesPairedLinesOnly) {
    // Within a block of changes the first removed line pairs with the first added one, the second
    // with the second. "+let c = 9" is left without a partner, and the note after "-tail x" ends
    // its block, so "+tail y" is not compared with it.
    FileDiff diff = DiffParser::parse(
        "@@ -1,7 +1,7 @@\n"
        "-let a = 1\n-let b = 2\n+let a = 3\n+let b = 2 + 0\n+let c = 9\n"
        " same\n"
        "-tail x\n\\ No newline at end of file\n+tail y\n"
        "+alone z\n");
    FileDiff emphasized = WordDiff::emphasize(diff);
    std::vector<Ranges> got;
    for (const auto& line : emphasized.hunks[0].lines) got.push_back(line.emphasis);
    // "let b = 2" has nothing to mark, while its new form marks " + 0", units 9 to 13.
    EXPECT_EQ(got, (std::vector<Ranges>{{{8, 9}}, {}, {{8, 9}}, {{9, 13}}, {}, {}, {}, {}, {}, {}}));
    // Nothing else changes.
    for (auto& line : emphasized.hunks[0].lines) line.emphasis.clear();
    EXPECT_EQ(emphasized, diff);
}

// A file of many hunks is compared a run of hunks at a time: each hunk comes out as it does alone.
TEST(WordDiff, LargeFileEmphasizesAsEachHunkAlone) {
    std::string patch;
    for (int n = 0; n < 900; ++n) {
        // The hunk headers give no counts and their numbers may overlap; the parser reads a hunk
        // up to the next header, so neither matters here.
        patch += "@@ -" + std::to_string(n * 20 + 1) + " +" + std::to_string(n * 20 + 1) + " @@\n";
        // A hunk of several thousand lines now and then, the rest small.
        int pairs = n % 300 == 7 ? 2500 : 1 + n % 4;
        for (int k = 0; k < pairs; ++k) patch += "-let v" + std::to_string(k) + " = f(" + std::to_string(n) + ")\n";
        for (int k = 0; k < pairs; ++k) patch += "+let v" + std::to_string(k) + " = g(" + std::to_string(n) + ")\n";
        patch += " same\n";
    }
    FileDiff plain = DiffParser::parse(patch);
    FileDiff emphasized = WordDiff::emphasize(plain);
    ASSERT_EQ(emphasized.hunks.size(), plain.hunks.size());
    std::size_t marked = 0;
    for (std::size_t h = 0; h < plain.hunks.size(); ++h) {
        FileDiff alone;
        // The parsed hunk is copied, not parsed again, so that its id and line ids stay the same
        // and whole hunks can be compared.
        alone.hunks.push_back(plain.hunks[h]);
        EXPECT_EQ(emphasized.hunks[h], WordDiff::emphasize(alone).hunks[0]) << h;
        for (const auto& line : emphasized.hunks[h].lines) marked += !line.emphasis.empty();
    }
    EXPECT_EQ(marked, plain.lineCount() - plain.hunks.size());  // every pair but the unchanged lines
}

// git's word diff, with our tokens' rule as its regex, as the oracle for single-token edits.
TEST(WordDiff, AgreesWithGitOnSingleTokenEdits) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"    return count + 1;", "    return count + 2;"},
        {"int total = add(a, b);", "int total = sum(a, b);"},
        {"if (x < limit) {", "if (x <= limit) {"},
        {"const char* name = \"old\";", "const char* name = \"new\";"},
        {"for (auto& item : items) {", "for (auto& entry : items) {"},
        {"x = y", "x = y_z"},
    };
    TempFolder folder;
    for (const auto& [oldLine, newLine] : pairs) {
        writeFile(folder / "a", oldLine + "\n");
        writeFile(folder / "b", newLine + "\n");
        fs::path out = folder / "out";
        std::string command = "cd " + shellQuoted(folder.path().string()) +
                              " && git diff --no-index --word-diff=porcelain --word-diff-regex='[[:alnum:]_]+|[^[:space:]]' a b > out";
        // The exit status is not checked: git diff --no-index returns 1 when the files differ,
        // which they do for each pair.
        std::system(command.c_str());
        std::istringstream porcelain(readFile(out));
        std::string row;
        std::int64_t oldAt = 0, newAt = 0;
        Ranges gitOld, gitNew;
        // The "--- a/a" and "+++ b/b" lines before the first hunk would otherwise be read as
        // removed and added words.
        bool inHunk = false;
        while (std::getline(porcelain, row)) {
            if (row.starts_with("@@")) {
                inHunk = true;
                continue;
            }
            // In the porcelain format a lone "~" stands for a line break of the input.
            if (!inHunk || row.empty() || row == "~") continue;
            // The first character is the marker. Byte lengths serve as UTF-16 lengths here because
            // the sample lines are plain ASCII.
            auto length = static_cast<std::int64_t>(row.size() - 1);
            // Unchanged text moves both positions, changed text only its own side. For "x < limit"
            // becoming "x <= limit" git reports just an added "=", so the old side has no range
            // and the new one has 7 to 8.
            if (row[0] == ' ') {
                oldAt += length;
                newAt += length;
            } else if (row[0] == '-') {
                gitOld.push_back({oldAt, oldAt + length});
                oldAt += length;
            } else if (row[0] == '+') {
                gitNew.push_back({newAt, newAt + length});
                newAt += length;
            }
        }
        auto [oldRanges, newRanges] = WordDiff::ranges(oldLine, newLine);
        EXPECT_EQ(oldRanges, gitOld) << oldLine;
        EXPECT_EQ(newRanges, gitNew) << newLine;
    }
}

}  // namespace
}  // namespace vesk
