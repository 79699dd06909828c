#pragma once
// The browser's private socket: one request line and at most one reply line per connection,
// only from processes of this user. Requests are answered on the main loop.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

#include "core/base/async.h"
#include "core/base/json.h"

namespace vesk::web {

namespace fs = std::filesystem;

// True when both texts have the same bytes; equal lengths are compared in full, whatever differs first.
bool secureEqual(std::string_view a, std::string_view b);

class BackgroundSocketServer {
public:
    using Reply = std::function<void(const Json&)>;
    // Runs on the main loop and answers through `reply` at most once. `cancelled` is set once the
    // connection stopped waiting for the answer.
    using Handler = std::function<void(const Json& request, pid_t peer, CancelToken cancelled, Reply reply)>;

    struct Limits {
        std::chrono::milliseconds io{25000};       // each read and write of a connection
        std::chrono::milliseconds handler{23000};  // the wait for the handler's answer
    };

    static constexpr std::size_t kMaxRequest = 1048576;
    // Connections beyond these are closed at once: open ones in all, and requests under one token.
    static constexpr int kMaxConnections = 32;
    static constexpr int kMaxRequestsPerCapability = 8;
    // Linux keeps 108 bytes for a socket path, the last one for the terminating NUL.
    static constexpr std::size_t kMaxSocketPath = 107;

    // Makes a 0700 folder "vesk-<UUID>" in `parent` with the 0600 socket "browser.sock" in it and
    // starts listening; first removes the folders in `parent` of servers that ended without
    // stopping. Where the socket's path would not fit a socket address, the folder goes in the
    // temporary folder (else /tmp) instead. Throws BackgroundBrowserFailure.
    BackgroundSocketServer(const fs::path& parent, Handler handler, Limits limits);
    BackgroundSocketServer(const fs::path& parent, Handler handler) : BackgroundSocketServer(parent, std::move(handler), Limits{}) {}
    ~BackgroundSocketServer();
    BackgroundSocketServer(const BackgroundSocketServer&) = delete;
    BackgroundSocketServer& operator=(const BackgroundSocketServer&) = delete;

    const fs::path& directory() const { return directory_; }
    const std::string& socketPath() const { return socketPath_; }
    // Connections accepted and not yet closed.
    int openConnections() const;

    // Stops listening and deletes the folder with everything in it.
    void stop();

    struct Shared;

private:
    fs::path directory_;
    std::string socketPath_;
    std::shared_ptr<Shared> shared_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread acceptor_;

    void acceptLoop();
    // Hands an accepted connection to a thread of its own, within the limits.
    void serve(int fd);
};

}  // namespace vesk::web
