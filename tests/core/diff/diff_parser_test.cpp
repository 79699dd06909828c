#include "core/diff/file_diff.h"

#include <cstdlib>
#include <limits>
#include <sstream>

#include <unistd.h>

#include "shell_quote.h"
#include "support/folders.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Kind = DiffLine::Kind;
using testing::readFile;
using testing::shellQuoted;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

struct Shown {
    Kind kind;
    std::optional<std::int64_t> oldNumber, newNumber;
    std::string text;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown(const DiffHunk& hunk) {
    std::vector<Shown> lines;
    for (const auto& line : hunk.lines) lines.push_back({line.kind, line.oldNumber, line.newNumber, line.text});
    return lines;
}

TEST(DiffParser, ReadsHeadersAndNumbersLines) {
    constexpr auto none = std::nullopt;
    struct Case {
        std::string patch;
        std::vector<std::pair<std::string, std::string>> headers;  // header, context
        std::vector<Shown> firstHunk;
    };
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"Binary files a/x.png and b/x.png differ\n", {}, {}},
        {"@@ -0,0 +1,3 @@\n+a\n+b\n+c\n", {{"@@ \u22120,0 +1,3 @@", ""}},
         {{Kind::added, none, 1, "a"}, {Kind::added, none, 2, "b"}, {Kind::added, none, 3, "c"}}},
        {"@@ -5 +5 @@\n-x\n+y\n", {{"@@ \u22125 +5 @@", ""}},
         {{Kind::removed, 5, none, "x"}, {Kind::added, none, 5, "y"}}},
        {"@@ -12,7 +12,9 @@ func load()  \t\n \n", {{"@@ \u221212,7 +12,9 @@", "func load()"}},
         {{Kind::context, 12, 12, ""}}},
        // After the first header, "---" and "+++" are a removed and an added line.
        {"diff --git a/f b/f\nindex 1..2\n--- a/f\n+++ b/f\n@@ -1 +1 @@\n---x\n+++y\n", {{"@@ \u22121 +1 @@", ""}},
         {{Kind::removed, 1, none, "--x"}, {Kind::added, none, 1, "++y"}}},
        // A note takes no number; empty and unknown lines are skipped; counts do not end a hunk.
        {"@@ -1,1 +1,1 @@\n-a\n\\ No newline at end of file\n\n?junk\n+a\n c\n", {{"@@ \u22121,1 +1,1 @@", ""}},
         {{Kind::removed, 1, none, "a"}, {Kind::note, none, none, "No newline at end of file"},
          {Kind::added, none, 1, "a"}, {Kind::context, 2, 2, "c"}}},
        // A carriage return stays in the text; one ending a header is not part of its context.
        {"@@ -1 +1 @@ f\r\n-a\r\n+b\r\n", {{"@@ \u22121 +1 @@", "f"}},
         {{Kind::removed, 1, none, "a\r"}, {Kind::added, none, 1, "b\r"}}},
        // Not a whole-line header: a break inside the context, a missing space, a signed number.
        {"@@ -1 +1 @@ a\rb\n@@ -1 +1@@\n@@ -+1 +1 @@\n+x\n", {}, {}},
        // Numbers past 64 bits read as 0; a count past them is left out.
        {"@@ -99999999999999999999,1 +3,99999999999999999999 @@\n x\n", {{"@@ \u22120,1 +3 @@", ""}},
         {{Kind::context, 0, 3, "x"}}},
        // Numbers stop at the largest instead of wrapping.
        {"@@ -9223372036854775807 +1 @@\n a\n b\n", {{"@@ \u22129223372036854775807 +1 @@", ""}},
         {{Kind::context, std::numeric_limits<std::int64_t>::max(), 1, "a"},
          {Kind::context, std::numeric_limits<std::int64_t>::max(), 2, "b"}}},
        // Cut mid-line, with nothing before the header but junk.
        {"garbage\x01\xff\n@@ -3,2 +3,2 @@\n-ab\xe2\x82", {{"@@ \u22123,2 +3,2 @@", ""}},
         {{Kind::removed, 3, none, "ab\xe2\x82"}}},
    };
    for (const auto& c : cases) {
        FileDiff diff = DiffParser::parse(c.patch);
        ASSERT_EQ(diff.hunks.size(), c.headers.size()) << c.patch;
        for (std::size_t i = 0; i < c.headers.size(); ++i) {
            EXPECT_EQ(diff.hunks[i].id, static_cast<int>(i));
            EXPECT_EQ(diff.hunks[i].header, c.headers[i].first) << c.patch;
            EXPECT_EQ(diff.hunks[i].context, c.headers[i].second) << c.patch;
        }
        if (!c.headers.empty()) {
            EXPECT_EQ(shown(diff.hunks[0]), c.firstHunk) << c.patch;
        }
    }
}

