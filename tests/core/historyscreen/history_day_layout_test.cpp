#include "core/historyscreen/history_day_layout.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Layout = HistoryDayLayout;
using Filter = HistoryDayLayout::DayFilter;
using Status = HistoryAgentAction::Status;

Date at(const char* iso) { return *parseISO8601(iso); }
const Calendar utc{"UTC"};

HistoryVisit visit(std::string url, const char* when = "2026-03-10T10:00:00Z", std::string id = "") {
    HistoryVisit made;
    made.id = id.empty() ? url : id;
    made.url = std::move(url);
    made.visitedAt = at(when);
    return made;
}

TimelineEpisode episode(std::string id, const char* start, const char* end) {
    return TimelineEpisode{std::move(id), "", "", {}, at(start), at(end)};
}

TEST(HistoryDayLayout, DayFiltersReadOnlyTheirRawValuesAndReachBackByCalendarDays) {
    EXPECT_EQ(Layout::dayFilter("week"), Filter::week);
    for (const char* wrong : {"Week", "", "any "}) EXPECT_FALSE(Layout::dayFilter(wrong)) << wrong;
    EXPECT_EQ(Layout::allDayFilters().size(), 5u);

    Date now = at("2026-03-10T00:30:00Z");  // a Tuesday
    struct Case {
        const char* date;
        Filter filter;
        bool in;
    } cases[] = {
        {"2026-03-09T23:59:00Z", Filter::yesterday, true}, {"2026-03-09T23:59:00Z", Filter::today, false},
        {"2026-03-10T00:00:00Z", Filter::today, true},     {"2026-03-10T00:00:00Z", Filter::yesterday, false},
        {"2026-03-04T00:00:00Z", Filter::week, true},      {"2026-03-03T23:59:59Z", Filter::week, false},
        {"2026-02-09T00:00:00Z", Filter::month, true},     {"2026-02-08T23:00:00Z", Filter::month, false},
        {"2030-01-01T00:00:00Z", Filter::today, true},     {"1999-01-01T00:00:00Z", Filter::any, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Layout::contains(c.filter, at(c.date), now, utc), c.in) << c.date << " " << Layout::rawValue(c.filter);
    }
}

TEST(HistoryDayLayout, FilterBySiteKeepsSubdomainsOnly) {
    std::vector<HistoryVisit> visits = {visit("https://site.example/a"), visit("https://www.site.example/b"),
                                        visit("https://docs.site.example/c"), visit("https://notsite.example/"),
                                        visit("file:///tmp/x.html")};
    auto kept = Layout::filter(visits, Filter::any, "site.example", at("2026-03-10T12:00:00Z"), utc);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].url, "https://docs.site.example/c");
    EXPECT_EQ(Layout::filter(visits, Filter::any, std::nullopt, at("2026-03-10T12:00:00Z"), utc).size(), 5u);
}

TEST(HistoryDayLayout, SitesLineNamesHostsByCountAndNeverEndsInOneMore) {
    auto visits = [](std::vector<std::string> urls) {
        std::vector<HistoryVisit> out;
        for (auto& url : urls) out.push_back(visit(url));
        return out;
    };
    EXPECT_EQ(Layout::sites({}, 2), "");
    EXPECT_EQ(Layout::sites(visits(std::vector<std::string>(5, "https://a.example/")), 2), "a.example");
    EXPECT_EQ(Layout::sites(visits({"https://a.example/", "https://b.example/", "https://c.example/"}), 2),
              "a.example, b.example and c.example");
    EXPECT_EQ(Layout::sites(visits({"https://a.example/", "https://b.example/", "https://c.example/",
                                    "https://d.example/"}), 2),
              "a.example, b.example and 2 more");
    EXPECT_EQ(Layout::sites(visits({"https://b.example/", "https://a.example/", "https://www.a.example/x",
                                    "https://c.example/", "https://c.example/y", "bad"}), 2),
              "a.example, c.example and b.example")
        << "counts first; equal counts keep their first appearance; www. is the same host";
    EXPECT_EQ(Layout::sitesIn(visits({"https://B.example/", "https://a.example/", "https://www.a.example/",
                                      "file:///x"}), 1),
              std::vector<std::string>{"a.example"});
}

