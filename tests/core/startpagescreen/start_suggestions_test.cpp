/*
 * Checks how typed text becomes rows under the start page's field. The text is split into words,
 * tested for being a question and matched against projects, and sendRows joins these results with
 * the agents that are ready. offersSend then decides whether those rows lead, and rows mixes them
 * with address suggestions within the limit from rowLimit. The helpers build projects and sessions
 * and reduce results to paths or ids, so that an expected order reads as a plain list.
 */
#include "core/startpagescreen/start_suggestions.h"

#include "core/agents/anywhere_workspace.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using P = AgentProvider;

// The modified argument is an offset in seconds from a fixed date, so a larger number means a
// newer project. An empty readme leaves metadata unset.
AgentProject project(std::string path, std::string name, double modified = 0, std::string readme = "") {
    AgentProject p;
    p.path = std::move(path);
    p.name = std::move(name);
    p.modifiedAt = dateFromUnixSeconds(1'800'000'000 + modified);
    if (!readme.empty()) {
        p.metadata = ProjectMetadata{};
        p.metadata->readme = std::move(readme);
    }
    return p;
}

std::vector<std::string> paths(const std::vector<AgentProject>& projects) {
    std::vector<std::string> result;
    for (const auto& p : projects) result.push_back(p.path);
    return result;
}

// Takes any range whose rows have an id() method.
std::vector<std::string> ids(const auto& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.id());
    return result;
}

TEST(StartSuggestions, WordsFoldCaseAndAccentsAndSplitAtPunctuation) {
    EXPECT_EQ(StartSuggestions::tokens("Café it's my-app_beta v2.0"),
              (std::vector<std::string>{"cafe", "it", "s", "my", "app", "beta", "v2", "0"}));
    // "fix", "the" and "page" are dropped as too common, and the second "login" is dropped as a
    // repeat once case is folded.
    EXPECT_EQ(StartSuggestions::significantWords("Fix the login page, the LOGIN flow"),
              (std::vector<std::string>{"login", "flow"}));
}

TEST(StartSuggestions, QuestionsByMarkOrFirstWord) {
    // The first word is compared as a whole: "What's" splits into "what" and "s" and counts, while
    // "whatever" does not. The question mark may be followed by spaces.
    const std::pair<const char*, bool> cases[] = {
        {"can you fix the login page", true},
        {"fix the login page?  ", true},
        {"Fix login", false},
        {"What's the plan", true},
        {"explain, please", true},
        {"whatever is fine", false},
        {"   ", false},
    };
    for (auto [text, question] : cases) EXPECT_EQ(StartSuggestions::isQuestion(text), question) << text;
}

TEST(StartSuggestions, AgentsFollowWhatIsReady) {
    using A = StartSuggestions::Agents;
    // With no agent ready there is no result. With just one ready, that one is used for both
    // places, whichever agent was asked for.
    EXPECT_FALSE(StartSuggestions::agents(P::claude, {}));
    EXPECT_EQ(StartSuggestions::agents(P::claude, {P::codex}), (A{P::codex, P::codex}));
    EXPECT_EQ(StartSuggestions::agents(P::codex, {P::claude}), (A{P::claude, P::claude}));
    // The catch-all row runs what the Anywhere folder picks for the task agent.
    const std::set<P> both{P::codex, P::claude};
    EXPECT_EQ(StartSuggestions::agents(P::codex, both), (A{P::codex, AnywhereWorkspace::provider(P::codex, both)}));
}

