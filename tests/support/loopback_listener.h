#pragma once
// A TCP listener on 127.0.0.1 at a port the system picks, for tests that answer by hand. Given a
// `serve`, it accepts on a thread of its own and hands each connection to `serve` on another,
// closing it after; when it goes, it stops accepting, cuts the connections still open and joins
// the threads. Without one, it never accepts: connections wait in its queue unanswered.

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vesk::testing {

class LoopbackListener {
public:
    using Serve = std::function<void(int connection)>;

    explicit LoopbackListener(Serve serve = {}, int backlog = 16);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>".
    std::string url(const std::string& path) const;
    // True once the listener is going: a long answer can stop early.
    bool stopping() const { return stopping_; }

private:
    void accept();
    void serve(int connection);

    Serve serve_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::set<int> open_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace vesk::testing
