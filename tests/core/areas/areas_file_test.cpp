/*
 * Checks the areas file as text: what decoding accepts and fills in, what encoding writes, and how
 * the signature over the fingerprints is formed. A hand-filled file goes through encoding and
 * decoding and must come back equal, with the same bytes. Where an outside tool can give the
 * answer, jq or sha256sum run in a temporary folder serves as the reference, so those tests need
 * both tools installed.
 */
#include <gtest/gtest.h>

#include "core/areas/areas_file.h"
#include "support/testing.h"
#include "../projectindex/shell.h"

namespace vesk {
namespace {

using testing::shell;
using testing::TempFolder;

Date at(double unix) { return dateFromUnixSeconds(unix); }

// One override lacks fromName and one position lacks its last number, so the file holds both the
// written and the omitted form of optional values.
AreasFile fullFile() {
    AreasFile file;
    file.generatedAt = at(1741112525);
    file.provider = "claude";
    file.model = "sonnet";
    file.fingerprints = {{"/w/b", "0123456789ab"}, {"/w/a", "ba9876543210"}};
    file.indexSignature = AreasFile::signature(file.fingerprints);
    file.areas = {{"a1", "Games", false, 0, {"/w/a"}}, {"a2", "Tools", true, 3, {"/w/b", "/w/é"}}};
    file.overrides = {{"/w/b", "a2", at(1741112600), std::nullopt, "Tools"},
                      {"/w/a", "a1", at(1741112700), "Tools", "Games"}};
    file.renames = {{"a2", "Utilities", "Tools", at(1741112800)}};
    file.positions = {{"/w/a", {"a1", 0.25, 0.5, 48.0}}, {"/w/b", {"a2", 0, 1, std::nullopt}}};
    file.frames = {{"a1", {0, 0, 320.5, 200}}};
    file.canvas = AreasFile::Frame{0, 0, 900, 600};
    file.previous = {{at(1741000000), {{"a1", "Old", false, 1, {"/w/a"}}}, {}, {}, std::nullopt}};
    file.lastRunAt = at(1741112525);
    file.colors = {{"/w/a", "cobaltTeal"}};
    file.hidden = {"/w/c"};
    file.nextAreaNumber = 3;
    return file;
}

TEST(AreasFileTest, ReadingFillsDefaultsAndRefusesWhatIsMalformed) {
    struct Case {
        const char* text;
        bool readable;
        std::size_t areas = 0;
        std::int64_t nextAreaNumber = 1;
    };
    // Null counts as absent, and an unknown key is ignored. Without nextAreaNumber the number
    // follows from the areas: a1 and a2 give 3, while a stored 9 stands. One malformed entry
    // refuses the whole text, and so does a date with a fraction or an offset.
    const Case cases[] = {
        {"{}", true, 0, 1},
        {R"({"areas":null,"canvas":null})", true, 0, 1},
        {R"({"areas":[{"id":"a1"},{"id":"a2"}]})", true, 2, 3},
        {R"({"areas":[{"id":"a1"}],"nextAreaNumber":9,"extra":true})", true, 1, 9},
        {R"({"areas":5})", false},
        {R"({"areas":[{"name":"No id"}]})", false},
        {R"({"overrides":[{"projectID":"/p","areaID":"a1"}]})", false},
        {R"({"frames":{"a1":{"x":0,"y":0,"height":3}}})", false},
        {R"({"previous":[{"areas":[],"frames":{}}]})", false},
        {R"({"generatedAt":"2025-03-04T18:22:05.120Z"})", false},
        {R"({"generatedAt":"2025-03-04T19:22:05+01:00"})", false},
        {R"({"areas":[{"id":"a1","washIndex":"2"}]})", false},
        {R"({"hidden":[1]})", false},
        {"[]", false},
        {"not json", false},
    };
    for (const auto& each : cases) {
        auto file = AreasFile::decode(each.text);
        ASSERT_EQ(file.has_value(), each.readable) << each.text;
        if (!file) continue;
        EXPECT_EQ(file->version, 1) << each.text;
        EXPECT_EQ(file->areas.size(), each.areas) << each.text;
        EXPECT_EQ(file->nextAreaNumber, each.nextAreaNumber) << each.text;
    }
    auto area = AreasFile::decode(R"({"areas":[{"id":"a1"}]})")->areas.at(0);
    // An area needs nothing but its id; a missing name becomes "Area".
    EXPECT_EQ(area, (AreasFile::Area{"a1", "Area", false, 0, {}}));
    EXPECT_EQ(AreasFile::decode(R"({"generatedAt":"2025-03-04T18:22:05Z"})")->generatedAt, at(1741112525));
}

TEST(AreasFileTest, WritingOmitsAbsentOptionalsAndRoundTripsByteForByte) {
    std::string empty = *AreasFile().encoded();
    for (const char* key : {"\"canvas\"", "\"generatedAt\"", "\"lastRunAt\"", "\"provider\"", "null"}) {
        EXPECT_EQ(empty.find(key), std::string::npos) << key;
    }
    EXPECT_NE(empty.find("\"overrides\": []"), std::string::npos);

    AreasFile file = fullFile();
    std::string bytes = *file.encoded();
    auto read = AreasFile::decode(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, file);
    EXPECT_EQ(*read->encoded(), bytes);
    // The first and the last position agree unless the key occurs twice. Two overrides are
    // written, but only the one for /w/a has a fromName.
    EXPECT_EQ(bytes.find("\"fromName\""), bytes.rfind("\"fromName\"")) << "an override without fromName writes none";
    // 1741112800 is 275 seconds after 18:22:05, hence 18:26:40.
    EXPECT_NE(bytes.find("\"at\": \"2025-03-04T18:26:40Z\""), std::string::npos);
}

TEST(AreasFileTest, WrittenFileIsWhatJqPrintsWithSortedKeys) {
    TempFolder folder;
    for (const AreasFile& file : {AreasFile(), fullFile()}) {
        testing::writeFile(folder / "areas.json", *file.encoded());
        EXPECT_EQ(shell("jq -S . areas.json", folder.path()), *file.encoded());
    }
    std::string top = *fullFile().encoded();
    std::vector<std::string> keys = {"areas", "canvas", "colors", "fingerprints", "frames", "generatedAt", "hidden",
                                     "indexSignature", "lastRunAt", "model", "nextAreaNumber", "overrides",
                                     "positions", "previous", "provider", "renames", "version"};
    std::size_t last = 0;
    for (const auto& key : keys) {
        // The line break and exactly two spaces match top-level keys only. Without them the search
        // could stop at a nested key, such as the "areas" inside "previous", which is indented
        // further.
        std::size_t found = top.find("\n  \"" + key + "\"");
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_GT(found, last) << key;
        last = found;
    }
}

TEST(AreasFileTest, SignatureIsSha256OfSortedTabbedLines) {
    TempFolder folder;
    EXPECT_EQ(AreasFile::signature({}), shell("printf '' | sha256sum | cut -d' ' -f1", folder.path()).substr(0, 64));
    // Given b first, the lines are still hashed as a, then b, joined by one newline with none at
    // the end. substr keeps the 64 hex digits and drops what follows them.
    EXPECT_EQ(AreasFile::signature({{"b", "2"}, {"a", "1"}}),
              shell("printf 'a\\t1\\nb\\t2' | sha256sum | cut -d' ' -f1", folder.path()).substr(0, 64));
    EXPECT_NE(AreasFile::signature({{"a", "1"}, {"b", "3"}}), AreasFile::signature({{"a", "1"}, {"b", "2"}}));
}

}  // namespace
}  // namespace vesk
