#pragma once
// The owner of everything agent tasks do on the web: their background tabs, the capabilities that
// let one task's tool server reach the browser over the private socket, and a log of what they did.
// Lives on the main loop. Make instances with std::make_shared (the socket holds them weakly).

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <webkit/webkit.h>

#include "core/base/async.h"
#include "core/base/dates.h"
#include "core/base/json.h"
#include "core/base/published.h"
#include "web/agentbrowser/background_agent_tab.h"
#include "web/agentbrowser/browser_failure.h"
#include "web/agentbrowser/socket_server.h"

namespace vesk::web {

// What an agent run needs to reach the tool server; revoke with `id` when the run ends.
struct BackgroundBrowserConnection {
    std::string id;
    std::vector<std::string> codexArguments;
    std::vector<std::string> claudeArguments;
    std::string instructions;
    std::vector<std::filesystem::path> sandboxShared;  // the tool server, its capability file and socket
};

struct BackgroundBrowserActivity {
    std::string id;
    Date date;
    std::string owner;
    std::string operation;  // a command, or a command followed by " failed"
    std::string detail;
};

class BackgroundBrowser : public std::enable_shared_from_this<BackgroundBrowser> {
public:
    struct Capability {
        std::string id;
        std::string owner;
        std::optional<std::string> agentName;
        std::optional<std::string> projectPath;
        std::string token;  // 64 lower-case hexadecimal digits
        fs::path file;
        std::shared_ptr<WebKitNetworkSession> dataStore;  // ephemeral, shared by the task's tabs
        bool allowInteraction = false;
        std::optional<pid_t> rootProcess;
    };

    static constexpr std::size_t kMostActivities = 100;
    static constexpr std::size_t kMostTabsPerTask = 12;
    static constexpr std::size_t kMostTypedBytes = 100000;

    // The process-wide instance, made on first use.
    static std::shared_ptr<BackgroundBrowser> shared();

    // The tool server beside `executable` ("vesk-browser-mcp", then "VeskBrowserMCP"), when executable.
    static std::optional<fs::path> locateHelper(const fs::path& executable);
    // The tool server beside the running program.
    static std::optional<fs::path> helperURL();

    Published<std::vector<std::shared_ptr<BackgroundAgentTab>>> tabs;
    Published<std::vector<BackgroundBrowserActivity>> activities;

    const std::map<std::string, Capability>& capabilities() const { return capabilities_; }
    const BackgroundSocketServer* server() const { return server_.get(); }

    // A capability for one agent request; throws BackgroundBrowserFailure. Without `helper`, the tool
    // server is looked for beside the running program.
    BackgroundBrowserConnection connection(const std::string& owner, const std::optional<std::string>& agentName,
                                           const std::optional<std::string>& projectPath, bool allowInteraction,
                                           const std::optional<fs::path>& helper = std::nullopt);
    // Arms the capability for the agent's process and its descendants.
    void setRootProcess(pid_t process, const std::string& capabilityID);
    // Ends the capability; its tabs stay listed for review.
    void revoke(const std::string& capabilityID);
    void close(const std::string& tabID);
    void shutdown();
    void record(const std::string& owner, const std::string& operation, const std::string& detail);

    // One socket request from process `peer`; answers through `reply`.
    void handle(const Json& request, pid_t peer, CancelToken cancelled, BackgroundSocketServer::Reply reply);
    // One tool command for the task of `capability`.
    void execute(const std::string& command, const Json& args, const Capability& capability, CancelToken cancelled,
                 Then done);

private:
    std::map<std::string, Capability> capabilities_;
    std::unique_ptr<BackgroundSocketServer> server_;

    void startServer();
    std::vector<std::shared_ptr<BackgroundAgentTab>> tabsOf(const std::string& capabilityID) const;
    void open(const Json& args, const Capability& capability, CancelToken cancelled, Then done);
    void runOnTab(const std::string& command, const Json& args, std::shared_ptr<BackgroundAgentTab> tab,
                  CancelToken cancelled, Then done);
};

}  // namespace vesk::web
