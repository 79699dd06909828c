/*
 * Checks files that only their owner may read, and the preferences stored in such a file. The
 * tests work on real files in a temporary folder and compare permission bits, contents and
 * leftover temporary files after each operation. They cover writing, refusing links, setting files
 * aside, tightening permissions and clearing out stale temporaries. The preferences tests then go
 * through saving and reloading, numbers out of range and a damaged file.
 */
#include <ctime>
#include <functional>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/library_paths.h"
#include "core/files/preferences.h"
#include "core/files/private_files.h"
#include "support/folders.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::mode;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Restores the creation mask a test changed.
struct UmaskScope {
    // The mask belongs to the whole process, and umask hands back the previous one as it sets the
    // new one. That value is kept for the destructor, so later tests do not inherit the change.
    explicit UmaskScope(mode_t mask) : old(::umask(mask)) {}
    ~UmaskScope() { ::umask(old); }
    mode_t old;
};

// Looks at the folder itself and not below it. The names are returned, not just a count, so that a
// caller could print them.
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename());
    return names;
}

TEST(PrivateFiles, CreatesOwnerOnlyFoldersAndFilesUnderAnyMask) {
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0777)}) {
        // The folder is made before the mask changes, since under 0777 it would come out without
        // any permissions. Destruction runs in reverse, so the mask is back before the folder is
        // cleaned up.
        TempFolder temp;
        UmaskScope scope(mask);
        auto target = temp / "a" / "b" / "file.json";
        private_files::write("content", target);
        EXPECT_EQ(mode(temp / "a"), 0700u) << "mask " << mask;
        EXPECT_EQ(mode(temp / "a" / "b"), 0700u);
        // Under mask 0777 a plain create leaves no permission bits at all, so 0600 here means the
        // mode does not depend on the mask.
        EXPECT_EQ(mode(target), 0600u);
        EXPECT_EQ(readFile(target), "content");
    }
}

TEST(PrivateFiles, ReplacesWideFilesWithPrivateFilesAndRefusesLinks) {
    TempFolder temp;
    writeFile(temp / "wide", "old", fs::perms(0644));
    private_files::write("new", temp / "wide");
    EXPECT_EQ(mode(temp / "wide"), 0600u);
    EXPECT_EQ(readFile(temp / "wide"), "new");

    writeFile(temp / "pointee", "same");
    fs::create_symlink(temp / "pointee", temp / "link");
    const std::string refusal =
        "Vesk didn’t write " + (temp / "link").string() +
        " because it is a link to another file. Delete the link, and Vesk will make the file again.";
    // Returns true just for a FileError with exactly this text and path. Returning a result
    // instead of asserting lets each call below fail on its own line.
    auto refused = [&](const std::function<void()>& write) {
        try {
            write();
        } catch (const FileError& error) {
            return error.what() == refusal && error.path() == temp / "link";
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { private_files::writeIfChanged("same", temp / "link"); })) << "even with the same content";
    EXPECT_TRUE(refused([&] { private_files::write("replaced", temp / "link"); }));
    // Should the open succeed, the descriptor is closed at once and the check fails because
    // nothing was thrown.
    EXPECT_TRUE(refused([&] { ::close(private_files::openForWriting(temp / "link", O_WRONLY | O_APPEND | O_CREAT)); }));
    // With O_EXCL a plain open would fail because the name exists; the caller must still get the
    // message about the link.
    EXPECT_TRUE(refused([&] { ::close(private_files::openForWriting(temp / "link", O_WRONLY | O_CREAT | O_EXCL)); }));
    // Nor is a link set aside, which would leave its place to a new file.
    EXPECT_EQ(private_files::setAside(temp / "link"), std::nullopt);
    EXPECT_EQ(private_files::setAsideDated(temp / "link", std::chrono::system_clock::now()), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(temp / "link"));
    EXPECT_EQ(readFile(temp / "pointee"), "same");
    EXPECT_TRUE(leftovers(temp.path()).empty());
}

TEST(PrivateFiles, AFailedWriteKeepsTheOldContentAndNoTemporaryFile) {
    TempFolder temp;
    // The folder inside makes the target non-empty, so a file cannot be renamed over it and the
    // write fails at its last step, when the temporary file already exists.
    fs::create_directories(temp / "target" / "inside");
    try {
        private_files::write("x", temp / "target");
        FAIL() << "a rename over a non-empty folder must fail";
    } catch (const FileError& error) {
        // Searching backwards from position 0 can match just at the start, so this asks whether
        // the message begins with the bare file name. The full path is in the error's path.
        EXPECT_EQ(std::string(error.what()).rfind("target: ", 0), 0u) << error.what();
        EXPECT_EQ(error.path(), temp / "target");
    }
    EXPECT_TRUE(leftovers(temp.path()).empty());
    EXPECT_TRUE(fs::is_directory(temp / "target" / "inside"));
}

