// The bookmarks file: its exact bytes, and what reading accepts and refuses.

#include <gtest/gtest.h>

#include "core/bookmarks/bookmark_file.h"
#include "core/files/private_files.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

BookmarkCollection testCollection() {
    BookmarkCollection c;
    c.bookmarks = {
        {"0B1D3C9E-2F4A-4B6C-8D7E-9F0A1B2C3D4E", "Caf\u00E9 \"weekly\"\nnotes", "https://cafe.example/menu/today?x=1",
         "Work \u203A Reports", std::nullopt},
        {"7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D", "Planner", "https://planner.example/", std::nullopt, std::nullopt},
        {"C3D4E5F6-A7B8-4C9D-8E0F-1A2B3C4D5E6F", "Imported", "http://old.example/a/b", "Reading", "Firefox"},
    };
    c.folders = {"Reading", "Work \u203A Drafts"};
    return c;
}

TEST(BookmarkFile, WritesTheGoldenFileByteForByteAndTheSameTwice) {
    TempFolder folder;
    BookmarkFile file{folder / "Library" / "bookmarks.json"};
    file.write(testCollection());
    const std::string first = readFile(file.url);
    EXPECT_EQ(first, readFile(fixture("bookmarks/bookmarks.json")));
    file.write(testCollection());
    EXPECT_EQ(readFile(file.url), first);
    EXPECT_EQ(mode(file.url), 0600u);

    BookmarkCollection read = file.read();
    EXPECT_EQ(read.bookmarks, testCollection().bookmarks);
    EXPECT_EQ(read.folders, testCollection().folders);
}

TEST(BookmarkFile, KeysAppearOnlyWhenPresent) {
    struct Case {
        const char* name;
        BookmarkCollection collection;
        const char* bytes;
    };
    const Case cases[] = {
        {"empty", {}, R"({"version":1,"bookmarks":[]})"},
        {"one empty declared folder", {{}, {"Later"}}, R"({"version":1,"bookmarks":[],"folders":["Later"]})"},
        {"no folder, no source",
         {{{"7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D", "A", "https://a.example/", std::nullopt, std::nullopt}}, {}},
         R"({"version":1,"bookmarks":[{"id":"7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D","title":"A","url":"https://a.example/"}]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(BookmarkFile::encoded(c.collection), c.bytes) << c.name;
}

TEST(BookmarkFile, DatesFromAnotherBrowserAreKeptAndUnreadableOnesLeftOut) {
    TempFolder folder;
    BookmarkFile file{folder / "bookmarks.json"};
    BookmarkCollection dated;
    dated.bookmarks = {{"7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D", "A", "https://a.example/", std::nullopt, "file/a.html",
                        dateFromUnixSeconds(1700000000), dateFromUnixSeconds(1700000100.5)}};
    EXPECT_EQ(
        BookmarkFile::encoded(dated),
        R"({"version":1,"bookmarks":[{"id":"7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D","title":"A","url":"https://a.example/",)"
        R"("source":"file/a.html","added":"2023-11-14T22:13:20.000Z","modified":"2023-11-14T22:15:00.500Z"}]})");
    file.write(dated);
    EXPECT_EQ(file.read().bookmarks, dated.bookmarks);

    private_files::write(R"({"version":1,"bookmarks":[{"id":"7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D","title":"A",)"
                         R"("url":"https://a.example/","added":"yesterday","modified":7}]})",
                         file.url);
    auto read = file.read().bookmarks;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].added, std::nullopt);
    EXPECT_EQ(read[0].modified, std::nullopt);
}

TEST(BookmarkFile, PlacesAreKeptAndUnreadableOnesLeftOut) {
    TempFolder folder;
    BookmarkFile file{folder / "bookmarks.json"};
    BookmarkCollection placed;
    placed.bookmarks = {
        {"7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D", "A", "https://a.example/", std::nullopt, std::nullopt}};
    placed.places = {
        {true, std::nullopt, "7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D", std::nullopt, std::nullopt},
        {false, "Reading", std::nullopt, dateFromUnixSeconds(1650001000), dateFromUnixSeconds(1700000000)}};
    EXPECT_EQ(
        BookmarkFile::encoded(placed),
        R"({"version":1,"bookmarks":[{"id":"7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D","title":"A","url":"https://a.example/"}],)"
        R"("places":[{"separator":true,"after":"7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D"},)"
        R"({"path":"Reading","added":"2022-04-15T05:36:40.000Z","modified":"2023-11-14T22:13:20.000Z"}]})");
    file.write(placed);
    EXPECT_EQ(file.read().places, placed.places);

    // A place of the wrong shape is left out; the bookmarks stay.
    private_files::write(R"({"version":1,"bookmarks":[],"places":[7,{"separator":"yes"},{"path":3},{"path":"Kept"}]})",
                         file.url);
    auto read = file.read();
    ASSERT_EQ(read.places.size(), 1u);
    EXPECT_EQ(read.places[0].path, "Kept");
}

TEST(BookmarkFile, ReadsOtherVersionsAndLowerCaseIdsAndRefusesBrokenFiles) {
    TempFolder folder;
    BookmarkFile file{folder / "bookmarks.json"};
    const char* id = R"("id":"7a8b9c0d-1e2f-4a3b-9c4d-5e6f7a8b9c0d")";
    writeFile(file.url, std::string(R"({"version":2,"extra":true,"bookmarks":[{)") + id + R"(,"title":"A","url":"u","more":1}],"folders":[]})");
    auto read = file.read();
    ASSERT_EQ(read.bookmarks.size(), 1u);
    EXPECT_EQ(read.bookmarks[0].id, "7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D");
    EXPECT_TRUE(read.folders.empty());

    for (const char* broken : {"{\"version\":1,\"bookmarks\":[{", R"({"bookmarks":[]})", R"({"version":1})",
                               R"({"version":1,"bookmarks":[],"folders":"Reading"})"}) {
        writeFile(file.url, broken);
        EXPECT_THROW(file.read(), std::exception) << broken;
        EXPECT_EQ(readFile(file.url), broken) << "left untouched";
    }
}

}  // namespace
}  // namespace vesk::testing
