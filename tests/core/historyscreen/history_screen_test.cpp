#include "core/historyscreen/history_screen.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace vesk {
namespace {

namespace hs = history_screen;
using State = HistoryModel::TimelineActivity::State;
using Rule = hs::Summary::Rule;

Date at(const char* iso) { return *parseISO8601(iso); }
const Calendar utc{"UTC"};

class HistoryScreenTest : public ::testing::Test {
protected:
    void SetUp() override { use("en_US"); }
    void TearDown() override { use(saved.getName()); }
    static void use(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    icu::Locale saved = icu::Locale::getDefault();
};

TEST_F(HistoryScreenTest, ColumnsAndRecallWidth) {
    struct Case {
        int width;
        bool showsRecall;
        hs::Columns columns;
    } cases[] = {
        {760, false, {true, 340, true, true, 420}},   {759, false, {false, 340, true, false, 759}},
        {759, true, {false, 340, false, true, 759}},  {800, true, {true, 340, true, true, 460}},
        {1000, false, {true, 390, true, true, 610}},  {1400, false, {true, 420, true, true, 980}},
    };
    for (const auto& c : cases) EXPECT_EQ(hs::columns(c.width, c.showsRecall), c.columns) << c.width;
    EXPECT_EQ(hs::headerLeading(true, 76), 88);
    EXPECT_EQ(hs::headerLeading(false, 76), 88);
    EXPECT_EQ(hs::headerLeading(false, 0), 32);
    EXPECT_EQ(hs::headerLeading(true, 4), 20);
}

TEST_F(HistoryScreenTest, NavigatorReachesTheNearestDaysWithHistory) {
    std::vector<HistoryDay> days = {{at("2026-03-10T00:00:00Z"), 3}, {at("2026-03-07T00:00:00Z"), 1},
                                    {at("2026-03-01T00:00:00Z"), 12}};
    EXPECT_EQ(hs::previousDay(days, at("2026-03-10T00:00:00Z")), at("2026-03-07T00:00:00Z"));
    EXPECT_EQ(hs::nextDay(days, at("2026-03-10T00:00:00Z")), std::nullopt);
    EXPECT_EQ(hs::previousDay(days, at("2026-03-01T00:00:00Z")), std::nullopt);
    EXPECT_EQ(hs::previousDay(days, at("2026-03-05T00:00:00Z")), at("2026-03-01T00:00:00Z")) << "a day without history";
    EXPECT_EQ(hs::nextDay(days, at("2026-03-05T00:00:00Z")), at("2026-03-07T00:00:00Z"));
    EXPECT_EQ(hs::pages(1), "1 page");
    EXPECT_EQ(hs::pages(12), "12 pages");

    // A change of day slides the content towards where the new day lies; Reduce Motion only fades.
    Date monday = at("2026-03-09T00:00:00Z"), tuesday = at("2026-03-10T00:00:00Z");
    struct Slide {
        std::optional<Date> previous;
        Date shown;
        bool reduce;
        double offset;
    } slides[] = {{std::nullopt, monday, false, 12}, {monday, tuesday, false, 12}, {tuesday, monday, false, -12},
                  {monday, monday, false, -12},      {monday, tuesday, true, 0},   {tuesday, monday, true, 0}};
    for (const auto& c : slides) EXPECT_EQ(hs::daySlide(c.previous, c.shown, c.reduce), c.offset);
}

TEST_F(HistoryScreenTest, SummaryFollowsTheFirstRuleThatApplies) {
    Date today = at("2026-03-10T00:00:00Z");  // a Tuesday
    Date monday = at("2026-03-09T00:00:00Z");
    auto input = [&](std::size_t visits, std::size_t episodes, Date day) {
        hs::SummaryInput made;
        made.visits = visits;
        made.episodes = episodes;
        made.day = day;
        made.todayStart = today;
        return made;
    };
    auto failedMonday = input(3, 0, monday);
    failedMonday.activity = {State::failed, monday, 0, "boom"};
    auto failedElsewhere = input(1, 0, today);
    failedElsewhere.activity = failedMonday.activity;
    auto arranging = input(2, 0, monday);
    arranging.activity = {State::updating, today, 2, ""};
    auto off = input(0, 0, today);
    off.captureHistory = false;
    auto offWithVisits = input(1, 0, today);
    offWithVisits.captureHistory = false;
    auto headline = input(24, 3, today);
    headline.headline = "A morning of reading about garden soil.";
    auto word = input(12, 12, today);
    word.headline = "Reading.";
    struct Case {
        hs::SummaryInput input;
        hs::Summary summary;
    } cases[] = {
        {input(0, 0, today), {Rule::nothingSaved, "", "Nothing saved today yet. Pages you open show up here."}},
        {input(0, 0, monday), {Rule::nothingSaved, "", "Nothing saved on Monday."}},
        {off, {Rule::historyOff, "", "History is off. Turn it on to see your days here."}},
        {offWithVisits, {Rule::describe, "1 page", " today."}},
        {failedMonday, {Rule::failed, "", "3 pages on Monday."}},
        {failedElsewhere, {Rule::describe, "1 page", " today."}},
        {arranging, {Rule::arranging, "2 pages", " on Monday."}},
        {input(5, 1, today), {Rule::stretches, "5 pages", " in one stretch."}},
        {headline,
         {Rule::stretches, "24 pages", " in three stretches. A morning of reading about garden\u00A0soil.", true}},
        {word, {Rule::stretches, "12 pages", " in 12 stretches. Reading.", true}},
    };
    for (const auto& c : cases) EXPECT_EQ(hs::summary(c.input, utc), c.summary) << c.summary.rest;
    EXPECT_EQ(hs::summary(input(0, 0, monday), utc).rest, "Nothing saved on Monday.");
    use("de_DE");
    EXPECT_EQ(hs::summary(input(0, 0, monday), utc).rest, "Nothing saved on Montag.");
}

TEST_F(HistoryScreenTest, PendingRowsAndTitle) {
    HistoryVisit visit;
    visit.id = "V";
    visit.visitedAt = at("2026-03-10T10:00:00Z");
    HistoryVisit early = visit;
    early.id = "E";
    early.visitedAt = at("2026-03-10T09:00:00Z");
    HistoryAgentAction action;
    action.id = "A";
    action.startedAt = visit.visitedAt;
    auto rows = hs::pendingRows({visit, early}, {action});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::get<HistoryVisit>(rows[0]).id, "E");
    EXPECT_EQ(std::get<HistoryVisit>(rows[1]).id, "V") << "a visit before an action at the same time";
    EXPECT_TRUE(std::holds_alternative<HistoryAgentAction>(rows[2]));
    EXPECT_EQ(hs::pendingTitle(false, 3), "Pages");
    EXPECT_EQ(hs::pendingTitle(true, 1), "1 new page");
    EXPECT_EQ(hs::pendingTitle(true, 3), "3 new pages");
}

TEST_F(HistoryScreenTest, FocusComesFromTheChoiceOrTheFirstDescribeMatchOfTheDay) {
    HistoryVisit inEpisode, loose, elsewhere;
    inEpisode.id = "IN";
    loose.id = "LOOSE";
    elsewhere.id = "OTHER";
    std::vector<HistoryVisit> visits = {inEpisode, loose};
    std::vector<TimelineEpisode> episodes = {{"E1", "", "", {"X"}, {}, {}}, {"E2", "", "", {"IN"}, {}, {}}};
    HistoryModel::AISearch done{HistoryModel::AISearch::State::done, "q", ""};
    std::vector<HistoryMatch> matches = {{inEpisode, "why", 1}};

    auto found = hs::effectiveFocus(std::nullopt, done, matches, visits);
    EXPECT_EQ(found, (HistoryFocus{"IN", true}));
    EXPECT_EQ(hs::focusTarget(found, episodes, visits), "E2");
    EXPECT_FALSE(hs::effectiveFocus(std::nullopt, {}, matches, visits)) << "idle";
    EXPECT_FALSE(hs::effectiveFocus(std::nullopt, done, {{elsewhere, "", 1}}, visits)) << "another day";
    HistoryFocus chosen{"LOOSE", false};
    EXPECT_EQ(hs::effectiveFocus(chosen, done, matches, visits), chosen);
    EXPECT_EQ(hs::focusTarget(chosen, episodes, visits), "loose");
    EXPECT_FALSE(hs::focusTarget(HistoryFocus{"OTHER", false}, episodes, visits));
    EXPECT_NE((HistoryFocus{"IN", true}), (HistoryFocus{"IN", false}));
}

TEST_F(HistoryScreenTest, CardAndRowTexts) {
    EXPECT_EQ(hs::episodeMeta(0, 0), "0 pages");
    EXPECT_EQ(hs::episodeMeta(1, 0), "1 page");
    EXPECT_EQ(hs::episodeMeta(4, 1), "4 pages · 1 kept");
    EXPECT_EQ(hs::keepingLastWords("single"), "single");
    EXPECT_EQ(hs::keepingLastWords("three short words"), "three short\u00A0words");
    EXPECT_EQ(hs::gapText(5400), "Away for 1 h 30 min");

    auto visit = [](const char* url) {
        HistoryVisit made;
        made.url = url;
        return made;
    };
    auto icons = hs::siteVisits({visit("https://www.a.example/"), visit("https://a.example/x"), visit("bad one"),
                                 visit("https://b.example/"), visit("https://c.example/"), visit("https://d.example/"),
                                 visit("https://e.example/")});
    ASSERT_EQ(icons.size(), 5u);
    EXPECT_EQ(icons[1].url, "bad one");

    HistoryVisit counted;
    counted.visitedAt = at("2026-03-10T15:07:00Z");
    EXPECT_EQ(hs::visitTime(counted, utc), "3:07\u202FPM");
    counted.visitCount = 3;
    EXPECT_EQ(hs::visitTime(counted, utc), "3:07\u202FPM · 3 visits");
}

TEST_F(HistoryScreenTest, SheetTextsInBothLocales) {
    Date day = at("2026-12-18T00:00:00Z");
    EXPECT_EQ(hs::clearTitle(day, utc), "Clear Friday, December 18?");
    EXPECT_EQ(hs::clearButton(1), "Clear 1 page");
    EXPECT_EQ(hs::clearButton(12), "Clear 12 pages");
    EXPECT_EQ(hs::keptCheckbox(1), "Also remove 1 kept passage");
    EXPECT_EQ(hs::keptCheckbox(0), "Also remove 0 kept passages");
    EXPECT_EQ(hs::deletedText(5), "5 pages deleted");
    EXPECT_EQ(hs::deletedText(1), "1 page deleted");
    use("de_DE");
    EXPECT_EQ(hs::clearTitle(day, utc), "Clear Freitag, 18. Dezember?");
}

TEST_F(HistoryScreenTest, AgentActionRowTexts) {
    HistoryAgentAction task;
    task.isProject = true;
    task.projectName = "Garden";
    task.text = "Rename the login form";
    task.startedAt = at("2026-03-10T15:07:00Z");
    task.agent = AgentProvider::claude;
    auto lines = hs::taskLines(task, utc);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].opening, "You sent ");
    EXPECT_EQ(lines[0].project, "Garden");
    EXPECT_FALSE(lines[1].project) << "the project goes first";
    EXPECT_TRUE(lines[1].time);
    EXPECT_FALSE(lines[2].time);
    EXPECT_EQ(hs::taskTooltip(task, utc), "Open the thread · Garden · 3:07\u202FPM · Claude Code");
    task.fromVesk = true;
    EXPECT_EQ(hs::taskLines(task, utc)[0].opening, "Vesk sent ") << "Vesk's follow-up to an approval";
    task.fromVesk = false;
    task.isProject = false;
    EXPECT_EQ(hs::taskLines(task, utc)[0].opening, "You asked ");
    EXPECT_FALSE(hs::taskLines(task, utc)[0].project);
    task.model = "claude-sonnet-9-9";
    EXPECT_TRUE(hs::taskTooltip(task, utc).starts_with("Open the thread · Claude Code · ")) << hs::taskTooltip(task, utc);
}

