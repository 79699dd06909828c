#include <glib.h>

#include <filesystem>
#include <string>

#include "core/workspace/workspace_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(ProjectActions, OpenInTerminalStartsTheTerminalInTheFolderAndNoShellReadsItsName) {
    TempFolder root;
    fs::path folder = root / "it's $(touch pwned); ok";
    fs::create_directories(folder);
    fs::path record = root / "terminal-ran-in";
    fs::path terminal = root / "fake-terminal";
    testing::writeFile(terminal, "#!/bin/sh\npwd > '" + record.string() + "'\n", fs::perms(0755));

    std::string oldTerminal = g_getenv("TERMINAL") ? g_getenv("TERMINAL") : "";
    g_setenv("TERMINAL", terminal.c_str(), TRUE);
    AgentProject project{.path = folder.string(), .name = "it's"};
    EXPECT_TRUE(ProjectActions::openInTerminal(project));
    ASSERT_TRUE(testing::runUntil([&] { return !testing::readFile(record).empty(); }));
    EXPECT_EQ(testing::readFile(record), folder.string() + "\n");
    EXPECT_FALSE(fs::exists(root / "pwned"));
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));

    g_setenv("TERMINAL", "no-such-terminal-program", TRUE);
    std::string oldPath = g_getenv("PATH") ? g_getenv("PATH") : "";
    g_setenv("PATH", root.path().c_str(), TRUE);
    EXPECT_FALSE(ProjectActions::openInTerminal(project)) << "no terminal: nothing starts";
    g_setenv("PATH", oldPath.c_str(), TRUE);
    oldTerminal.empty() ? g_unsetenv("TERMINAL") : (void)g_setenv("TERMINAL", oldTerminal.c_str(), TRUE);
}

}  // namespace
}  // namespace vesk
