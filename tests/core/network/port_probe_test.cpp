#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/network/port_probe.h"
#include "support/testing.h"

namespace vesk {
namespace {

// A listening socket on one loopback address and a port the kernel picks.
struct Listener {
    int fd = -1;
    int port = 0;
    explicit Listener(bool ipv6) {
        fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage storage{};
        socklen_t length;
        if (ipv6) {
            auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
            address->sin6_family = AF_INET6;
            address->sin6_addr = in6addr_loopback;
            int only = 1;
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
            length = sizeof *address;
        } else {
            auto* address = reinterpret_cast<sockaddr_in*>(&storage);
            address->sin_family = AF_INET;
            address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *address;
        }
        if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, 8) != 0) return;
        getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
        port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    }
    ~Listener() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

struct Answer {
    int calls = 0;
    bool accepted = false;
    double seconds = 0;
};

template <class Ask>
Answer probeWith(Ask ask) {
    auto answer = std::make_shared<Answer>();
    auto start = std::chrono::steady_clock::now();
    ask([answer, start](bool accepted) {
        ++answer->calls;
        answer->accepted = accepted;
        answer->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    testing::runUntil([&] { return answer->calls > 0; }, 5000);
    testing::spin(50);
    return *answer;
}

Answer probe(int port, double timeout = 0.8) {
    return probeWith([&](auto done) { PortProbe::accepts(port, timeout, done); });
}

TEST(PortProbe, AnswersForEitherLoopbackAddress) {
    Listener four(false), six(true);
    ASSERT_GT(four.port, 0);
    ASSERT_GT(six.port, 0);
    for (int port : {four.port, six.port}) {
        Answer answer = probe(port);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.accepted) << port;
    }
    four.close();
    Answer closed = probe(four.port);
    EXPECT_EQ(closed.calls, 1);
    EXPECT_FALSE(closed.accepted);
    EXPECT_LT(closed.seconds, 0.5) << "a refused port answers almost at once";
}

TEST(PortProbe, PortsOutOfRange) {
    EXPECT_FALSE(probe(-5).accepted);
    Answer high = probe(70000);
    EXPECT_EQ(high.calls, 1);
}

TEST(PortProbe, AnyOfSeveralServiceAddresses) {
    Listener four(false);
    ASSERT_GT(four.port, 0);
    std::string open = "http://127.0.0.1:" + std::to_string(four.port);
    Listener gone(false);
    std::string closed = "https://127.0.0.1:" + std::to_string(gone.port) + "/v1";
    gone.close();
    struct Case {
        std::vector<std::string> addresses;
        bool accepted;
    };
    const Case cases[] = {
        {{open + "/v1/messages"}, true},
        {{"not an address", closed, open}, true},
        {{closed}, false},
        {{"https://vesk-probe.invalid"}, false},
        {{"not an address"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        Answer answer = probeWith([&](auto done) { PortProbe::anyAccepts(c.addresses, 3, done); });
        EXPECT_EQ(answer.calls, 1) << ::testing::PrintToString(c.addresses);
        EXPECT_EQ(answer.accepted, c.accepted) << ::testing::PrintToString(c.addresses);
    }
}

}  // namespace
}  // namespace vesk
