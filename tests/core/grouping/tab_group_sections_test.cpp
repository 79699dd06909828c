#include "core/grouping/tab_group_sections.h"

#include "support/testing.h"

namespace vesk {
namespace {

using Kind = TabGroupSection::Kind;

std::string id(char name) {
    std::string text(8, name);
    text += "-0000-4000-8000-000000000000";
    return text;
}
std::string groupID(char name) { return "00000000-0000-4000-8000-" + std::string(12, name); }

GroupableTab tab(char name, std::string url, std::optional<std::string> owner = std::nullopt) {
    GroupableTab made;
    made.id = id(name);
    made.url = std::move(url);
    made.agentOwner = std::move(owner);
    return made;
}

TabGroup group(char name, const std::string& members) {
    TabGroup made;
    made.id = groupID(name);
    made.name = std::string(1, name);
    for (char member : members) made.tabIDs.push_back(id(member));
    return made;
}

// "G:ab H:c" with the unassigned list after "|": "G:ab | d".
std::string describe(const TabGroupingState& state) {
    std::string out;
    for (const auto& g : state.groups) {
        out += (out.empty() ? "" : " ") + g.name + ":";
        for (const auto& member : g.tabIDs) out += member[0];
    }
    out += out.empty() ? "|" : " |";
    for (const auto& member : state.unassigned) out += std::string(" ") + member[0];
    return out;
}

TEST(Reconcile, KeepsTheStateInLineWithTheTabs) {
    struct Case {
        const char* name;
        std::vector<TabGroup> groups;
        std::vector<char> unassigned;
        std::map<char, std::string> placed;
        std::vector<GroupableTab> tabs;
        const char* expected;
        std::map<char, char> former;  // tab to group
    };
    const Case cases[] = {
        {"a tab in two groups stays in the first", {group('G', "ab"), group('H', "a")}, {'b'}, {},
         {tab('a', "https://localhost/a"), tab('b', "https://localhost/b")}, "G:ab |", {}},
        {"same host, other page: stays", {group('G', "a")}, {}, {{'a', "https://localhost/a"}},
         {tab('a', "https://localhost/b")}, "G:a |", {}},
        {"www and case of the host: stays", {group('G', "a")}, {}, {{'a', "https://www.localhost/a"}},
         {tab('a', "https://LOCALHOST/b")}, "G:a |", {}},
        {"other host: leaves and remembers, the emptied group stays", {group('G', "a")}, {},
         {{'a', "https://localhost/a"}}, {tab('a', "https://docs.localhost/a")}, "G: |", {{'a', 'G'}}},
        {"closed, blank and agent tabs leave without a memory", {group('G', "abc"), group('H', "d")}, {'e'}, {},
         {tab('b', ""), tab('c', "https://localhost/c", "Codex")}, "|", {}},
        {"no placed address: stays", {group('G', "a")}, {}, {}, {tab('a', "https://x.localhost/")}, "G:a |", {}},
    };
    for (const auto& c : cases) {
        TabGroupingState state;
        state.groups = c.groups;
        for (char member : c.unassigned) state.unassigned.push_back(id(member));
        for (const auto& [member, url] : c.placed) state.placedURLs[id(member)] = url;
        auto next = tab_group_sections::reconcile(state, c.tabs);
        EXPECT_EQ(describe(next), c.expected) << c.name;
        std::map<std::string, std::string> former;
        for (const auto& [member, g] : c.former) former[id(member)] = groupID(g);
        EXPECT_EQ(next.formerGroups, former) << c.name;
        for (const auto& member : next.placedIDs()) {
            EXPECT_TRUE(next.placedURLs.contains(member)) << c.name;
        }
    }
}

TEST(Reconcile, PlacedAddressesFollowAndMemoriesEndWhenPlaced) {
    TabGroupingState state;
    state.groups = {group('G', "a"), group('H', "")};
    state.placedURLs[id('a')] = "https://localhost/a";
    state.formerGroups[id('a')] = groupID('H');
    state.formerGroups["not an id"] = groupID('H');
    state.formerGroups[id('z')] = groupID('H');
    auto next = tab_group_sections::reconcile(state, {tab('a', "https://localhost/b#x")});
    EXPECT_EQ(next.placedURLs, (std::map<std::string, std::string>{{id('a'), "https://localhost/b"}}));
    EXPECT_TRUE(next.formerGroups.empty());
    EXPECT_EQ(describe(next), "G:a |");
}

std::string describe(const std::vector<TabGroupSection>& sections) {
    std::string out;
    for (const auto& section : sections) {
        out += (out.empty() ? "" : " ") + section.title + ":";
        for (const auto& member : section.tabIDs) out += member[0];
    }
    return out;
}

TEST(Sections, ListGroupsThenUnassignedPendingAndAgents) {
    struct Case {
        const char* name;
        std::vector<TabGroup> groups;
        std::vector<char> unassigned;
        std::vector<GroupableTab> tabs;
        const char* expected;
    };
    const Case cases[] = {
        {"empty state", {}, {}, {tab('a', "u"), tab('b', "u"), tab('c', "u")}, "Other tabs:abc"},
        {"members in tab-list order", {group('G', "cab")}, {}, {tab('a', "u"), tab('b', "u"), tab('c', "u")}, "G:abc"},
        {"a group without present tabs shows nothing", {group('G', "z"), group('H', "a")}, {'b'},
         {tab('a', "u"), tab('b', "u"), tab('c', "u")}, "H:a Unassigned tabs:b Other tabs:c"},
        {"agents in order of first appearance, blank agent tabs left out", {}, {},
         {tab('a', "u", "Codex"), tab('b', "u", "Claude"), tab('c', "u", "Codex"), tab('d', "", "Claude")},
         "Codex:ac Claude:b"},
    };
    for (const auto& c : cases) {
        TabGroupingState state;
        state.groups = c.groups;
        for (char member : c.unassigned) state.unassigned.push_back(id(member));
        EXPECT_EQ(describe(tab_group_sections::sections(state, c.tabs)), c.expected) << c.name;
    }
}

TEST(Sections, CarryTheGroupsFields) {
    TabGroupingState state;
    auto g = group('G', "a");
    g.intent = "Plan";
    g.rationale = "Why";
    g.collapsed = true;
    g.comparable = true;
    state.groups = {g};
    state.unassigned = {id('b')};
    auto pinned = tab('a', "u");
    pinned.pinned = true;
    pinned.isLoading = true;
    auto sections = tab_group_sections::sections(state, {pinned, tab('b', "u"), tab('c', "u", "Codex")});
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0], (TabGroupSection{g.id, Kind::group, g.id, "G", "Plan", "Why", {id('a')}, true, true}));
    EXPECT_EQ(sections[1], (TabGroupSection{"unassigned", Kind::unassigned, std::nullopt, "Unassigned tabs", "",
                                            "Pages that fit no group.", {id('b')}, false, false}));
    EXPECT_EQ(sections[2], (TabGroupSection{"agent:Codex", Kind::agent, std::nullopt, "Codex", "", "", {id('c')}, false, false}));
}

}  // namespace
}  // namespace vesk
