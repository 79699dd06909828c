/*
 * Checks the exact wording of the start page's texts, along with the padding and height taken from
 * the window size. Most cases sit on both sides of a limit: the hour a greeting changes, singular
 * against plural, or the last length that is not shortened. Expected strings spell out ellipses,
 * middle dots, minus signs and no-break spaces as escapes, since these are easily confused with
 * plain characters. Two tests change ICU's default locale, which the whole process shares, and put
 * it back at the end.
 */
#include "core/startpagescreen/start_texts.h"

#include <tuple>

#include <unicode/locid.h>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(StartTexts, GreetingFollowsTheHour) {
    // Morning begins at 5, afternoon at 12 and evening at 17. Evening runs past midnight up to 4.
    const std::pair<int, const char*> cases[] = {
        {4, "Good evening."},    {5, "Good morning."},  {11, "Good morning."}, {12, "Good afternoon."},
        {16, "Good afternoon."}, {17, "Good evening."}, {0, "Good evening."}};
    for (auto [hour, text] : cases) EXPECT_EQ(StartTexts::greeting(hour), text) << hour;
}

TEST(StartTexts, PageFrameFromTheWindowSize) {
    EXPECT_EQ(StartTexts::padding(559), 20);
    EXPECT_EQ(StartTexts::padding(560), 40);
    // 620 of 1000 and 375 of 500 are different shares, so the height does not follow from one
    // fixed factor.
    EXPECT_EQ(StartTexts::heroHeight(1000), 620);
    EXPECT_EQ(StartTexts::heroHeight(500), 375);
}

TEST(StartTexts, CountsAndSummaries) {
    // With no groups the second part and its dot are left out.
    EXPECT_EQ(StartTexts::tabSummary(1, 0), "1 open");
    EXPECT_EQ(StartTexts::tabSummary(12, 1), "12 open \u00B7 1 group");
    EXPECT_EQ(StartTexts::tabSummary(12, 2), "12 open \u00B7 2 groups");
    EXPECT_EQ(StartTexts::folded(3), "Folded 3 tabs away");
    EXPECT_EQ(StartTexts::closed(1), "Closed 1 tab");
    // A count of 1 drops the number altogether instead of giving "All 1 projects".
    EXPECT_EQ(StartTexts::allProjects(1), "All projects");
}

TEST(StartTexts, WaitingAndFinishedRows) {
    ProjectsToday::Waiting row;
    row.projectName = "a-project-name-of-forty-characters-long!";
    // Guards the input: the name must be longer than the 32 characters that stay uncut. The cut
    // keeps the first 16 and the last 15 around the ellipsis, 32 in total.
    ASSERT_EQ(row.projectName.size(), 40u);
    row.agent = "Codex";
    row.approvals = 3;
    EXPECT_EQ(StartTexts::waitingLine(row, "5 min ago"),
              "a-project-name-o\u2026haracters-long! \u00B7 Codex asked for approval 5 min ago");
    EXPECT_EQ(StartTexts::waitingDetail(row), "3 actions wait for your approval.");
    row.approvals = 1;
    EXPECT_EQ(StartTexts::waitingDetail(row), "1 action waits for your approval.");
    // With approvals back at 0, the detail line shows the question itself rather than a count.
    row.questions = 2;
    row.approvals = 0;
    row.question = "Which one should I keep?";
    EXPECT_EQ(StartTexts::asked(row), "asked");
    // The last two words are joined by a no-break space, so "keep?" never stands alone on a line.
    EXPECT_EQ(StartTexts::waitingDetail(row), "\u201CWhich one should I\u00A0keep?\u201D");
    EXPECT_EQ(StartTexts::middleCut(std::string(32, 'x')), std::string(32, 'x'));

    ProjectsToday::Finished done;
    // Without a file count the row just says "Done". The flag adds the line counts, which need the
    // file count to appear.
    EXPECT_EQ(StartTexts::changes(done, true), " \u00B7 Done");
    done.files = 1;
    done.additions = 12;
    done.deletions = 4;
    EXPECT_EQ(StartTexts::changes(done, true), " \u00B7 1 file +12 \u22124");
    EXPECT_EQ(StartTexts::changes(done, false), " \u00B7 1 file");
}

