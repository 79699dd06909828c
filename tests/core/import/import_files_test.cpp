// The guarded read of another browser's files: links, FIFOs and oversized files are refused.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/import/import_files.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

// Turns the thrown error into a return value, so a test can check its kind, path and text. The
// limit is in bytes. A read that succeeds records a test failure and still hands back a system
// error with code 0, so the caller's later checks run on a real object.
ImportFileError readError(const fs::path& path, std::int64_t limit = 64) {
    try {
        ImportFiles::read(path.string(), limit);
    } catch (const ImportFileError& error) {
        return error;
    }
    ADD_FAILURE() << "read of " << path << " succeeded";
    return ImportFileError(ImportFileError::Kind::system, 0, path.string());
}

TEST(ImportFiles, ReadsARegularFileUpToItsLimit) {
    TempFolder folder;
    // 64 bytes against a limit of 64 passes, so the limit is inclusive. The 65 byte file below is
    // the smallest that must be refused.
    writeFile(folder / "Bookmarks", std::string(64, 'x'));
    EXPECT_EQ(ImportFiles::read((folder / "Bookmarks").string(), 64), std::string(64, 'x'));
    writeFile(folder / "Empty", "");
    EXPECT_EQ(ImportFiles::read((folder / "Empty").string(), 64), "");

    writeFile(folder / "Large", std::string(65, 'x'));
    auto error = readError(folder / "Large");
    EXPECT_EQ(error.kind(), ImportFileError::Kind::tooLarge);
    EXPECT_EQ(error.path(), (folder / "Large").string());
}

TEST(ImportFiles, RefusesLinksFifosAndFoldersWithoutBlocking) {
    TempFolder folder;
    writeFile(folder / "target", "{}");
    fs::create_symlink(folder / "target", folder / "Bookmarks");
    // An ASSERT, because without the FIFO the later read would report a missing file and say
    // nothing about FIFOs.
    ASSERT_EQ(::mkfifo((folder / "Local State").c_str(), 0600), 0);
    fs::create_directory(folder / "Preferences");

    auto link = readError(folder / "Bookmarks");
    EXPECT_EQ(link.kind(), ImportFileError::Kind::link);
    EXPECT_STREQ(link.what(), "Bookmarks is a link, not the browser's file.");
    EXPECT_TRUE(ImportFiles::isLink((folder / "Bookmarks").string()));
    // A regular file and a path that does not exist both count as no link, so a false result does
    // not prove that the file is there.
    EXPECT_FALSE(ImportFiles::isLink((folder / "target").string()));
    EXPECT_FALSE(ImportFiles::isLink((folder / "missing").string()));

    // A FIFO with no writer would block a plain open for good.
    auto fifo = readError(folder / "Local State");
    EXPECT_EQ(fifo.kind(), ImportFileError::Kind::notRegular);
    EXPECT_STREQ(fifo.what(), "Local State is not a regular file.");
    EXPECT_EQ(readError(folder / "Preferences").kind(), ImportFileError::Kind::notRegular);
}

TEST(ImportFiles, ReportsSystemErrorsWithTheFileName) {
    TempFolder folder;
    auto missing = readError(folder / "History");
    EXPECT_EQ(missing.kind(), ImportFileError::Kind::system);
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_STREQ(missing.what(), "History could not be opened. No such file or directory.");

    // Root can open a file whatever its permission bits say, so the read would succeed and the
    // check would fail.
    if (::geteuid() != 0) {
        writeFile(folder / "Bookmarks", "{}", fs::perms::none);
        EXPECT_STREQ(readError(folder / "Bookmarks").what(), "Your account does not have permission to read Bookmarks.");
    }
    // EPERM must give the same sentence as the EACCES that opening an unreadable file produces.
    EXPECT_EQ(fileErrorSentence(EPERM, "places.sqlite"), "Your account does not have permission to read places.sqlite.");
    EXPECT_EQ(fileErrorSentence(EIO, "History"), "History could not be opened. Input/output error.");
}

TEST(ImportError, PrefixesTheDetailWithWhatCouldNotBeRead) {
    EXPECT_STREQ(ImportError::unreadableBookmarks("It is not a Chromium bookmarks file.").what(),
                 "The bookmarks file could not be read. It is not a Chromium bookmarks file.");
    EXPECT_STREQ(ImportError::unreadableHistory("It is truncated.").what(),
                 "The history database could not be read. It is truncated.");
    // The detail is "x" on both sides, so the difference must come from which source could not be
    // read.
    EXPECT_NE(ImportError::unreadableBookmarks("x"), ImportError::unreadableHistory("x"));
}

}  // namespace
}  // namespace vesk::testing
