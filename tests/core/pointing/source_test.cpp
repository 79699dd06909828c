/*
 * Checks the way from a source location reported by a page to a file in the project, and the
 * fallback that looks a component name up with git grep. The fixture builds a small project in a
 * temporary folder, with one file and one link target outside it, so that a refusal is due to
 * where a path leads and not to a missing file. The lookup test adds more files and makes the
 * project a git repository.
 */
#include <fstream>

#include "core/pointing/source.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

struct SourceTest : ::testing::Test {
    testing::TempFolder folder;
    fs::path root = folder / "shop";
    void SetUp() override {
        write(root / "src/App.tsx", "export function App() {}\n");
        write(root / "src/data.json", "{}");
        write(root / "node_modules/x/index.js", "");
        write(root / ".cache/a.js", "");
        write(folder / "outside.tsx", "");
        // The link sits inside the project but its target does not, so resolving must judge the
        // target.
        fs::create_symlink(folder / "outside.tsx", root / "src/Link.tsx");
    }
};

TEST_F(SourceTest, ResolvesReportedFilesInsideTheProjectOnly) {
    // Absolute paths are reported with links resolved, while root may still contain some; both
    // spellings have to meet.
    std::string real = fs::canonical(root).string();
    struct Case {
        std::string reported;
        std::optional<std::string> relative;
    };
    // The accepted forms lose their scheme, query, fragment, percent-encoding and outer
    // whitespace. The last entry passes its length of 13 because a plain literal would end at the
    // zero byte and leave the valid src/App.tsx.
    const std::vector<Case> cases = {
        {"webpack-internal:///./src/App.tsx?abc=1", "src/App.tsx"},
        {"/@fs" + real + "/src/App.tsx", "src/App.tsx"},
        {"file://" + real + "/src/App.tsx#L1", "src/App.tsx"},
        {"webpack://" + real + "/src/App.tsx", "src/App.tsx"},
        {"  src/%41pp.tsx\n", "src/App.tsx"},
        {"src/data.json", std::nullopt},
        {"node_modules/x/index.js", std::nullopt},
        {".cache/a.js", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"../outside.tsx", std::nullopt},
        {"src/../../outside.tsx", std::nullopt},
        {"src/Link.tsx", std::nullopt},
        {"src/Missing.tsx", std::nullopt},
        {"src", std::nullopt},
        {"", std::nullopt},
        {std::string("src/App.tsx\0x", 13), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SourceResolver::relativePath(c.reported, root), c.relative) << c.reported;
}

TEST(SourceProbeResult, ReadsOnlyWellFormedFields) {
    // A line given as 12.0 counts as the whole number 12, while column 0 is dropped, as columns
    // start at 1.
    auto result = SourceProbeResult::fromScript(Json::parse(
        R"({"component":"Buy$Button","fileName":"src/App.tsx","line":12.0,"column":0,"method":"svelteMeta"})"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->component, "Buy$Button");
    EXPECT_EQ(result->line, 12);
    EXPECT_FALSE(result->column);
    EXPECT_EQ(result->method, SourceRef::Method::svelteMeta);
    // Each bad field is dropped by itself, so an object with nothing usable gives an empty result,
    // whereas a null gives no result at all.
    auto hostile = SourceProbeResult::fromScript(Json::parse(R"({"component":".*","fileName":"","line":"3","method":"guess"})"));
    ASSERT_TRUE(hostile);
    EXPECT_EQ(*hostile, SourceProbeResult{});
    EXPECT_FALSE(SourceProbeResult::fromScript(Json()));
}

TEST(ComponentLookup, AcceptsOnlyPlainNames) {
    EXPECT_EQ(ComponentLookup::validName("\t$Button "), "$Button");
    // None of these may reach the search, where signs such as the bar or the brackets could act as
    // pattern syntax. The length limit is 80, so 81 letters fail.
    for (const std::string& bad : {std::string("my-button"), std::string("9Lives"), std::string(), std::string("a|b"),
                                   std::string("(function|class)"), std::string(81, 'a')})
        EXPECT_FALSE(ComponentLookup::validName(bad)) << bad;
    EXPECT_TRUE(ComponentLookup::validName(std::string(80, 'a')));
}

TEST_F(SourceTest, FindsOneToThreeDefinitionsWithGitGrep) {
    auto git = GitTool::shared();
    ASSERT_TRUE(git) << "git is needed";
    write(root / "src/Card.tsx", "const Card = () => null;\n");
    write(root / "src/other/Card.vue", "// nothing\nexport class Card {}\n");
    write(root / "src/Dollar.tsx", "\nfunction $Button(props) {}\n");
    // Four definitions are one more than the lookup accepts; it then returns none instead of a
    // choice of three.
    for (int i = 0; i < 4; ++i) write(root / ("src/many" + std::to_string(i) + ".js"), "let Many = 1;\n");
    // Both names merely begin with Button, and the file above defines $Button, so a search for
    // Button must find nothing.
    write(root / "src/Decoy.tsx", "function ButtonGroup() {}\nconst Buttons = 2;\n");
    ASSERT_TRUE(git->run({"init", "-q"}, root.string(), 10));
    // git grep searches tracked files by default, so without this step the lookups would come back
    // empty.
    ASSERT_TRUE(git->run({"add", "-A"}, root.string(), 10));

    auto one = ComponentLookup::find("App", root, git);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (SourceRef{"src/App.tsx", 1, std::nullopt, "App", SourceRef::Method::gitGrep}));
    auto two = ComponentLookup::find("Card", root, git);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].path, "src/other/Card.vue");
    // The first line of that file is a comment and lines count from 1.
    EXPECT_EQ(two[1].line, 2);
    auto dollar = ComponentLookup::find("$Button", root, git);
    ASSERT_EQ(dollar.size(), 1u);
    EXPECT_EQ(dollar[0].path, "src/Dollar.tsx");
    EXPECT_TRUE(ComponentLookup::find("Many", root, git).empty());
    EXPECT_TRUE(ComponentLookup::find("Button", root, git).empty());
    EXPECT_TRUE(ComponentLookup::find(".*", root, git).empty());
    EXPECT_TRUE(ComponentLookup::find("App", root, std::nullopt).empty());
}

}  // namespace
}  // namespace vesk
