/*
 * Runs session discovery end to end on temporary home folders filled with agent logs, then checks
 * the projects, statistics and cache file that result. A test writes logs through TestHome, builds
 * a configuration on that home, calls run and looks the results up by path and id. The counters
 * parsed, appended, reused and gitLookups tell which logs were read and whether git was asked.
 * Several tests plant a cache file before a run or change logs between runs, so the order of
 * writes and runs matters.
 */
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "core/localfile/path_normalizer.h"
#include "core/sessions/session_discovery.h"
#include "test_home.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TestHome;
using testing::writeFile;

// The cache folder lies inside the temporary home, so a test can plant a cache there before its
// first run. Passing std::nullopt for git leaves discovery without a tool to call.
SessionDiscovery::Configuration configuration(const TestHome& home, std::optional<GitTool> git = TestHome::git()) {
    SessionDiscovery::Configuration value;
    value.home = home.home();
    value.cacheDirectory = home.home() / "support" / "Intelligence";
    value.filter = ProjectPathFilter::standard(home.home().string(), {(home.home() / "support").string()}, {"/tmp"});
    value.git = std::move(git);
    return value;
}

// The result refers into the caller's vector, which must outlive it. An absent path records a
// failure and yields an empty static project, so the remaining expectations still run.
const AgentProject& project(const std::vector<AgentProject>& projects, const std::string& path) {
    for (const auto& item : projects) {
        if (item.path == path) return item;
    }
    static const AgentProject none;
    ADD_FAILURE() << "no project " << path;
    return none;
}

const AgentSession& session(const AgentProject& project, const std::string& id) {
    for (const auto& item : project.sessions) {
        if (item.sessionID == id) return item;
    }
    static const AgentSession none;
    ADD_FAILURE() << "no session " << id << " in " << project.path;
    return none;
}

double seconds(Date date) { return unixSeconds(date); }

TEST(SessionDiscovery, TestHomeYieldsProjectsSessionsTitlesCheckoutsAndAvailability) {
    TestHome home;
    home.buildStandard();
    testing::PermissionChecks checks;
    if (!checks.active()) GTEST_SKIP() << "permissions cannot be made to count, so nothing is unreadable";
    SessionDiscovery discovery(configuration(home));
    auto [projects, stats] = discovery.run({});
    // Unlocking has to wait until the run is over, because the blocked path expected below depends
    // on permissions being closed while discovery looks.
    home.unlock();

    std::vector<std::string> order;
    for (const auto& item : projects) order.push_back(item.path);
    // The strings are compared byte for byte, so this decomposed folder name must come through
    // discovery without being normalised.
    const std::string cafe = home.path(std::string("src/") + TestHome::kDecomposed);
    EXPECT_EQ(order, (std::vector<std::string>{home.path("src/lib-main"), home.path("src/shop"), home.path("src/notes"),
                                               cafe, home.path("src/old-project"), home.path("locked/secret")}));

    const auto& shop = project(projects, home.path("src/shop"));
    EXPECT_TRUE(shop.isAvailable);
    EXPECT_EQ(shop.checkouts, std::vector<std::string>{home.path("src/shop-feature")});
    EXPECT_EQ(seconds(shop.modifiedAt), 2100.25);
    const auto& codex = session(shop, TestHome::kCodexID);
    EXPECT_EQ(codex.title, "Shop checkout flow");
    EXPECT_EQ(codex.titleSource, SessionTitleSource::threadName);
    EXPECT_EQ(codex.preview, "Do the task.");
    EXPECT_FALSE(codex.checkout);
    const auto& feature = session(shop, "c0000000-0000-4000-8000-000000000003");
    // The session is filed under the main checkout, src/shop. The linked checkout it ran in and
    // the path below that are kept separately.
    EXPECT_EQ(feature.checkout, home.path("src/shop-feature"));
    EXPECT_EQ(feature.subpath, "src");
    const auto& gone = session(shop, "01a282e2-0000-7000-8000-000000000004");
    EXPECT_FALSE(gone.workingDirectoryExists);
    EXPECT_EQ(gone.subpath, "gone/deeper");

    const auto& notes = project(projects, home.path("src/notes"));
    ASSERT_EQ(notes.sessions.size(), 3u);  // the unreadable log is missing
    EXPECT_EQ(session(notes, TestHome::kClaudeID).title, "Do the task.");
    EXPECT_EQ(session(notes, TestHome::kClaudeID).titleSource, SessionTitleSource::firstMessage);
    EXPECT_EQ(session(notes, "c0000000-0000-4000-8000-000000000001").cwd, home.path("src/notes"));
    EXPECT_EQ(session(notes, "c0000000-0000-4000-8000-000000000002").title, "Big log");

    const auto& bare = project(projects, home.path("src/lib-main"));
    EXPECT_TRUE(bare.checkouts.empty());
    EXPECT_EQ(project(projects, cafe).sessions.size(), 2u);
    EXPECT_FALSE(project(projects, home.path("src/old-project")).isAvailable);
    EXPECT_FALSE(project(projects, home.path("locked/secret")).isAvailable);

    EXPECT_EQ(stats.files, 13);
    EXPECT_EQ(stats.parsed, 12);
    EXPECT_EQ(stats.reused, 0);
    EXPECT_EQ(stats.sessions, 12);
    EXPECT_EQ(stats.projects, 6);
    // src/old-project is unavailable too but is not listed here, so being unavailable and being
    // blocked are separate findings.
    EXPECT_EQ(stats.blockedPaths, std::vector<std::string>{home.path("locked/secret")});
    EXPECT_GT(stats.gitLookups, 0);
}

