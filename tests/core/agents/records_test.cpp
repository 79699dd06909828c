#include "core/agents/agent_usage.h"
#include "core/records/agent_types.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(AgentUsageJson, FreshUsageWritesTheFiveRequiredKeysInOrder) {
    OrderedJson json = AgentUsage{};
    EXPECT_EQ(json.dump(),
              R"({"inputTokens":0,"cachedInputTokens":0,"outputTokens":0,"reasoningTokens":0,"permissionDenials":0})");
}

TEST(AgentUsageJson, RoundTripsEveryField) {
    AgentUsage usage{1, 2, 3, 4, 0.5, 900, 3, 1,
                     std::vector<PermissionDenial>{{"Bash", "toolu_1", "rm -rf x", "rm -rf x"}, {"Write", {}, "a.txt", {}}}};
    OrderedJson json = usage;
    EXPECT_EQ(json.dump(),
              R"({"inputTokens":1,"cachedInputTokens":2,"outputTokens":3,"reasoningTokens":4,"costUSD":0.5,)"
              R"("durationMs":900,"turns":3,"permissionDenials":1,"denials":[{"toolName":"Bash","toolUseID":"toolu_1",)"
              R"("summary":"rm -rf x","target":"rm -rf x"},{"toolName":"Write","summary":"a.txt"}]})");
    EXPECT_EQ(Json::parse(json.dump()).get<AgentUsage>(), usage);
}

TEST(AgentUsageJson, RequiredKeysMustBePresentOptionalOnesMayNot) {
    auto without = [](const char* key) {
        Json json = Json::parse(R"({"inputTokens":1,"cachedInputTokens":0,"outputTokens":0,"reasoningTokens":0,"permissionDenials":0})");
        json.erase(key);
        return json;
    };
    for (const char* key : {"inputTokens", "cachedInputTokens", "outputTokens", "reasoningTokens", "permissionDenials"}) {
        EXPECT_ANY_THROW(without(key).get<AgentUsage>()) << key;
    }
    auto usage = without("nothing").get<AgentUsage>();
    EXPECT_EQ(usage.inputTokens, 1);
    EXPECT_FALSE(usage.costUSD || usage.durationMs || usage.turns || usage.denials);
    EXPECT_FALSE(Json::parse(R"({"inputTokens":1,"cachedInputTokens":0,"outputTokens":0,"reasoningTokens":0,)"
                             R"("permissionDenials":0,"costUSD":null})").get<AgentUsage>().costUSD);
    EXPECT_ANY_THROW(Json::parse(R"({"inputTokens":"1","cachedInputTokens":0,"outputTokens":0,"reasoningTokens":0,"permissionDenials":0})")
                         .get<AgentUsage>());
}

TEST(AgentTypes, RawStringsRoundTripAndUnknownOnesFail) {
    EXPECT_EQ(Json(AgentProvider::claude).dump(), R"("claude")");
    EXPECT_EQ(Json("codex").get<AgentProvider>(), AgentProvider::codex);
    EXPECT_EQ(Json("projectWrite").get<AgentAccess>(), AgentAccess::projectWrite);
    EXPECT_EQ(Json(AgentProfile::explore).dump(), R"("explore")");
    EXPECT_ANY_THROW(Json("gemini").get<AgentProvider>());
    EXPECT_FALSE(agentProfile("chat"));
    EXPECT_EQ(displayName(AgentProvider::claude), "Claude Code");
    EXPECT_EQ(displayName(AgentProvider::codex), "Codex");
}

}  // namespace
}  // namespace vesk
