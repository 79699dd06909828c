#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/base/json.h"
#include "process_fixture.h"
#include "support/loopback_listener.h"

namespace vesk {
namespace {

using testing::runUntil;
namespace fs = std::filesystem;

// Answers each "/page-N" after half a second and keeps a log of when pages were asked for and
// answered, and which reported their `load`.
class SlowPageServer {
public:
    struct Entry {
        bool answered;  // false when asked for
        int page;
    };

    std::string url(int page) const { return listener_.url("/page-" + std::to_string(page)); }
    std::vector<Entry> log() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::set<int> loaded() {
        std::lock_guard lock(mutex_);
        return loaded_;
    }

private:
    void answer(int client) {
        char buffer[4096];
        ssize_t count = ::recv(client, buffer, sizeof buffer - 1, 0);
        std::string request(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
        std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (request.rfind("GET /page-", 0) == 0) {
            int page = std::atoi(request.c_str() + 10);
            record({false, page});
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            std::string body = "<!doctype html><title>Page " + std::to_string(page) +
                               "</title><script>addEventListener('load', () => fetch('/loaded-" +
                               std::to_string(page) + "'));</script>Page " + std::to_string(page);
            reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body;
            record({true, page});  // before the browser can have it
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            return;
        }
        if (request.rfind("GET /loaded-", 0) == 0) {
            std::lock_guard lock(mutex_);
            loaded_.insert(std::atoi(request.c_str() + 12));
            reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
        }
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    void record(Entry entry) {
        std::lock_guard lock(mutex_);
        log_.push_back(entry);
    }

    std::mutex mutex_;
    std::vector<Entry> log_;
    std::set<int> loaded_;
    testing::LoopbackListener listener_{[this](int client) { answer(client); },
                                        128};  // last: its threads end before the log goes
};

class OpenMany : public testing::VeskProcesses {};

TEST_F(OpenMany, ThirtyAddressesLoadTheShownOneFirstAndAllStayInTheSession) {
    constexpr int kPages = 30;
    SlowPageServer server;
    std::vector<std::string> addresses;
    for (int page = 0; page < kPages; ++page) addresses.push_back(server.url(page));
    GPid vesk = start(addresses);
    ASSERT_TRUE(runUntil([&] { return server.loaded().size() == kPages; }, 120000))
        << server.loaded().size() << " of " << kPages << " pages loaded";

    const int selected = kPages - 1;  // the last address opened is shown
    auto log = server.log();
    ASSERT_FALSE(log.empty());
    std::string trace;  // "+N" asked, "-N" answered
    for (const auto& entry : log) trace += (entry.answered ? " -" : " +") + std::to_string(entry.page);
    SCOPED_TRACE(trace);
    EXPECT_EQ(log.front().page, selected) << "the shown page is asked for first";
    int inFlight = 0, most = 0;
    for (const auto& entry : log) {
        if (entry.page == selected) {
            if (entry.answered) break;
            continue;
        }
        inFlight += entry.answered ? -1 : 1;
        most = std::max(most, inFlight);
    }
    EXPECT_EQ(most, 0) << "other pages asked for before the shown one was answered";

    ::kill(vesk, SIGTERM);
    EXPECT_EQ(waitFor(vesk, 30000), 0);
    Json saved = Json::parse(session());
    ASSERT_EQ(saved["windows"].size(), 1u);
    const auto& tabs = saved["windows"][0]["tabs"];
    ASSERT_EQ(tabs.size(), static_cast<std::size_t>(kPages)) << saved.dump();
    // Each new tab goes on top of the loose tabs: the list reads from the last address given.
    for (int page = 0; page < kPages; ++page) EXPECT_EQ(tabs[kPages - 1 - page]["url"], server.url(page)) << page;
}

}  // namespace
}  // namespace vesk