TEST(HistoryDayLayout, RibbonStartsAtTheFirstActivityHourAtTheLatestSeven) {
    Date day = at("2026-03-10T00:00:00Z");
    auto none = Layout::ribbon(day, std::nullopt);
    EXPECT_EQ(none.startHour, 7);
    EXPECT_EQ(none.endHour, 24);
    std::vector<Layout::Ribbon::Label> expected = {{9, "9 AM"},  {12, "Noon"}, {15, "3 PM"},
                                                   {18, "6 PM"}, {21, "9 PM"}, {24, "12"}};
    EXPECT_EQ(none.labels, expected);
    auto early = Layout::ribbon(day, at("2026-03-10T01:40:00Z"));
    EXPECT_EQ(early.startHour, 1);
    EXPECT_EQ(early.labels.front(), (Layout::Ribbon::Label{3, "3 AM"}));
    auto six = Layout::ribbon(day, at("2026-03-10T06:59:00Z"));
    EXPECT_EQ(six.startHour, 6);
    EXPECT_EQ(six.labels.front().hour, 9);
    EXPECT_EQ(Layout::ribbon(day, at("2026-03-09T22:00:00Z")).startHour, 7) << "before the day";
    EXPECT_EQ(Layout::ribbon(day, at("2026-03-10T00:10:00Z")).labels.front().hour, 3);
}

TEST(HistoryDayLayout, GapsOfFifteenMinutesOrMore) {
    auto gaps = Layout::gaps({episode("a", "2026-03-10T10:00:00Z", "2026-03-10T10:20:00Z"),
                              episode("b", "2026-03-10T10:35:00Z", "2026-03-10T11:00:00Z"),
                              episode("c", "2026-03-10T11:14:00Z", "2026-03-10T11:30:00Z"),
                              episode("d", "2026-03-10T11:00:00Z", "2026-03-10T11:10:00Z")});
    EXPECT_EQ(gaps, (std::map<std::string, double>{{"b", 900}}));
    EXPECT_TRUE(Layout::gaps({episode("a", "2026-03-10T10:00:00Z", "2026-03-10T10:20:00Z")}).empty());
}

AgentTurn turn(std::string id, const char* start, AgentTurn::Status status, std::string prompt = "Do it") {
    AgentTurn made;
    made.id = std::move(id);
    made.startedAt = at(start);
    made.status = status;
    made.prompt = std::move(prompt);
    return made;
}

