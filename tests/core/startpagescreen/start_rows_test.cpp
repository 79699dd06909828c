#include "core/startpagescreen/start_rows.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(StartRows, ProjectsTodayKeyGroupsByFolderOrPageHost) {
    AgentThread project;
    project.kind = AgentThread::Kind::project;
    project.projectPath = "/home/me/garden";
    // The page is set as well to show that the folder wins for a project thread.
    project.page = PageReference{"https://ignored.example/", ""};
    EXPECT_EQ(ProjectsToday::key(project), "/home/me/garden");

    AgentThread page;
    page.kind = AgentThread::Kind::page;
    EXPECT_EQ(ProjectsToday::key(page), "page") << "no page";
    // An address without a host gives an empty key, unlike a thread with no page, which gives
    // "page".
    const std::pair<const char*, const char*> pages[] = {
        {"https://www.example.com/a?b", "www.example.com"}, {"not an address", ""}, {"about:blank", ""}};
    for (auto [url, key] : pages) {
        page.page = PageReference{url, ""};
        EXPECT_EQ(ProjectsToday::key(page), key) << url;
    }
}

TEST(StartRows, DomainDropsWWWAndRefusesWhatHasNoHost) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://www.site.example/a/b", "site.example"},
        {"http://docs.site.example:8080/", "docs.site.example"},
        {"https://wwwx.example/", "wwwx.example"},
        {"file:///tmp/page.html", std::nullopt},
        {"site.example", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, domain] : cases) EXPECT_EQ(StartTabRow::domain(text), domain) << text;
}

}  // namespace
}  // namespace vesk
