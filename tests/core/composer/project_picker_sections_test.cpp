// The picker's sections, search, row details and short relative times.
#include <gtest/gtest.h>

#include "core/composer/project_picker_sections.h"

namespace vesk {
namespace {

using ProjectPickerSections::Section;

// Metadata is set only when stacks are given, so most projects here also cover the case of having
// none.
AgentProject project(const std::string& path, const std::string& name, std::vector<std::string> stacks = {}) {
    AgentProject made;
    made.path = path;
    made.name = name;
    made.isAvailable = true;
    if (!stacks.empty()) {
        made.metadata = ProjectMetadata{};
        made.metadata->stacks = std::move(stacks);
    }
    return made;
}

std::vector<std::string> titles(const std::vector<Section>& sections) {
    std::vector<std::string> out;
    for (const auto& section : sections) out.push_back(section.title);
    return out;
}

std::vector<std::string> names(const Section& section) {
    std::vector<std::string> out;
    for (const auto& each : section.projects) out.push_back(each.name);
    return out;
}

// Passed to `make` as its own last argument, not in the project list. It normally comes back as a
// last section with an empty title.
const AgentProject kAnywhere = project("/support/Anywhere", "Anywhere");

// A project takes the first of Suggested, At work and Recent that fits it, and All then repeats
// the whole library. With web suggested and both web and api at work, web shows under Suggested
// and only api under At work, yet All lists both.
TEST(ProjectPickerSections, BrowseListsEachProjectOnceBeforeAllAndAnywhereLast) {
    auto web = project("/code/web", "web");
    auto api = project("/code/api", "api");
    auto docs = project("/code/docs", "Docs");
    // Left out of the library list passed to `make`, which is why it can appear under Suggested
    // but not under All.
    auto gone = project("/old/gone", "gone");
    struct Case {
        const char* what;
        std::vector<AgentProject> suggested;
        std::set<std::string> atWork;
        std::vector<AgentProject> recent;
        std::vector<std::string> titles;
        std::vector<std::vector<std::string>> rows;
    };
    const Case cases[] = {
        {"nothing but projects", {}, {}, {}, {"All", ""}, {{"api", "Docs", "web"}, {"Anywhere"}}},
        {"suggested and at work", {web}, {"/code/web", "/code/api"}, {}, {"Suggested", "At work", "All", ""},
         {{"web"}, {"api"}, {"api", "Docs", "web"}, {"Anywhere"}}},
        {"recent at work only once", {}, {"/code/api"}, {api, docs}, {"At work", "Recent", "All", ""},
         {{"api"}, {"Docs"}, {"api", "Docs", "web"}, {"Anywhere"}}},
        {"a repeated suggestion is one row", {web, api, web}, {}, {}, {"Suggested", "All", ""},
         {{"web", "api"}, {"api", "Docs", "web"}, {"Anywhere"}}},
        {"an unavailable suggestion stays out of All", {gone}, {}, {}, {"Suggested", "All", ""},
         {{"gone"}, {"api", "Docs", "web"}, {"Anywhere"}}},
        {"Anywhere suggested is not repeated", {kAnywhere}, {}, {}, {"Suggested", "All"},
         {{"Anywhere"}, {"api", "Docs", "web"}}},
    };
    for (const auto& c : cases) {
        auto sections = ProjectPickerSections::make("", {web, api, docs}, c.atWork, c.recent, c.suggested, kAnywhere);
        // Asserted before the loop because the section index is also used on `c.rows`; each case
        // needs as many row lists as titles.
        ASSERT_EQ(titles(sections), c.titles) << c.what;
        for (std::size_t i = 0; i < sections.size(); ++i) EXPECT_EQ(names(sections[i]), c.rows[i]) << c.what;
    }
}

TEST(ProjectPickerSections, FlatIndicesAreUniqueAcrossRepeatedSuggestions) {
    auto web = project("/code/web", "web");
    auto sections = ProjectPickerSections::make("", {web}, {}, {}, {web, web}, kAnywhere);
    // A project counts once for each section it appears in, while a repeat inside Suggested is
    // dropped: web gives 1 + 1 rows and Anywhere 1, so 3.
    auto rows = ProjectPickerSections::flat(sections);
    ASSERT_EQ(rows.size(), 3u) << "Suggested once, All once, Anywhere";
}

TEST(ProjectPickerSections, AllSortsIgnoringCaseAndKeepsEqualNamesInLibraryOrder) {
    auto first = project("/a/app", "app");
    auto second = project("/b/app", "app");
    auto beta = project("/c/Beta", "Beta");
    auto alpha = project("/d/alpha", "alpha");
    // A query of nothing but white space browses instead of searching; a search would give the
    // title "Matches". With no Anywhere project there is no untitled section either.
    auto sections = ProjectPickerSections::make("  \n", {beta, first, alpha, second}, {}, {}, {}, std::nullopt);
    ASSERT_EQ(titles(sections), (std::vector<std::string>{"All"}));
    std::vector<std::string> paths;
    for (const auto& each : sections[0].projects) paths.push_back(each.path);
    // Ignoring case puts Beta last; by plain byte order its capital B would come first. The two
    // projects named app compare equal and stay in the order they were passed.
    EXPECT_EQ(paths, (std::vector<std::string>{"/d/alpha", "/a/app", "/b/app", "/c/Beta"}));
}

TEST(ProjectPickerSections, NoProjectsGivesOnlyTheAnywhereSection) {
    auto sections = ProjectPickerSections::make("", {}, {}, {}, {}, kAnywhere);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].title, "");
    // Empty sections are left out altogether, so with no projects and no Anywhere the list itself
    // is empty.
    EXPECT_EQ(ProjectPickerSections::make("", {}, {}, {}, {}, std::nullopt).size(), 0u);
}