TEST(HistoryDayLayout, AgentActionsWordAndStateEachTurnOfTheDay) {
    AgentThread thread;
    thread.id = "T1";
    thread.kind = AgentThread::Kind::project;
    thread.projectPath = "/p/garden";
    thread.provider = AgentProvider::codex;
    thread.title = "Fix the garden form";
    thread.turns = {turn("first", "2026-03-10T09:00:00Z", AgentTurn::Status::completed, "ignored"),
                    turn("log", "2026-03-10T09:30:00Z", AgentTurn::Status::completed),
                    turn("asked", "2026-03-10T10:00:00Z", AgentTurn::Status::completed,
                         "\n\r\n  Rename the login form  \nmore"),
                    turn("other day", "2026-03-11T00:00:01Z", AgentTurn::Status::failed),
                    turn("last", "2026-03-10T11:00:00Z", AgentTurn::Status::running, std::string(200, 'x'))};
    thread.turns[1].origin = AgentTurn::Origin::log;
    thread.turns[2].items.push_back(ToolCall{.id = "q", .name = "AskUserQuestion"});
    thread.turns[4].model = "gpt-9";
    thread.turns[4].approval = true;
    auto name = [](const AgentThread&) { return std::string("Garden"); };
    Date day = at("2026-03-10T15:00:00Z");

    auto actions = Layout::agentActions({thread}, {"T1"}, day, utc, name);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].text, "Fix the garden form");
    EXPECT_EQ(actions[1].text, "Rename the login form");
    EXPECT_EQ(actions[1].status, Status::done) << "questions on an earlier turn wait on nothing";
    EXPECT_EQ(actions[2].text, std::string(90, 'x'));
    EXPECT_EQ(actions[2].status, Status::running);
    EXPECT_EQ(actions[2].model, "gpt-9");
    EXPECT_TRUE(actions[2].fromVesk);
    EXPECT_FALSE(actions[1].fromVesk);
    EXPECT_TRUE(actions[2].isProject);
    EXPECT_EQ(actions[2].projectName, "Garden");
    EXPECT_EQ(actions[2].projectKey, "/p/garden");
    EXPECT_EQ(actions[2].agent, AgentProvider::codex);
    EXPECT_EQ(Layout::agentActions({thread}, {}, day, utc, name)[2].status, Status::stopped) << "not busy";

    thread.turns.pop_back();
    thread.turns.pop_back();
    EXPECT_EQ(Layout::agentActions({thread}, {}, day, utc, name).back().status, Status::needsYou);
    thread.turns.back().items.clear();
    thread.turns.back().usage = AgentUsage{};
    thread.turns.back().usage->permissionDenials = 1;
    EXPECT_EQ(Layout::agentActions({thread}, {}, day, utc, name).back().status, Status::needsYou);

    // The state the tray shows: a failed step leaves it done, edits refused fail it.
    thread.turns.back().usage.reset();
    thread.turns.back().access = AgentAccess::readOnly;
    thread.turns.back().items = {ToolCall{.id = "c", .status = ToolCall::Status::failed}};
    auto failedStep = Layout::agentActions({thread}, {}, day, utc, name).back();
    EXPECT_EQ(failedStep.status, Status::done);
    EXPECT_EQ(failedStep.failedSteps, 1);
    thread.turns.back().items.push_back(
        ToolCall{.id = "e", .kind = ToolCall::Kind::fileChange, .status = ToolCall::Status::failed});
    EXPECT_EQ(Layout::agentActions({thread}, {}, day, utc, name).back().status, Status::failed) << "edits refused";

    const std::pair<AgentTurn::Status, Status> statuses[] = {{AgentTurn::Status::failed, Status::failed},
                                                             {AgentTurn::Status::cancelled, Status::stopped},
                                                             {AgentTurn::Status::interrupted, Status::stopped}};
    for (auto [stored, shown] : statuses) {
        thread.turns.back().status = stored;
        EXPECT_EQ(Layout::agentActions({thread}, {}, day, utc, name).back().status, shown);
    }
}

TEST(HistoryDayLayout, AComparisonWithRowsIsOneDoneActionFirstAtItsTime) {
    AgentThread thread;
    thread.id = "T2";
    thread.kind = AgentThread::Kind::page;
    thread.provider = AgentProvider::codex;
    Comparison comparison;
    comparison.id = "C1";
    comparison.subject = "Laptops";
    comparison.createdAt = at("2026-03-10T08:00:00Z");
    comparison.tabs = {{"T1", "a", "https://a.example/", "A"}, {"T2", "b", "https://b.example/", "B", true}};
    thread.comparison = comparison;
    thread.turns = {turn("t", "2026-03-10T08:00:00Z", AgentTurn::Status::completed)};
    auto name = [](const AgentThread&) { return std::string(); };
    Date day = at("2026-03-10T12:00:00Z");
    auto actions = Layout::agentActions({thread}, {}, day, utc, name);
    ASSERT_EQ(actions.size(), 1u) << "a comparison without rows is none";

    thread.comparison->rows = {Comparison::Row{"Price", {}}};
    actions = Layout::agentActions({thread}, {}, day, utc, name);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].id, "C1");
    EXPECT_EQ(actions[0].comparedPages, 1) << "the failed tab was not read";
    EXPECT_EQ(actions[0].agent, AgentProvider::claude);
    EXPECT_EQ(actions[0].status, Status::done);
    EXPECT_EQ(actions[0].projectKey, "page");
    EXPECT_FALSE(actions[1].isProject);
}

TEST(HistoryDayLayout, AssignPutsAnActionUnderTheLastEpisodeBegunBeforeIt) {
    std::vector<TimelineEpisode> episodes = {episode("nine", "2026-03-10T09:00:00Z", "2026-03-10T10:00:00Z"),
                                             episode("two", "2026-03-10T14:00:00Z", "2026-03-10T15:00:00Z")};
    auto action = [](std::string id, const char* when) {
        HistoryAgentAction made;
        made.id = std::move(id);
        made.startedAt = at(when);
        return made;
    };
    auto assigned = Layout::assign({action("a", "2026-03-10T08:00:00Z"), action("b", "2026-03-10T13:59:00Z"),
                                    action("c", "2026-03-10T14:00:00Z")},
                                   episodes);
    ASSERT_EQ(assigned["nine"].size(), 2u);
    EXPECT_EQ(assigned["nine"][1].id, "b");
    EXPECT_EQ(assigned["two"].front().id, "c");
    EXPECT_TRUE(Layout::assign({action("a", "2026-03-10T08:00:00Z")}, {}).empty());
}

