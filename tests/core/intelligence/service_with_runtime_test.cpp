// The service over the real agent runtime, whose codex is the fake tool playing recorded lines.

#include "core/agents/fake_tools.h"
#include "core/intelligence/intelligence_service.h"
#include "support/testing.h"

namespace vesk {
namespace {

// An answer counts when a JSON object can be cut out of it. A fence or leading prose is dropped,
// but an array is refused even though it contains an object.
TEST(IntelligenceServiceWithRuntime, AcceptsAJSONObjectBareFencedOrAmidProse) {
    fake_tools::Harness h;
    testing::TempFolder temp;
    Preferences defaults(temp / "preferences.json");
    IntelligenceSettings settings(defaults);
    settings.setIntelligenceProvider(AgentProvider::codex);
    // This first script is overwritten before any call is made; the loop supplies the answers that
    // count.
    auto runtime = h.runtime(fake_tools::codexAnswer("```json\n{\"project\":\"vesk\"}\n```"));
    IntelligenceService service(*runtime, settings, h.project);

    struct Case {
        std::string answer;
        std::optional<std::string> json;
    } cases[] = {
        {"```json\n{\"project\":\"vesk\"}\n```", "{\"project\":\"vesk\"}"},
        {"The project is: {\"project\":\"vesk\"}", "{\"project\":\"vesk\"}"},
        {"I can't tell which project this is.", std::nullopt},
        {"[{\"project\":\"vesk\"}]", std::nullopt},
    };
    for (const auto& test : cases) {
        // The same runtime serves all cases, so the recorded lines are replaced before each call.
        testing::writeFile(h.scenarioFile, fake_tools::codexAnswer(test.answer));
        std::optional<IntelligenceResult> result;
        service.classify("Which project?", R"({"type":"object"})", IntelligenceOperation::routing,
                         [&](IntelligenceResult answer) { result = std::move(answer); });
        // The answer arrives through the callback, which writes to a local by reference, so the
        // loop must wait here before it looks at anything.
        ASSERT_TRUE(testing::runUntil([&] { return result.has_value(); }, 15000)) << test.answer;
        // The newest call comes first, so index 0 is the one just finished. Usage is recorded
        // whether or not the answer was readable.
        const auto& call = service.recentCalls().at(0);
        EXPECT_EQ(call.provider, AgentProvider::codex);
        EXPECT_EQ(call.usage->inputTokens, 12);
        if (test.json) {
            ASSERT_TRUE(std::holds_alternative<std::string>(*result)) << test.answer;
            EXPECT_EQ(std::get<std::string>(*result), *test.json);
            // The rest of the loop body is for answers that must fail.
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(*result)) << test.answer;
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(*result));
        } catch (const AgentRuntimeError& error) {
            EXPECT_EQ(error.message(), "The agent did not return the requested JSON. Try again.");
        }
        // The refused answer is kept word for word with the call.
        EXPECT_EQ(call.unreadableResponse, test.answer);
    }
    // Failed calls also leave the active count and stay in the list, so all 4 cases are there.
    EXPECT_EQ(service.activeCalls(), 0);
    EXPECT_EQ(service.recentCalls().size(), 4u);
}

}  // namespace
}  // namespace vesk