TEST(StartSuggestions, ProjectsRankByNameThenDescriptionThenRecency) {
    const auto garden = project("/p/garden", "Garden Site");
    // The name matches as separate words, written together as "gardensite", or by one of its
    // significant words.
    const std::pair<const char*, bool> named[] = {
        {"update garden site header", true},
        {"update gardensite header", true},
        {"garden header", true},
        {"site header", true},
        {"header only", false},
    };
    for (auto [text, found] : named) {
        auto result = StartSuggestions::matchingProjects(text, {}, {garden}, 3);
        EXPECT_EQ(!result.empty(), found) << text;
    }
    // Whole-name matches (3) come before a single significant word (2).
    const std::vector<AgentProject> known{project("/p/site", "Site Tools", 5), garden, project("/p/app", "app", 9),
                                          project("/p/myapp", "my-app", 1)};
    EXPECT_EQ(paths(StartSuggestions::matchingProjects("garden site tweaks", {}, known, 3)),
              (std::vector<std::string>{"/p/garden", "/p/site"}));
    // The two words "my app" match the whole name "my-app". The project named just "app" is newer
    // but stays out, since its only word is a stop word.
    EXPECT_EQ(paths(StartSuggestions::matchingProjects("my app ideas", {}, known, 3)),
              std::vector<std::string>{"/p/myapp"});
    EXPECT_TRUE(StartSuggestions::matchingProjects("code app", {}, known, 3).empty())
        << "a stop-word name never matches";

    // "deploy" finds "Deployment" in the readme by the start of the word, while "api" finds
    // nothing although the readme contains "API".
    const std::vector<AgentProject> described{project("/p/ops", "Ops", 0, "Deployment scripts and an API"),
                                              project("/p/other", "Other", 0, "Nothing")};
    EXPECT_EQ(paths(StartSuggestions::matchingProjects("deploy the thing", {}, described, 3)),
              std::vector<std::string>{"/p/ops"});
    EXPECT_TRUE(StartSuggestions::matchingProjects("api", {}, described, 3).empty());

    // Ties keep candidate order: recent first, then newer, then by path; recent fill the rest.
    const std::vector<AgentProject> tied{project("/p/b", "Shop B", 1), project("/p/a", "Shop A", 1),
                                         project("/p/c", "Shop C", 7), project("/p/r", "Misc", 0)};
    EXPECT_EQ(paths(StartSuggestions::matchingProjects("shop", {project("/p/b", "stale record")}, tied, 3)),
              (std::vector<std::string>{"/p/b", "/p/c", "/p/a"}));
    // No name matches here, so the recent projects fill the result in their own order. The
    // repeated /p/r is dropped, and the list stays at two of three because the other known
    // projects are not used as filler.
    auto filled = StartSuggestions::matchingProjects("nothing here", {tied[3], tied[0], tied[3]}, tied, 3);
    EXPECT_EQ(paths(filled), (std::vector<std::string>{"/p/r", "/p/b"}));
}

TEST(StartSuggestions, SendRowsOfferQuestionProjectsAndAnywhere) {
    const auto anywhere = project("/support/Anywhere", "Anywhere");
    const std::vector<AgentProject> known{project("/p/login", "Login"), anywhere, project("/p/x", "X", 3),
                                          project("/p/y", "Y", 2), project("/p/z", "Z", 1)};
    // The text is a question, so "ask" leads. Login matches by name, and the recent X and Y fill
    // the remaining project places. Anywhere is first among the recent ones but is listed only
    // once, as the last row. Z is neither matched nor recent, so it is missing.
    auto rows = StartSuggestions::sendRows("  can you fix the login page ", {anywhere, known[2], known[3]}, known,
                                           anywhere, P::codex, {P::codex, P::claude}, false);
    EXPECT_EQ(ids(rows),
              (std::vector<std::string>{"ask", "send:/p/login", "send:/p/x", "send:/p/y", "send:/support/Anywhere"}));
    EXPECT_EQ(rows.front().agent, P::codex);
    EXPECT_EQ(rows.back().agent, AnywhereWorkspace::provider(P::codex, {P::codex, P::claude}));
    // No rows are offered for blank text, when the last argument is true, or when no agent is
    // ready.
    EXPECT_TRUE(StartSuggestions::sendRows("   ", {}, known, anywhere, P::codex, {P::codex}, false).empty());
    EXPECT_TRUE(StartSuggestions::sendRows("fix it", {}, known, anywhere, P::codex, {P::codex}, true).empty());
    EXPECT_TRUE(StartSuggestions::sendRows("fix it", {}, known, anywhere, P::codex, {}, false).empty());
}