TEST(SessionDiscovery, UnchangedLogsAreReusedWithoutReadingOrWriting) {
    TestHome home;
    home.buildStandard();
    home.unlock();
    auto config = configuration(home);
    auto first = SessionDiscovery(config).run({});
    fs::path cacheFile = *config.cacheDirectory / SessionDiscovery::kCacheFileName;
    ASSERT_TRUE(fs::exists(cacheFile));
    EXPECT_EQ(testing::mode(cacheFile), 0600u);
    std::string written = readFile(cacheFile);
    EXPECT_TRUE(written.starts_with("{\"files\":{"));

    // A new instance reads the cache file back: every log is reused, no git runs, nothing is written.
    fs::remove(cacheFile);
    writeFile(cacheFile, written, fs::perms(0600));
    // The old time serves as a marker: if the second run wrote the file again, its time would jump
    // to the present and the last check would fail.
    TestHome::touch(cacheFile, 1);
    SessionDiscovery discovery(config);
    auto second = discovery.run({});
    EXPECT_EQ(second.stats.reused, second.stats.files);
    EXPECT_EQ(second.stats.parsed, 0);
    EXPECT_EQ(second.stats.gitLookups, 0);
    EXPECT_EQ(second.projects, first.projects);
    struct stat info {};
    ::stat(cacheFile.c_str(), &info);
    EXPECT_EQ(info.st_mtim.tv_sec, 1);
}

