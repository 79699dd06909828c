/*
 * Checks the two ways a web address is reduced to something that can be compared and stored: an
 * origin of scheme, host and port, and a site key that is a host alone. The origin tests cover
 * normal form, comparison, hashing, parsing and JSON; the key tests cover typed input, addresses
 * and the choice of the best matching rule. Typed sites may be bare hosts or use other schemes,
 * while the address functions take web addresses only.
 */
#include <map>
#include <stdexcept>
#include <unordered_set>

#include "core/site/site_key.h"
#include "core/site/site_origin.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(SiteOrigin, NormalisesSchemeHostAndDefaultPorts) {
    struct Case {
        std::string scheme, host;
        int port;
        int storedPort;
        std::string key;
    };
    // Port 0 stands for the scheme's default, so 443 becomes 0 under https but is kept under http.
    // A negative port becomes 0 as well. The key puts an IPv6 host in brackets, which keeps its
    // colons apart from the one before the port.
    const std::vector<Case> cases = {
        {"HTTPS", "Example.COM", 443, 0, "https://example.com"},
        {"https", "Example.com", 8443, 8443, "https://example.com:8443"},
        {"http", "a.test", 80, 0, "http://a.test"},
        {"http", "a.test", 443, 443, "http://a.test:443"},
        {"https", "a.test", -5, 0, "https://a.test"},
        {"http", "::1", 8080, 8080, "http://[::1]:8080"},
    };
    for (const auto& c : cases) {
        SiteOrigin origin(c.scheme, c.host, c.port);
        EXPECT_EQ(origin.port, c.storedPort) << c.key;
        EXPECT_EQ(origin.key(), c.key);
    }
    EXPECT_EQ(SiteOrigin("https", "a.test", 443), SiteOrigin("https", "a.test", 0));
    EXPECT_NE(SiteOrigin("https", "a.test", 0), SiteOrigin("http", "a.test", 0));
    EXPECT_LT(SiteOrigin("https", "b.test", 0), SiteOrigin("https", "b.test", 1));
    // Both normalise to the same origin, so hash and equality must agree and leave one element.
    std::unordered_set<SiteOrigin> set{SiteOrigin("https", "A.test", 443), SiteOrigin("https", "a.test", 0)};
    EXPECT_EQ(set.size(), 1u);
}

TEST(SiteOrigin, ComesOnlyFromWebAddressesWithAHost) {
    // User name, path, query, fragment and the default port all drop out of the key.
    auto origin = SiteOrigin::fromURL("HTTPS://User@Docs.Example.com:443/path?q#f");
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->key(), "https://docs.example.com");
    EXPECT_EQ(SiteOrigin::fromURL("http://localhost:3000/x")->key(), "http://localhost:3000");
    for (const char* url : {"file:///tmp/a.html", "about:blank", "data:text/html,hi", "javascript:alert(1)",
                            "https://", "not an address", "ftp://example.com/"})
        EXPECT_FALSE(SiteOrigin::fromURL(url)) << url;
}

TEST(SiteOrigin, IsStoredAsItsKeyAndReadBack) {
    for (const SiteOrigin& origin : {SiteOrigin("https", "example.com", 0), SiteOrigin("http", "127.0.0.1", 8000),
                                     SiteOrigin("http", "::1", 5173)}) {
        Json stored = origin;
        EXPECT_EQ(stored, Json(origin.key()));
        EXPECT_EQ(stored.get<SiteOrigin>(), origin);
    }
    // EXPECT_THROW would check only the type; catching the error here lets its message be compared
    // too.
    try {
        Json("javascript:alert(1)").get<SiteOrigin>();
        FAIL() << "a script address decoded";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Not a web origin: javascript:alert(1)");
    }
    EXPECT_ANY_THROW(Json(42).get<SiteOrigin>());
}

TEST(SiteKey, NormalisesTypedSites) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"  WWW.Example.COM.  ", "example.com"},
        {"www.", "www"},
        {"example.com/path?query=1", "example.com"},
        {"https://Sub.Example.com:8443/a", "sub.example.com"},
        {"user@example.com:81", "example.com"},
        {"ftp://files.example.org/x", "files.example.org"},
        {"exa mple.com", std::nullopt},
        {"   ", std::nullopt},
        {"...", std::nullopt},
        {"https://", std::nullopt},
    };
    for (const auto& [typed, key] : cases) EXPECT_EQ(SiteKey::normalized(typed), key) << typed;
}

TEST(SiteKey, SiteOfWebAddressesOnly) {
    EXPECT_EQ(SiteKey::site("https://www.Example.com./a"), "example.com");
    EXPECT_EQ(SiteKey::site("http://localhost:8080"), "localhost");
    EXPECT_EQ(SiteKey::site(std::nullopt), std::nullopt);
    for (const char* url : {"file:///etc/hosts", "about:blank", "data:,x"}) EXPECT_EQ(SiteKey::site(url), std::nullopt) << url;
}

TEST(SiteKey, MatchesTheLongestRuleTheHostLiesUnder) {
    const std::vector<std::string> both = {"example.com", "docs.example.com"};
    const std::vector<std::string> parent = {"Example.com"};
    // Both rules cover this host; "docs.example.com" wins with 16 characters against 11.
    EXPECT_EQ(SiteKey::matchingRule("https://docs.example.com/a", both), "docs.example.com");
    // The rule comes back as it was written in the list, not in lower case, so the caller can find
    // its own entry again.
    EXPECT_EQ(SiteKey::matchingRule("https://a.docs.example.com/a", parent), "Example.com");
    EXPECT_EQ(SiteKey::matchingRule("https://EXAMPLE.com", parent), "Example.com");
    // A rule has to begin at a label: "notexample.com" ends in the same letters, but no dot stands
    // before them.
    EXPECT_EQ(SiteKey::matchingRule("https://notexample.com/", parent), std::nullopt);
    // The final dot is kept for this comparison, unlike in site(), so the rule does not match.
    EXPECT_EQ(SiteKey::matchingRule("https://example.com./", parent), std::nullopt);
    EXPECT_EQ(SiteKey::matchingRule("file:///example.com", parent), std::nullopt);
    EXPECT_EQ(SiteKey::matchingRule(std::nullopt, parent), std::nullopt);
    // Equally long rules differ only in case: the first in order wins.
    EXPECT_EQ(SiteKey::matchingRule("https://a.example.com", std::vector<std::string>{"EXAMPLE.COM", "example.com"}),
              "EXAMPLE.COM");
    const std::map<std::string, bool> settings = {{"example.com", true}, {"a.example.com", false}};
    // Takes a view of a map's keys as well as a vector; the values play no part in the choice.
    EXPECT_EQ(SiteKey::matchingRule("http://a.example.com", std::views::keys(settings)), "a.example.com");
}

}  // namespace
}  // namespace vesk