TEST(HistoryDayLayout, TermsDropShortAndCommonWords) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(Layout::terms("The the API api and read"), Words{"api"});
    EXPECT_EQ(Layout::terms("a b is ok"), Words{});
    EXPECT_EQ(Layout::terms("What was that garden soil article"), (Words{"garden", "soil", "article"}));
    EXPECT_EQ(Layout::terms("Café-Öl über"), (Words{"café", "über"}));
}

TEST(HistoryDayLayout, ExcerptCountsOnlyMatchesAtWordStarts) {
    EXPECT_FALSE(Layout::excerpt("anything at all", {}, 30));
    EXPECT_FALSE(Layout::excerpt("   ", {"cat"}, 30));
    EXPECT_FALSE(Layout::excerpt("concatenate this", {"cat"}, 30));
    auto concat = Layout::excerpt("to concatenate", {"concat"}, 30);
    ASSERT_TRUE(concat);
    EXPECT_EQ(concat->matches.front(), std::make_pair(std::size_t(3), std::size_t(9)));

    auto whole = Layout::excerpt("  Garden\n soil  ", {"soil"}, 60);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, (Layout::Excerpt{"Garden soil", {{7, 11}}}));
}

TEST(HistoryDayLayout, ExcerptWindowCutsAtWordsAndMarksTheCuts) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
    text += "garden soil ends";
    auto tail = Layout::excerpt(text, {"garden"}, 60);
    ASSERT_TRUE(tail);
    EXPECT_TRUE(tail->text.starts_with("…word")) << tail->text;
    EXPECT_TRUE(tail->text.ends_with("ends")) << tail->text;
    ASSERT_EQ(tail->matches.size(), 1u);
    auto [from, to] = tail->matches.front();
    // The range counts characters: "…" is one.
    std::string shown = tail->text.substr(std::string("…").size());
    EXPECT_EQ(shown.substr(from - 1, to - from), "garden");

    auto middle = Layout::excerpt(text + " " + text, {"word20"}, 30);
    ASSERT_TRUE(middle);
    EXPECT_TRUE(middle->text.starts_with("…")) << middle->text;
    EXPECT_TRUE(middle->text.ends_with("…")) << middle->text;
    EXPECT_NE(middle->text.find("word20"), std::string::npos);
}

TEST(HistoryDayLayout, KeptExcerptFallsBackToTheStartCutAtAWord) {
    std::string passage;
    while (passage.size() < 500) passage += "lorem ipsum dolor ";
    auto cut = Layout::keptExcerpt(passage, {"absent"}, 160);
    EXPECT_TRUE(cut.matches.empty());
    EXPECT_TRUE(cut.text.ends_with("…"));
    EXPECT_LE(cut.text.size(), 160u + std::string("…").size());
    EXPECT_EQ(passage.compare(0, cut.text.size() - 3, cut.text.substr(0, cut.text.size() - 3)), 0);
    EXPECT_EQ(Layout::keptExcerpt(" short  one ", {}, 160).text, "short one");
    EXPECT_EQ(Layout::keptExcerpt(std::string(200, 'x'), {}, 10).text, std::string(10, 'x') + "…");
    EXPECT_EQ(Layout::keptExcerpt("find the soil here", {"soil"}, 160).matches.size(), 1u);
}

TEST(HistoryDayLayout, ShortAddressIsTheSiteAndTheFirstPathPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.site.example/", "site.example"}, {"https://site.example", "site.example"},
        {"https://site.example/a/b?q=1", "site.example/a"}, {"no address", "no address"},
        {"file:///tmp/a.html", "file:///tmp/a.html"}};
    for (auto [address, shown] : cases) EXPECT_EQ(Layout::shortAddress(address), shown) << address;
}

}  // namespace
}  // namespace vesk