AgentSession session(P provider, double modified) {
    AgentSession made;
    made.provider = provider;
    // The id comes from the time offset, so an offset of 5 gives "s5" and two sessions with the
    // same offset share an id.
    made.sessionID = "s" + std::to_string(static_cast<int>(modified));
    made.modifiedAt = dateFromUnixSeconds(1'800'000'000 + modified);
    return made;
}

TEST(StartSuggestions, AProjectRowRunsTheAgentOfItsNewestSessionWhenReady) {
    auto greeter = project("/p/greeter", "Greeter");
    // The newest session decides, not the first in the list: claude at 5 beats codex at 1,
    // although codex is the chosen agent.
    greeter.sessions = {session(P::codex, 1), session(P::claude, 5)};
    const auto plain = project("/p/plain", "Plain");
    const std::set<P> both{P::codex, P::claude};
    // Passing no Anywhere project leaves out the catch-all row, so just the two matched projects
    // remain.
    auto rows =
        StartSuggestions::sendRows("greeter plain work", {}, {greeter, plain}, std::nullopt, P::codex, both, false);
    ASSERT_EQ(ids(rows), (std::vector<std::string>{"send:/p/greeter", "send:/p/plain"}));
    EXPECT_EQ(rows[0].agent, P::claude) << "its sessions are claude's";
    EXPECT_EQ(rows[1].agent, P::codex) << "no session: the chosen agent";
    rows = StartSuggestions::sendRows("greeter", {}, {greeter}, std::nullopt, P::codex, {P::codex}, false);
    EXPECT_EQ(rows.front().agent, P::codex) << "claude is not ready";
}

TEST(StartSuggestions, SendRowsLeadForTasksQuestionsAndProjectNames) {
    const std::vector<StartSendRow> send{{project("/p/greeter", "Greeter"), P::claude},
                                         {project("/support/Anywhere", "Anywhere"), P::claude}};
    // A project name, a question word or a phrase such as "add dark mode now" puts the send rows
    // first. A lone unknown word or an address does not, and "greeter.example.com" counts as an
    // address although it contains a project's name.
    const std::pair<const char*, bool> cases[] = {
        {"greeter", true},
        {"Greeter tweaks", true},
        {"why", true},
        {"add dark mode now", true},
        {"github", false},
        {"example.com", false},
        {"greeter.example.com", false},
        {"", false},
    };
    for (auto [text, leads] : cases) EXPECT_EQ(StartSuggestions::offersSend(text, send), leads) << text;
    EXPECT_FALSE(StartSuggestions::offersSend("greeter", {})) << "nothing to send";
}

TEST(StartSuggestions, RowLimitFollowsTheRoomUnderTheField) {
    // The limit never falls below 3 here, even with no room. The pair 161 and 162 pins the exact
    // point where a fourth row fits.
    const std::pair<double, int> cases[] = {{0, 3}, {100, 3}, {161, 3}, {162, 4}, {250, 6}, {330, 8}};
    for (auto [room, limit] : cases) EXPECT_EQ(StartSuggestions::rowLimit(room), limit) << room;
}

TEST(StartSuggestions, FieldRowsMixAddressAndSendRows) {
    // Ten addresses are more than the field ever shows below, so the limits rather than the supply
    // decide the results.
    std::vector<AddressSuggestion> address(10);
    for (int i = 0; i < 10; ++i) {
        address[i].kind = AddressSuggestion::Kind::history;
        address[i].payload = "https://site.example/" + std::to_string(i);
    }
    const std::vector<StartSendRow> send{{std::nullopt, P::codex}, {project("/p/a", "A"), P::codex}};
    // Writes one letter per row, "a" for an address and "s" for a send row, so the order can be
    // compared as a string.
    auto kinds = [](const std::vector<StartFieldRow>& rows) {
        std::string text;
        for (const auto& row : rows) text += row.address() ? 'a' : 's';
        return text;
    };
    // With a limit of 4, the two send rows take their places first and leave two for addresses.
    EXPECT_EQ(kinds(StartSuggestions::rows(address, send, true, false, 4)), "aass");
    // When the send rows lead, the first address still stays on top and the others follow after
    // the send rows.
    EXPECT_EQ(kinds(StartSuggestions::rows(address, send, true, true, 4)), "assa");
    // A limit of 10 still gives seven rows: five addresses and the two send rows.
    EXPECT_EQ(kinds(StartSuggestions::rows(address, send, true, true, 10)), "assaaaa");
    EXPECT_EQ(kinds(StartSuggestions::rows(address, send, false, true, 3)), "aaa");
    // At least one address is kept even when the limit is 0.
    EXPECT_EQ(kinds(StartSuggestions::rows(address, {}, true, true, 0)), "a");
    // Both send rows are kept although the limit is 1, so the limit cuts addresses, not send rows.
    EXPECT_EQ(kinds(StartSuggestions::rows({}, send, true, true, 1)), "ss");
    // A send row without a project has the id "ask". It follows the single address that is kept.
    EXPECT_EQ(StartSuggestions::rows(address, send, true, false, 1)[1].id(), "ask");
}

}  // namespace
}  // namespace vesk