TEST(SessionDiscovery, GrownShrunkAndReplacedLogs) {
    TestHome home;
    const std::string id = "c0000000-0000-4000-8000-0000000000aa";
    auto claude = home.claudeLog("-p", id, "/srv/p", 1000);
    auto codex = home.codexLog("2026/01/01", "01a282e2-0000-7000-8000-0000000000bb", "/srv/q", 1000);
    SessionDiscovery discovery(configuration(home, std::nullopt));
    EXPECT_EQ(discovery.run({}).stats.parsed, 2);

    // Only the modification time changed: appended, nothing read, new time kept.
    TestHome::touch(claude, 1100);
    auto touched = discovery.run({});
    // The touched log counts as appended although it gained no bytes.
    EXPECT_EQ(touched.stats.appended, 1);
    EXPECT_EQ(touched.stats.reused, 1);

    // Grown by a title record: only the new part is read for titles.
    writeFile(claude, readFile(claude) + R"({"type":"custom-title","customTitle":"Renamed"})" "\n");
    writeFile(codex, readFile(codex) + "{}\n");
    auto grown = discovery.run({});
    EXPECT_EQ(grown.stats.appended, 2);
    EXPECT_EQ(session(project(grown.projects, "/srv/p"), id).title, "Renamed");
    // The first message sits in the part that is not read again, so the preview must have survived
    // from the cached header.
    EXPECT_EQ(session(project(grown.projects, "/srv/p"), id).preview, "Do the task.");

    // Shrunk, or replaced by another file: read again in full.
    std::string text = readFile(claude);
    // The title line is 48 bytes long with its newline, so cutting 60 removes it whole and breaks
    // the end of the line before it. With the title gone, the session falls back to its first
    // message.
    writeFile(claude, text.substr(0, text.size() - 60) + "\n");
    fs::remove(codex);
    home.codexLog("2026/01/01", "01a282e2-0000-7000-8000-0000000000bb", "/srv/q", 1000);
    auto replaced = discovery.run({});
    EXPECT_EQ(replaced.stats.parsed, 2);
    EXPECT_EQ(session(project(replaced.projects, "/srv/p"), id).titleSource, SessionTitleSource::firstMessage);
}

TEST(SessionDiscovery, LogsAreReadAgainWhenTheCacheCannotVouchForTheirHeader) {
    TestHome home;
    // A conversation whose first request is written later.
    const std::string id = "c0000000-0000-4000-8000-0000000000aa";
    fs::path log = home.claudeRoot() / "-p" / (id + ".jsonl");
    // A meta line gives the session its folder but does not count as a request, so the header is
    // cached without a first message.
    writeFile(log, R"({"type":"user","isMeta":true,"cwd":"/srv/p","message":{"content":"meta"}})" "\n");
    auto config = configuration(home, std::nullopt);
    SessionDiscovery discovery(config);
    EXPECT_EQ(discovery.run({}).projects.at(0).sessions.at(0).preview, "");
    writeFile(log, readFile(log) + R"({"type":"user","message":{"content":"Now the request"}})" "\n");
    auto grown = discovery.run({});
    // The log only grew, yet it counts as parsed, not appended: an append looks for titles alone
    // and would leave the preview empty.
    EXPECT_EQ(grown.stats.parsed, 1);
    EXPECT_EQ(grown.projects.at(0).sessions.at(0).preview, "Now the request");

    // A cached entry written for the other tool is not taken over.
    fs::path file = *config.cacheDirectory / SessionDiscovery::kCacheFileName;
    auto cache = DiscoveryCache::load(file);
    ASSERT_EQ(cache.files.size(), 1u);
    // Size, inode and modification time still match the log, which leaves the provider as the only
    // reason to reject the entry.
    cache.files.begin()->second.provider = AgentProvider::codex;
    writeFile(file, cache.encode());
    EXPECT_EQ(SessionDiscovery(config).run({}).stats.parsed, 1);
}

TEST(SessionDiscovery, DamagedOrOldCacheFilesCountAsEmpty) {
    // The contents fail at different depths: no JSON at all, an older version number, and a
    // well-formed file whose only entry names an unknown provider.
    for (const char* content : {"not json", R"({"version":1,"files":{},"git":{}})",
                                R"({"version":2,"files":{"/x":{"provider":"gemini","size":1,"inode":1,"modified":1}},"git":{}})"}) {
        TestHome home;
        home.claudeLog("-p", "c0000000-0000-4000-8000-0000000000aa", "/srv/p", 1000);
        auto config = configuration(home, std::nullopt);
        fs::path file = *config.cacheDirectory / SessionDiscovery::kCacheFileName;
        writeFile(file, content);
        EXPECT_TRUE(DiscoveryCache::load(file).files.empty()) << content;
        auto result = SessionDiscovery(config).run({});
        EXPECT_EQ(result.stats.parsed, 1) << content;
        EXPECT_EQ(DiscoveryCache::load(file).files.size(), 1u) << content;
    }
    EXPECT_TRUE(DiscoveryCache::load(std::nullopt).files.empty());
}

