/*
 * Checks how sections of grouped tabs become the cards of a start page, and how an agent's task is
 * linked to a card. StartCards::make filters the tabs, builds and ranks the cards, and takes an
 * optional callback that supplies a task link. The opener tree, the reading of page addresses, the
 * task link and the caption are also tested by direct calls. Cards filled in by hand cover how
 * many rows show and which actions are offered. Times are seconds before a fixed kNow, so limits
 * can be hit exactly.
 */
#include "core/startpagescreen/start_cards.h"

#include <gtest/gtest.h>

#include "start_fixtures.h"

namespace vesk {
namespace {

// A command that failed: the turn that ran it is done with a failed step, which reads as failed.
TranscriptItem failedStep(std::string id) {
    ToolCall call;
    call.id = std::move(id);
    call.kind = ToolCall::Kind::shell;
    call.name = "Bash";
    call.summary = "make";
    call.status = ToolCall::Status::failed;
    return call;
}

using namespace start_fixtures;
using Kind = StartGroupCard::Kind;
using State = StartTaskLink::State;

// An empty group leaves groupID unset and gives the id "unassigned", whatever the kind. With a
// group, the title and rationale are derived from it, so tests can tell cards apart by name.
TabGroupSection section(TabGroupSection::Kind kind, std::vector<std::string> ids, std::string group = "") {
    TabGroupSection s;
    s.kind = kind;
    if (!group.empty()) s.groupID = group;
    s.id = group.empty() ? "unassigned" : group;
    s.title = "Group " + group;
    s.rationale = "why " + group;
    s.tabIDs = std::move(ids);
    return s;
}

std::vector<std::string> names(const std::vector<StartGroupCard>& cards) {
    std::vector<std::string> result;
    for (const auto& card : cards) result.push_back(card.name);
    return result;
}

// The fallback card takes neither pinned, blank nor agent tabs, which leaves a and b. A list
// holding only a pending section has the same result as no sections, so the same checks run for
// both.
TEST(StartCards, WithoutGroupsOneYourTabsCardOfTheUsersTabs) {
    auto pinned = tab("pin", "https://pin.example/");
    pinned.isPinned = true;
    auto agent = tab("agent", "https://agent.example/");
    agent.isAgent = true;
    const std::vector<StartTabInfo> tabs{pinned, tab("blank", ""), tab("a", "https://a.example/"), agent,
                                         tab("b", "https://b.example/")};
    const std::vector<TabGroupSection> pendingOnly{section(TabGroupSection::Kind::pending, {"a"})};
    for (const auto& sections : {std::vector<TabGroupSection>{}, pendingOnly}) {
        auto cards = StartCards::make(sections, tabs, {}, kNow);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].kind, Kind::allTabs);
        EXPECT_EQ(cards[0].id(), "all");
        EXPECT_EQ(cards[0].name, "Your tabs");
        EXPECT_EQ(cards[0].entries, (std::vector<StartTabEntry>{{"a", 0}, {"b", 0}}));
    }
    // With no tab left after filtering there is no card, rather than an empty one.
    EXPECT_TRUE(StartCards::make({}, {pinned, tab("blank", "")}, {}, kNow).empty());
    // A group of only pinned or gone tabs yields no card, so the loose tabs are not used.
    auto cards = StartCards::make({section(TabGroupSection::Kind::group, {"pin", "gone"}, "g"),
                                   section(TabGroupSection::Kind::unassigned, {"a"})},
                                  tabs, {}, kNow);
    EXPECT_EQ(names(cards), std::vector<std::string>{"Your tabs"});
}