TEST(DiffParser, LineIdsRunOverTheWholeFile) {
    FileDiff diff = DiffParser::parse("@@ -1,2 +1,2 @@\n-a\n+b\n\n@@ -10 +10 @@ g\n c\n");
    ASSERT_EQ(diff.hunks.size(), 2u);
    std::vector<int> ids;
    for (const auto& hunk : diff.hunks)
        for (const auto& line : hunk.lines) ids.push_back(line.id);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(diff.hunks[1].lines[0].oldNumber, 10);
    EXPECT_EQ(diff.lineCount(), 3u);
}

// A patch past a megabyte, read in parts cut at hunk headers, reads as its hunks do one by one:
// lines that only look like headers never start a part, ids run on over the parts.
TEST(DiffParser, LargePatchReadsAsItsHunksOneByOne) {
    const std::vector<std::string> shapes = {
        " ctx\n-old line one\n+new line one\n ctx\n",
        // Lines after a header that are not whole headers belong to the hunk before.
        " a\n@@ -1 +1@@\n-b\n@@ -1 +1 @@ x\ry\n+c\n@@ -+1 +1 @@\n d\n",
        // A context line holding a header after its marker, a note, a carriage return.
        " @@ -1 +1 @@\n-e\r\n\\ No newline at end of file\n+f\r\n",
        "+" + std::string(3000, 'x') + "\n",
    };
    std::string patch = "diff --git a/f b/f\n--- a/f\n+++ b/f\n";
    std::vector<std::string> hunks;
    for (int n = 0; patch.size() < (1u << 20) + 3000; ++n) {
        std::string hunk = "@@ -" + std::to_string(n * 10 + 1) + ",3 +" + std::to_string(n * 10 + 2) + ",4 @@ f" +
                           std::to_string(n) + "()\n";
        for (int k = 0; k <= n % 7; ++k) hunk += shapes[std::size_t(n + k) % shapes.size()];
        hunks.push_back(hunk);
        patch += hunk;
    }
    FileDiff whole = DiffParser::parse(patch);
    ASSERT_EQ(whole.hunks.size(), hunks.size());
    int nextLine = 0;
    for (std::size_t h = 0; h < hunks.size(); ++h) {
        FileDiff alone = DiffParser::parse(hunks[h]);
        ASSERT_EQ(alone.hunks.size(), 1u);
        const DiffHunk& hunk = whole.hunks[h];
        EXPECT_EQ(hunk.id, static_cast<int>(h));
        EXPECT_EQ(hunk.header, alone.hunks[0].header) << h;
        EXPECT_EQ(hunk.context, alone.hunks[0].context) << h;
        EXPECT_EQ(shown(hunk), shown(alone.hunks[0])) << h;
        for (const auto& line : hunk.lines) EXPECT_EQ(line.id, nextLine++) << h;
    }
    EXPECT_EQ(whole.lineCount(), static_cast<std::size_t>(nextLine));
}

// A scratch repository holding copies of this project's sources.
class Scratch {
public:
    Scratch() { git("init -q -b main . && git config user.email dev@example.com && git config user.name Dev"); }
    std::string git(const std::string& command) const {
        fs::path out = folder_.path().parent_path() / ("diff-out-" + std::to_string(::getpid()));
        std::string line = "cd " + shellQuoted(folder_.path().string()) + " && (git " + command + ") > " + shellQuoted(out) + " 2>&1";
        int status = std::system(line.c_str());
        std::string text = readFile(out);
        fs::remove(out);
        EXPECT_EQ(status, 0) << command << "\n" << text;
        return text;
    }
    fs::path operator/(const std::string& name) const { return folder_ / name; }

private:
    TempFolder folder_;
};

