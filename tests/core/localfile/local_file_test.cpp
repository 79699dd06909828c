/*
 * Checks the low-level access to local files: reading lines from a byte range, opening regular
 * files only, and describing paths. The line reader reports two things separately, the lines it
 * hands to a callback and a result that is false when the file cannot be opened. Opening and
 * attributes do not follow a link at the end of a path, whereas the folder check does. The tests
 * build real files, links and a pipe in a temporary folder.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/localfile/local_file.h"
#include "core/localfile/permission_checks.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
using testing::writeFile;

// One row for the line reader. Offset and limit count bytes, and maxLine does not count the
// newline.
struct LineCase {
    const char* name;
    std::string content;
    std::int64_t offset;
    std::int64_t limit;
    bool skipsFirstLine;
    std::size_t maxLine;
    std::vector<std::string> expected;
};

// Collects the lines of one read and copies each view into a string of its own. The result of the
// read is stored only when the caller passes a pointer.
std::vector<std::string> lines(const std::string& path, std::int64_t offset, std::int64_t limit, bool skips,
                               std::size_t maxLine, bool* result = nullptr) {
    std::vector<std::string> seen;
    bool ok = LocalFile::forEachLine(path, offset, limit, skips, maxLine, [&](std::string_view line) {
        seen.emplace_back(line);
        return true;
    });
    if (result) *result = ok;
    return seen;
}

TEST(LocalFileLines, DeliversWholeLinesWithinTheRange) {
    const std::string big(70000, 'x');  // longer than one block
    // A last line without a newline counts if the file ends there, but not if the limit cuts it: 4
    // bytes of "a\nlast" end after "la", so only "a" comes out. Skipping depends on where the
    // offset falls: at 1 in "abc\nd\n" the rest "bc" is dropped, while at 2 in "a\nb\nc\n" a line
    // has just begun and "b" is kept.
    const LineCase cases[] = {
        {"plain", "a\nbb\n\nc\n", 0, 1000, false, 100, {"a", "bb", "", "c"}},
        {"last line without newline", "a\nlast", 0, 1000, false, 100, {"a", "last"}},
        {"limit cuts the last line", "a\nlast", 0, 4, false, 100, {"a"}},
        {"carriage return stays", "a\r\nb", 0, 100, false, 100, {"a\r", "b"}},
        {"offset past the end", "a\n", 50, 100, true, 100, {}},
        {"skip at offset 0 drops nothing", "a\nb\n", 0, 100, true, 100, {"a", "b"}},
        {"skip after a newline drops nothing", "a\nb\nc\n", 2, 100, true, 100, {"b", "c"}},
        {"skip inside a line drops its rest", "abc\nd\n", 1, 100, true, 100, {"d"}},
        {"no skip keeps the partial line", "abc\nd\n", 1, 100, false, 100, {"bc", "d"}},
        {"line of exactly maxLine", "abc\nd\n", 0, 100, false, 3, {"abc", "d"}},
        {"line one byte longer is skipped whole", "abcd\nd\n", 0, 100, false, 3, {"d"}},
        {"maxLine 0 keeps only empty lines", "a\n\nb\n", 0, 100, false, 0, {""}},
        {"line across blocks is joined", big + "\nz\n", 0, 200000, false, 100000, {big, "z"}},
        {"long line across blocks is skipped", big + "\nz\n", 0, 200000, false, 65536, {"z"}},
        {"limit below 1 reads nothing", "a\n", 0, 0, false, 100, {}},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        auto path = (folder / "log.jsonl").string();
        writeFile(path, c.content);
        bool ok = false;
        EXPECT_EQ(lines(path, c.offset, c.limit, c.skipsFirstLine, c.maxLine, &ok), c.expected) << c.name;
        // An offset past the end or a limit of 0 gives no lines but is still a success.
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(LocalFileLines, StopsWhenTheBodySaysSo) {
    TempFolder folder;
    auto path = (folder / "log").string();
    writeFile(path, "a\nb\nc\n");
    std::vector<std::string> seen;
    EXPECT_TRUE(LocalFile::forEachLine(path, 0, 100, false, 100, [&](std::string_view line) {
        seen.emplace_back(line);
        // False after the second line ends the read, so "c" is never delivered. Stopping early is
        // not a failure.
        return seen.size() < 2;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(LocalFileOpen, RefusesWhatIsNotARegularFile) {
    TempFolder folder;
    writeFile(folder / "real", "data\n");
    std::filesystem::create_symlink(folder / "real", folder / "link");
    std::filesystem::create_directory(folder / "dir");
    ::mkfifo((folder / "fifo").c_str(), 0600);
    // The link is refused although its target is a regular file. The pipe has no writer, so an
    // ordinary blocking open for reading would hang here.
    for (const char* name : {"link", "dir", "fifo", "missing"}) {
        auto path = (folder / name).string();
        EXPECT_FALSE(LocalFile::open(path).has_value()) << name;
        bool ok = true;
        EXPECT_TRUE(lines(path, 0, 100, false, 100, &ok).empty()) << name;
        EXPECT_FALSE(ok) << name;
        // With a limit of 0 there is nothing to read, yet the path must still be checked and
        // refused.
        EXPECT_FALSE(LocalFile::forEachLine(path, 0, 0, false, 100, [](std::string_view) { return true; })) << name;
    }
    auto file = LocalFile::open((folder / "real").string());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 5);
    // The arguments are offset and count. A count past the end gives what is left, and an offset
    // past the end gives an empty string.
    EXPECT_EQ(file->read(1, 100), "ata\n");
    EXPECT_EQ(file->read(0, 2), "da");
    EXPECT_EQ(file->read(9, 2), "");
}

TEST(LocalFileAttributes, DescribesLinksAndTellsFoldersApart) {
    TempFolder folder;
    writeFile(folder / "real", "12345");
    std::filesystem::create_symlink(folder / "real", folder / "link");
    std::filesystem::create_directory(folder / "dir");
    std::filesystem::create_symlink(folder / "dir", folder / "dirlink");

    auto real = LocalFile::attributes((folder / "real").string());
    ASSERT_TRUE(real);
    EXPECT_TRUE(real->isRegular);
    EXPECT_EQ(real->size, 5);
    struct stat info {};
    ::stat((folder / "real").c_str(), &info);
    // Seconds as a double, compared exactly, so this sum must round in the same way as the one
    // being tested.
    EXPECT_EQ(real->modified, info.st_mtim.tv_nsec / 1e9 + static_cast<double>(info.st_mtim.tv_sec));
    EXPECT_EQ(real->inode, info.st_ino);
    // The link itself is described, not the regular file behind it.
    EXPECT_FALSE(LocalFile::attributes((folder / "link").string())->isRegular);
    EXPECT_FALSE(LocalFile::attributes((folder / "missing").string()));

    EXPECT_EQ(LocalFile::folderAccess((folder / "dir").string()), LocalFile::FolderAccess::folder);
    // Here the link is followed, so a link to a folder counts as one.
    EXPECT_EQ(LocalFile::folderAccess((folder / "dirlink").string()), LocalFile::FolderAccess::folder);
    // A path that exists but is not a folder is reported as missing too.
    EXPECT_EQ(LocalFile::folderAccess((folder / "real").string()), LocalFile::FolderAccess::missing);
    EXPECT_EQ(LocalFile::folderAccess((folder / "missing").string()), LocalFile::FolderAccess::missing);
}

TEST(LocalFileAttributes, FolderBehindAClosedParentIsDenied) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "closed" / "inner");
    writeFile(folder / "closed" / "log", "a\n");
    ::chmod((folder / "closed").c_str(), 0);
    {
        // A privileged user passes through closed folders regardless of their mode. This object
        // makes permissions count while it is in scope, and the test is skipped where that is not
        // possible.
        testing::PermissionChecks checks;
        if (!checks.active()) GTEST_SKIP() << "cannot make permissions count for this user";
        // The inner folder exists but its parent cannot be entered, which must be told apart from
        // a missing folder.
        EXPECT_EQ(LocalFile::folderAccess((folder / "closed" / "inner").string()), LocalFile::FolderAccess::denied);
        // Opening makes no such difference and just gives an empty optional.
        EXPECT_FALSE(LocalFile::open((folder / "closed" / "log").string()));
    }
    ::chmod((folder / "closed").c_str(), 0700);
}

}  // namespace
}  // namespace vesk
