#pragma once
// Helpers of the background browser tests: pages served on localhost, the tool server as an
// agent's child process, and raw socket clients.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "support/folders.h"
#include "support/testing.h"
#include "web/agentbrowser/background_browser.h"

namespace vesk::testing {

inline const fs::path kToolServer = testing::buildFolder() / "src/app/vesk-browser-mcp";

// Small pages on 127.0.0.1, served from the main loop. "/hang" never finishes; "/stall" never answers.
class LocalPages {
public:
    LocalPages();
    ~LocalPages();
    std::string url(const std::string& path) const;

private:
    SoupServer* server_ = nullptr;
    int port_ = 0;
};

// The tool server started by this process, as an agent's tool starts it.
class ToolServerProcess {
public:
    explicit ToolServerProcess(std::vector<std::string> arguments, std::vector<std::string> prefix = {});
    ~ToolServerProcess();
    // Sends one message and spins the main loop until its reply line arrives.
    Json request(const Json& message, int timeoutMs = 40000);
    // The result of tools/call.
    Json call(const std::string& tool, Json arguments = Json::object());
    // The text of a tools/call result.
    std::string callText(const std::string& tool, Json arguments = Json::object());

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    int nextID_ = 1;
};

// Sends `bytes` on a new connection to `socketPath` from another thread while the main loop spins;
// what came back before the browser closed the connection.
std::string exchange(const std::string& socketPath, const std::string& bytes, int timeoutMs = 30000);

// Runs one socket request through the browser's handler on behalf of process `peer`.
Json handleRequest(web::BackgroundBrowser& browser, const Json& request, pid_t peer, int timeoutMs = 40000);

}  // namespace vesk::testing
