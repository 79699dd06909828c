#include "core/grouping/tab_clustering.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(NormalizeURL, ComparisonForms) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"HTTPS://Example.COM/Path/", "https://example.com/Path"},
        {"https://example.com", "https://example.com/"},
        {"https://example.com/", "https://example.com/"},
        {"https://example.com/a#section", "https://example.com/a"},
        {"https://example.com/a/?q=Big", "https://example.com/a?q=Big"},
        {"https://example.com:8443/a", "https://example.com:8443/a"},
        {"https://example.com/caf%C3%A9", "https://example.com/caf%C3%A9"},
        {"no scheme at all", "no scheme at all"},
        {"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
    };
    for (const auto& c : cases) EXPECT_EQ(tab_clustering::normalizeURL(c.input), c.expected) << c.input;
}

TEST(ExtractJSONObject, FindsTheObject) {
    struct Case {
        const char* answer;
        std::optional<Json> expected;
    };
    const Case cases[] = {
        {R"({"a":1})", Json{{"a", 1}}},
        {"```json\n{\"a\":1}\n```", Json{{"a", 1}}},
        {"```JSON {\"a\":2}```", Json{{"a", 2}}},
        {"Here it is: {\"a\":3} — done", Json{{"a", 3}}},
        {"[1,2]", std::nullopt},
        {"   ", std::nullopt},
        {"} backwards {", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(tab_clustering::extractJSONObject(c.answer), c.expected) << c.answer;
}

}  // namespace
}  // namespace vesk
