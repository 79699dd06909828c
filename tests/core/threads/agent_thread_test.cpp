#include "core/threads/agent_thread.h"

#include "support/testing.h"

namespace vesk {
namespace {

// A stored thread as another version of the program may have written it.
Json storedThread() {
    return Json::parse(R"({
      "version": 1, "id": "7d1f0c52-5a3e-4d43-9d8e-2f7b3a1c9e01", "kind": "project",
      "projectPath": "/home/dev/shop", "provider": "claude", "title": "Fix the cart",
      "createdAt": 787654321.25, "updatedAt": 787654400.5, "extra": true,
      "turns": [{
        "id": "A0C1D2E3-F405-4617-8829-3A4B5C6D7E8F", "prompt": "Fix it", "access": "projectWrite",
        "origin": "vesk", "startedAt": 787654321.25, "finishedAt": 787654411.75, "status": "completed",
        "model": "opus", "unknown": {"nested": 1},
        "routing": {"method": "automatic", "projectID": "p1", "destination": "shop", "reason": "",
                    "alternates": [], "confidence": 0.5},
        "items": [
          {"type": "text", "value": {"id": "m1", "text": "Done.", "isStreaming": false}},
          {"type": "error", "value": {"id": "e0", "text": "first"}},
          {"type": "error", "value": {"id": "e1", "text": "second"}}
        ]
      }]
    })");
}

TEST(AgentThreadRecords, ReadsAndWritesTheThreadFile) {
    auto thread = storedThread().get<AgentThread>();
    EXPECT_EQ(thread.id, "7D1F0C52-5A3E-4D43-9D8E-2F7B3A1C9E01") << "ids are kept in upper case";
    EXPECT_EQ(thread.provider, AgentProvider::claude);
    ASSERT_EQ(thread.turns.size(), 1u);
    const auto& turn = thread.turns[0];
    EXPECT_EQ(turn.error(), "second");
    EXPECT_DOUBLE_EQ(*turn.duration(), 90.5);
    EXPECT_DOUBLE_EQ(secondsSince2001(thread.createdAt), 787654321.25);

    Json written = thread;
    EXPECT_FALSE(written.contains("extra"));
    EXPECT_FALSE(written["turns"][0].contains("unknown"));
    EXPECT_FALSE(written.contains("cliSessionID"));
    EXPECT_FALSE(written.contains("page"));
    EXPECT_EQ(written["id"], "7D1F0C52-5A3E-4D43-9D8E-2F7B3A1C9E01");
    EXPECT_DOUBLE_EQ(written["updatedAt"].get<double>(), 787654400.5);
    EXPECT_EQ(written.get<AgentThread>(), thread);
}

TEST(AgentThreadRecords, VesksFollowUpToAnApprovalStaysItsOwn) {
    auto thread = storedThread().get<AgentThread>();
    EXPECT_FALSE(thread.turns[0].approval);
    thread.turns[0].approval = true;
    Json written = thread;
    EXPECT_EQ(written["turns"][0]["approval"], true);
    EXPECT_TRUE(written.get<AgentThread>().turns[0].approval);
}

TEST(AgentThreadRecords, KeepsWhatItDoesNotCheck) {
    Json stored = storedThread();
    stored["version"] = 2;
    stored["cliSessionID"] = nullptr;
    stored["turns"][0]["images"] = Json::array();
    auto thread = stored.get<AgentThread>();
    EXPECT_EQ(thread.version, 2);
    EXPECT_FALSE(thread.cliSessionID);
    Json written = thread;
    EXPECT_EQ(written["version"], 2);
    EXPECT_FALSE(written.contains("cliSessionID"));
    EXPECT_FALSE(written["turns"][0].contains("approval")) << "a user's turn is written as before";
    EXPECT_EQ(written["turns"][0]["images"], Json::array()) << "an empty list stays present";
}

TEST(AgentThreadRecords, OneMalformedRecordFailsTheWholeFile) {
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases{
        {"turn without origin", [](Json& t) { t["turns"][0].erase("origin"); }},
        {"unknown status", [](Json& t) { t["turns"][0]["status"] = "paused"; }},
        {"status in other case", [](Json& t) { t["turns"][0]["status"] = "Completed"; }},
        {"unknown provider", [](Json& t) { t["provider"] = "gemini"; }},
        {"title null", [](Json& t) { t["title"] = nullptr; }},
        {"date as text", [](Json& t) { t["createdAt"] = "2026-01-01T00:00:00Z"; }},
        {"version not whole", [](Json& t) { t["version"] = 1.5; }},
        {"routing without alternates", [](Json& t) { t["turns"][0]["routing"].erase("alternates"); }},
        {"page without title", [](Json& t) { t["page"] = {{"url", "https://a.example"}}; }},
        {"history without size", [](Json& t) { t["history"] = {{"path", "/l"}, {"modified", 1.0}, {"omitsEarlierTurns", false}}; }},
        {"item of unknown type", [](Json& t) { t["turns"][0]["items"][0]["type"] = "Text"; }},
        {"message without isStreaming", [](Json& t) { t["turns"][0]["items"][0]["value"].erase("isStreaming"); }},
        {"reading without count", [](Json& t) { t["turns"][0]["reading"] = {{"block", "b"}}; }},
    };
    for (const auto& [name, damage] : cases) {
        Json stored = storedThread();
        damage(stored);
        EXPECT_ANY_THROW(stored.get<AgentThread>()) << name;
    }
}

TEST(AgentThreadRecords, TurnWithoutItemsOrFinishHasNoErrorOrDuration) {
    AgentTurn turn;
    EXPECT_FALSE(turn.error());
    EXPECT_FALSE(turn.duration());
}

TEST(TurnRoutingNote, WordsTheRoute) {
    using Method = TurnRouting::Method;
    struct Case {
        TurnRouting routing;
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {{Method::automatic, "p1", "shop", "fits", std::nullopt, {{"p2", "blog", ""}, {"p3", "docs", ""}}},
         "Routed to shop: fits Also matched: blog, docs."},
        {{Method::automatic, "p1", "shop", "", std::nullopt, {}}, "Routed to shop."},
        {{Method::automatic, std::nullopt, "page", "", std::nullopt, {}}, "Answered as a page conversation."},
        {{Method::deepSearch, "p1", "shop", "", std::nullopt, {{"p3", "docs", ""}}}, "Routed to shop. Also matched: docs."},
        {{Method::chosen, "p1", "shop", "", std::nullopt, {{"p3", "docs", ""}}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.routing.note(), c.note);
}

TEST(AgentThreadRecords, AComparisonThatDoesNotReadKeepsTheThreadAndIsWrittenBackUnchanged) {
    const Json damaged[] = {
        "tabs",
        Json{{"subject", "Laptops"}, {"tabs", Json::array()}},  // no "id", "leftOut", "rows", "createdAt"
        Json{{"id", "not a uuid"}, {"subject", "x"}, {"tabs", Json::array()}, {"leftOut", Json::array()},
             {"rows", Json::array()}, {"createdAt", 1.0}},
    };
    for (const Json& value : damaged) {
        Json stored = storedThread();
        stored["comparison"] = value;
        auto thread = stored.get<AgentThread>();
        EXPECT_FALSE(thread.comparison) << value;
        EXPECT_EQ(thread.turns.size(), 1u) << value;
        EXPECT_EQ(Json(thread)["comparison"], value) << "written back as it was";
    }
}

}  // namespace
}  // namespace vesk
