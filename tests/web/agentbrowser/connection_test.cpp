// Capabilities: what a connection hands to the agent tools, the file it writes, and how it ends.

#include <sys/stat.h>

#include "agent_support.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using web::BackgroundBrowser;

TEST(BrowserConnection, RegistersTheToolServerWithBothAgentTools) {
    auto browser = std::make_shared<BackgroundBrowser>();
    auto interactive = browser->connection("Project", "codex", "/work/p", true, testing::kToolServer);
    auto reading = browser->connection("Project", std::nullopt, std::nullopt, false, testing::kToolServer);
    // A reference into the browser's table of capabilities. shutdown() empties that table, so
    // everything is read from it before the last line.
    const auto& capability = browser->capabilities().at(interactive.id);
    std::string tool = testing::kToolServer.string();
    std::string file = capability.file.string();

    // Each setting takes two entries, "-c" and its value: three settings for the server and one
    // per tool. Seven tools give 2 * (3 + 7) = 20 entries; without click and type it is 2 * (3 +
    // 5) = 16. Values therefore sit at odd indexes, from 7 for the first tool to 19 for the
    // seventh. The assert guards the indexing below.
    ASSERT_EQ(interactive.codexArguments.size(), 20u);
    EXPECT_EQ(reading.codexArguments.size(), 16u);
    EXPECT_EQ(interactive.codexArguments[0], "-c");
    EXPECT_EQ(interactive.codexArguments[1], "mcp_servers.vesk_browser.command=\"" + tool + "\"");
    EXPECT_EQ(interactive.codexArguments[3], "mcp_servers.vesk_browser.args=[\"--connection\",\"" + file + "\"]");
    EXPECT_EQ(interactive.codexArguments[5], "mcp_servers.vesk_browser.tool_timeout_sec=25");
    EXPECT_EQ(interactive.codexArguments[7], "mcp_servers.vesk_browser.tools.tabs.approval_mode=\"approve\"");
    EXPECT_EQ(interactive.codexArguments[19], "mcp_servers.vesk_browser.tools.type.approval_mode=\"approve\"");
    // Some JSON writers escape a slash as \/; the path has to arrive with plain slashes.
    EXPECT_EQ(interactive.codexArguments[3].find("\\/"), std::string::npos);

    ASSERT_EQ(interactive.claudeArguments.size(), 4u);
    EXPECT_EQ(interactive.claudeArguments[0], "--mcp-config");
    // Compared as one string, so the keys must keep this alphabetical order and no spaces may
    // appear between them.
    EXPECT_EQ(interactive.claudeArguments[1], "{\"mcpServers\":{\"vesk_browser\":{\"args\":[\"--connection\",\"" + file +
                                                  "\"],\"command\":\"" + tool + "\",\"type\":\"stdio\"}}}");
    EXPECT_EQ(interactive.claudeArguments[3],
              "mcp__vesk_browser__tabs,mcp__vesk_browser__open,mcp__vesk_browser__navigate,mcp__vesk_browser__read,"
              "mcp__vesk_browser__close,mcp__vesk_browser__click,mcp__vesk_browser__type");
    EXPECT_EQ(reading.claudeArguments[3],
              "mcp__vesk_browser__tabs,mcp__vesk_browser__open,mcp__vesk_browser__navigate,mcp__vesk_browser__read,"
              "mcp__vesk_browser__close");

    // rfind from position 0 can match nowhere but at the start, which makes it a prefix test.
    EXPECT_EQ(interactive.instructions.rfind("This request originated in Vesk. For web browsing use the vesk_browser MCP tools", 0), 0u);
    EXPECT_TRUE(interactive.instructions.ends_with("click/type are available within the user's requested scope."));
    EXPECT_TRUE(reading.instructions.ends_with(
        "Tell the user to enable Allow website interactions for a new task if interaction is necessary."));
    browser->shutdown();
}