// Size here does not mean the plain number of tabs: tie1 with one tab comes before edge with two.
// The expected order fits large cards first (big has five tabs), then the latest activity, where
// small at 10 seconds leads the ties at 500. Equal activity keeps the order of the sections. The
// stale group follows the other groups, and the loose tabs come last although they were active 5
// seconds ago. The agent section and the group whose only tab does not exist give no card.
TEST(StartCards, GroupCardsRankBySizeThenActivityUntouchedLastThenOthers) {
    std::vector<StartTabInfo> tabs;
    // Gives a batch of tabs one common activity age, so the whole group has that age, and returns
    // the ids for use in a section.
    auto add = [&](const std::string& prefix, int count, double activeAgo) {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            tabs.push_back(
                tab(prefix + std::to_string(i), "https://" + prefix + ".example/" + std::to_string(i), activeAgo));
            ids.push_back(tabs.back().id);
        }
        return ids;
    };
    auto small = add("small", 4, 10);
    auto big = add("big", 5, 1000);
    // 36 hours are 129,600 seconds. This group is one second past that and the next is exactly on
    // it, which tests the limit from both sides.
    auto stale = add("stale", 2, 129'601);
    auto edge = add("edge", 2, 129'600);
    auto tie1 = add("tie1", 1, 500);
    auto tie2 = add("tie2", 1, 500);
    auto loose = add("loose", 1, 5);
    auto agentTab = add("agent", 1, 5);
    const std::vector<TabGroupSection> sections{
        section(TabGroupSection::Kind::group, stale, "stale"), section(TabGroupSection::Kind::group, small, "small"),
        section(TabGroupSection::Kind::group, tie1, "tie1"),   section(TabGroupSection::Kind::group, tie2, "tie2"),
        section(TabGroupSection::Kind::group, big, "big"),     section(TabGroupSection::Kind::group, edge, "edge"),
        section(TabGroupSection::Kind::unassigned, loose),     section(TabGroupSection::Kind::agent, agentTab),
        section(TabGroupSection::Kind::group, {"x"}, ""),
    };
    auto cards = StartCards::make(sections, tabs, {}, kNow);
    EXPECT_EQ(names(cards), (std::vector<std::string>{"Group big", "Group small", "Group tie1", "Group tie2",
                                                      "Group edge", "Group stale", "Other tabs"}));
    EXPECT_EQ(cards[5].untouchedSince, ago(129'601));
    EXPECT_FALSE(cards[4].untouchedSince) << "exactly 36 hours is not untouched";
    EXPECT_EQ(cards.back().id(), "others");
    EXPECT_EQ(cards.back().entries, (std::vector<StartTabEntry>{{"loose0", 0}}));
    EXPECT_EQ(cards[0].summary, "why big");

    // A selected tab or a task link keeps a stale card touched.
    tabs[std::ranges::find(tabs, stale[0], &StartTabInfo::id) - tabs.begin()].isSelected = true;
    // Only the selection has changed since the card was reported untouched, so it alone accounts
    // for the missing date.
    EXPECT_FALSE(
        StartCards::make({section(TabGroupSection::Kind::group, stale, "stale")}, tabs, {}, kNow)[0].untouchedSince);
    // The selection is taken back first, so that the next check depends on the task link alone.
    tabs[std::ranges::find(tabs, stale[0], &StartTabInfo::id) - tabs.begin()].isSelected = false;
    // Returns a default link whatever it is given: that a link exists is enough, its state does
    // not matter here.
    auto linked = [](const std::vector<std::string>&) { return std::optional<StartTaskLink>(StartTaskLink{}); };
    EXPECT_FALSE(StartCards::make({section(TabGroupSection::Kind::group, stale, "stale")}, tabs, linked, kNow)[0]
                     .untouchedSince);
}

// The map leads from a tab to the tab that opened it. Depth stops at 1 however long the chain is,
// and descendants are listed right after their root even if they come earlier in the input, as C
// does in the second case.
TEST(StartCards, OpenerTreeNestsChildrenAtDepthOneAndBreaksCycles) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<StartTabEntry>>> cases{
        // A opens B, B opens C: the grandchild is depth 1 too.
        {{"A", "B", "C"}, {{"A", 0}, {"B", 1}, {"C", 1}}},
        // Children follow their opener in the given order; an outside opener makes a root.
        {{"C", "X", "B", "A"}, {{"X", 0}, {"A", 0}, {"B", 1}, {"C", 1}}},
    };
    const std::map<std::string, std::string> openers{{"B", "A"}, {"C", "B"}, {"X", "outside"}};
    for (const auto& [ids, rows] : cases) EXPECT_EQ(StartCards::openerTree(ids, openers), rows);
    // P, Q and R open one another in a ring, so none of them is a root, while S, its own opener,
    // is treated as one. Roots come out first; the ring is then entered at P, its first member in
    // the given order. Each id appears once, so no tab is lost or repeated.
    const std::map<std::string, std::string> cycle{{"P", "R"}, {"Q", "P"}, {"R", "Q"}, {"S", "S"}};
    EXPECT_EQ(StartCards::openerTree({"P", "Q", "R", "S"}, cycle),
              (std::vector<StartTabEntry>{{"S", 0}, {"P", 0}, {"Q", 1}, {"R", 1}}));
}

TEST(StartCards, CardKnowsItsManualGroupAndComparable) {
    auto a = tab("a", "https://a.example/"), b = tab("b", "https://b.example/");
    a.tabGroupID = b.tabGroupID = "m1";
    auto s = section(TabGroupSection::Kind::group, {"a", "b"}, "g");
    s.comparable = true;
    auto card = StartCards::make({s}, {a, b}, {}, kNow).at(0);
    EXPECT_TRUE(card.isTabGroup);
    EXPECT_TRUE(card.comparable);
    EXPECT_EQ(card.firstOpened, ago(160));
    b.tabGroupID = "m2";
    // One tab in another manual group is enough: the card counts as the user's group only when its
    // tabs share the same one.
    EXPECT_FALSE(StartCards::make({s}, {a, b}, {}, kNow).at(0).isTabGroup);
}

// The limit stretches by one where only a single row would be hidden: four entries show 4 rather
// than 3, and nine show 9 rather than 8. Ten go back to 8, with two hidden. A card is large from
// five entries on, but an untouched one with six stays small and shows 3.
TEST(StartCards, RowLimitNeverHidesASingleRow) {
    struct Case {
        int entries;
        bool untouched;
        int limit;
        bool large;
    };
    const Case cases[] = {{2, false, 3, false}, {3, false, 3, false}, {4, false, 4, false}, {5, false, 8, true},
                          {9, false, 9, true},  {10, false, 8, true}, {6, true, 3, false}};
    for (const auto& each : cases) {
        StartGroupCard card;
        card.entries.resize(static_cast<std::size_t>(each.entries));
        // Only the presence of a date matters, so a default one will do.
        if (each.untouched) card.untouchedSince = Date{};
        EXPECT_EQ(card.rowLimit(), each.limit) << each.entries;
        EXPECT_EQ(card.isLarge(), each.large) << each.entries;
    }
}

TEST(StartCards, CompareAndTabGroupOfferedOnlyWhereTheyApply) {
    StartGroupCard card;
    card.kind = StartGroupCard::Kind::group;
    card.comparable = true;
    // Comparing is offered for two to six entries. The card leaves this loop with seven, so the
    // checks below also show that the offer of a tab group does not share that upper limit.
    for (auto [entries, offered] : {std::pair{1, false}, {2, true}, {6, true}, {7, false}}) {
        card.entries.resize(static_cast<std::size_t>(entries));
        EXPECT_EQ(card.offersCompare(), offered) << entries;
    }
    EXPECT_TRUE(card.offersTabGroup());
    card.isTabGroup = true;
    EXPECT_FALSE(card.offersTabGroup()) << "already the user's group";
    card.isTabGroup = false;
    card.kind = StartGroupCard::Kind::others;
    EXPECT_FALSE(card.offersTabGroup());
    card.comparable = false;
    EXPECT_FALSE(card.offersCompare());
}

// Lines end at a newline, a carriage return with newline, or the Unicode line separator, and
// blanks around them are trimmed. The "URL: " prefix must match exactly, with capitals and one
// space. Lines that are not addresses are skipped, while repeated addresses are kept.
TEST(StartCards, PageURLsReadContextLines) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"  URL: https://a.example/x\nnot this\r\nhttp://b.example\u2028\thttps://c.example ",
         {"https://a.example/x", "http://b.example", "https://c.example"}},
        {"url: https://lower.example/", {}},
        {"URL:  https://two-spaces.example/", {}},
        {"https://d.example/\n\nhttps://d.example/", {"https://d.example/", "https://d.example/"}},
        {"", {}},
    };
    for (const auto& [text, urls] : cases) EXPECT_EQ(StartCards::pageURLs(text), urls) << text;
}