// Sets a file's modification time this many seconds back.
void age(const fs::path& path, int seconds) {
    // The first entry is the access time and the second the modification time; both get the same
    // value. The last flag makes the call change a link itself and not the file it points to.
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

TEST(PrivateFiles, RemovesOnlyStaleTemporariesOfItsOwnTargets) {
    TempFolder temp;
    const std::string uuid = "0B7C44F0-9A0E-4C55-8E57-3A2A9A4A1C2D";
    struct Case {
        std::string name;
        int secondsOld;
        bool removedForTarget;  // by removeStaleTemporaries({"session.json"})
        bool removedInFolder;   // by removeStaleTemporariesIn(folder)
    };
    // A temporary is named with a dot, the target's name, a dot, a UUID in either letter case and
    // .tmp. Both the name and the age must fit: 120 seconds is old enough and 5 is not. Clearing
    // the whole folder accepts any target name, which is why the other.json row differs between
    // the columns.
    const Case cases[] = {
        {".session.json." + uuid + ".tmp", 120, true, true},
        {".session.json.0b7c44f0-9a0e-4c55-8e57-3a2a9a4a1c2d.tmp", 120, true, true},
        {".session.json." + uuid + ".tmp.keep", 120, false, false},
        {".session.json.not-a-uuid-at-all-not-a-uuid-at-al.tmp", 120, false, false},
        {".other.json." + uuid + ".tmp", 120, false, true},
        {"session.json." + uuid + ".tmp", 120, false, false},
        {".session.json." + std::string("1B7C44F0-9A0E-4C55-8E57-3A2A9A4A1C2D") + ".tmp", 5, false, false},
        {"session.json", 120, false, false},
    };
    for (bool wholeFolder : {false, true}) {
        // The files are written and aged anew in each round, because the first round has removed
        // some of them.
        for (const auto& c : cases) {
            writeFile(temp / c.name, "x");
            age(temp / c.name, c.secondsOld);
        }
        // In the second round the folder is already there, and create_directory then returns false
        // instead of failing.
        fs::create_directory(temp / (".session.json.2B7C44F0-9A0E-4C55-8E57-3A2A9A4A1C2D.tmp"));
        if (wholeFolder)
            private_files::removeStaleTemporariesIn(temp.path());
        else
            private_files::removeStaleTemporaries({temp / "session.json"});
        for (const auto& c : cases)
            EXPECT_EQ(fs::exists(temp / c.name), !(wholeFolder ? c.removedInFolder : c.removedForTarget)) << c.name << wholeFolder;
        EXPECT_TRUE(fs::is_directory(temp / (".session.json.2B7C44F0-9A0E-4C55-8E57-3A2A9A4A1C2D.tmp")));
    }
}

TEST(Preferences, OpeningRemovesTheStaleTemporariesOfItsFile) {
    TempFolder temp;
    auto stale = temp / ".preferences.json.0B7C44F0-9A0E-4C55-8E57-3A2A9A4A1C2D.tmp";
    writeFile(stale, "{\"VeskTabLayout\": \"ban");
    age(stale, 3600);
    Preferences preferences(temp / "preferences.json");
    EXPECT_FALSE(fs::exists(stale));
}

TEST(PrivateFiles, WriteIfChangedSkipsEqualContentButTightensIt) {
    TempFolder temp;
    writeFile(temp / "f", "same", fs::perms(0644));
    // False means that nothing was written, yet the mode still goes from 0644 to 0600. A missing
    // file counts as changed.
    EXPECT_FALSE(private_files::writeIfChanged("same", temp / "f"));
    EXPECT_EQ(mode(temp / "f"), 0600u);
    EXPECT_TRUE(private_files::writeIfChanged("other", temp / "f"));
    EXPECT_TRUE(private_files::writeIfChanged("x", temp / "missing"));
    EXPECT_EQ(readFile(temp / "f"), "other");
}

TEST(PrivateFiles, SetAsideNumbersCopiesAndNeverReplacesAnEarlierOne) {
    TempFolder temp;
    for (const char* expected : {"s.json.damaged", "s.json.damaged-2", "s.json.damaged-3"}) {
        // Each file holds the name it is expected to get, so reading the first copy after the loop
        // shows that later rounds did not replace it.
        writeFile(temp / "s.json", expected);
        auto aside = private_files::setAside(temp / "s.json");
        ASSERT_TRUE(aside);
        EXPECT_EQ(aside->filename(), expected);
        EXPECT_FALSE(fs::exists(temp / "s.json"));
    }
    EXPECT_EQ(readFile(temp / "s.json.damaged"), "s.json.damaged");
    EXPECT_FALSE(private_files::setAside(temp / "missing.json"));
}

TEST(PrivateFiles, SecureTightensOwnEntriesAndLeavesLinksAlone) {
    TempFolder temp;
    auto root = temp / "root";
    fs::create_directories(root / "folder");
    // The root starts at 0700 so that it needs no change and stays out of the count below,
    // whatever the creation mask is.
    fs::permissions(root, fs::perms(0700));
    fs::permissions(root / "folder", fs::perms(0755));
    writeFile(root / "folder" / "file", "x", fs::perms(0644));
    writeFile(temp / "outside", "x", fs::perms(0644));
    fs::create_symlink(temp / "outside", root / "folder" / "link");
    // The two changes are the folder, 0755 to 0700, and the file, 0644 to 0600. The link is not
    // followed, so the file outside keeps 0644.
    EXPECT_EQ(private_files::secure(root), 2);
    EXPECT_EQ(mode(root / "folder"), 0700u);
    EXPECT_EQ(mode(root / "folder" / "file"), 0600u);
    EXPECT_EQ(mode(temp / "outside"), 0644u);

    fs::create_symlink(root, temp / "root-link");
    // Widened again so that there would be something to tighten if the link to the root were
    // followed.
    fs::permissions(root / "folder", fs::perms(0755));
    EXPECT_EQ(private_files::secure(temp / "root-link"), 0);
    EXPECT_EQ(mode(root / "folder"), 0755u);
}

TEST(PrivateFiles, TightenKeepsOwnerOnlySpecialBits) {
    TempFolder temp;
    writeFile(temp / "f", "x");
    ::chmod((temp / "f").c_str(), 04700);
    // Mode 04700 gives nothing to group or others, so there is nothing to take away, and the
    // set-user-ID bit must survive.
    private_files::tighten(temp / "f");
    EXPECT_EQ(mode(temp / "f"), 04700u);
}

TEST(LibraryPaths, TestRunsUseTheirOwnFolder) {
    EXPECT_TRUE(library_paths::isTestRun());
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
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
        // Setting an equal value is not a change, so three calls to set report two keys.
        preferences.set("VeskWallWidth", 312.5);
        preferences.set("VeskCheckForUpdates", false);
        preferences.flush();
        EXPECT_EQ(changed, (std::vector<std::string>{"VeskWallWidth", "VeskCheckForUpdates"}));
    }
    EXPECT_EQ(mode(file), 0600u);
    // The first object is gone by now, so these values can come just from the file.
    Preferences reloaded(file);
    EXPECT_EQ(reloaded.get<double>("VeskWallWidth", 0), 312.5);
    EXPECT_FALSE(reloaded.get<bool>("VeskCheckForUpdates", true));
    // A stored number asked for as text gives the fallback, not a converted value.
    EXPECT_EQ(reloaded.get<std::string>("VeskWallWidth", "wrong type"), "wrong type");
}

