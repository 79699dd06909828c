#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/projects/session_log_watcher.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolder;
using testing::writeFile;
using Clock = std::chrono::steady_clock;

// Report times, relative to a start, collected from the watcher's thread.
class Reports {
public:
    Reports() : start_(Clock::now()) {}
    void note() {
        std::lock_guard lock(mutex_);
        times_.push_back(std::chrono::duration<double>(Clock::now() - start_).count());
    }
    std::vector<double> times() const {
        std::lock_guard lock(mutex_);
        return times_;
    }
    std::size_t count() const { return times().size(); }
    void restart() { start_ = Clock::now(); }

private:
    mutable std::mutex mutex_;
    std::vector<double> times_;
    Clock::time_point start_;
};

struct Roots {
    TempFolder folder;
    std::string codex = (fs::canonical(folder.path()) / ".codex").string();
    std::string claude = (fs::canonical(folder.path()) / ".claude/projects").string();
    Roots() {
        fs::create_directories(codex + "/sessions/2026/01/01");
        fs::create_directories(claude + "/-home-u-app");
    }
    std::unique_ptr<SessionLogWatcher> watcher(Reports& reports, double delay, std::optional<double> maximum = {},
                                               std::optional<std::size_t> limit = {}) {
        auto relevance = [codex = codex, claude = claude](const std::string& path) {
            return SessionLogWatcher::isSessionLog(path, codex, claude);
        };
        return std::make_unique<SessionLogWatcher>(std::vector<std::string>{codex, claude}, delay, maximum, relevance,
                                                   [&reports] { reports.note(); }, limit);
    }
};

void append(const std::string& path, const std::string& line) {
    FILE* file = std::fopen(path.c_str(), "a");
    std::fputs(line.c_str(), file);
    std::fclose(file);
}