TEST(StartCards, TaskLinkPicksTheNewestBrowserThreadOnTheCardsPages) {
    using Status = AgentTurn::Status;
    // The page is set on the thread itself, one of two ways to match a card. The other is an
    // address in the context of a turn, used by viaContext below.
    auto pageThread = [](std::string id, std::string url, AgentTurn last, double updatedAgo) {
        auto t = thread(std::move(id), {std::move(last)});
        t.page = PageReference{std::move(url), ""};
        t.updatedAt = ago(updatedAgo);
        return t;
    };
    // The most recently updated thread on the page, at 1 second against 50. It would win if turns
    // that come from a log could count.
    auto fromLog = pageThread("log", "https://a.example/", turn(Status::completed, ago(5)), 1);
    fromLog.turns.back().origin = AgentTurn::Origin::log;
    auto older = pageThread("older", "https://a.example/#frag", turn(Status::completed, ago(50)), 50);
    auto viaContext = thread("context", {turn(Status::failed, ago(9))});
    // The address ends in a slash and the card's does not, yet they must match. The line is also
    // indented, as context text may be.
    viaContext.turns[0].context = "Page\n  URL: https://b.example/path/";
    viaContext.updatedAt = ago(9);
    auto name = [](const AgentThread& t) { return "name of " + t.id; };

    auto link = StartCards::taskLink({"https://a.example/", ""}, {fromLog, older}, {}, name);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->threadID, "older") << "the fragment does not matter; a log turn never links";
    EXPECT_EQ(link->projectName, "name of older");
    EXPECT_EQ(link->state, State::done);
    EXPECT_EQ(link->agent, AgentProvider::claude);

    link = StartCards::taskLink({"https://a.example/", "https://b.example/path"}, {older, viaContext}, {}, name);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->threadID, "context");
    EXPECT_EQ(link->state, State::failed);
    // An empty address, as a blank tab has, matches no thread.
    EXPECT_FALSE(StartCards::taskLink({""}, {older}, {}, name));

    // Each turn is tried on a thread that is not busy and then on a busy one. When it is not busy,
    // a turn still marked running reads as stopped, and a completed turn reads as failed if steps
    // in it failed, or as needing the user if it holds a question or a denial.
    const std::pair<AgentTurn, State> states[] = {
        {turn(Status::completed, ago(1), {}, 1), State::needsYou},
        {turn(Status::completed, ago(1), {ask("{}")}), State::needsYou},
        {turn(Status::interrupted, ago(1)), State::stopped},
        {turn(Status::running, std::nullopt), State::stopped},
        {turn(Status::completed, ago(1), {failedStep("1"), failedStep("2")}), State::failed},
        {turn(Status::cancelled, ago(1)), State::stopped},
    };
    for (const auto& [last, state] : states) {
        auto t = pageThread("t", "https://a.example/", last, 1);
        EXPECT_EQ(StartCards::taskLink({"https://a.example/"}, {t}, {}, name)->state, state);
        // Being busy overrides whatever the last turn says, including a failure or an open
        // question.
        EXPECT_EQ(StartCards::taskLink({"https://a.example/"}, {t}, {"t"}, name)->state, State::running);
    }
}

