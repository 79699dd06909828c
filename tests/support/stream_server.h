#pragma once
// A bare HTTP/1.1 server on 127.0.0.1 that streams generated bodies of any size, slowly or cut
// short, for download tests and benchmarks. One thread per connection.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/loopback_listener.h"

namespace vesk::testing {

struct StreamResponse {
    std::vector<std::pair<std::string, std::string>> headers;
    std::uint64_t length = 0;        // the Content-Length sent
    std::uint64_t sendBytes = 0;     // bytes sent before the connection closes (≤ length)
    int pauseMsEvery64K = 0;         // slows the body down
    char fill = 'x';
};

class StreamServer {
public:
    StreamServer() = default;
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    void route(const std::string& path, StreamResponse response);
    std::string url(const std::string& path) const { return listener_.url(path); }
    int port() const { return listener_.port(); }

private:
    void serve(int connection);

    std::mutex mutex_;
    std::map<std::string, StreamResponse> routes_;
    LoopbackListener listener_{[this](int connection) { serve(connection); }};  // last: joined before the routes go
};

}  // namespace vesk::testing
