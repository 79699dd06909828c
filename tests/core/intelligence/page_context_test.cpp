/*
 * Checks the JSON form of PageContext in both directions: the four texts are required, while the
 * flags are optional and appear only when they hold a value.
 */
#include "core/records/page_context.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(PageContext, StoredFormWritesFlagsOnlyWhenSet) {
    // An empty selection is still written, but the four unset flags leave no key behind.
    PageContext plain{"https://example.org/", "Example", "Body", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    Json written = plain;
    EXPECT_EQ(written, Json::parse(R"({"url":"https://example.org/","title":"Example","text":"Body","selection":""})"));

    PageContext marked = plain;
    marked.textUnavailable = true;
    marked.isSensitive = true;
    marked.isPrivate = true;
    // Set to false is not the same as unset: the key is written and the value survives the round
    // trip.
    marked.textWithheld = false;
    Json flagged = marked;
    EXPECT_EQ(flagged.at("isPrivate"), true);
    EXPECT_EQ(flagged.at("textWithheld"), false);
    EXPECT_EQ(flagged.get<PageContext>(), marked);
}

TEST(PageContext, ReadingNeedsTheFourTexts) {
    // An unknown key is ignored, while a null text fails just as a missing one does.
    const std::vector<std::pair<std::string, bool>> cases{
        {R"({"url":"u","title":"t","text":"x","selection":"s"})", true},
        {R"({"url":"u","title":"t","text":"x","selection":"s","isSensitive":true,"other":1})", true},
        {R"({"url":"u","title":"t","text":"x"})", false},
        {R"({"url":"u","title":"t","text":"x","selection":null})", false},
        {R"({"title":"t","text":"x","selection":"s"})", false},
    };
    for (const auto& [text, readable] : cases) {
        PageContext read;
        bool ok = true;
        try {
            read = Json::parse(text).get<PageContext>();
        } catch (const Json::exception&) {
            // Both a missing key and a wrong type surface as this base exception.
            ok = false;
        }
        EXPECT_EQ(ok, readable) << text;
    }
    auto read = Json::parse(R"({"url":"u","title":"t","text":"x","selection":"s","isSensitive":true})").get<PageContext>();
    EXPECT_EQ(read.isSensitive, true);
    EXPECT_FALSE(read.textUnavailable);
}

}  // namespace
}  // namespace vesk
