#include <filesystem>

#include "core/files/private_files.h"
#include "core/localfile/path_normalizer.h"
#include "core/projects/project_library.h"
#include "core/records/agent_types.h"
#include "core/routing/project_routing_catalog.h"
#include "core/sessions/imports_file.h"
#include "core/sessions/test_home.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::TestHome;
using testing::writeFile;

// Counts index updates (one per pass) and describes every project.
class CountingIndexer : public ProjectIndexing {
public:
    std::map<std::string, ProjectMetadata> update(const std::vector<AgentProject>& list, Date) override {
        ++passes;
        std::map<std::string, ProjectMetadata> result;
        for (const auto& project : list) result[project.path] = ProjectMetadata{{"node"}, {}, {}, {}, {}, Date{}};
        return result;
    }
    std::atomic<int> passes{0};
};

struct Fixture {
    TestHome home;
    TempFolder support;
    std::shared_ptr<CountingIndexer> indexer = std::make_shared<CountingIndexer>();
    fs::path storage = support / "projects.json";

    std::unique_ptr<ProjectLibrary> library(double watchDelay = 2) {
        return std::make_unique<ProjectLibrary>(storage, home.home(), std::vector<std::string>{"/tmp"}, watchDelay,
                                                TestHome::git(), indexer);
    }
};

void refreshNow(ProjectLibrary& library) {
    bool done = false;
    library.refresh([&] { done = true; });
    ASSERT_TRUE(testing::runUntil([&] { return done; }, 20000));
}

std::vector<std::string> paths(const ProjectLibrary& library) {
    std::vector<std::string> result;
    for (const auto& project : library.projects.get()) result.push_back(project.path);
    return result;
}

TEST(ProjectLibrary, PublishesDiscoveredProjectsWithMetadataAndAvailability) {
    Fixture f;
    f.home.buildStandard();
    f.home.unlock();
    auto library = f.library();
    int published = 0;
    library->projects.observe([&] { ++published; });
    refreshNow(*library);
    ASSERT_EQ(library->projects.get().size(), 6u);
    EXPECT_TRUE(library->projects.get()[0].metadata);
    EXPECT_TRUE(library->availableProjectIDs.get().contains(f.home.path("src/shop")));
    EXPECT_FALSE(library->availableProjectIDs.get().contains(f.home.path("src/old-project")));
    EXPECT_TRUE(library->lastDiscovery.get());
    EXPECT_TRUE(library->lastIndexed.get());
    EXPECT_FALSE(library->isRefreshing.get());

    // A pass that finds the same publishes nothing.
    int before = published;
    refreshNow(*library);
    EXPECT_EQ(published, before);
    EXPECT_EQ(library->lastDiscovery.get()->reused, library->lastDiscovery.get()->files);
}

TEST(ProjectLibrary, AnEarlierImportOfTheHomeFolderIsListedButNeverAvailable) {
    Fixture f;
    fs::create_directories(f.home.home() / "src" / "app");
    std::string home = f.home.home().string(), app = f.home.path("src/app");
    writeFile(f.storage, imports_file::encode({{home, std::nullopt}, {app, std::nullopt}}));
    auto library = f.library();
    refreshNow(*library);
    ASSERT_EQ(library->projects.get().size(), 2u);
    EXPECT_EQ(library->availableProjectIDs.get(), std::set<std::string>{app});
    for (const auto& project : library->projects.get())
        EXPECT_EQ(project.isAvailable, project.path == app) << project.path;
    EXPECT_EQ(ProjectRoutingCatalog(library->projects.get(), 10).projects.size(), 1u) << "never routed to";
}

TEST(ProjectLibrary, RefreshesAskedForDuringAPassShareOneMorePass) {
    Fixture f;
    f.home.claudeLog("-p", "c0000000-0000-4000-8000-0000000000aa", "/srv/p", 1000);
    auto library = f.library();
    int finished = 0;
    library->refresh([&] { ++finished; });
    library->refresh([&] { ++finished; });
    library->refresh([&] { ++finished; });
    ASSERT_TRUE(testing::runUntil([&] { return finished == 3; }, 20000));
    EXPECT_EQ(f.indexer->passes, 2);
    testing::spin(200);
    EXPECT_EQ(f.indexer->passes, 2);
}

