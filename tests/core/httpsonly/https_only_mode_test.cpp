#include <glib.h>
#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/httpsonly/https_only_mode.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(HTTPSOnlyMode, TriesHttpAddressesOverHttpsWhileOn) {
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    HTTPSOnlyMode mode{preferences};
    EXPECT_FALSE(mode.isOn()) << "off by default";
    EXPECT_EQ(mode.upgraded("http://example.com/"), std::nullopt);

    preferences.set(HTTPSOnlyMode::key, true);
    struct Case {
        const char* url;
        std::optional<std::string> upgraded;
    };
    const Case cases[] = {
        {"http://example.com/", "https://example.com/"},
        {"HTTP://Example.com:8080/a?b=c#d", "https://Example.com:8080/a?b=c#d"},
        {"http://user@example.com/x", "https://user@example.com/x"},
        {"https://example.com/", std::nullopt},
        {"ftp://example.com/", std::nullopt},
        {"about:blank", std::nullopt},
        {"file:///tmp/page.html", std::nullopt},
        {"http://localhost:3000/", std::nullopt},
        {"http://127.0.0.1/", std::nullopt},
        {"http://[::1]:8080/", std::nullopt},
        {"http://printer.local/", std::nullopt},
        {"http://192.168.1.1/", std::nullopt},
        {"not an address", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mode.upgraded(c.url), c.upgraded) << c.url;

    // Let through: that host alone, any of its addresses, for the life of this mode.
    mode.allowHTTP("http://Example.com/first");
    EXPECT_EQ(mode.upgraded("http://example.com/other"), std::nullopt);
    EXPECT_EQ(mode.upgraded("http://www.example.com/"), "https://www.example.com/");
    HTTPSOnlyMode nextRun{preferences};
    EXPECT_EQ(nextRun.upgraded("http://example.com/"), "https://example.com/") << "not kept past the session";

    preferences.set(HTTPSOnlyMode::key, false);
    EXPECT_EQ(mode.upgraded("http://www.example.com/"), std::nullopt);
}

TEST(HTTPSOnlyMode, LocalHostsCanBeTriedToo) {
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    preferences.set(HTTPSOnlyMode::key, true);
    HTTPSOnlyMode mode{preferences, true};
    EXPECT_EQ(mode.upgraded("http://127.0.0.1:8080/"), "https://127.0.0.1:8080/");
    mode.allowHTTP("http://127.0.0.1:9090/");
    EXPECT_EQ(mode.upgraded("http://127.0.0.1:8080/"), std::nullopt) << "a host, whatever its port";
}

// The web processes get the rule as a value of their own: what they get upgrades as the mode does.
TEST(HTTPSOnlyRule, ReachesTheWebProcessesWhole) {
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    preferences.set(HTTPSOnlyMode::key, true);
    HTTPSOnlyMode mode{preferences};
    mode.allowHTTP("http://Plain.example/");
    mode.allowHTTP("http://other.example:8080/");
    GVariant* value = g_variant_ref_sink(mode.rule().toVariant());
    auto copy = HTTPSOnlyRule::fromVariant(value);
    g_variant_unref(value);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, mode.rule());
    for (const char* url :
         {"http://plain.example/a", "http://other.example/", "http://new.example/", "http://10.0.0.2/"}) {
        EXPECT_EQ(copy->upgraded(url), mode.upgraded(url)) << url;
    }

    GVariant* others[] = {g_variant_new("(bb)", TRUE, FALSE), g_variant_new_string("on"), nullptr};
    for (GVariant* other : others) {
        if (other) g_variant_ref_sink(other);
        EXPECT_EQ(HTTPSOnlyRule::fromVariant(other), std::nullopt);
        if (other) g_variant_unref(other);
    }
}

}  // namespace
}  // namespace vesk
