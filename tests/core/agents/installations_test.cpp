/*
 * Checks how installed claude and codex tools are found and judged. candidates() lists possible
 * paths from known folders and search paths, discover() runs each one to read its version,
 * preferred() picks the newest and versionProblem() words what is wrong with it. loginShellPath()
 * supplies the extra search path by asking the user's shell. The tests use small shell scripts as
 * tools, so they depend on /bin/sh and on real time limits.
 */
#include <chrono>

#include "core/agents/cli_installations.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace ci = cli_installations;
using testing::TempFolder;

// For texts known to parse; dereferencing an empty optional is undefined.
CLIVersion version(const char* text) { return *CLIVersion::parse(text); }

TEST(CLIVersions, ParseAndDescribe) {
    // The version is found after a leading tool name, and a "v" in front or words behind it do no
    // harm.
    EXPECT_EQ(version("codex-cli 0.144.4").release, (std::vector<std::int64_t>{0, 144, 4}));
    EXPECT_EQ(version("2.1.328 (Claude Code)").description(), "2.1.328");
    EXPECT_EQ(version("v20.11.1").release, (std::vector<std::int64_t>{20, 11, 1}));
    auto rc = version("1.2.3-rc.2");
    EXPECT_EQ(rc.prerelease, (std::vector<std::string>{"rc", "2"}));
    EXPECT_EQ(rc.description(), "1.2.3-rc.2");
    // A lone number is not a version; at least "0.1" is needed, as used further down.
    EXPECT_FALSE(CLIVersion::parse("version 7"));
    EXPECT_FALSE(CLIVersion::parse(""));
}

TEST(CLIVersions, OrderLikeSemanticVersions) {
    // Numeric parts compare as numbers, so beta.2 comes before beta.11. A shorter prerelease comes
    // before a longer one that starts the same, and the plain release comes last.
    std::vector<const char*> ascending{"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-beta", "1.0.0-beta.2",
                                       "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"};
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_TRUE(version(ascending[i]) < version(ascending[i + 1])) << ascending[i];
        // The reverse must be false as well, or a comparison that always says yes would pass.
        EXPECT_FALSE(version(ascending[i + 1]) < version(ascending[i])) << ascending[i];
    }
    EXPECT_FALSE(version("1.2") < version("1.2.0"));
    EXPECT_FALSE(version("1.2.0") < version("1.2"));
    // Neither is less than the other, yet they are not equal, so equality must not be inferred
    // from the ordering.
    EXPECT_NE(version("1.2"), version("1.2.0"));
    EXPECT_TRUE(version("0.144.4") < version("0.144.10"));
}

TEST(CLIVersions, PreferredAndProblems) {
    auto install = [](const char* path, std::optional<const char*> text) {
        return CLIInstallation{AgentProvider::codex, path, text ? CLIVersion::parse(*text) : std::nullopt, text.value_or("")};
    };
    EXPECT_EQ(ci::preferred({install("/a", "0.144.4"), install("/b", "0.144.10")})->url, "/b");
    // On a tie the earlier candidate wins, which makes the search order matter.
    EXPECT_EQ(ci::preferred({install("/a", "2.1.261"), install("/b", "2.1.261")})->url, "/a");
    // An installation without a readable version loses to any that has one.
    EXPECT_EQ(ci::preferred({install("/a", std::nullopt), install("/b", "0.1")})->url, "/b");
    EXPECT_FALSE(ci::preferred({}));

    EXPECT_EQ(ci::versionProblem(install("/a", "0.144.3")),
              "Update Codex with codex update in a terminal to use it in Vesk. Vesk needs version 0.144.4 or later; "
              "this computer has 0.144.3.");
    // A prerelease of the minimum is accepted, although the ordering places it below 0.144.4.
    EXPECT_FALSE(ci::versionProblem(install("/a", "0.144.4-alpha.1")));
    EXPECT_FALSE(ci::versionProblem(install("/a", "0.145")));
    // No version to compare, so the text asks for an update and a new check without naming
    // numbers.
    EXPECT_EQ(ci::versionProblem(install("/a", std::nullopt)),
              "Update Codex with codex update in a terminal, then check agents again.");
    CLIInstallation claude{AgentProvider::claude, "/c", CLIVersion::parse("2.1.260"), "2.1.260 (Claude Code)"};
    EXPECT_EQ(ci::versionProblem(claude),
              "Update Claude Code with claude update in a terminal to use it in Vesk. Vesk needs version 2.1.261 or "
              "later; this computer has 2.1.260.");
}

