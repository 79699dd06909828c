/*
 * Checks the session and project records and the file that stores imported folders. Records are
 * compared, hashed and taken through JSON, where dates may be written in two codings. A strict
 * date parser is tested at its limits, because the imports file relies on it to reject bad
 * entries. Loading that file either yields its imports or sets the damaged file aside and reports
 * a problem, so the user's data is not overwritten.
 */
#include <filesystem>
#include <unordered_set>

#include "core/sessions/imports_file.h"
#include "core/sessions/records.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

AgentSession session(AgentProvider provider, std::string id) {
    AgentSession value;
    value.provider = provider;
    value.sessionID = std::move(id);
    value.title = "Fix the build";
    // A quarter of a second is exact in binary, so it survives the change to seconds since 2001
    // and the round trip can be compared for equality.
    value.modifiedAt = dateFromUnixSeconds(1700000000.25);
    value.cwd = "/home/u/src/app";
    value.subpath = "lib";
    value.startedAt = dateFromUnixSeconds(1699990000);
    return value;
}

// Leaves the optional fields, such as the import date, unset, which the JSON test relies on when
// it looks for missing keys.
AgentProject project() {
    AgentProject value;
    value.path = "/home/u/src/app";
    value.name = "app";
    value.sessions = {session(AgentProvider::claude, "S1")};
    value.modifiedAt = dateFromUnixSeconds(1700000000);
    value.checkouts = {"/home/u/src/app-wt"};
    value.isAvailable = true;
    return value;
}

TEST(Records, IdentityEqualityAndHashing) {
    EXPECT_EQ(session(AgentProvider::claude, "X").id(), "claude:X");
    EXPECT_NE(session(AgentProvider::claude, "X").id(), session(AgentProvider::codex, "X").id());

    AgentProject a = project(), b = project();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<AgentProject>{}(a), std::hash<AgentProject>{}(b));
    // Metadata takes part in equality but not in the id, so the same project with new metadata is
    // seen as changed and still recognised.
    b.metadata = ProjectMetadata{{"node"}, "app", std::nullopt, std::nullopt, std::nullopt, dateFromUnixSeconds(5)};
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
    // The first and third values are equal and merge into one, while the one with metadata stays
    // separate: two entries.
    std::unordered_set<AgentProject> set{a, b, project()};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Records, JsonRoundTripsAndLeavesAbsentFieldsOut) {
    AgentProject value = project();
    value.metadata = ProjectMetadata{{}, std::nullopt, std::nullopt, std::nullopt,
                                     GitSummary{"main", std::nullopt, {{dateFromUnixSeconds(100), "Init"}}, 1},
                                     dateFromUnixSeconds(1000)};
    Json json = toJson(value, DateCoding::secondsSince2001);
    // Empty optional fields are left out and not written as null.
    EXPECT_FALSE(json.contains("importedAt"));
    EXPECT_FALSE(json["sessions"][0].contains("checkout"));
    EXPECT_EQ(json["sessions"][0]["titleSource"], "untitled");
    EXPECT_EQ(agentProjectFromJson(json, DateCoding::secondsSince2001), value);
    Json missing = toJson(value, DateCoding::iso8601);
    missing["sessions"][0].erase("cwd");
    // A required field that is missing throws. So does one of the wrong type below: "yes" is not
    // converted to a boolean.
    EXPECT_ANY_THROW(agentProjectFromJson(missing, DateCoding::iso8601));
    Json wrongType = toJson(value, DateCoding::iso8601);
    wrongType["isAvailable"] = "yes";
    EXPECT_ANY_THROW(agentProjectFromJson(wrongType, DateCoding::iso8601));
}