TEST(ProjectPickerSections, SearchFindsByNamePathFolderStacksAndAnywhereByItsWords) {
    auto web = project("/home/me/code/storefront", "Shop", {"react", "vite"});
    auto tool = project("/home/me/code/project-tool", "Tool");
    struct Case {
        const char* query;
        std::vector<std::string> found;
    };
    // Each query hits a different field: "storefront" is only in Shop's path and "vite" only in
    // its stacks. "project" finds Tool by its folder, and Anywhere too, although neither its name
    // nor its path contains the word.
    const Case cases[] = {
        {"shop", {"Shop"}},
        {"storefront", {"Shop"}},
        {"vite", {"Shop"}},
        {"ANY", {"Anywhere"}},
        {"project", {"Tool", "Anywhere"}},
        {"zzzz", {}},
    };
    for (const auto& c : cases) {
        auto sections = ProjectPickerSections::make(c.query, {web, tool}, {}, {}, {}, kAnywhere);
        // No match gives no sections at all, not a "Matches" section without rows, so there is
        // nothing to index below.
        if (c.found.empty()) {
            EXPECT_TRUE(sections.empty()) << c.query;
            continue;
        }
        ASSERT_EQ(titles(sections), (std::vector<std::string>{"Matches"})) << c.query;
        EXPECT_EQ(names(sections[0]), c.found) << c.query;
    }
}

// The first folder is named and the rest are counted: two folders give "1 other folder", three
// give "2 other folders". A query takes precedence, so the last case says nothing of the folder
// that was left out.
TEST(ProjectPickerSections, AnEmptyPickerSaysWhyFoundSessionsAreNotListed) {
    struct Case {
        std::string query;
        std::vector<std::string> leftOut;
        std::string message;
    };
    const std::string why = ", but temporary, hidden and system folders are not listed as projects. Add the folder to use it.";
    const Case cases[] = {
        {"", {}, "No projects yet. Run Claude Code or Codex in a project folder, or add a folder."},
        {"", {"/tmp/demo"}, "No projects yet. Sessions were found in /tmp/demo" + why},
        {"", {"/tmp/a", "/tmp/b"}, "No projects yet. Sessions were found in /tmp/a and 1 other folder" + why},
        {"", {"/tmp/a", "/tmp/b", "/tmp/c"}, "No projects yet. Sessions were found in /tmp/a and 2 other folders" + why},
        {"shop", {"/tmp/demo"}, "No project matches \u201Cshop\u201D."},
    };
    for (const auto& each : cases) EXPECT_EQ(ProjectPickerSections::emptyMessage(each.query, each.leftOut), each.message);
}