TEST(SessionDiscovery, RepositoryLocationsAreTrustedForTheirTimeToLive) {
    struct Case {
        double age;
        bool hasLocation;
        int lookups;
    };
    // A found location is trusted for 21,600 seconds (six hours), a negative answer for 3,600 (one
    // hour). The limit itself counts as expired: 21599 needs no lookup, 21600 needs one. An age of
    // -50 is a check time in the future and still counts as fresh.
    const Case cases[] = {{21599, true, 0}, {21600, true, 1}, {3599, false, 0}, {3600, false, 1}, {-50, false, 0}};
    for (const auto& c : cases) {
        TestHome home;
        fs::create_directories(home.home() / "src" / "p");
        home.claudeLog("-p", "c0000000-0000-4000-8000-0000000000aa", home.path("src/p"), 1000);
        auto config = configuration(home);
        DiscoveryCache cache;
        DiscoveryCache::GitEntry entry{std::nullopt, dateFromUnixSeconds(unixSeconds(now()) - c.age)};
        // The second value is the git directory. Its parent, /elsewhere, becomes the project path,
        // although the test never creates that folder.
        if (c.hasLocation) entry.location = GitLocation{home.path("src/p"), "/elsewhere/.git"};
        cache.git[home.path("src/p")] = entry;
        writeFile(*config.cacheDirectory / SessionDiscovery::kCacheFileName, cache.encode());
        auto result = SessionDiscovery(config).run({});
        EXPECT_EQ(result.stats.gitLookups, c.lookups) << c.age;
        // A trusted location still groups the session under its main checkout.
        if (c.hasLocation && c.lookups == 0) {
            EXPECT_EQ(result.projects.at(0).path, "/elsewhere");
        }
    }
}

TEST(SessionDiscovery, WithoutGitFreshLocationsStillGroupAndStaleEntriesStay) {
    TestHome home;
    fs::create_directories(home.home() / "src" / "wt");
    fs::create_directories(home.home() / "src" / "old");
    home.claudeLog("-wt", "c0000000-0000-4000-8000-0000000000aa", home.path("src/wt"), 1000);
    home.claudeLog("-old", "c0000000-0000-4000-8000-0000000000ab", home.path("src/old"), 1000);
    auto config = configuration(home, std::nullopt);
    DiscoveryCache cache;
    cache.git[home.path("src/wt")] = {GitLocation{home.path("src/wt"), home.path("src/main/.git")}, now()};
    // A check time of 0 has long expired, but without git it cannot be renewed. The entry must
    // keep its old time instead of being stamped as new, so that it still reads as expired
    // afterwards.
    cache.git[home.path("src/old")] = {std::nullopt, dateFromUnixSeconds(0)};
    // No log was written for this folder, so its entry is dropped when the cache is saved, leaving
    // two of the three.
    cache.git["/unused"] = {std::nullopt, now()};
    fs::path file = *config.cacheDirectory / SessionDiscovery::kCacheFileName;
    writeFile(file, cache.encode());

    auto result = SessionDiscovery(config).run({});
    EXPECT_EQ(result.stats.gitLookups, 0);
    EXPECT_EQ(project(result.projects, home.path("src/main")).checkouts, std::vector<std::string>{home.path("src/wt")});
    auto stored = DiscoveryCache::load(file);
    EXPECT_EQ(stored.git.size(), 2u);
    EXPECT_EQ(unixSeconds(stored.git.at(home.path("src/old")).checkedAt), 0);
    EXPECT_FALSE(stored.git.contains("/unused"));
}