TEST(BrowserConnection, EachTaskGetsItsOwnTokenFileAndCookieStoreBehindOneServer) {
    auto browser = std::make_shared<BackgroundBrowser>();
    auto first = browser->connection("A", std::nullopt, std::nullopt, true, testing::kToolServer);
    // The address is kept to show below that the second connection reuses the server instead of
    // starting another.
    const auto* server = browser->server();
    auto second = browser->connection("B", std::nullopt, std::nullopt, false, testing::kToolServer);
    EXPECT_EQ(browser->server(), server);
    const auto& a = browser->capabilities().at(first.id);
    const auto& b = browser->capabilities().at(second.id);
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(a.token, b.token);
    EXPECT_NE(a.file, b.file);
    EXPECT_NE(a.dataStore.get(), b.dataStore.get());
    EXPECT_TRUE(webkit_network_session_is_ephemeral(a.dataStore.get()));
    EXPECT_FALSE(a.rootProcess.has_value());

    // The file: owner-only, beside the socket, named by the id, three strings.
    EXPECT_EQ(a.file, server->directory() / (first.id + ".json"));
    EXPECT_EQ(testing::mode(a.file), 0600u);
    auto content = json::parse(testing::readFile(a.file));
    ASSERT_TRUE(content.has_value());
    // Whole objects are compared, so an extra key would fail. The permission is the string "true",
    // not a JSON boolean.
    EXPECT_EQ(*content, (Json{{"socket", server->socketPath()}, {"token", a.token}, {"allowInteraction", "true"}}));
    EXPECT_EQ(json::string(*json::parse(testing::readFile(b.file)), "allowInteraction"), "false");
    EXPECT_EQ(a.token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(a.token.size(), 64u);

    // The process is recorded only for a live capability and a real process id.
    browser->setRootProcess(1, first.id);
    // Process 1 is at the top of the process tree, so as a root it would admit every process below
    // it; the call leaves the field empty.
    EXPECT_FALSE(browser->capabilities().at(first.id).rootProcess.has_value());
    browser->setRootProcess(4242, first.id);
    EXPECT_EQ(browser->capabilities().at(first.id).rootProcess, 4242);

    // Copied before shutdown, which leaves server() null; the pointer held in `server` must not be
    // followed after that.
    fs::path folder = server->directory();
    browser->shutdown();
    EXPECT_TRUE(browser->capabilities().empty());
    EXPECT_TRUE(browser->tabs().empty());
    EXPECT_EQ(browser->server(), nullptr);
    EXPECT_FALSE(fs::exists(folder));

    // After shutdown a new connection starts a new server in a new folder.
    browser->connection("C", std::nullopt, std::nullopt, false, testing::kToolServer);
    ASSERT_NE(browser->server(), nullptr);
    EXPECT_NE(browser->server()->directory(), folder);
    browser->shutdown();
}

TEST(BrowserConnection, WithoutAnExecutableToolServerWebsiteToolsAreOff) {
    auto browser = std::make_shared<BackgroundBrowser>();
    testing::TempFolder place;
    // Mode 0644 makes the first helper present but not executable; the second does not exist. Both
    // must fail alike.
    testing::writeFile(place / "vesk-browser-mcp", "#!/bin/sh\n", fs::perms(0644));
    for (const auto& helper : {place / "vesk-browser-mcp", place / "missing"}) {
        try {
            browser->connection("A", std::nullopt, std::nullopt, false, helper);
            // Reached when connection() returned without throwing; the loop still goes on to the
            // next helper.
            ADD_FAILURE() << helper;
        } catch (const web::BackgroundBrowserFailure& failure) {
            EXPECT_EQ(failure.message(), "Website tools are off for this task.");
        }
    }
    // The failed calls left no half-made capability behind.
    EXPECT_TRUE(browser->capabilities().empty());
    // locateHelper looks beside the given program path, which itself does not exist here. The same
    // helper is passed over at 0644 and found once it is 0755.
    EXPECT_EQ(BackgroundBrowser::locateHelper(place / "vesk"), std::nullopt);
    fs::permissions(place / "vesk-browser-mcp", fs::perms(0755));
    EXPECT_EQ(BackgroundBrowser::locateHelper(place / "vesk"), place / "vesk-browser-mcp");
}

TEST(BrowserConnection, KeepsTheNewestHundredActivities) {
    BackgroundBrowser browser;
    // 101 records for 100 places: the newest goes to the front and "detail 1" drops off the back,
    // leaving 101 down to 2.
    for (int i = 1; i <= 101; ++i) browser.record("Owner", "read", "detail " + std::to_string(i));
    ASSERT_EQ(browser.activities().size(), 100u);
    EXPECT_EQ(browser.activities().front().detail, "detail 101");
    EXPECT_EQ(browser.activities().back().detail, "detail 2");
}

}  // namespace
}  // namespace vesk