TEST(StartCards, CaptionWordsDaysOpenAndLastActivity) {
    const auto calendar = Calendar::utc();
    // With neither an opening date nor any activity there is nothing to say, so no caption is
    // made.
    EXPECT_FALSE(StartCards::caption(std::nullopt, std::nullopt, kNow, calendar));
    const Date midnight = calendar.startOfDay(kNow);
    const Date justAfter = midnight + std::chrono::duration<double>(60);
    // Calendar days are counted, not spans of 24 hours: the two moments are two minutes apart but
    // lie on either side of midnight, which makes 2 days.
    EXPECT_EQ(StartCards::caption(midnight - std::chrono::duration<double>(60), std::nullopt, justAfter, calendar),
              "Opened over 2 days");
    EXPECT_EQ(StartCards::caption(ago(10), std::nullopt, kNow, calendar), "Opened today");
    // An opening date three days in the future is read as today and does not give a negative
    // count.
    EXPECT_EQ(StartCards::caption(kNow + std::chrono::duration<double>(86'400 * 3), std::nullopt, kNow, calendar),
              "Opened today");
    // Four days back plus today makes 5. Only the start is compared, so the wording of the
    // activity time is left open.
    auto both = StartCards::caption(ago(86'400 * 4), ago(7200), kNow, calendar);
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->starts_with("Opened over 5 days \u00B7 last active ")) << *both;
}

}  // namespace
}  // namespace vesk
