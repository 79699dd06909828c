/*
 * Checks how hosts of this computer and its local network are told apart from others: their normal
 * form, the loopback and local tests, which bound addresses answer for a host, and the port of a
 * local address. The computer's own names come from a cache whose reader and clock can be passed
 * in, so most cases use fixed names and a hand-set time, and one reads the real system. A last
 * short test covers the secret words.
 */
#include <atomic>
#include <thread>

#include "core/site/local_origin.h"
#include "core/site/secret_words.h"
#include "support/testing.h"

namespace vesk {
namespace {

// A computer named "devbox" on 192.168.1.20 and fe80::1.
ThisMac fakeMac(std::atomic<int>* reads = nullptr, double* clock = nullptr) {
    // Both pointers may be null: reads then go uncounted and the time stands still at 0. They are
    // captured as pointers, so what they point to must outlive the result.
    return ThisMac(
        [reads] {
            if (reads) ++*reads;
            return std::set<std::string>{"devbox", "devbox.local", "192.168.1.20", "fe80::1", "127.0.0.1", "::1"};
        },
        [clock] { return clock ? *clock : 0.0; });
}

TEST(LocalOrigin, NormalFormAndIPv4) {
    // Brackets, the zone after "%" and upper case all go, which leaves an address that can be
    // compared as text.
    EXPECT_EQ(LocalOrigin::normalized("[FE80::1%EN0]"), "fe80::1");
    EXPECT_EQ(LocalOrigin::normalized("LocalHost"), "localhost");
    EXPECT_EQ(LocalOrigin::normalized("[[::1]]"), "::1");

    auto four = LocalOrigin::ipv4("10.0.255.7");
    ASSERT_TRUE(four);
    EXPECT_EQ((*four)[0], 10);
    EXPECT_EQ((*four)[3], 7);
    // Exactly four decimal parts up to 255 are taken. "1.2.3.0004" fails for its four digits,
    // although its value would be 4.
    for (const char* bad : {"1.2.3", "1.2.3.4.5", "1.2.3.256", "1..2.3", "1.2.3.", "a.b.c.d", "1.2.3.-4", "1.2.3.0004", ""})
        EXPECT_FALSE(LocalOrigin::ipv4(bad)) << bad;
}

TEST(LocalOrigin, LoopbackAndLocalHosts) {
    struct Case {
        const char* host;
        bool loopback, local;
    };
    const Case cases[] = {
        {"localhost", true, true},      {"app.localhost", true, true}, {"[::1]", true, true},
        {"127.0.0.5", true, true},      {"printer.local", false, true}, {"10.1.2.3", false, true},
        {"192.168.0.9", false, true},   {"172.31.255.1", false, true},  {"172.32.0.1", false, false},
        {"172.15.0.1", false, false},   {"example.com", false, false},  {"localhost.com", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalOrigin::isLoopback(c.host), c.loopback) << c.host;
        EXPECT_EQ(LocalOrigin::isLocal(c.host), c.local) << c.host;
    }
}

TEST(LocalOrigin, ServersAnswerOnlyForTheAddressesTheyListenOn) {
    ThisMac mac = fakeMac();
    struct Case {
        const char* host;
        std::vector<std::string> bound;
        bool serves;
    };
    const Case cases[] = {
        {"localhost", {"*"}, true},
        {"devbox.local", {"*"}, true},
        {"localhost", {"127.0.0.1"}, true},
        {"[::1]", {"127.0.0.1"}, true},
        {"192.168.1.20", {"127.0.0.1"}, false},
        {"devbox.local", {"127.0.0.1"}, false},
        {"DevBox.Local", {"192.168.1.20"}, true},
        {"192.168.1.20", {"192.168.1.20"}, true},
        {"localhost", {"192.168.1.20"}, false},
        {"[FE80::1%eth0]", {"[fe80::1]"}, true},
        {"example.com", {"*"}, false},
        {"192.168.1.21", {"*"}, false},
        {"", {"*"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalOrigin::serves(c.host, c.bound, mac), c.serves) << c.host;
    EXPECT_TRUE(LocalOrigin::isThisMac("devbox", mac));
    // Ending in ".local" makes a host local, but not this computer.
    EXPECT_FALSE(LocalOrigin::isThisMac("otherbox.local", mac));
}

TEST(LocalOrigin, HostsAndPortsOfAddresses) {
    EXPECT_EQ(LocalOrigin::httpHost("https://Example.com/a"), "Example.com");
    EXPECT_EQ(LocalOrigin::httpHost("http://[::1]:8080/"), "::1");
    EXPECT_FALSE(LocalOrigin::httpHost("ftp://localhost/"));
    EXPECT_FALSE(LocalOrigin::httpHost("not an address"));

    struct Case {
        const char* address;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"http://localhost:5173/", 5173},
        {"https://devbox.local/", 443},
        {"http://192.168.1.4/x", 80},
        {"HTTP://127.0.0.1:3000", 3000},
        {"https://example.com/", std::nullopt},
        {"ftp://localhost/", std::nullopt},
        {"about:blank", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalOrigin::port(c.address), c.port) << c.address;
}

TEST(ThisMac, ReadsAgainOnlyAfterFiveSecondsAndFromAnyThread) {
    std::atomic<int> reads = 0;
    double clock = 100;
    ThisMac mac = fakeMac(&reads, &clock);
    EXPECT_TRUE(mac.hosts().contains("devbox.local"));
    // The names were read at 100, so at 105 they are exactly five seconds old and still used; at
    // 105.5 they are read again.
    clock = 105;
    mac.hosts();
    EXPECT_EQ(reads, 1);
    clock = 105.5;
    mac.hosts();
    EXPECT_EQ(reads, 2);

    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            // The names were read at this same clock time, so the 800 calls find them fresh and
            // the count stays at 2. The clock is a plain double: do not change it before the
            // threads have joined.
            for (int n = 0; n < 200; ++n) EXPECT_EQ(mac.hosts().size(), 6u);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(reads, 2);
}

TEST(ThisMac, TheSystemReadHoldsTheHostNameAndLoopbackInNormalForm) {
    auto hosts = ThisMac::readSystem();
    // One zeroed byte is held back, so the name stays terminated even when gethostname() fills the
    // rest.
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    std::string host = LocalOrigin::normalized(name);
    EXPECT_TRUE(hosts.contains(host));
    if (host.find('.') == std::string::npos) {
        EXPECT_TRUE(hosts.contains(host + ".local"));
    }
    EXPECT_TRUE(hosts.contains("127.0.0.1"));
    // Lookups compare normalised hosts with these entries as text, so an entry in another form
    // would not be found.
    for (const auto& entry : hosts) EXPECT_EQ(entry, LocalOrigin::normalized(entry));
    EXPECT_TRUE(LocalOrigin::isThisMac(host));
}

TEST(SecretWords, AreFoundInsideLowerCaseNames) {
    // Fixes the size of the list, so adding or dropping a word has to be repeated here.
    EXPECT_EQ(secretWords.size(), 9u);
    EXPECT_TRUE(containsSecretWord("x-api-key"));
    EXPECT_TRUE(containsSecretWord("password"));
    EXPECT_FALSE(containsSecretWord("port"));
}

}  // namespace
}  // namespace vesk