TEST(ProjectLibrary, ImportingFolders) {
    Fixture f;
    fs::create_directories(f.home.home() / "work" / "real");
    fs::create_symlink(f.home.home() / "work" / "real", f.home.home() / "work" / "link");
    writeFile(f.home.home() / "work" / "file", "x");
    auto library = f.library();

    for (const char* bad : {"work/file", "work/missing"}) {
        try {
            library->importDirectory(f.home.path(bad));
            ADD_FAILURE() << bad;
        } catch (const AgentRuntimeError& error) {
            EXPECT_STREQ(error.what(), "Select an existing project folder.");
        }
    }
    // The home folder, a link to it and a folder holding it are refused with what to choose instead.
    fs::create_directories(f.home.home() / ".ssh");
    fs::create_symlink(f.home.home(), f.home.home() / "work" / "home-link");
    std::pair<fs::path, const char*> refused[] = {
        {f.home.home(), "Vesk does not take your home folder as a project folder"},
        {f.home.home() / "work" / "home-link", "Vesk does not take your home folder as a project folder"},
        {f.home.home().parent_path(), "Choose a folder inside it that holds one project instead."},
    };
    for (const auto& [folder, sentence] : refused) {
        try {
            library->importDirectory(folder.string());
            ADD_FAILURE() << folder;
        } catch (const AgentRuntimeError& error) {
            EXPECT_NE(std::string(error.what()).find(sentence), std::string::npos) << error.what();
        }
    }
    EXPECT_FALSE(fs::exists(f.storage));
    EXPECT_TRUE(library->projects.get().empty());

    auto project = library->importDirectory(f.home.path("work/link"));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->path, f.home.path("work/real"));
    EXPECT_TRUE(project->isImported && project->isAvailable);
    EXPECT_EQ(paths(*library), std::vector<std::string>{f.home.path("work/real")});
    EXPECT_TRUE(library->availableProjectIDs.get().contains(f.home.path("work/real")));
    auto stored = imports_file::load(f.storage).imports;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].path, f.home.path("work/real"));
    EXPECT_EQ(testing::mode(f.storage), 0600u);

    // Again: the same file, no second project, still a refresh.
    int passes = f.indexer->passes;
    library->importDirectory(f.home.path("work/real"));
    EXPECT_EQ(imports_file::load(f.storage).imports, stored);
    EXPECT_EQ(library->projects.get().size(), 1u);
    ASSERT_TRUE(testing::runUntil([&] { return f.indexer->passes > passes && !library->isRefreshing.get(); }, 20000));

    // A new library reads the imports back.
    auto again = f.library();
    refreshNow(*again);
    EXPECT_EQ(paths(*again), std::vector<std::string>{f.home.path("work/real")});
}

TEST(ProjectLibrary, AFolderAddedByAnotherInstanceStaysWhenThisOneAddsOne) {
    Fixture f;
    fs::create_directories(f.home.home() / "work" / "a");
    fs::create_directories(f.home.home() / "work" / "b");
    auto first = f.library();
    auto second = f.library();  // another profile's instance over the same file
    first->importDirectory(f.home.path("work/a"));
    second->importDirectory(f.home.path("work/b"));
    std::vector<std::string> stored;
    for (const auto& entry : imports_file::load(f.storage).imports) stored.push_back(entry.path);
    EXPECT_EQ(stored, (std::vector<std::string>{f.home.path("work/a"), f.home.path("work/b")}));
}

TEST(ProjectLibrary, DamagedImportsFileIsKeptAsideAndNeverReplacedByAShorterList) {
    Fixture f;
    fs::create_directories(f.home.home() / "work");
    std::string damaged = R"([{"path":"/srv/a","importedAt":"2025-03-01T09:30:00.5Z"},{"path":"/srv/b"}])";
    writeFile(f.storage, damaged);
    auto library = f.library();
    ASSERT_TRUE(library->storageError.get());
    EXPECT_NE(library->storageError.get()->find("projects.json.damaged"), std::string::npos);
    library->importDirectory(f.home.path("work"));
    EXPECT_EQ(readFile(fs::path(f.storage.string() + ".damaged")), damaged);
    EXPECT_EQ(imports_file::load(f.storage).imports.size(), 1u);

    // When the damaged file cannot be moved aside, importing refuses to write over it.
    TempFolder locked;
    fs::path file = locked / "projects.json";
    writeFile(file, "not json");
    ::chmod(locked.path().c_str(), 0500);
    {
        testing::PermissionChecks checks;
        if (!checks.active()) GTEST_SKIP() << "permissions cannot be made to count";
        ProjectLibrary stuck(file, f.home.home(), {"/tmp"}, 2, std::nullopt);
        ASSERT_TRUE(stuck.storageError.get());
        EXPECT_THROW(stuck.importDirectory(f.home.path("work")), AgentRuntimeError);
    }
    ::chmod(locked.path().c_str(), 0700);
    EXPECT_EQ(readFile(file), "not json");
}