TEST(SessionLogWatcher, RelevantPaths) {
    const std::string codex = "/h/.codex", claude = "/h/.claude/projects";
    struct Case {
        std::string path;
        bool relevant;
    };
    const Case cases[] = {
        {"/h/.claude/projects", true},
        {"/h/.claude/projects/-h-app", true},
        {"/h/.claude/projects/-h-app/notes.txt", false},
        {"/h/.claude/projects/-h-app/x.jsonl", true},
        {"/h/.claude/projects/-h-app/deep/er/x.jsonl", true},
        {"/h/.claude/projects/-h-app/s/subagents/agent.jsonl", false},
        {"/h/.claude/projects/-h-app/s/tool-results/r.jsonl", false},
        {"/h/.codex/sessions/2026/01/01/rollout.jsonl", true},
        {"/h/.codex/sessions/2026/01/01", false},
        {"/h/.codex/session_index.jsonl", true},
        {"/h/.codex/config.toml", false},
        {"/h/.codex/other/x.jsonl", false},
        {"/h/.claude/projects2/x.jsonl", false},
        {"/h/.claude/projects2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SessionLogWatcher::isSessionLog(c.path, codex, claude), c.relevant) << c.path;
    // The sibling is judged by the codex rules: relevant when it is the codex index.
    EXPECT_TRUE(SessionLogWatcher::isSessionLog("/h/.claude/projects-x/session_index.jsonl", "/h/.claude/projects-x",
                                                "/h/.claude/projects"));
    EXPECT_TRUE(SessionLogWatcher::isSessionLog("/h/caf\xC3\xA9/sessions/a.jsonl", "/h/cafe\xCC\x81", claude));
}

TEST(SessionLogWatcher, StartAndStop) {
    Reports reports;
    SessionLogWatcher empty({}, 0.1, std::nullopt, [](const std::string&) { return true; }, [] {});
    EXPECT_FALSE(empty.start());
    EXPECT_DOUBLE_EQ(empty.maximumDelay(), 1.1);
    EXPECT_DOUBLE_EQ(SessionLogWatcher({"/"}, 2, std::nullopt, {}, {}).maximumDelay(), 6);

    Roots roots;
    auto watcher = roots.watcher(reports, 0.3);
    EXPECT_TRUE(watcher->start());
    EXPECT_TRUE(watcher->start());
    EXPECT_FALSE(watcher->isPolling());
    // A pending report is dropped by stop.
    writeFile(roots.claude + "/-home-u-app/a.jsonl", "{}\n");
    std::this_thread::sleep_for(100ms);
    watcher->stop();
    watcher->stop();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(reports.count(), 0u);
    // Destroying a running watcher stops it.
    watcher = roots.watcher(reports, 0.1);
    watcher->start();
    watcher.reset();
    writeFile(roots.claude + "/-home-u-app/b.jsonl", "{}\n");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reports.count(), 0u);
}

TEST(SessionLogWatcher, IrrelevantChangesAreNotReported) {
    Reports reports;
    Roots roots;
    auto watcher = roots.watcher(reports, 0.1);
    ASSERT_TRUE(watcher->start());
    fs::create_directories(roots.claude + "/-home-u-app/s/subagents");
    writeFile(roots.claude + "/-home-u-app/s/subagents/agent-1.jsonl", "{}\n");
    writeFile(roots.codex + "/config.toml", "model = \"x\"\n");
    writeFile(roots.claude + "/-home-u-app/notes.txt", "x");
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(reports.count(), 0u) << "s/ is a new folder two levels down; only logs count there";
}

TEST(SessionLogWatcher, AppendAndNewDatedFolderGiveOneReport) {
    Reports reports;
    Roots roots;
    std::string log = roots.codex + "/sessions/2026/01/01/rollout-a.jsonl";
    writeFile(log, "{}\n");
    auto watcher = roots.watcher(reports, 0.4);
    ASSERT_TRUE(watcher->start());
    reports.restart();
    for (int i = 0; i < 5; ++i) append(log, "{\"line\":1}\n");
    // A new day's folders and a log in them, written before their watches can exist.
    fs::create_directories(roots.codex + "/sessions/2026/01/02");
    writeFile(roots.codex + "/sessions/2026/01/02/rollout-b.jsonl", "{}\n");
    ASSERT_TRUE(testing::runUntil([&] { return reports.count() > 0; }, 3000));
    std::this_thread::sleep_for(800ms);
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_GE(reports.times()[0], 0.35);

    // The new folder is watched now: a later append there is reported on its own.
    append(roots.codex + "/sessions/2026/01/02/rollout-b.jsonl", "{}\n");
    ASSERT_TRUE(testing::runUntil([&] { return reports.count() > 1; }, 3000));
    EXPECT_EQ(reports.count(), 2u);
}

TEST(SessionLogWatcher, BurstsAreReportedByTheMaximumDelay) {
    Reports reports;
    Roots roots;
    std::string log = roots.claude + "/-home-u-app/s.jsonl";
    writeFile(log, "{}\n");
    auto watcher = roots.watcher(reports, 0.3);  // maximum 1.3 s
    ASSERT_TRUE(watcher->start());
    reports.restart();
    for (int i = 0; i < 20; ++i) {  // one event every 0.1 s for 2 s
        append(log, "{}\n");
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(800ms);
    auto times = reports.times();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 1.3, 0.35);
    EXPECT_NEAR(times[1], 2.2, 0.4);  // the second burst: 0.3 s after its last event
}

TEST(SessionLogWatcher, PollsWhenWatchesRunOut) {
    Reports reports;
    Roots roots;
    auto watcher = roots.watcher(reports, 0.2, std::nullopt, 2);
    ASSERT_TRUE(watcher->start());
    EXPECT_TRUE(watcher->isPolling());
    std::this_thread::sleep_for(300ms);
    writeFile(roots.claude + "/-home-u-app/new.jsonl", "{}\n");
    fs::create_directories(roots.codex + "/sessions/2026/01/03");
    writeFile(roots.codex + "/sessions/2026/01/03/r.jsonl", "{}\n");
    ASSERT_TRUE(testing::runUntil([&] { return reports.count() > 0; }, 3000));
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(reports.count(), 1u);
}

TEST(SessionLogWatcher, ARemovedRootIsFollowedByItsPath) {
    Reports reports;
    Roots roots;
    auto watcher = roots.watcher(reports, 0.2);
    ASSERT_TRUE(watcher->start());
    fs::remove_all(roots.claude);
    ASSERT_TRUE(testing::runUntil([&] { return watcher->isPolling(); }, 3000));
    ASSERT_TRUE(testing::runUntil([&] { return reports.count() == 1; }, 3000));
    fs::create_directories(roots.claude + "/-home-u-app");
    writeFile(roots.claude + "/-home-u-app/again.jsonl", "{}\n");
    ASSERT_TRUE(testing::runUntil([&] { return reports.count() == 2; }, 3000));
}

}  // namespace
}  // namespace vesk