// A finished row's name reads its parts once each, with no separator of its own.
TEST(StartTexts, AFinishedRowIsNamedByItsPartsOnce) {
    ProjectsToday::Finished row;
    row.title = "Fix the export";
    row.projectName = "recipes-web";
    struct Case {
        std::optional<int> files;
        int failedSteps;
        bool failed;
        const char* name;
    };
    const Case cases[] = {
        {std::nullopt, 0, false, "Fix the export, recipes-web, Done"},
        {std::nullopt, 1, false, "Fix the export, recipes-web, Done, 1 step failed"},
        {2, 3, false, "Fix the export, recipes-web, 2 files +12 \u22124, 3 steps failed"},
        {std::nullopt, 0, true, "Fix the export, recipes-web, Failed"},
    };
    // The line counts are set in each round but show up only in the case with files, where they
    // replace "Done". The failure message itself is not read out, only "Failed".
    for (const Case& each : cases) {
        row.files = each.files;
        row.additions = 12;
        row.deletions = 4;
        row.failedSteps = each.failedSteps;
        row.failure = each.failed ? std::optional<std::string>("The tool stopped.") : std::nullopt;
        EXPECT_EQ(StartTexts::finishedName(row), each.name);
    }
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(StartTexts, FoldCaptionsCountTabsAndDays) {
    const Date now = dateFromUnixSeconds(1'800'000'000);
    auto ago = [&](double seconds) { return dateFromUnixSeconds(1'800'000'000 - seconds); };
    // Days are whole days rounded down: one second short of two days still reads "a day", and five
    // seconds past nine days reads 9. Without a date only the tab count is shown.
    const std::tuple<int, std::optional<Date>, std::string> untouched[] = {
        {3, std::nullopt, "3 tabs"},
        {1, ago(129'601), "1 tab \u00B7 untouched for a day"},
        {4, ago(2 * 86'400 - 1), "4 tabs \u00B7 untouched for a day"},
        {4, ago(2 * 86'400), "4 tabs \u00B7 untouched for 2 days"},
        {2, ago(9 * 86'400 + 5), "2 tabs \u00B7 untouched for 9 days"},
    };
    for (const auto& [count, since, text] : untouched) EXPECT_EQ(StartTexts::untouched(count, since, now), text);
    // The calendar is passed in as UTC so that "Today" does not depend on the time zone of the
    // machine.
    EXPECT_EQ(StartTexts::foldedAway(1, now, now, Calendar::utc()), "1 tab folded away \u00B7 Today");
    EXPECT_EQ(StartTexts::restoreItem(1), "Restore Tab");
    EXPECT_EQ(StartTexts::restoreItem(7), "Restore 7 Tabs");
    EXPECT_EQ(StartTexts::closeItem(1), "Close Tab");
    EXPECT_EQ(StartTexts::closeItem(3), "Close 3 Tabs");
}

TEST(StartTexts, KeptQuotesShortenBeforeTheLastWord) {
    const std::string ninetySix = std::string(47, 'a') + " " + std::string(48, 'b');  // 96 characters
    // Up to 96 characters stay whole, after runs of white space are reduced to one space. At 97
    // the text is cut back to the last space, here after the 47 letters. A single long word has no
    // space and is cut at 96. In the last case the comma and dash before the cut are removed too.
    const std::pair<std::string, std::string> cases[] = {
        {"  kept\n\nwords \t here ", "kept words here"},
        {ninetySix, ninetySix},
        {ninetySix + "c", std::string(47, 'a') + "\u2026"},
        {std::string(97, 'x'), std::string(96, 'x') + "\u2026"},
        {std::string(40, 'a') + ", \u2014 " + std::string(60, 'b'), std::string(40, 'a') + "\u2026"},
    };
    for (const auto& [quote, shown] : cases) EXPECT_EQ(StartTexts::shortQuote(quote), shown) << quote;
    // Text that is not an address comes back unchanged.
    EXPECT_EQ(StartTexts::keptSite("not an address"), "not an address");
}

// Dates and numbers follow the user's locale.
TEST(StartTexts, GermanDatesAndNumbers) {
    // The checks below use EXPECT, which continues after a failure, so the line that restores the
    // locale is still reached. An ASSERT would return early and leave later tests in German.
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    const Date june = *parseISO8601("2026-06-18T09:00:00Z");
    EXPECT_EQ(StartTexts::keptDay(june, Calendar::utc()), "18. Juni");
    // Only the number follows the locale, with a point between the thousands. The words stay
    // English.
    EXPECT_EQ(StartTexts::allProjects(1234), "All 1.234 projects");
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    EXPECT_EQ(StartTexts::keptDay(june, Calendar::utc()), "Jun 18");
    icu::Locale::setDefault(saved, status);
}

TEST(StartTexts, LongProjectNamesAreCutInTheMiddle) {
    auto project = [](std::string name) {
        AgentProject made;
        made.name = std::move(name);
        return std::optional<AgentProject>(made);
    };
    struct Case {
        std::optional<AgentProject> project;
        std::string question;
    };
    // Names here are cut above 30 characters, to 15 at the front, the ellipsis and 14 at the end.
    // In the first case the spaces around the ellipsis belong to the name: "Marketing Site " is 15
    // characters and " Relaunch 2025" is 14. The accented name shows that characters are counted,
    // not bytes.
    const Case cases[] = {
        {project("Marketing Site Redesign And Relaunch 2025"), "Allow edits in Marketing Site \u2026 Relaunch 2025?"},
        {project(std::string(30, 'a')), "Allow edits in " + std::string(30, 'a') + "?"},
        {project(std::string(31, 'a')),
         "Allow edits in " + std::string(15, 'a') + "\u2026" + std::string(14, 'a') + "?"},
        {project("\u00C9t\u00E9 " + std::string(28, 'x')),
         "Allow edits in \u00C9t\u00E9 " + std::string(11, 'x') + "\u2026" + std::string(14, 'x') + "?"},
        {std::nullopt, "Allow edits in ?"},
    };
    for (const auto& each : cases) EXPECT_EQ(StartTexts::consentQuestion(each.project), each.question);
    // Called directly, the cut allows 32 characters, so 33 become 16, the ellipsis and 15.
    EXPECT_EQ(StartTexts::middleCut(std::string(33, 'x')), std::string(16, 'x') + "\u2026" + std::string(15, 'x'));
    EXPECT_EQ(StartTexts::keepLastWordsTogether("Flights to Lisbon in June"), "Flights to Lisbon in\u00A0June");
    EXPECT_EQ(StartTexts::keepLastWordsTogether("Flights"), "Flights");
}

// A fact as its text, its thread and the pieces drawn strong.
struct ShownFact {
    std::string text;
    std::optional<std::string> thread;
    std::vector<std::string> strong;
    // EXPECT_EQ needs this to compare whole lists of facts.
    bool operator==(const ShownFact&) const = default;
};
std::vector<ShownFact> shown(const std::vector<StartTexts::Fact>& facts) {
    std::vector<ShownFact> out;
    for (const auto& fact : facts) {
        ShownFact each{fact.text, fact.thread, {}};
        // The spans are byte offsets into the fact's own text. Copying out the pieces catches a
        // span that is shifted, which comparing the text alone would miss.
        for (const auto& span : fact.strong) each.strong.push_back(fact.text.substr(span.start, span.length));
        out.push_back(each);
    }
    return out;
}

TEST(StartTexts, FactsWordTheDaysCountsAndTheirThreads) {
    // The locale is fixed because "1,234" below depends on it. It is restored at the end, as in
    // the German test.
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // Ignores the date it is given, so the empty Date in lastFinished has no effect on the
    // wording.
    auto ago = [](Date) { return std::string("5 min ago"); };
    StartFacts facts{
        .tabs = 12, .groups = 1, .atWork = 1, .waiting = 2, .runningThread = "run", .waitingThread = "wait"};
    facts.lastFinished = StartFacts::Finished{"done", "Shop", Date{}};
    // One fact covers both running and waiting tasks. It links to the waiting thread when there is
    // one, since that task needs the user.
    EXPECT_EQ(shown(StartTexts::facts(facts, true, ago)),
              (std::vector<ShownFact>{{"12 tabs in 1 group", std::nullopt, {"12", "1"}},
                                      {"1 task at work, 2 waiting for you", "wait", {"1", "2"}},
                                      {"Shop finished 5 min ago", "done", {"5 min ago"}}}));
    // With nothing waiting, the same fact links to the running thread instead. The false flag
    // below leaves out the tabs fact although 12 tabs are still set.
    facts.waiting = 0;
    facts.atWork = 3;
    facts.lastFinished.reset();
    EXPECT_EQ(shown(StartTexts::facts(facts, false, ago)), (std::vector<ShownFact>{{"3 tasks at work", "run", {"3"}}}));
    // With no groups and nothing at work, those parts of the sentences disappear rather than
    // showing a zero.
    StartFacts many{.tabs = 1234, .waiting = 1, .waitingThread = "wait"};
    EXPECT_EQ(shown(StartTexts::facts(many, true, ago)),
              (std::vector<ShownFact>{{"1,234 tabs", std::nullopt, {"1,234"}}, {"1 waiting for you", "wait", {"1"}}}));
    EXPECT_TRUE(StartTexts::facts(StartFacts{}, true, ago).empty());
    icu::Locale::setDefault(saved, status);
}

TEST(StartTexts, OrganizeWordsCountTabsAndGroups) {
    EXPECT_EQ(StartTexts::organizing(1), "Organizing 1 tab\u2026");
    EXPECT_EQ(StartTexts::organizing(5), "Organizing 5 tabs\u2026");
    EXPECT_EQ(StartTexts::organizedInto(1), "Tabs organized into 1 group");
    EXPECT_EQ(StartTexts::organizedInto(3), "Tabs organized into 3 groups");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {}  // namespace
}  // namespace vesk