TEST_F(HistoryScreenTest, RecallTexts) {
    EXPECT_EQ(hs::effectiveMode(IntelligenceAvailability::unavailable, "describe"), hs::RecallMode::exact);
    EXPECT_EQ(hs::effectiveMode(IntelligenceAvailability::checking, "wrong"), hs::RecallMode::describe);
    EXPECT_EQ(hs::effectiveMode(IntelligenceAvailability::ready, "exact"), hs::RecallMode::exact);
    EXPECT_EQ(hs::caption(0, 3), "");
    EXPECT_EQ(hs::caption(1, 3), "1 page matches · searched 3 pages");
    EXPECT_EQ(hs::caption(45, 1500), "45 pages match · searched 1,500 pages");
    EXPECT_EQ(hs::caption(1, 1), "1 page matches · searched 1 page");
    EXPECT_EQ(hs::lookingThrough(2), "Looking through 2 pages…");

    Date now = at("2026-03-10T18:00:00Z");
    HistoryVisit visit;
    visit.url = "https://www.site.example/a/b";
    const std::pair<const char*, const char*> cases[] = {{"2026-03-10T15:07:00Z", "site.example/a · Today 3:07\u202FPM"},
                                                         {"2026-03-05T15:07:00Z", "site.example/a · Thu 3:07\u202FPM"},
                                                         {"2026-03-03T15:07:00Z", "site.example/a · Mar 3 3:07\u202FPM"}};
    for (auto [when, meta] : cases) {
        visit.visitedAt = at(when);
        EXPECT_EQ(hs::resultMeta(visit, now, utc), meta);
    }
}

}  // namespace
}  // namespace vesk