TEST(Records, InternetDates) {
    struct Case {
        const char* text;
        bool fraction;
        std::optional<double> seconds;
    };
    // The flag must match the form when there is a fraction: .5 is refused without it. A time zone
    // is required either way. The year limits apply after conversion to UTC: 00:30 at +01:00 on
    // the first day of year 1 is 23:30 in year 0, and the last second of 9999 at -01:00 falls in
    // year 10000, so both are refused.
    const Case cases[] = {
        {"2025-03-01T09:30:00Z", false, 1740821400},
        {"2025-03-01T10:30:00+01:00", false, 1740821400},
        {"2025-03-01T10:30:00+0100", false, 1740821400},
        {"2025-03-01T09:30:00.5Z", false, std::nullopt},
        {"2025-03-01T09:30:00.5Z", true, 1740821400.5},
        {"2025-03-01T09:30:00", true, std::nullopt},
        {"2025-03-01", true, std::nullopt},
        {"", true, std::nullopt},
        {"0001-01-01T00:00:00Z", false, -62135596800},
        {"9999-12-31T23:59:59Z", false, 253402300799},
        {"0000-12-31T23:59:59Z", false, std::nullopt},
        {"0001-01-01T00:30:00+01:00", false, std::nullopt},
        {"9999-12-31T23:59:59-01:00", false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto date = parseInternetDate(c.text, c.fraction);
        ASSERT_EQ(date.has_value(), c.seconds.has_value()) << c.text;
        if (date) {
            EXPECT_DOUBLE_EQ(unixSeconds(*date), *c.seconds) << c.text;
        }
    }
    // Fractions are cut off, not rounded, so .7 stays at second 00. Dates outside the years 1 to
    // 9999 are moved to the nearest limit, so the text can be parsed again.
    EXPECT_EQ(internetDate(dateFromUnixSeconds(1740821400.7)), "2025-03-01T09:30:00Z");
    EXPECT_EQ(internetDate(dateFromUnixSeconds(-1e12)), "0001-01-01T00:00:00Z");
    EXPECT_EQ(internetDate(dateFromUnixSeconds(1e300)), "9999-12-31T23:59:59Z");
}

TEST(ImportsFile, ReadsBothFormsAndNormalisesPaths) {
    TempFolder folder;
    // The temporary folder may itself be reached through a link, and loading resolves links, so
    // the expected path has to be resolved too.
    auto real = fs::canonical(folder.path()).string();
    fs::create_directories(folder / "real");
    fs::create_symlink(folder / "real", folder / "link");
    auto file = folder / "projects.json";

    // The older form is a list of plain strings. The link is replaced by its target, a path that
    // does not exist is kept as written, and duplicates are kept, hence three entries.
    writeFile(file, "[\"" + (folder / "link").string() + "\", \"/nowhere/x\", \"/nowhere/x\"]");
    auto older = imports_file::load(file);
    ASSERT_EQ(older.imports.size(), 3u);
    EXPECT_EQ(older.imports[0], (ProjectImport{real + "/real", std::nullopt}));
    EXPECT_EQ(older.imports[2].path, "/nowhere/x");
    EXPECT_FALSE(older.problem);

    std::string written = imports_file::encode(
        {{"/a/b", std::nullopt}, {"/c", parseInternetDate("2025-03-01T09:30:00Z", false)}});
    // A missing import date leaves its key out, and loading turns that back into nullopt.
    EXPECT_EQ(written.find("null"), std::string::npos);
    EXPECT_NE(written.find("\"importedAt\": \"2025-03-01T09:30:00Z\""), std::string::npos);
    writeFile(file, written);
    auto current = imports_file::load(file);
    EXPECT_EQ(current.imports, (std::vector<ProjectImport>{{"/a/b", std::nullopt},
                                                           {"/c", parseInternetDate("2025-03-01T09:30:00Z", false)}}));

    // JSON allows a slash to be written with a backslash before it, and the parser must give back
    // the plain path.
    writeFile(file, "[{\"path\":\"\\/a\\/b\"}]");
    EXPECT_EQ(imports_file::load(file).imports[0].path, "/a/b");
    writeFile(file, "[]");
    EXPECT_TRUE(imports_file::load(file).imports.empty());
    // A missing file is a normal start without imports and no problem, unlike the file of blanks
    // in the next test.
    EXPECT_TRUE(imports_file::load(folder / "missing.json").imports.empty());
    EXPECT_FALSE(imports_file::load(folder / "missing.json").problem);
}

TEST(ImportsFile, DamagedFileIsKeptAsideAndReported) {
    // One bad entry condemns the whole file: the good "/a" beside the 3 is not returned. The dates
    // fail for a fraction of a second, for year 0, and for 23:00 at -05:00, which is 04:00 UTC in
    // year 10000.
    const char* damaged[] = {"   \n", "[{\"path\":\"/a\",\"importedAt\":\"2025-03-01T09:30:00.250Z\"}]", "{\"path\":1}",
                             "[\"/a\", 3]", "[{\"path\":\"/a\",\"importedAt\":\"0000-06-01T00:00:00Z\"}]",
                             "[{\"path\":\"/a\",\"importedAt\":\"9999-12-31T23:00:00-05:00\"}]"};
    for (const char* content : damaged) {
        TempFolder folder;
        auto file = folder / "projects.json";
        writeFile(file, content);
        auto loaded = imports_file::load(file);
        EXPECT_TRUE(loaded.imports.empty()) << content;
        ASSERT_TRUE(loaded.problem) << content;
        // Writing may go on because the damaged content has been moved away under another name,
        // unchanged.
        EXPECT_TRUE(loaded.writable);
        EXPECT_FALSE(fs::exists(file)) << content;
        EXPECT_EQ(readFile(folder / "projects.json.damaged"), content);
    }
    TempFolder folder;
    writeFile(folder / "projects.json", "x");
    writeFile(folder / "projects.json.damaged", "older");
    imports_file::load(folder / "projects.json");
    // An earlier damaged copy is kept, and the new one takes the next free name, ending in -2.
    EXPECT_EQ(readFile(folder / "projects.json.damaged"), "older");
    EXPECT_EQ(readFile(folder / "projects.json.damaged-2"), "x");
}

}  // namespace
}  // namespace vesk