// Every second line of every seventh group of lines edited, to give several hunks.
std::string edited(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n % 23 == 5) out += line + " // changed\n";
        else if (n % 31 == 7) continue;
        else out += line + "\n";
        if (n % 29 == 11) out += "    added();\n";
    }
    return out;
}

TEST(DiffParser, MatchesGitOnRealEdits) {
    Scratch repo;
    const fs::path sources = testing::fixturesFolder().parent_path().parent_path() / "src";
    const std::vector<std::string> names = {"core/diff/word_diff.cpp", "core/diff/file_diff.cpp",
                                            "core/transcripts/file_patch.cpp", "core/base/json.cpp"};
    for (std::size_t i = 0; i < names.size(); ++i) writeFile(repo / ("f" + std::to_string(i) + ".cpp"), readFile(sources / names[i]));
    writeFile(repo / "crlf.txt", "one\r\ntwo\r\nthree\r\n");
    writeFile(repo / "image.bin", std::string("\x89PNG\0\0\x01", 7));
    writeFile(repo / "mode.sh", "echo hi\n");
    repo.git("add -A && git commit -qm base");

    writeFile(repo / "f0.cpp", edited(readFile(repo / "f0.cpp")));
    std::string cut = edited(readFile(repo / "f1.cpp"));
    writeFile(repo / "f1.cpp", cut.substr(0, cut.size() - 1));  // no final line feed
    writeFile(repo / "f2.cpp", edited(readFile(repo / "f2.cpp")));
    repo.git("mv f3.cpp renamed.cpp");
    writeFile(repo / "renamed.cpp", edited(readFile(repo / "renamed.cpp")));
    writeFile(repo / "crlf.txt", "one\r\n2\r\nthree\r\nfour");
    writeFile(repo / "image.bin", std::string("\x89PNG\0\0\x02", 7));
    fs::permissions(repo / "mode.sh", fs::perms(0755));
    repo.git("add -A");

    std::istringstream numstat(repo.git("diff --cached -M --numstat"));
    std::string row;
    int files = 0;
    while (std::getline(numstat, row)) {
        std::istringstream fields(row);
        std::string added, removed, path, arrow, renamedTo;
        fields >> added >> removed >> path >> arrow >> renamedTo;
        if (arrow == "=>") path += " " + renamedTo;  // both sides of a rename
        std::string patch = repo.git("diff --cached -M --no-ext-diff --no-textconv -- " + path);
        FileDiff diff = DiffParser::parse(patch);
        ++files;
        if (added == "-") {
            EXPECT_TRUE(diff.hunks.empty()) << path;
            continue;
        }
        std::int64_t additions = 0, deletions = 0;
        for (const auto& hunk : diff.hunks) {
            // Numbers run on from the hunk's start, each side counting its own lines.
            std::int64_t oldNext = -1, newNext = -1;
            for (const auto& line : hunk.lines) {
                if (line.oldNumber) {
                    if (oldNext >= 0) {
                        EXPECT_EQ(*line.oldNumber, oldNext) << path;
                    }
                    oldNext = *line.oldNumber + 1;
                }
                if (line.newNumber) {
                    if (newNext >= 0) {
                        EXPECT_EQ(*line.newNumber, newNext) << path;
                    }
                    newNext = *line.newNumber + 1;
                }
                additions += line.kind == Kind::added;
                deletions += line.kind == Kind::removed;
                if (line.kind == Kind::note) {
                    EXPECT_EQ(line.text, "No newline at end of file") << path;
                }
            }
        }
        EXPECT_EQ(std::to_string(additions), added) << path;
        EXPECT_EQ(std::to_string(deletions), removed) << path;
        if (path == "crlf.txt") {
            ASSERT_FALSE(diff.hunks.empty());
            EXPECT_EQ(diff.hunks[0].lines[1].text, "two\r");
        }
    }
    EXPECT_EQ(files, 7);
}

}  // namespace
}  // namespace vesk
