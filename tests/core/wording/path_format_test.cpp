#include "core/text/graphemes.h"
#include "core/wording/path_format.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(PathFormat, ShortensTheHomeFolder) {
    for (const char* home : {"/home/ada", "/home/ada/"}) {
        EXPECT_EQ(PathFormat::shortened("/home/ada", home), "~") << home;
        EXPECT_EQ(PathFormat::shortened("/home/ada/src/vesk", home), "~/src/vesk") << home;
        EXPECT_EQ(PathFormat::shortened("/home/adam/src", home), "/home/adam/src") << home;
        EXPECT_EQ(PathFormat::shortened("/srv/home/ada", home), "/srv/home/ada") << home;
    }
}

TEST(PathFormat, ShortensPathsUnderTheResolvedHome) {
    TempFolder temp;
    fs::create_directories(temp / "real" / "ada" / "src");
    fs::create_symlink(temp / "real", temp / "home");
    std::string home = (temp / "home" / "ada").string();
    std::string real = fs::canonical(temp / "real" / "ada").string();
    EXPECT_EQ(PathFormat::shortened(real + "/src", home), "~/src");
    EXPECT_EQ(PathFormat::shortened(real, home), "~");
    EXPECT_EQ(PathFormat::shortened(home + "/src", home), "~/src");
    EXPECT_EQ(PathFormat::shortened(real + "x", home), real + "x");
}

TEST(PathFormat, ElidesTheMiddleOfLongPaths) {
    struct Case {
        std::string path;
        std::size_t budget;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/short/path", 40, "/short/path"},
        {"/aaaa/bbbb/cccc/dddd/eeee/ffff", 20, "/\u2026/dddd/eeee/ffff"},
        {"/aaaa/bbbb/cccc/dddd/eeee/ffff", 27, "/\u2026/bbbb/cccc/dddd/eeee/ffff"},
        {"/aaaa/bbbb/cccc/dddd/eeee/ffff", 7, "/\u2026/ffff"},
        {"/a/bbbbbbbb/cccc/dddd", 15, "/a/\u2026/cccc/dddd"},
        {"~/Projects/vesk/src/core", 18, "~/\u2026/vesk/src/core"},
        {"relative/one/two/three", 14, "\u2026/two/three"},
        {"/a/b/verylongfilename.txt", 12, "\u2026/ver\u2026me.txt"},
        {"/\u00E9t\u00E9/\u00E9t\u00E9/\u00E9t\u00E9/\u00E9t\u00E9", 13, "/\u2026/\u00E9t\u00E9/\u00E9t\u00E9"},
        {"averyveryverylongname.md", 10, "ave\u2026" "ame.md"},
    };
    for (const auto& c : cases) {
        std::string shown = PathFormat::middle(c.path, c.budget);
        EXPECT_EQ(shown, c.expected) << c.path << " in " << c.budget;
        EXPECT_LE(graphemes::count(shown), c.budget) << c.path;
    }
}

TEST(PathFormat, TruncatesNamesKeepingShortExtensions) {
    auto within = [](std::size_t budget) {
        return [budget](std::string_view candidate) { return graphemes::count(candidate) <= budget; };
    };
    EXPECT_EQ(PathFormat::truncateName("notes-2026.markdwn", within(14)), "not\u2026" "26.markdwn");
    EXPECT_EQ(PathFormat::truncateName("report-final.markdown", within(14)), "report-\u2026rkdown");
    EXPECT_EQ(PathFormat::truncateName(".bashrc-extended", within(8)), ".bas\u2026" "ded");
    EXPECT_EQ(PathFormat::truncateName("notes.txt", within(9)), "notes.txt");
    EXPECT_EQ(PathFormat::truncateName("notes.txt", within(3)), "\u2026.txt");
    EXPECT_EQ(PathFormat::truncateName("x", within(0), std::string_view("name.json"), "\u2026/"), "\u2026/\u2026.json");
}

}  // namespace
}  // namespace vesk
