#pragma once
// A bare HTTP/1.1 server on 127.0.0.1 that streams generated bodies of any size, slowly or cut
// short, for download tests and benchmarks. One thread per connection.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    StreamServer();
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    void route(const std::string& path, StreamResponse response);
    std::string url(const std::string& path) const;
    int port() const { return port_; }

private:
    void accept();
    void serve(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::map<std::string, StreamResponse> routes_;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

}  // namespace vesk::testing
