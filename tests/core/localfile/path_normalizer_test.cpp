/*
 * Checks PathNormalizer on a real temporary folder with links and on literal paths, then checks
 * that BackgroundIO runs its jobs away from the main loop. The tests that touch the disk build
 * their expected paths on the canonical form of the temporary folder, because normalize resolves
 * links in all parts of a path.
 */
#include <unistd.h>

#include <filesystem>

#include "core/localfile/background_io.h"
#include "core/localfile/path_normalizer.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

const std::string kComposed = "caf\xC3\xA9";     // café, é as one code point
const std::string kDecomposed = "cafe\xCC\x81";  // café, e + combining acute

TEST(PathNormalizer, ResolvesLinksAndKeepsMissingTails) {
    TempFolder folder;
    auto real = fs::canonical(folder.path()).string();
    fs::create_directories(folder / "real" / "sub");
    fs::create_symlink(folder / "real", folder / "link");

    EXPECT_EQ(PathNormalizer::normalize("/"), "/");
    // The link is replaced by its target and the trailing slash goes.
    EXPECT_EQ(PathNormalizer::normalize((folder / "link" / "sub/").string()), real + "/real/sub");
    // Only the path up to "link" exists. That part is resolved and the missing "new/dir" is
    // appended as written.
    EXPECT_EQ(PathNormalizer::normalize((folder / "link" / "new" / "dir").string()), real + "/real/new/dir");
    // "x" does not exist, yet "x/.." still cancels out and leaves "sub".
    EXPECT_EQ(PathNormalizer::normalize((folder / "link" / "." / "x" / ".." / "sub").string()), real + "/real/sub");
    EXPECT_EQ(PathNormalizer::normalize("//.."), "/");

    // The working directory belongs to the whole process, so it is put back before other tests
    // run.
    auto previous = fs::current_path();
    fs::current_path(folder / "link");
    EXPECT_EQ(PathNormalizer::normalize("a/../sub"), real + "/real/sub");
    fs::current_path(previous);
}

TEST(PathNormalizer, CanonicallyEquivalentNamesMeetOnOneSpelling) {
    TempFolder folder;
    auto real = fs::canonical(folder.path()).string();
    fs::create_directories(folder / kDecomposed / "src");

    // The folder exists in its decomposed spelling: both spellings resolve to it.
    EXPECT_EQ(PathNormalizer::normalize((folder / kComposed / "src").string()), real + "/" + kDecomposed + "/src");
    EXPECT_EQ(PathNormalizer::normalize((folder / kDecomposed / "src").string()), real + "/" + kDecomposed + "/src");
    // Missing in both spellings: the composed spelling, whichever was written.
    EXPECT_EQ(PathNormalizer::normalize((folder / "gone" / kDecomposed).string()), real + "/gone/" + kComposed);
    EXPECT_EQ(PathNormalizer::normalize((folder / "gone" / kComposed).string()), real + "/gone/" + kComposed);
}

TEST(PathNormalizer, ContainmentAndRelativePaths) {
    struct Case {
        const char* folder;
        std::string path;
        bool contains;
        std::string relative;
    };
    // "/ab" starts with the text "/a" but is not inside it: a match must end at a separator. An
    // empty relative path means either the folder itself or a path outside it, so only contains
    // tells the two apart.
    const Case cases[] = {
        {"/a", "/a/b", true, "b"},
        {"/a/", "/a/b", true, "b"},
        {"/a", "/a", true, ""},
        {"/a", "/ab", false, ""},
        {"/a", "/", false, ""},
        {"/", "/a", true, "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathNormalizer::contains(c.folder, c.path), c.contains) << c.folder << " " << c.path;
        EXPECT_EQ(PathNormalizer::relative(c.path, c.folder), c.relative) << c.folder << " " << c.path;
    }
    EXPECT_TRUE(PathNormalizer::contains("/home/" + kComposed, "/home/" + kDecomposed + "/x"));
    EXPECT_EQ(PathNormalizer::relative("/home/" + kDecomposed + "/x", "/home/" + kComposed), "x");
    EXPECT_FALSE(PathNormalizer::ascending("/b", "/a"));
    EXPECT_TRUE(PathNormalizer::ascending("/a", "/b"));
    // By bytes the decomposed name would come first, since its "e" is 0x65 and the composed é
    // starts with 0xC3. False here means the two spellings count as equal.
    EXPECT_FALSE(PathNormalizer::ascending("/" + kDecomposed, "/" + kComposed));
}

TEST(BackgroundIO, RunsJobsOffTheMainLoopAndLetsThemWaitOnEachOther) {
    std::optional<bool> onMain;
    BackgroundIO::run([] { return main_loop::isMainThread(); }, [&](bool value) { onMain = value; });
    ASSERT_TRUE(testing::runUntil([&] { return onMain.has_value(); }));
    EXPECT_FALSE(*onMain);

    // Jobs that block on later jobs still finish: the pool grows instead of starving.
    std::vector<std::future<int>> outer;
    // Each outer job blocks in get() on an inner one, so a fixed pool of 16 or fewer threads could
    // fill with waiting jobs and never finish.
    for (int i = 0; i < 16; ++i) {
        outer.push_back(BackgroundIO::async([i] { return BackgroundIO::async([i] { return i * 2; }).get(); }));
    }
    int sum = 0;
    for (auto& future : outer) sum += future.get();
    // Twice the sum of 0 to 15: 2 * 120 = 240.
    EXPECT_EQ(sum, 240);
}

}  // namespace
}  // namespace vesk