TEST(SessionDiscovery, AtMostEightGitLookupsRunAtOnce) {
    TestHome home;
    // A stand-in git that notes how many copies of itself run.
    fs::path running = home.home() / "running";
    fs::create_directories(running);
    fs::path log = home.home() / "counts";
    // Each copy creates a marker named after its process id, sleeps so that copies overlap, logs
    // how many markers exist (its own included), removes its marker and fails with exit code 1.
    writeFile(home.home() / "fake-git",
              "#!/bin/sh\ntouch " + running.string() + "/$$\nsleep 0.3\nls " + running.string() + " | wc -l >> " +
                  log.string() + "\nrm " + running.string() + "/$$\nexit 1\n",
              fs::perms(0755));
    std::vector<std::string> folders;
    for (int i = 0; i < 20; ++i) folders.push_back("/srv/f" + std::to_string(i));
    auto located = SessionDiscovery::locate(folders, GitTool(home.home() / "fake-git"));
    EXPECT_TRUE(located.empty());
    int most = 0, runs = 0;
    std::istringstream counts(readFile(log));
    // Each copy logs one number, so the count of numbers read equals the number of git calls.
    for (int n; counts >> n; ++runs) most = std::max(most, n);
    EXPECT_EQ(runs, 20);
    EXPECT_LE(most, 8);
    // Without this lower bound, running the lookups strictly one after another would pass as well.
    EXPECT_GE(most, 2);
}

TEST(SessionDiscovery, ProbesWalkUpOnlyInsideTheHomeFolder) {
    TestHome home;
    fs::create_directories(home.home() / "src" / "repo");
    auto filter = configuration(home).filter;
    struct Case {
        std::string folder;
        bool exists;
        std::optional<std::string> gitDirectory;
    };
    // src/repo has no .git, so gitDirectory is merely the nearest existing folder in which git can
    // be asked. The search climbs from src/repo/gone/deeper to src/repo. From gone it reaches the
    // home folder and ends without an answer, because the home folder itself does not qualify.
    const Case cases[] = {
        {home.path("src/repo"), true, home.path("src/repo")},
        {home.path("src/repo/gone/deeper"), false, home.path("src/repo")},
        {home.path("gone"), false, std::nullopt},
        {home.home().string(), true, std::nullopt},
        {"/", true, std::nullopt},
        {"/nowhere/at/all", false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto probe = SessionDiscovery::probe(c.folder, filter);
        EXPECT_EQ(probe.exists, c.exists) << c.folder;
        EXPECT_EQ(probe.gitDirectory, c.gitDirectory) << c.folder;
    }
}

TEST(SessionDiscovery, ImportsWithoutSessionsTakeTheFolderTime) {
    TestHome home;
    fs::create_directories(home.home() / "src" / "imported");
    fs::create_directories(home.home() / "src" / "file-parent");
    writeFile(home.home() / "src" / "file-parent" / "file", "x");
    TestHome::touch(home.home() / "src" / "imported", 4242);
    auto result = SessionDiscovery(configuration(home)).run(
        {{home.path("src/imported"), std::nullopt}, {home.path("src/file-parent/file"), dateFromUnixSeconds(7)}});
    const auto& imported = project(result.projects, home.path("src/imported"));
    // The folder was touched with 4242, so the helper adds a quarter of a second, and the check
    // also shows that fractions are kept.
    EXPECT_EQ(seconds(imported.modifiedAt), 4242.25);
    EXPECT_EQ(imported.firstActivity, imported.modifiedAt);
    EXPECT_TRUE(imported.isAvailable);
    // This path exists but is a regular file, so it is unavailable as a project without being
    // blocked.
    const auto& file = project(result.projects, home.path("src/file-parent/file"));
    EXPECT_FALSE(file.isAvailable);
    EXPECT_TRUE(result.stats.blockedPaths.empty());
}

}  // namespace
}  // namespace vesk
