/*
 * Hands raw TCP connections to a test's own function, each on its own thread. The acceptor thread
 * and the connection threads share the set of open descriptors under the mutex, and the destructor
 * uses that set to cut connections whose function is still blocked on them.
 */
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesk::testing {

LoopbackListener::LoopbackListener(Serve serve, int backlog) : serve_(std::move(serve)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, backlog);
    // The address was bound with port 0, so the port the system chose has to be read back.
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (serve_) acceptor_ = std::thread([this] { accept(); });
}

LoopbackListener::~LoopbackListener() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);  // wakes the acceptor
    // Joined first so that connections_ can no longer grow. The joins below then run without the
    // lock, which serve() needs to finish.
    if (acceptor_.joinable()) acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (int connection : open_) ::shutdown(connection, SHUT_RDWR);
    }
    for (auto& connection : connections_) connection.join();
    ::close(listener_);
}

std::string LoopbackListener::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackListener::accept() {
    while (!stopping_) {
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(connection);
            return;
        }
        open_.insert(connection);
        connections_.emplace_back([this, connection] { serve(connection); });
    }
}

void LoopbackListener::serve(int connection) {
    serve_(connection);
    std::lock_guard lock(mutex_);
    // Erased and closed under one lock, so the destructor cannot shut down a descriptor number
    // already reused for something else.
    open_.erase(connection);
    ::close(connection);
}

}  // namespace vesk::testing