class Discovery : public ::testing::Test {
protected:
    TempFolder temp;
    fs::path home = temp / "home";

    void SetUp() override { fs::create_directories(home); }

    // Writes an executable script and returns its path. The folder is created first, so a test can
    // place a tool anywhere.
    fs::path tool(const fs::path& folder, const std::string& name, const std::string& script) {
        fs::create_directories(folder);
        testing::writeFile(folder / name, "#!/bin/sh\n" + script + "\n", fs::perms(0755));
        return folder / name;
    }
};

TEST_F(Discovery, FindsToolsWhereNpmAndNodeManagersPutThem) {
    fs::path npmPrefix = temp / "npm-prefix";
    // The prefix is on the second line with spaces around its equals sign, so both have to be
    // coped with. Tools are then looked for in its bin folder.
    testing::writeFile(home / ".npmrc", "color=false\nprefix = " + npmPrefix.string() + "\n");
    fs::path viaNpmrc = tool(npmPrefix / "bin", "codex", "true");
    fs::path npmGlobal = tool(home / ".npm-global/bin", "codex", "true");
    fs::path local = tool(home / ".local/bin", "codex", "true");
    fs::path pnpm = tool(home / ".local/share/pnpm", "codex", "true");
    fs::path nvmOld = tool(home / ".nvm/versions/node/v18.19.0/bin", "codex", "true");
    fs::path nvmNew = tool(home / ".nvm/versions/node/v20.11.1/bin", "codex", "true");
    fs::path nvmMid = tool(home / ".nvm/versions/node/v20.2.0/bin", "codex", "true");
    // Not a version name, so it is left out of the expected list.
    tool(home / ".nvm/versions/node/system/bin", "codex", "true");
    fs::path onLogin = tool(temp / "login", "codex", "true");
    fs::path onPath = tool(temp / "path", "codex", "true");
    fs::create_directories(temp / "dir/codex");                       // a folder is no candidate
    testing::writeFile(temp / "plain/codex", "x", fs::perms(0644));  // nor is a file that is not executable
    fs::create_directory_symlink(temp / "login", temp / "login-link");  // the same file again, through a link

    // A relative entry, an empty one and a folder holding a directory called codex must all add
    // nothing.
    std::string login = (temp / "login").string() + ":relative/bin::" + (temp / "dir").string();
    // The login folder appears twice here, once through the link. Both lead to a file already
    // found through the login path, so neither adds an entry.
    std::string path = (temp / "login-link").string() + ":" + (temp / "plain").string() + ":" + (temp / "path").string() +
                       ":" + (temp / "login").string();
    auto found = ci::candidates(AgentProvider::codex, home, path, login);
    // ~/.local/bin comes first, then the login path, the package managers' folders, the nvm
    // versions from newest to oldest and finally PATH. v20.11.1 precedes v20.2.0 because versions
    // are compared as numbers, not as text.
    std::vector<fs::path> expected{local, onLogin, npmGlobal, pnpm, viaNpmrc, nvmNew, nvmMid, nvmOld, onPath};
    EXPECT_EQ(found, expected);

    // claude also looks in its own local folder, right after ~/.local/bin.
    fs::path claudeLocal = tool(home / ".claude/local", "claude", "true");
    fs::path claudeBin = tool(home / ".local/bin", "claude", "true");
    EXPECT_EQ(ci::candidates(AgentProvider::claude, home, std::nullopt, std::nullopt),
              (std::vector<fs::path>{claudeBin, claudeLocal}));
}

