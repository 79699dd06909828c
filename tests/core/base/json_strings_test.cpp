// An array's texts read in order, its other elements passed over, and nothing of a value that
// is no array.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/json_strings.h"

namespace vesk::testing {
namespace {

TEST(JsonStrings, ReadsAnArraysTextsInOrder) {
    struct Case {
        const char* json;
        std::vector<std::string> strings;
    };
    const Case cases[] = {
        {R"([])", {}},
        {R"(["a", "", "b"])", {"a", "", "b"}},
        {R"([1, "a", null, ["b"], {"c": "d"}, true, "e"])", {"a", "e"}},
        {R"("a")", {}},
        {R"({"a": "b"})", {}},
        {R"(null)", {}},
    };
    for (const Case& each : cases) {
        const Json list = Json::parse(each.json);
        std::vector<std::string> read;
        for (const std::string& text : json::strings(list)) read.push_back(text);
        EXPECT_EQ(read, each.strings) << each.json;
    }
}

}  // namespace
}  // namespace vesk::testing
