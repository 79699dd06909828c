#include "support/stream_server.h"

#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesk::testing {

StreamServer::StreamServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept(); });
}

StreamServer::~StreamServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    for (auto& connection : connections_) connection.join();
}

void StreamServer::route(const std::string& path, StreamResponse response) {
    std::lock_guard lock(mutex_);
    if (response.sendBytes == 0 || response.sendBytes > response.length) response.sendBytes = response.length;
    routes_[path] = std::move(response);
}

std::string StreamServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void StreamServer::accept() {
    while (!stopping_) {
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (stopping_) return;
            continue;
        }
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, connection] { serve(connection); });
    }
}

namespace {

bool sendAll(int connection, const char* data, std::size_t size) {
    while (size > 0) {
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
        if (got <= 0) {
            ::close(connection);
            return;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    auto start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    StreamResponse response;
    bool found = false;
    {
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
        while (left > 0 && !stopping_) {
            std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
            if (!sendAll(connection, chunk.data(), now)) break;
            left -= now;
            if (response.pauseMsEvery64K) std::this_thread::sleep_for(std::chrono::milliseconds(response.pauseMsEvery64K));
        }
    }
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
}

}  // namespace vesk::testing
