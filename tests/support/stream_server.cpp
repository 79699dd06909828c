/*
 * Answers each connection with one generated response and then shuts it down. `route` stores
 * responses by path, and `serve` reads a request's head, copies the matching response and streams
 * its fill byte in chunks. The mutex guards the route table between the two.
 */
#include "support/stream_server.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <sys/socket.h>

namespace vesk::testing {

void StreamServer::route(const std::string& path, StreamResponse response) {
    std::lock_guard lock(mutex_);
    // Zero means the whole body. With a length of 1000, 0 and 5000 both become 1000, while 400
    // stays and cuts the body short.
    if (response.sendBytes == 0 || response.sendBytes > response.length) response.sendBytes = response.length;
    routes_[path] = std::move(response);
}

namespace {

bool sendAll(int connection, const char* data, std::size_t size) {
    while (size > 0) {
        // `MSG_NOSIGNAL` turns a client that hung up into a failed send instead of a SIGPIPE that
        // would end the test program.
        ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

void StreamServer::serve(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    auto start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    StreamResponse response;
    bool found = false;
    {
        // Copied under the lock, so a slow body does not hold up `route` or other connections.
        std::lock_guard lock(mutex_);
        auto route = routes_.find(path);
        if (route != routes_.end()) {
            response = route->second;
            found = true;
        }
    }
    std::string head = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(response.length) + "\r\nConnection: close\r\n\r\n";
    if (sendAll(connection, head.data(), head.size())) {
        std::vector<char> chunk(64 * 1024, response.fill);
        std::uint64_t left = response.sendBytes;
        // Checked between chunks, so a long paused stream ends soon after the listener begins to
        // stop.
        while (left > 0 && !listener_.stopping()) {
            std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
            if (!sendAll(connection, chunk.data(), now)) break;
            left -= now;
            if (response.pauseMsEvery64K) std::this_thread::sleep_for(std::chrono::milliseconds(response.pauseMsEvery64K));
        }
    }
    ::shutdown(connection, SHUT_RDWR);
}

}  // namespace vesk::testing
