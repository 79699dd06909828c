#include <cstdlib>

#include <gtest/gtest.h>

#include "core/devservers/dev_server.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;

DevServer serverOf(std::optional<std::string> project, int port, std::string tool, std::int32_t pid = 10) {
    DevServer server;
    server.pid = pid;
    server.port = port;
    server.command = tool;
    server.projectID = std::move(project);
    server.addresses = {"*"};
    server.tool = tool;
    return server;
}

Date at(double seconds) { return dateFromUnixSeconds(1'780'000'000 + seconds); }

TEST(DevServerLog, RecordsProjectsAndPorts) {
    DevServerLog log;
    EXPECT_FALSE(log.record({serverOf(std::nullopt, 3000, "vite")}, at(0)));
    EXPECT_TRUE(log.entries.empty());

    EXPECT_TRUE(log.record({serverOf("/p/a", 3000, "vite")}, at(1)));
    EXPECT_FALSE(log.record({serverOf("/p/a", 3000, "vite")}, at(2)));
    EXPECT_EQ(log.entries.front().lastSeen, at(2));
    // One process for IPv4 and one for IPv6 of the same project and port: one entry.
    EXPECT_FALSE(log.record({serverOf("/p/a", 3000, "vite", 11), serverOf("/p/a", 3000, "vite", 12)}, at(3)));
    EXPECT_EQ(log.entries.size(), 1u);
    // Another tool on the same project and port.
    EXPECT_TRUE(log.record({serverOf("/p/a", 3000, "next dev")}, at(4)));
    EXPECT_EQ(log.entries.front().command, "next dev");

    EXPECT_TRUE(log.record({serverOf("/p/b", 3000, "rails")}, at(5)));
    EXPECT_EQ(log.last(3000)->projectID, "/p/b");
    EXPECT_FALSE(log.last(4000));

    // The 51st pair drops the oldest.
    for (int port = 1; port <= 49; ++port) log.record({serverOf("/p/c", 5000 + port, "x")}, at(10 + port));
    EXPECT_EQ(log.entries.size(), 50u);
    EXPECT_TRUE(log.record({serverOf("/p/d", 9000, "x")}, at(100)));
    EXPECT_EQ(log.entries.size(), 50u);
    EXPECT_EQ(log.entries.front().projectID, "/p/d");
    EXPECT_FALSE(log.last(3000) && log.last(3000)->projectID == "/p/a");
}

TEST(DevServerLog, TrimsCommandLinesToTools) {
    DevServerLog log;
    log.entries = {{"/p/a", 5173, "node /p/a/node_modules/.bin/vite --port 5173", at(0)},
                   {"/p/b", 3000, "vite", at(0)},
                   {"/p/c", 3001, "", at(0)}};
    EXPECT_TRUE(log.trimCommands());
    EXPECT_EQ(log.entries[0].command, "vite");
    EXPECT_EQ(log.entries[2].command, "");
    EXPECT_FALSE(log.trimCommands());
}

TEST(DevServerLog, FileIsPrivateSortedAndReadBack) {
    TempFolder folder;
    auto file = folder / "Library" / "projects" / "devservers.json";
    DevServerLog log;
    log.record({serverOf("/home/me/app", 5173, "vite")}, at(0.75));
    log.record({serverOf("/home/me/ü", 3000, "node server.js")}, at(30));
    log.save(file);
    EXPECT_EQ(testing::mode(file), 0600u);
    std::string text = testing::readFile(file);
    EXPECT_NE(text.find("\"/home/me/app\""), std::string::npos) << "plain slashes";
    EXPECT_NE(text.find("\"lastSeen\": \"2026-05-28T"), std::string::npos);

    std::string command = "jq -S . '" + file.string() + "' > '" + (folder / "jq.json").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(text, testing::readFile(folder / "jq.json"));

    DevServerLog loaded = DevServerLog::load(file);
    ASSERT_EQ(loaded.entries.size(), 2u);
    EXPECT_EQ(loaded.entries[0].projectID, "/home/me/ü");
    EXPECT_EQ(loaded.entries[1].lastSeen, at(0)) << "whole seconds";
}

TEST(DevServerLog, ReadsEachEntryOnItsOwnAndSetsAsideWhatIsNoLog) {
    TempFolder folder;
    auto file = folder / "devservers.json";
    testing::writeFile(file, R"({"entries": [
        {"projectID": "\/p\/a", "port": 3000, "command": "vite", "lastSeen": "2026-05-04T09:30:00Z"},
        {"projectID": "/p/b", "port": 3001, "command": "vite"},
        {"projectID": "/p/c", "port": "x", "command": "vite", "lastSeen": "2026-05-04T09:30:00Z"},
        {"projectID": "/p/d", "port": 3002, "command": "vite", "lastSeen": "yesterday"}]})");
    DevServerLog partly = DevServerLog::load(file);
    ASSERT_EQ(partly.entries.size(), 1u);
    EXPECT_EQ(partly.entries[0].projectID, "/p/a") << "escaped slashes read";
    EXPECT_TRUE(std::filesystem::exists(file));

    for (std::string damaged : {"{\"entries\": [", "[1, 2]", "{\"entries\": 3}"}) {
        testing::writeFile(file, damaged);
        EXPECT_TRUE(DevServerLog::load(file).entries.empty());
        EXPECT_FALSE(std::filesystem::exists(file));
        auto aside = std::filesystem::path(file.string() + ".damaged");
        ASSERT_TRUE(std::filesystem::exists(aside)) << damaged;
        EXPECT_EQ(testing::readFile(aside), damaged);
        std::filesystem::remove(aside);
    }
    EXPECT_TRUE(DevServerLog::load(folder / "missing.json").entries.empty());
}

TEST(DevServerRecord, JsonLeavesOutWhatIsAbsent) {
    DevServer server = serverOf(std::nullopt, 3000, "vite");
    server.tool.reset();
    Json value = toJson(server);
    EXPECT_FALSE(value.contains("projectID"));
    EXPECT_FALSE(value.contains("tool"));
    EXPECT_EQ(devServerFromJson(value), server);
    EXPECT_EQ(server.id(), "10:3000");
    server.command = "node /srv/app/server.js --port 3000";
    EXPECT_EQ(server.toolName(), "node server.js");
}

}  // namespace
}  // namespace vesk
