#include "core/desktop/desktop_folder.h"

#include <gio/gio.h>
#include <glib.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_file_manager.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::FakeFileManager;
using testing::TempFolder;

// A folder name that a shell would run a command from.
const char* kHostileName = "a b'c$(touch x)";

TEST(DesktopFolder, ShowsTheFolderInTheFileManagerByItsEncodedURI) {
    TempFolder root;
    fs::path folder = root / kHostileName;
    fs::create_directories(folder);
    FakeFileManager manager;
    ASSERT_TRUE(testing::runUntil([&] { return manager.owned; }));

    desktop_folder::showInFiles(folder.string());
    ASSERT_TRUE(testing::runUntil([&] { return !manager.shown.empty(); }));
    EXPECT_EQ(manager.shown, std::vector<std::string>{"file://" + root.path().string() + "/a%20b'c$(touch%20x)"});
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_FALSE(fs::exists(folder / "x"));
}

TEST(DesktopFolder, AFileIsShownSelectedWithoutWaitingForTheFileManager) {
    TempFolder root;
    fs::path file = root / "my notes.txt";
    testing::writeFile(file, "notes");
    FakeFileManager manager;
    ASSERT_TRUE(testing::runUntil([&] { return manager.owned; }));

    // The manager answers on this very loop: a call that waited for it would hang until its time-out.
    auto asked = std::chrono::steady_clock::now();
    desktop_folder::showItem(file.string(), root.path().string());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    EXPECT_TRUE(manager.shown.empty());
    ASSERT_TRUE(testing::runUntil([&] { return !manager.shown.empty(); }));
    EXPECT_EQ(manager.shown, std::vector<std::string>{"file://" + root.path().string() + "/my%20notes.txt"});
}

TEST(DesktopFolder, OpensTheTerminalInTheFolderWithoutAShell) {
    TempFolder root;
    fs::path folder = root / kHostileName;
    fs::create_directories(folder);
    fs::path record = root / "terminal-ran-in";
    fs::path terminal = root / "fake-terminal";
    testing::writeFile(terminal, "#!/bin/sh\npwd > '" + record.string() + "'\n", fs::perms(0755));

    std::string oldTerminal = g_getenv("TERMINAL") ? g_getenv("TERMINAL") : "";
    std::string oldPath = g_getenv("PATH") ? g_getenv("PATH") : "";
    g_setenv("TERMINAL", terminal.c_str(), TRUE);
    EXPECT_EQ(desktop_folder::terminal(), terminal.string());
    ASSERT_TRUE(desktop_folder::openTerminal(folder.string()));
    ASSERT_TRUE(testing::runUntil([&] { return !testing::readFile(record).empty(); }));
    EXPECT_EQ(testing::readFile(record), folder.string() + "\n");
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_FALSE(fs::exists(folder / "x"));

    // Neither $TERMINAL nor x-terminal-emulator on the search path: nothing starts.
    g_setenv("TERMINAL", "no-such-terminal-program", TRUE);
    g_setenv("PATH", root.path().c_str(), TRUE);
    EXPECT_EQ(desktop_folder::terminal(), std::nullopt);
    EXPECT_FALSE(desktop_folder::openTerminal(folder.string()));

    g_setenv("PATH", oldPath.c_str(), TRUE);
    oldTerminal.empty() ? g_unsetenv("TERMINAL") : (void)g_setenv("TERMINAL", oldTerminal.c_str(), TRUE);
}

}  // namespace
}  // namespace vesk