TEST(Preferences, NumbersPastATypesRangeAreClampedBeforeTheConversion) {
    TempFolder temp;
    writeFile(temp / "preferences.json",
              readFile(testing::fixturesFolder() / "preferences" / "numbers-out-of-range.json"));
    Preferences preferences(temp / "preferences.json");
    // Numbers too large for a type do not make the file damaged; they are clamped when read, for
    // the type asked for.
    EXPECT_EQ(preferences.problem(), "");
    constexpr int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::lowest();
    struct Case {
        const char* key;
        int asInt;
        long long asLong;
    };
    const Case cases[] = {
        {"VeskFontSize", most, 10'000'000'000LL},
        {"VeskFontSizeMonospace", most, 4'294'967'316LL},  // not 20, its low 32 bits
        {"VeskFontSizeMinimum", least, std::numeric_limits<long long>::lowest()},
        {"VeskClearDataOnQuitKinds", most, std::numeric_limits<long long>::max()},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(preferences.get<int>(each.key, 7), each.asInt) << each.key;
        EXPECT_EQ(preferences.get<long long>(each.key, 7), each.asLong) << each.key;
        // A negative number becomes 0 as unsigned. The positive ones all lie past its largest
        // value, 4294967295; the closest, 4294967316, is 21 above it.
        EXPECT_EQ(preferences.get<unsigned>(each.key, 7), each.asInt < 0 ? 0u : std::numeric_limits<unsigned>::max())
            << each.key;
    }
    EXPECT_EQ(preferences.get<double>("VeskFontSize", 1), 1e10);
    // Infinity is not clamped like a large number: both reads give the fallback, and the int is 7,
    // not its largest value.
    preferences.set("VeskWallWidth", std::numeric_limits<double>::infinity());
    EXPECT_EQ(preferences.get<double>("VeskWallWidth", 280), 280) << "not finite";
    EXPECT_EQ(preferences.get<int>("VeskWallWidth", 7), 7);
}

TEST(Preferences, ADamagedFileIsReportedAndNeverOverwritten) {
    TempFolder temp;
    auto file = temp / "preferences.json";
    writeFile(file, "{\"VeskTabLayout\": ");
    Preferences preferences(file);
    EXPECT_NE(preferences.problem().find("could not read"), std::string::npos);
    // The new value can be read back from memory, but even flush leaves the damaged text on disk
    // as it was, so what the user had there is not lost.
    preferences.set("VeskTabLayout", "band");
    preferences.flush();
    EXPECT_EQ(preferences.get<std::string>("VeskTabLayout", ""), "band");
    EXPECT_EQ(readFile(file), "{\"VeskTabLayout\": ");
}

}  // namespace
}  // namespace vesk