TEST(PickerRow, DetailNamesAnywhereShortensHomeAndLongPaths) {
    struct Case {
        const char* path;
        const char* detail;
    };
    // Every project here is called "x", so Anywhere has to be recognised by its path matching the
    // second argument.
    const Case cases[] = {
        {"/support/Anywhere", "not in a project"},
        {"/home/me/Code/app", "~/Code/app"},
        {"/srv/app", "/srv/app"},
    };
    for (const auto& c : cases) EXPECT_EQ(PickerRow::detail(project(c.path, "x"), "/support/Anywhere", "/home/me"), c.detail);
    // Replacing the home folder with a tilde still leaves 50 characters, over the limit of 44, so
    // the path has to be cut as well.
    std::string deep = "/home/me/one/two/three/four/five/six/seven/eight/nine/app";
    std::string shown = PickerRow::detail(project(deep, "x"), "/support/Anywhere", "/home/me");
    // Counts characters, not bytes: the ellipsis alone takes three bytes in UTF-8.
    EXPECT_LE(g_utf8_strlen(shown.c_str(), -1), 44);
    EXPECT_NE(shown.find("\u2026"), std::string::npos);
    // The cut must leave the start of the path in place, so the reader still sees it is under the
    // home folder.
    EXPECT_EQ(shown.rfind("~/", 0), 0u);
}

// Reads its arguments as UTC. They must form a real date, since GLib returns null for one that
// doesn't exist and the result is used unchecked.
Date at(int year, int month, int day, int hour, int minute, int second = 0) {
    GDateTime* made = g_date_time_new_utc(year, month, day, hour, minute, second);
    Date date = dateFromUnixSeconds(static_cast<double>(g_date_time_to_unix(made)));
    g_date_time_unref(made);
    return date;
}

TEST(RelativeTime, ShortTextFollowsTheElapsedTimeAndTheCalendarDay) {
    // Passed in so that day names and "Yesterday" don't depend on the time zone of the machine
    // running the test. The reference is owned here and released at the end.
    GTimeZone* utc = g_time_zone_new_utc();
    Date noon = at(2026, 3, 12, 12, 0);  // a Thursday
    using S = std::chrono::duration<double>;
    struct Case {
        Date date;
        Date now;
        const char* text;
    };
    // Under an hour the elapsed time wins over the calendar: 23:50 seen at 00:20 is "30 min ago",
    // while 22:00 seen at 00:30 is "Yesterday". Minutes round down, so 3599 seconds give 59. A
    // weekday name lasts until just short of seven days: 6 days 23 hours is "Thursday", a full
    // 604800 seconds is "Mar 5". A time 30 seconds ahead still reads "now".
    const Case cases[] = {
        {noon - S(59), noon, "now"},
        {noon + S(30), noon, "now"},
        {noon - S(60), noon, "1 min ago"},
        {noon - S(3599), noon, "59 min ago"},
        {noon - S(3600), noon, "1 h"},
        {at(2026, 3, 11, 23, 50), at(2026, 3, 12, 0, 20), "30 min ago"},
        {at(2026, 3, 11, 22, 0), at(2026, 3, 12, 0, 30), "Yesterday"},
        {noon - S(3 * 86400), noon, "Monday"},
        {noon - S(604800 - 3600), noon, "Thursday"},
        {noon - S(604800), noon, "Mar 5"},
        {at(2025, 12, 25, 9, 0), noon, "Dec 25"},
    };
    for (const auto& c : cases) EXPECT_EQ(RelativeTime::shortText(c.date, c.now, utc), c.text) << unixSeconds(c.date);
    g_time_zone_unref(utc);
}

}  // namespace
}  // namespace vesk
