#pragma once
// A small HTTP(S) server on localhost for tests, running on its own thread.

#include <atomic>
#include <future>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/certificates.h"

typedef struct _GMainLoop GMainLoop;

namespace vesk::testing {

struct ServerRequest {
    std::string method;
    std::string path;
    std::string query;
    std::map<std::string, std::string> headers;  // names in lower case
};

struct ServerResponse {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class LocalServer {
public:
    using Handler = std::function<ServerResponse(const ServerRequest&)>;

    // Plain HTTP, or HTTPS with the given certificate; on localhost, or only on `address` (another
    // loopback address such as "127.0.0.2", a site of its own).
    explicit LocalServer(std::optional<certificates::Pair> tls = std::nullopt,
                         std::optional<std::string> address = std::nullopt);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return port_; }
    // "http://localhost:<port><path>" (or https).
    std::string url(const std::string& path, const std::string& host = "localhost") const;

    void route(const std::string& path, Handler handler);
    void route(const std::string& path, ServerResponse response);
    // Requests seen for a path so far.
    int hits(const std::string& path) const;
    std::vector<ServerRequest> requests(const std::string& path) const;

private:
    void serve(std::optional<certificates::Pair> tls, const std::optional<std::string>& address);
    ServerResponse answer(const ServerRequest& request);
    static void handle(void* server, void* message, const char* path, void* query, void* self);

    mutable std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    std::map<std::string, std::vector<ServerRequest>> seen_;
    bool secure_ = false;
    std::atomic<int> port_{0};
    GMainLoop* loop_ = nullptr;
    std::promise<void>* serveReady_ = nullptr;
    std::thread thread_;
};

}  // namespace vesk::testing
