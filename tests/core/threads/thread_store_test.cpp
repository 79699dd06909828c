#include "core/threads/thread_store.h"

#include <cmath>

#include <sys/stat.h>
#include <fcntl.h>

#include "core/base/identifiers.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

AgentThread makeThread(const std::string& title = "Fix the cart") {
    AgentThread thread;
    thread.id = newUUID();
    thread.projectPath = "/home/dev/shop";
    thread.title = title;
    thread.createdAt = thread.updatedAt = now();
    AgentTurn turn;
    turn.id = newUUID();
    turn.prompt = "Fix it";
    turn.startedAt = now();
    turn.items.push_back(AssistantMessage{"m1", "Working on it", true});
    thread.turns.push_back(turn);
    return thread;
}

std::string stored(const AgentThread& thread) { return json::dump(Json(thread)); }

void age(const fs::path& path, int secondsAgo) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

struct SaveLog {
    std::vector<std::pair<std::string, std::optional<AgentThreadStore::SaveError>>> results;
    AgentThreadStore::SaveResult callback() {
        return [this](const std::string& id, const std::optional<AgentThreadStore::SaveError>& error) {
            results.emplace_back(id, error);
        };
    }
};

TEST(AgentThreadStore, SavesAndReloadsThreadsInAFolderItCreates) {
    TempFolder temp;
    AgentThreadStore store(temp / "Threads");
    EXPECT_TRUE(store.readAll().empty()) << "a missing folder reads as no threads";
    SaveLog log;
    store.onSaveResult = log.callback();
    auto thread = makeThread();
    store.save(thread);
    thread.title = "Renamed";
    store.save(thread);
    std::optional<std::vector<AgentThread>> loaded;
    store.loadAll([&](std::vector<AgentThread> threads) { loaded = std::move(threads); });
    ASSERT_TRUE(testing::runUntil([&] { return loaded && log.results.size() == 2; }));
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ((*loaded)[0], thread) << "the load runs after the queued writes";
    EXPECT_EQ(log.results[0].first, thread.id);
    EXPECT_FALSE(log.results[0].second);
    EXPECT_EQ(testing::mode(temp / "Threads" / (thread.id + ".json")), 0600u);
    EXPECT_EQ(testing::mode(temp / "Threads"), 0700u);
}

TEST(AgentThreadStore, SkipsDamagedFilesWithoutTouchingThemAndRemovesThemOnRequest) {
    TempFolder temp;
    fs::path folder = temp / "Threads";
    AgentThreadStore store(folder);
    auto good = makeThread();
    writeFile(folder / (good.id + ".json"), stored(good));

    auto other = makeThread();
    std::string full = stored(other);
    std::map<std::string, std::string> damaged{
        {newUUID() + ".json", full.substr(0, full.size() / 2)},  // truncated
        {newUUID() + ".json", stored(makeThread())},             // another thread's id
    };
    for (const auto& [name, content] : damaged) writeFile(folder / name, content);
    std::string oversized = newUUID() + ".json";
    writeFile(folder / oversized, full);
    fs::resize_file(folder / oversized, AgentThreadStore::kLargestFile + 1);
    std::string folderName = newUUID() + ".json";
    fs::create_directories(folder / folderName);
    std::string linkName = newUUID() + ".json";
    fs::create_symlink(folder / (good.id + ".json"), folder / linkName);
    writeFile(folder / "notes.txt", "notes");
    writeFile(folder / "draft.json", full);
    std::string truncatedID = damaged.begin()->first.substr(0, 36);
    writeFile(folder / "Attachments" / truncatedID / "shot.png", "png");

    auto threads = store.readAll();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0].id, good.id);

    // Saving other threads never overwrites a damaged file.
    store.save(other);
    store.flush();
    for (const auto& [name, content] : damaged) EXPECT_EQ(readFile(folder / name), content) << name;

    EXPECT_EQ(store.removeUnreadable(std::nullopt), 5);
    for (const auto& name : {damaged.begin()->first, std::next(damaged.begin())->first, oversized, folderName, linkName})
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / name))) << name;
    EXPECT_FALSE(fs::exists(folder / "Attachments" / truncatedID));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(folder / "draft.json"));
    EXPECT_EQ(store.readAll().size(), 2u);
}

TEST(AgentThreadStore, RemovesOnlyUnreadableFilesChangedSinceTheDate) {
    TempFolder temp;
    AgentThreadStore store(temp.path());
    fs::path old = temp / (newUUID() + ".json"), fresh = temp / (newUUID() + ".json");
    writeFile(old, "{");
    writeFile(fresh, "{");
    age(old, 3600);
    EXPECT_EQ(store.removeUnreadable(now() - std::chrono::seconds(60)), 1);
    EXPECT_TRUE(fs::exists(old));
    EXPECT_FALSE(fs::exists(fresh));
}

TEST(AgentThreadStore, AFailedSaveKeepsTheOldFileAndReportsTheError) {
    TempFolder temp;
    AgentThreadStore store(temp.path());
    SaveLog log;
    store.onSaveResult = log.callback();
    auto thread = makeThread();
    store.save(thread);
    store.flush();
    std::string before = readFile(temp / (thread.id + ".json"));

    thread.turns[0].usage = AgentUsage{};
    thread.turns[0].usage->costUSD = std::nan("");
    store.save(thread);
    AgentThreadStore unwritable(temp / "file" / "Threads");
    writeFile(temp / "file", "not a folder");
    SaveLog unwritableLog;
    unwritable.onSaveResult = unwritableLog.callback();
    unwritable.save(makeThread());
    ASSERT_TRUE(testing::runUntil([&] { return log.results.size() == 2 && unwritableLog.results.size() == 1; }));
    EXPECT_TRUE(log.results[1].second) << "a number that is not finite cannot be encoded";
    EXPECT_EQ(readFile(temp / (thread.id + ".json")), before);
    ASSERT_TRUE(unwritableLog.results[0].second);
    EXPECT_NE(unwritableLog.results[0].second->code, 0);
}

TEST(AgentThreadStore, AdoptsPicturesUnderFreshNames) {
    TempFolder temp, pictures;
    AgentThreadStore store(temp / "Threads");
    writeFile(pictures / "shot.png", "png");
    writeFile(pictures / "README", "x");
    std::string id = newUUID();
    auto copies = store.adopt({pictures / "shot.png", pictures / "missing.png", pictures / "shot.png",
                               pictures / "shot.png", pictures / "README", pictures / "README"},
                              id);
    fs::path folder = temp / "Threads" / "Attachments" / id;
    EXPECT_EQ(copies, (std::vector<fs::path>{folder / "shot.png", folder / "shot-2.png", folder / "shot-3.png",
                                             folder / "README", folder / "README-2."}));
    EXPECT_EQ(testing::mode(folder / "shot-2.png"), 0600u);
    EXPECT_EQ(store.adopt({folder / "shot.png", folder / "gone.png"}, id), std::vector<fs::path>{folder / "shot.png"})
        << "a picture already there is kept, not copied";

    auto thread = makeThread();
    thread.id = id;
    store.save(thread);
    store.remove(id);
    store.remove(newUUID());  // no attachments, no file: nothing to report
    store.flush();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(temp / "Threads" / (id + ".json")));
}

}  // namespace
}  // namespace vesk
