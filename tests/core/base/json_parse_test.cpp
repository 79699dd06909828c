/*
 * Holds json::parse to the answers of nlohmann's reader, on edge cases and recorded agent output,
 * and to a nesting limit of its own. Comparisons with the reader go through expectSameAsReference.
 * Texts past the limit have a separate test with fixed answers, since nlohmann's reader sets no
 * such limit. parseMembers is measured against json::parse with the unwanted keys erased, so its
 * test means little while the others fail.
 */
#include <array>
#include <sstream>

#include "core/base/json.h"
#include "support/testing.h"

namespace vesk {
namespace {

// What nlohmann's own reader makes of the text; json::parse must agree on every input.
std::optional<Json> reference(std::string_view text) {
    // The last argument turns exceptions off, so bad text gives a discarded value, which becomes
    // nullopt to match what json::parse returns.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

void expectSameAsReference(std::string_view text) {
    auto parsed = json::parse(text);
    auto expected = reference(text);
    ASSERT_EQ(parsed.has_value(), expected.has_value()) << text;
    // Both readers refusing the text is agreement too, and there is then no value to compare.
    if (!parsed) return;
    EXPECT_EQ(*parsed, *expected) << text;
    // Equality alone treats the integer 1 and the double 1.0 as the same. The dumps differ, "1"
    // against "1.0", so they catch a number read as the wrong type.
    EXPECT_EQ(parsed->dump(), expected->dump()) << text;
}

TEST(JsonParse, AgreesWithTheReferenceReaderOnEdgeCases) {
    // The integers sit at the edges of 64 bits: 18446744073709551615 is the largest unsigned
    // value, and -9223372036854775809 is one below the smallest signed one. The last text nests
    // exactly to the limit, where both readers must still accept it.
    const std::string cases[] = {
        R"({"a": [1, 2.5, -3, true, null, "x/y", {"b": {}}], "c": ""})",
        "\xEF\xBB\xBF{\"bom\": 1}",
        R"("\ud800")", R"("\udc00x")", R"("\ud83d\ude00")", "\"a\xff\"", "\"tab\there\"", R"("\u0000")",
        "123456789012345678901234567890", "18446744073709551615", "-9223372036854775808", "-9223372036854775809",
        "-0", "1e400", "1.0", "0.1", "[1,2", "{} x", "", "   ", R"({"a":1,"a":2})", std::string(json::maxDepth, '[') + std::string(json::maxDepth, ']'),
    };
    for (const auto& text : cases) expectSameAsReference(text);
}

TEST(JsonParse, RefusesNestingBeyondTheLimitWhereverItHides) {
    const std::size_t limit = json::maxDepth;
    // Repeats open, puts inner in the middle and repeats close equally often. With an empty close
    // it makes a flat run, so 4000 times "1," is list content and adds no depth.
    auto nested = [](std::size_t depth, std::string open, std::string inner, std::string close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += open;
        text += inner;
        for (std::size_t i = 0; i < depth; ++i) text += close;
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // Depth counts arrays and objects together, so each round of the mixed case opens two levels.
    // In the long flat case the outer bracket is the one level too many around an inner part that
    // is itself at the limit.
    const Case cases[] = {
        {"arrays at the limit", nested(limit, "[", "", "]"), true},
        {"objects at the limit", nested(limit, R"({"k":)", "1", "}"), true},
        {"arrays one past the limit", nested(limit + 1, "[", "", "]"), false},
        {"objects one past the limit", nested(limit + 1, R"({"k":)", "1", "}"), false},
        {"mixed, far past", nested(100000, R"([{"k":)", "0", "}]"), false},
        {"past the limit behind a long flat array", "[" + nested(4000, "1,", "", "") + nested(limit, "[", "", "]") + "]", false},
        {"brackets inside strings do not count", nested(limit, "[", R"("[[[{{{ ]]]}")", "]"), true},
        {"an escaped quote does not end a string", nested(limit, "[", R"("\"[[[[")", "]"), true},
        {"beyond 64-bit integers, too deep", nested(limit + 1, "[", "123456789012345678901234567890", "]"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json::parse(c.text).has_value(), c.accepted);
        // The depth check must give the opposite answer on every text, and exactly the limit does
        // not count as deeper. The refused texts are otherwise well formed, so depth is the only
        // ground for refusing them.
        EXPECT_EQ(json::nestsDeeperThan(c.text, limit), !c.accepted);
    }
}

TEST(JsonParse, MembersKeepOnlyTheNamedKeysOfWhatParseReads) {
    const std::array<std::string_view, 2> keys{"url", "n"};
    // The last text puts a full-depth array inside an object, which is one level too deep, so both
    // readers must refuse it even though "url" is a wanted key.
    const std::string cases[] = {
        R"({"url": "https://a.example/", "n": 3, "text": "long", "more": {"url": 1}})",
        R"({"url": "x", "url": "y", "n": -1})",
        R"({"n": 1, "big": 123456789012345678901234567890})",  // declined by the fast reader
        R"({"other": 1})", R"([{"url": 1}])", R"("url")", R"({"url": )", "",
        "{\"url\": " + std::string(json::maxDepth, '[') + std::string(json::maxDepth, ']') + "}",
    };
    for (const auto& text : cases) {
        auto expected = json::parse(text);
        // Only members of an outermost object are filtered. An array or a bare string stays as
        // parse gave it, and a "url" inside "more" goes with its parent.
        if (expected && expected->is_object()) {
            // erase returns the member after the removed one, so the loop has no step of its own;
            // a further increment would skip a member.
            for (auto member = expected->begin(); member != expected->end();)
                member = member.key() == "url" || member.key() == "n" ? std::next(member) : expected->erase(member);
        }
        EXPECT_EQ(json::parseMembers(text, keys), expected) << text;
    }
}

TEST(JsonParse, AgreesWithTheReferenceReaderOnRecordedAgentOutput) {
    for (const char* name : {"claude-stream-json.jsonl", "claude-session-log.jsonl", "codex-exec-json.jsonl",
                             "codex-session-log.jsonl"}) {
        std::istringstream lines(testing::readFile(testing::fixture(std::string("agents/") + name)));
        std::string line;
        while (std::getline(lines, line)) expectSameAsReference(line);
    }
}

}  // namespace
}  // namespace vesk
