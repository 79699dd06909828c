#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/projectindex/project_indexer.h"
#include "shell.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// Counts the folder reads of the indexer and how many ran at once.
struct Reads {
    std::mutex mutex;
    std::vector<std::string> folders;
    std::atomic<int> running{0};
    std::atomic<int> most{0};

    std::function<ProjectMetadata(const std::string&, Date)> reader(int pauseMs = 0) {
        return [this, pauseMs](const std::string& folder, Date now) {
            int current = ++running;
            for (int seen = most; current > seen && !most.compare_exchange_weak(seen, current);) {
            }
            if (pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            {
                std::lock_guard lock(mutex);
                folders.push_back(folder);
            }
            --running;
            return ProjectIndexer::describe(folder, std::nullopt, now);
        };
    }
};

AgentProject project(const fs::path& folder, bool available = true) {
    AgentProject p;
    p.path = folder.string();
    p.name = folder.filename().string();
    p.modifiedAt = dateFromUnixSeconds(1.7e9);
    p.isAvailable = available;
    return p;
}

struct IndexerTest : ::testing::Test {
    TempFolder root;
    fs::path cache = root / "support" / "Intelligence";
    fs::path output = root / "support" / "Library" / "projects";
    Reads reads;

    ProjectIndexer indexer(int pauseMs = 0) {
        return ProjectIndexer({cache, output, std::nullopt, 1800, 400, reads.reader(pauseMs)});
    }

    std::vector<AgentProject> folders(int count) {
        std::vector<AgentProject> list;
        for (int i = 0; i < count; ++i) {
            fs::path folder = root / ("p" + std::to_string(i));
            writeFile(folder / "go.mod", "module x\n");
            list.push_back(project(folder));
        }
        return list;
    }
};

TEST_F(IndexerTest, RereadsOnlyNewChangedAndOldFolders) {
    auto list = folders(3);
    list.push_back(project(root / "gone", false));
    auto index = indexer();
    Date start = dateFromUnixSeconds(1.7e9);
    auto first = index.pass(list, start);
    EXPECT_EQ(first.rebuilt, 3u) << "every available project, none of the missing one";
    EXPECT_EQ(first.metadata.at(list[0].path).stacks, std::vector<std::string>{"go"});
    fs::path file = cache / "project-index.json";
    auto json = Json::parse(testing::readFile(file));
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(testing::readFile(file).find("\\/"), std::string::npos) << "plain slashes";
    auto written = fs::last_write_time(file);

    auto second = index.pass(list, start + std::chrono::seconds(1));
    EXPECT_EQ(second.rebuilt, 0u);
    EXPECT_EQ(second.metadata, first.metadata);
    EXPECT_EQ(fs::last_write_time(file), written) << "an unchanged cache is not rewritten";

    writeFile(fs::path(list[1].path) / "Dockerfile", "");
    reads.folders.clear();
    EXPECT_EQ(index.pass(list, start + std::chrono::seconds(2)).rebuilt, 1u);
    EXPECT_EQ(reads.folders, std::vector<std::string>{list[1].path}) << "an added entry changes the fingerprint";

    reads.folders.clear();
    EXPECT_EQ(index.pass(list, start + std::chrono::duration<double>(1800.0)).rebuilt, 0u)
        << "1,800 s exactly is still fresh";
    EXPECT_EQ(index.pass(list, start + std::chrono::duration<double>(1800.001)).rebuilt, 2u)
        << "a millisecond more is stale (the one read later stays fresh)";

    auto fresh = indexer();
    EXPECT_EQ(fresh.pass(list, start + std::chrono::duration<double>(1801.0)).rebuilt, 0u)
        << "a new indexer starts from the cache file";
    list.pop_back();
    fresh.pass(list, start + std::chrono::duration<double>(1801.0));
    EXPECT_FALSE(Json::parse(testing::readFile(file))["entries"].contains((root / "gone").string()));
}

TEST_F(IndexerTest, ACommitRereadsOnlyItsProject) {
    auto list = folders(2);
    for (const auto& each : list) testing::shell("git init -q -b main && git -c user.name=T -c user.email=t@e commit -q --allow-empty -m one", each.path);
    auto index = indexer();
    index.pass(list, now());
    reads.folders.clear();
    testing::shell("git -c user.name=T -c user.email=t@e commit -q --allow-empty -m two", list[0].path);
    EXPECT_EQ(index.pass(list, now()).rebuilt, 1u);
    EXPECT_EQ(reads.folders, std::vector<std::string>{list[0].path});
}

TEST_F(IndexerTest, ReadsAtMostFourFoldersAtOnce) {
    auto list = folders(10);
    auto result = indexer(60).pass(list, now());
    EXPECT_EQ(result.rebuilt, 10u);
    EXPECT_EQ(result.metadata.size(), 10u);
    EXPECT_LE(reads.most.load(), 4);
    EXPECT_GE(reads.most.load(), 2) << "reads do overlap";
}

TEST_F(IndexerTest, ADamagedOrOtherVersionCacheIsRebuilt) {
    auto list = folders(2);
    for (const char* text : {"not json", R"({"version":2,"entries":{}})", R"({"version":1})"}) {
        writeFile(cache / "project-index.json", text);
        EXPECT_EQ(indexer().pass(list, now()).rebuilt, 2u) << text;
        EXPECT_EQ(Json::parse(testing::readFile(cache / "project-index.json"))["version"], 1);
    }
}

TEST_F(IndexerTest, DocumentsDescribeTheFirst400ButAllAreIndexed) {
    auto list = folders(3);
    for (int i = 3; i < 450; ++i) list.push_back(project(root / "missing" / std::to_string(i), i % 2 == 0));
    auto result = ProjectIndexer({std::nullopt, output, std::nullopt, 1800, 400, reads.reader()}).pass(list, now());
    EXPECT_EQ(result.rebuilt, 3u + 223u);
    auto documents = Json::parse(testing::readFile(output / "projects.json"));
    EXPECT_EQ(documents.size(), 400u);
    EXPECT_EQ(documents[0]["stacks"], Json({"go"}));
    EXPECT_FALSE(fs::exists(cache / "project-index.json")) << "no cache folder, no cache file";
}

}  // namespace
}  // namespace vesk
