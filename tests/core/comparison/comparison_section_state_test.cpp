/*
 * Checks how a stored comparison, the activity running on it and the agent's availability combine
 * into one section state, and which captions and progress lines go with it. The first test runs a
 * table of cases and compares whole state values, so a change to a single field shows up. The
 * second grows one comparison field by field, so its later checks depend on the assignments before
 * them and cannot be reordered freely.
 */
#include "core/comparison/comparison_section_state.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using State = ComparisonSectionState;
using Activity = TabComparisonModel::Activity;

Comparison::Tab tab(const char* ref, bool failed = false, bool leftOut = false) {
    return {ref, "", std::string("https://") + ref + ".example/", ref, failed, leftOut ? std::optional(true) : std::nullopt};
}

TEST(ComparisonSectionState, ChoosesNoticesTablesAndFooter) {
    const Comparison::Row row{"Price", {{"T1", "$1", "$1"}, {"T2", "$2", "$2"}}};
    const Comparison twoRead{.summary = "Cheaper", .tabs = {tab("T1"), tab("T2")}};
    Comparison withRows = twoRead;
    withRows.rows = {row};
    const Comparison oneFailed{.tabs = {tab("T1"), tab("T2", true)}};
    // The left-out flags on the tabs and the site names are set independently. The notice is
    // expected to read "Left out a.com and b.com." although the tabs point at T2.example and
    // T3.example, so its wording comes from the stored list.
    const Comparison leftOutTwo{.tabs = {tab("T1"), tab("T2", false, true), tab("T3", false, true)}, .leftOut = {"a.com", "b.com"}};
    const auto ready = IntelligenceAvailability::ready;
    struct Case {
        const char* name;
        Comparison comparison;
        std::optional<Activity> activity;
        IntelligenceAvailability availability;
        State expected;
    };
    // Rows decide the table first: with rows it stays visible while reading and after a failure,
    // and without them a running read shows the skeleton. With no rows and no activity,
    // availability and the tabs decide: a missing agent asks for sign-in, one still being checked
    // gives the failed notice, and a failed page leaves a shell. A sign-in activity wins even when
    // availability is ready.
    const Case cases[] = {
        {"reading the first table", twoRead, Activity::reading(3), ready,
         {State::Status::reading, 3, false, std::nullopt, State::Table::skeleton, true, true}},
        {"refreshing a table", withRows, Activity::reading(2), ready,
         {State::Status::reading, 2, false, std::nullopt, State::Table::rows, true, true}},
        {"failed with rows", withRows, Activity{Activity::Kind::failed}, ready,
         {State::Status::failedNotice, 0, false, std::nullopt, State::Table::rows, true, false}},
        {"a table at rest", withRows, std::nullopt, ready, {State::Status::none, 0, true, std::nullopt, State::Table::rows, true, false}},
        {"no rows, no agent", twoRead, std::nullopt, IntelligenceAvailability::unavailable,
         {State::Status::signInNotice, 0, false, std::nullopt, State::Table::none, false, false}},
        {"no rows, agent still looked for", twoRead, std::nullopt, IntelligenceAvailability::checking,
         {State::Status::failedNotice, 0, false, std::nullopt, State::Table::none, false, false}},
        {"one of two pages failed", oneFailed, std::nullopt, ready,
         {State::Status::none, 0, false, std::nullopt, State::Table::shell, false, false}},
        {"two of three left out", leftOutTwo, std::nullopt, ready,
         {State::Status::none, 0, false, "Left out a.com and b.com.", State::Table::none, false, false}},
        {"sign-in activity", twoRead, Activity{Activity::Kind::signIn}, ready,
         {State::Status::signInNotice, 0, false, std::nullopt, State::Table::none, false, false}},
    };
    for (const auto& [name, comparison, activity, availability, expected] : cases)
        EXPECT_EQ(State::of(comparison, activity, availability), expected) << name;
}

TEST(ComparisonSectionState, Texts) {
    const Calendar calendar = Calendar::current();
    const Date made = dateFromSecondsSince2001(1'000'000);
    // T3 failed, so the progress caption below counts two pages, not three.
    Comparison comparison{.tabs = {tab("T1"), tab("T2"), tab("T3", true)}, .createdAt = made};
    EXPECT_EQ(State::caption(comparison, made, true, calendar), "") << "working on the first table";
    // One row, even without cells, is enough for the comparison to count as having a table and to
    // get a caption.
    comparison.rows = {{"Price", {}}};
    EXPECT_EQ(State::caption(comparison, made, true, calendar), "Reading 2 pages…");
    EXPECT_EQ(State::caption(comparison, made + std::chrono::minutes(5), false, calendar), "Compared 5\u00A0min ago");
    // The age is now measured from the refresh: 5 minutes minus 3 gives 2, where the creation date
    // would still give 5.
    comparison.refreshedAt = made + std::chrono::minutes(3);
    EXPECT_EQ(State::caption(comparison, made + std::chrono::minutes(5), false, calendar), "Compared 2\u00A0min ago")
        << "refreshed without a count";
    comparison.changes = 1;
    EXPECT_EQ(State::caption(comparison, made, false, calendar), "Refreshed · 1 change");
    // Zero is a real count and differs from an unset one, which falls back to the age as above.
    comparison.changes = 0;
    EXPECT_EQ(State::caption(comparison, made, false, calendar), "Refreshed · 0 changes");

    EXPECT_EQ(State::reading(1), "Reading 1 page…");
    // The last space becomes a no-break space, so the final word cannot wrap onto a line alone.
    // The earlier space stays ordinary, and a single word has nothing to join.
    EXPECT_EQ(State::summaryLine("Lighter and overall"), "Lighter and\u00A0overall");
    EXPECT_EQ(State::summaryLine("Cheaper"), "Cheaper");
}

}  // namespace
}  // namespace vesk
