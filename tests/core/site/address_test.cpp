// Reading an address gives its lower-case scheme, its host as written and its port; a relaxed
// reading also takes the addresses people keep with small mistakes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/site/address.h"

namespace vesk {
namespace {

struct Parts {
    std::string scheme;
    std::optional<std::string> host;
    int port = -1;
    bool operator==(const Parts&) const = default;
};

std::optional<Parts> read(std::string_view text, AddressReading reading) {
    auto parts = parseAddress(text, reading);
    if (!parts) return std::nullopt;
    return Parts{parts->scheme, parts->host, parts->port};
}

TEST(Address, ReadsSchemeHostAndPortStrictlyOrRelaxed) {
    struct Case {
        std::string_view text;
        std::optional<Parts> strict;
        std::optional<Parts> relaxed;
    };
    const Case cases[] = {
        {"HTTPS://Example.COM:8443/a", Parts{"https", "Example.COM", 8443}, Parts{"https", "Example.COM", 8443}},
        {"about:blank", Parts{"about", std::nullopt}, Parts{"about", std::nullopt}},
        {"file:///tmp/x", Parts{"file", ""}, Parts{"file", ""}},
        {"example.com", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        // Mistakes only the relaxed reading forgives.
        {" https://example.com", std::nullopt, Parts{"https", "example.com"}},
        {"https://example.com/%zz", std::nullopt, Parts{"https", "example.com"}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(read(each.text, AddressReading::strict), each.strict) << each.text;
        EXPECT_EQ(read(each.text, AddressReading::relaxed), each.relaxed) << each.text;
    }
}

}  // namespace
}  // namespace vesk