TEST(ProjectLibrary, OpeningSweepsTemporariesOfKilledWrites) {
    Fixture f;
    const fs::path leftovers[] = {testing::leaveTemporary(f.storage),
                                  testing::leaveTemporary(f.support / "Library" / "projects" / "projects.json"),
                                  testing::leaveTemporary(f.support / "Library" / "projects" / "INDEX.md")};
    auto library = f.library();
    for (const auto& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
}

TEST(ProjectLibrary, ProjectIDsOfPaths) {
    Fixture f;
    for (const char* folder : {"a", "a/b", "x", "x-feature"}) fs::create_directories(f.home.home() / folder);
    auto library = f.library();
    library->importDirectory(f.home.path("a"));
    library->importDirectory(f.home.path("a/b"));
    AgentProject withCheckout;
    withCheckout.path = f.home.path("x");
    withCheckout.checkouts = {f.home.path("x-feature")};
    auto list = library->projects.get();
    list.push_back(withCheckout);
    library->projects.set(list);

    struct Case {
        std::string path;
        std::optional<std::string> project;
    };
    const Case cases[] = {
        {f.home.path("a/b/c"), f.home.path("a/b")}, {f.home.path("a/bc"), f.home.path("a")},
        {f.home.path("ab"), std::nullopt},          {f.home.path("a"), f.home.path("a")},
        {f.home.path("x-feature/src"), f.home.path("x")},
    };
    for (const auto& c : cases) EXPECT_EQ(library->projectID(c.path), c.project) << c.path;

    for (int i = 0; i < 5000; ++i) library->projectID("/nowhere/" + std::to_string(i));
    EXPECT_LE(library->cachedPathCount(), ProjectLibrary::kNormalizedPathLimit);
    EXPECT_EQ(library->projectID(f.home.path("a/b/c")), f.home.path("a/b"));
}

TEST(ProjectLibrary, ComposedAndDecomposedFolderNamesMeetInOneProject) {
    Fixture f;
    fs::create_directories(f.home.home() / TestHome::kDecomposed / "src");
    f.home.claudeLog("-cafe", "c0000000-0000-4000-8000-0000000000aa", f.home.path(TestHome::kComposed), 1000);
    f.home.codexLog("2026/01/01", "01a282e2-0000-7000-8000-0000000000bb", f.home.path(TestHome::kDecomposed), 1100);
    auto library = f.library();
    library->importDirectory(f.home.path(TestHome::kComposed));
    refreshNow(*library);
    ASSERT_EQ(library->projects.get().size(), 1u);
    const auto& project = library->projects.get()[0];
    EXPECT_EQ(project.sessions.size(), 2u);
    EXPECT_TRUE(project.isImported);
    EXPECT_EQ(library->projectID(f.home.path(std::string(TestHome::kComposed) + "/src")), project.path);
    EXPECT_EQ(library->projectID(f.home.path(std::string(TestHome::kDecomposed) + "/src")), project.path);
}

TEST(ProjectLibrary, WatchingStartsOnceALogFolderExistsAndCoalescesABurst) {
    Fixture f;
    auto library = f.library(0.4);
    library->startWatching();
    EXPECT_FALSE(library->isWatching.get());

    fs::create_directories(f.home.codexRoot() / "sessions" / "2026" / "01" / "01");
    auto log = f.home.codexLog("2026/01/01", "01a282e2-0000-7000-8000-0000000000bb", "/srv/q", 1000);
    refreshNow(*library);
    EXPECT_TRUE(library->isWatching.get());
    const SessionLogWatcher* watcher = library->watcher();
    library->startWatching();
    EXPECT_EQ(library->watcher(), watcher);
    int passes = f.indexer->passes;

    // Appending to a log and creating a new dated folder with a log: one refresh.
    writeFile(log, readFile(log) + "{}\n");
    fs::create_directories(f.home.codexRoot() / "sessions" / "2026" / "01" / "02");
    f.home.codexLog("2026/01/02", "01a282e2-0000-7000-8000-0000000000cc", "/srv/r", 1100);
    ASSERT_TRUE(testing::runUntil([&] { return f.indexer->passes > passes; }, 5000));
    testing::spin(1500);
    EXPECT_EQ(f.indexer->passes, passes + 1);
    EXPECT_EQ(library->projects.get().size(), 2u);

    library->stopWatching();
    EXPECT_FALSE(library->isWatching.get());
    writeFile(log, readFile(log) + "{}\n");
    testing::spin(1000);
    EXPECT_EQ(f.indexer->passes, passes + 1);
}

TEST(ProjectLibrary, PrefixText) {
    TempFolder folder;
    writeFile(folder / "readme", "caf\xC3\xA9 au lait");
    auto path = (folder / "readme").string();
    EXPECT_EQ(ProjectLibrary::prefixText(path, 100), "caf\xC3\xA9 au lait");
    EXPECT_EQ(ProjectLibrary::prefixText(path, 4), "caf\xEF\xBF\xBD");  // a cut character: one replacement
    EXPECT_EQ(ProjectLibrary::prefixText("file://" + path, 3), "caf");
    EXPECT_EQ(ProjectLibrary::prefixText(path, 0), std::nullopt);
    EXPECT_EQ(ProjectLibrary::prefixText("https://example.com/readme", 10), std::nullopt);
    CancelToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(ProjectLibrary::prefixText(path, 10, &cancelled), std::nullopt);
    EXPECT_EQ(ProjectLibrary::prefixText((folder / "missing").string(), 10), std::nullopt);
}

}  // namespace
}  // namespace vesk
