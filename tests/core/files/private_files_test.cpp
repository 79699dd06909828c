#include <sys/stat.h>
#include <unistd.h>

#include "core/files/library_paths.h"
#include "core/files/preferences.h"
#include "core/files/private_files.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::mode;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Restores the creation mask a test changed.
struct UmaskScope {
    explicit UmaskScope(mode_t mask) : old(::umask(mask)) {}
    ~UmaskScope() { ::umask(old); }
    mode_t old;
};

std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename());
    return names;
}

TEST(PrivateFiles, CreatesOwnerOnlyFoldersAndFilesUnderAnyMask) {
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0777)}) {
        TempFolder temp;
        UmaskScope scope(mask);
        auto target = temp / "a" / "b" / "file.json";
        private_files::write("content", target);
        EXPECT_EQ(mode(temp / "a"), 0700u) << "mask " << mask;
        EXPECT_EQ(mode(temp / "a" / "b"), 0700u);
        EXPECT_EQ(mode(target), 0600u);
        EXPECT_EQ(readFile(target), "content");
    }
}

TEST(PrivateFiles, ReplacesWideFilesAndLinksWithPrivateFiles) {
    TempFolder temp;
    writeFile(temp / "wide", "old", fs::perms(0644));
    private_files::write("new", temp / "wide");
    EXPECT_EQ(mode(temp / "wide"), 0600u);
    EXPECT_EQ(readFile(temp / "wide"), "new");

    writeFile(temp / "pointee", "same");
    fs::create_symlink(temp / "pointee", temp / "link");
    EXPECT_FALSE(private_files::writeIfChanged("same", temp / "link"));
    EXPECT_TRUE(fs::is_symlink(temp / "link"));
    private_files::write("replaced", temp / "link");
    EXPECT_FALSE(fs::is_symlink(temp / "link"));
    EXPECT_EQ(readFile(temp / "pointee"), "same");
}

TEST(PrivateFiles, AFailedWriteKeepsTheOldContentAndNoTemporaryFile) {
    TempFolder temp;
    fs::create_directories(temp / "target" / "inside");
    try {
        private_files::write("x", temp / "target");
        FAIL() << "a rename over a non-empty folder must fail";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("target: ", 0), 0u) << error.what();
        EXPECT_EQ(error.path(), temp / "target");
    }
    EXPECT_TRUE(leftovers(temp.path()).empty());
    EXPECT_TRUE(fs::is_directory(temp / "target" / "inside"));
}

TEST(PrivateFiles, WriteIfChangedSkipsEqualContentButTightensIt) {
    TempFolder temp;
    writeFile(temp / "f", "same", fs::perms(0644));
    EXPECT_FALSE(private_files::writeIfChanged("same", temp / "f"));
    EXPECT_EQ(mode(temp / "f"), 0600u);
    EXPECT_TRUE(private_files::writeIfChanged("other", temp / "f"));
    EXPECT_TRUE(private_files::writeIfChanged("x", temp / "missing"));
    EXPECT_EQ(readFile(temp / "f"), "other");
}

TEST(PrivateFiles, SecureTightensOwnEntriesAndLeavesLinksAlone) {
    TempFolder temp;
    auto root = temp / "root";
    fs::create_directories(root / "folder");
    fs::permissions(root, fs::perms(0700));
    fs::permissions(root / "folder", fs::perms(0755));
    writeFile(root / "folder" / "file", "x", fs::perms(0644));
    writeFile(temp / "outside", "x", fs::perms(0644));
    fs::create_symlink(temp / "outside", root / "folder" / "link");
    EXPECT_EQ(private_files::secure(root), 2);
    EXPECT_EQ(mode(root / "folder"), 0700u);
    EXPECT_EQ(mode(root / "folder" / "file"), 0600u);
    EXPECT_EQ(mode(temp / "outside"), 0644u);

    fs::create_symlink(root, temp / "root-link");
    fs::permissions(root / "folder", fs::perms(0755));
    EXPECT_EQ(private_files::secure(temp / "root-link"), 0);
    EXPECT_EQ(mode(root / "folder"), 0755u);
}

TEST(PrivateFiles, TightenKeepsOwnerOnlySpecialBits) {
    TempFolder temp;
    writeFile(temp / "f", "x");
    ::chmod((temp / "f").c_str(), 04700);
    private_files::tighten(temp / "f");
    EXPECT_EQ(mode(temp / "f"), 04700u);
}

TEST(LibraryPaths, TestRunsUseTheirOwnFolder) {
    EXPECT_TRUE(library_paths::isTestRun());
    EXPECT_EQ(library_paths::support().filename(), "vesk-test-support-" + std::to_string(::getpid()));
    EXPECT_FALSE(library_paths::isBundled());
    auto runtime = library_paths::privateRuntime();
    EXPECT_EQ(mode(runtime), 0700u);
}

TEST(Preferences, KeepsTypedValuesAcrossReloads) {
    TempFolder temp;
    auto file = temp / "preferences.json";
    {
        Preferences preferences(file);
        std::vector<std::string> changed;
        preferences.changed().connect([&](const std::string& key) { changed.push_back(key); });
        EXPECT_EQ(preferences.get<double>("VeskWallWidth", 280.0), 280.0);
        preferences.set("VeskWallWidth", 312.5);
        preferences.set("VeskWallWidth", 312.5);
        preferences.set("VeskCheckForUpdates", false);
        preferences.flush();
        EXPECT_EQ(changed, (std::vector<std::string>{"VeskWallWidth", "VeskCheckForUpdates"}));
    }
    EXPECT_EQ(mode(file), 0600u);
    Preferences reloaded(file);
    EXPECT_EQ(reloaded.get<double>("VeskWallWidth", 0), 312.5);
    EXPECT_FALSE(reloaded.get<bool>("VeskCheckForUpdates", true));
    EXPECT_EQ(reloaded.get<std::string>("VeskWallWidth", "wrong type"), "wrong type");
}

TEST(Preferences, ADamagedFileIsReportedAndNeverOverwritten) {
    TempFolder temp;
    auto file = temp / "preferences.json";
    writeFile(file, "{\"VeskTabLayout\": ");
    Preferences preferences(file);
    EXPECT_NE(preferences.problem().find("could not read"), std::string::npos);
    preferences.set("VeskTabLayout", "band");
    preferences.flush();
    EXPECT_EQ(preferences.get<std::string>("VeskTabLayout", ""), "band");
    EXPECT_EQ(readFile(file), "{\"VeskTabLayout\": ");
}

}  // namespace
}  // namespace vesk
