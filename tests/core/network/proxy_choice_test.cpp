// The proxy choice: typed addresses taken or refused, exceptions split, and what the preferences
// give back, a damaged manual choice falling back to the system's.

#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/network/proxy_choice.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(ProxyChoice, TypedAddressesBecomeProxyURLsOrNothing) {
    struct Case {
        const char* typed;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"proxy.example.com:8080", "http://proxy.example.com:8080"},
        {"  10.0.0.1:3128 ", "http://10.0.0.1:3128"},
        {"socks5://127.0.0.1:1080", "socks5://127.0.0.1:1080"},
        {"https://proxy.example.com:443/", "https://proxy.example.com:443"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"proxy.example.com", std::nullopt},              // no port
        {"ftp://proxy.example.com:21", std::nullopt},     // no proxy scheme
        {"http://user:secret@proxy:8080", std::nullopt},  // credentials are not kept in the preferences
        {"http://proxy:8080/path?x=1", std::nullopt},
        {"", std::nullopt},
        {"not a host:80", std::nullopt},
    };
    for (const auto& each : cases) EXPECT_EQ(ProxyChoice::proxyURL(each.typed), each.url) << each.typed;
    EXPECT_EQ(ProxyChoice::exceptionsFrom(" localhost, 127.0.0.1 *.lan,,"),
              (std::vector<std::string>{"localhost", "127.0.0.1", "*.lan"}));
}

TEST(ProxyChoice, ReadsBackWhatIsWrittenAndFallsBackToTheSystems) {
    testing::TempFolder folder;
    Preferences preferences(folder / "preferences.json");
    EXPECT_EQ(ProxyChoice::read(preferences).mode, ProxyChoice::Mode::system);
    ProxyChoice manual{ProxyChoice::Mode::manual, "socks5://127.0.0.1:1080", {"localhost", "*.lan"}};
    manual.write(preferences);
    EXPECT_EQ(ProxyChoice::read(preferences), manual);
    ProxyChoice none{ProxyChoice::Mode::none, "", {}};
    none.write(preferences);
    EXPECT_EQ(ProxyChoice::read(preferences).mode, ProxyChoice::Mode::none);

    // Changed by hand: an address no proxy has, or exceptions of the wrong type.
    preferences.set(ProxyChoice::kModeKey, std::string("manual"));
    preferences.set(ProxyChoice::kAddressKey, std::string("nowhere"));
    EXPECT_EQ(ProxyChoice::read(preferences).mode, ProxyChoice::Mode::system);
    preferences.set(ProxyChoice::kAddressKey, std::string("127.0.0.1:3128"));
    preferences.set(ProxyChoice::kExceptionsKey, 7);
    EXPECT_EQ(ProxyChoice::read(preferences), (ProxyChoice{ProxyChoice::Mode::manual, "http://127.0.0.1:3128", {}}));
}

}  // namespace
}  // namespace vesk