TEST_F(Discovery, ProbesVersionsAndKeepsCandidateOrder) {
    // Answers later than the others but must still come first, so results follow the candidates
    // and not the order of finishing.
    fs::path slow = tool(temp / "a", "codex", "sleep 0.3; echo 'codex-cli 0.144.4'");
    fs::path blankFirst = tool(temp / "b", "codex", "echo; echo '  codex-cli 0.169.0\t'");
    // Prints a good version but exits with 1, so it is not accepted.
    fs::path failing = tool(temp / "c", "codex", "echo 'codex-cli 0.169.0'; exit 1");
    fs::path noVersion = tool(temp / "d", "codex", "echo 'codex-cli'");
    // Prints a version only if the script's own folder leads PATH, which shows that the probe sets
    // it.
    fs::path pathCheck = tool(temp / "e", "codex", "case \"$PATH\" in \"$(dirname \"$0\")\":*) echo 'codex-cli 1.0.0';; esac");
    auto found = ci::discover(AgentProvider::codex, {slow, blankFirst, failing, noVersion, pathCheck},
                              {{"PATH", "/usr/bin:/bin"}}, 10);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].url, slow);
    EXPECT_EQ(found[0].versionText, "codex-cli 0.144.4");
    EXPECT_EQ(found[1].url, blankFirst);
    EXPECT_EQ(found[1].versionText, "codex-cli 0.169.0");
    EXPECT_EQ(found[2].url, pathCheck);  // its own folder comes first on its search path
    EXPECT_EQ(ci::preferred(found)->url, pathCheck);
}

TEST_F(Discovery, AToolThatHangsIsCutOffAtItsLimit) {
    // Ignores the polite stop signal, so ending it takes more than TERM.
    fs::path hanging = tool(temp / "h", "claude", "trap '' TERM; sleep 30");
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ci::probe(hanging, AgentProvider::claude, {{"PATH", "/usr/bin:/bin"}}, 0.5));
    // Generous against the 0.5 second limit, yet far below the 30 seconds of the sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(Discovery, LoginShellPathIsReadBetweenMarkers) {
    // Startup files may print anything, so only the text between the two markers counts, with its
    // line break trimmed.
    EXPECT_EQ(ci::pathBetweenMarkers("Welcome!\n__VESK_PATH__/a:/b\n__VESK_PATH__bye"), "/a:/b");
    // A single marker means the output was cut short, so nothing is returned.
    EXPECT_FALSE(ci::pathBetweenMarkers("__VESK_PATH__/a:/b"));
    EXPECT_FALSE(ci::pathBetweenMarkers("__VESK_PATH__ \n__VESK_PATH__"));

    // Exits with 2 unless called as a login and interactive shell with a command. It changes PATH
    // before running that command, as a profile would, and prints lines around it that must be
    // ignored.
    fs::path shell = tool(temp / "shell", "fakesh",
                          "[ \"$1 $2 $3\" = '-l -i -c' ] || exit 2\n"
                          "echo banner; PATH=/from/profile:/usr/bin; eval \"$4\"; echo; echo after");
    EXPECT_EQ(ci::loginShellPath({{"SHELL", shell.string()}}, home, 3), "/from/profile:/usr/bin");
    fs::path hanging = tool(temp / "shell", "hangsh", "sleep 30");
    // A shell that hangs or does not exist gives no path rather than an error.
    EXPECT_FALSE(ci::loginShellPath({{"SHELL", hanging.string()}}, home, 0.3));
    EXPECT_FALSE(ci::loginShellPath({{"SHELL", (temp / "missing").string()}}, home, 3));
}

}  // namespace
}  // namespace vesk
