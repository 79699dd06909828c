// The running browser describes the projects found in the agents' logs.
#include "core/files/library_paths.h"
#include "core/sessions/test_home.h"
#include "shell_fixture.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::runUntil;
using testing::TestHome;
using testing::writeFile;
namespace fs = std::filesystem;

// A home outside the temporary folders, which the library leaves out (the build folder may be one of them).
class ProjectIndexLaunch : public testing::ShellFixture {
protected:
    fs::path home = fs::path(g_get_user_cache_dir()) / "vesk-test-homes" / std::to_string(::getpid());
    void TearDown() override { fs::remove_all(home); }

    // The recorded codex log, moved to another session and working folder.
    void codexLog(const std::string& id, const fs::path& cwd) {
        std::string text = readFile(testing::fixture("agents/codex-session-log.jsonl"));
        for (auto [from, to] : {std::pair<std::string, std::string>{TestHome::kCodexID, id},
                                {"/home/dev/src/shop", cwd.string()}}) {
            for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
                text.replace(at, from.size(), to);
            }
        }
        writeFile(home / ".codex" / "sessions" / "2025" / "01" / "31" / ("rollout-" + id + ".jsonl"), text);
    }
};

TEST_F(ProjectIndexLaunch, TheFirstRefreshIndexesEveryProjectOfTheHome) {
    fs::path notes = home / "src" / "notes";
    fs::path shop = home / "src" / "shop";
    TestHome::makeRepository(notes);
    TestHome::makeRepository(shop);
    writeFile(notes / "package.json", R"({"name":"notes-app","dependencies":{"react":"19"}})");
    writeFile(shop / "go.mod", "module example.com/shop\n");
    codexLog("01a282e2-f51b-7e71-91e1-500b7e960001", notes);
    codexLog("01a282e2-f51b-7e71-91e1-500b7e960002", shop);
    writeSession({{""}});

    auto delegate = std::make_unique<VeskAppDelegate>(VeskAppDelegate::Options{
        .application = &testing::testApplication(),
        .support = folder.path(),
        .preferences = &preferences,
        .home = home,
        .session = BrowserSession::load(SessionFile{folder / "session.json"}),
        .background = std::make_shared<web::BackgroundBrowser>(),
        .runtime = std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt,
                                                  AgentRuntime::Environment{}, home),
        .startsLibrary = true});
    delegate->startup();
    delegate->activate();

    ProjectLibrary& library = delegate->workspace().projectLibrary();
    auto described = [&] {
        if (!library.lastIndexed.get()) return false;
        int count = 0;
        for (const auto& project : library.projects.get()) count += project.metadata.has_value();
        return count == 2;
    };
    ASSERT_TRUE(runUntil(described, 60000));
    std::map<std::string, std::vector<std::string>> stacks;
    for (const auto& project : library.projects.get()) {
        if (project.metadata) stacks[project.path] = project.metadata->stacks;
    }
    EXPECT_EQ(stacks[notes.string()], (std::vector<std::string>{"node", "react"}));
    EXPECT_EQ(stacks[shop.string()], std::vector<std::string>{"go"});

    std::string index = readFile(library.indexDirectory() / "INDEX.md");
    EXPECT_NE(index.find("## " + notes.string() + "\n"), std::string::npos) << index;
    EXPECT_NE(index.find("## " + shop.string() + "\n"), std::string::npos) << index;
    EXPECT_TRUE(fs::exists(folder.path() / "Intelligence" / "project-index.json")) << "in the delegate's own support folder";
    EXPECT_EQ(delegate->workspace().router().libraryDirectory, library.indexDirectory().parent_path());
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
