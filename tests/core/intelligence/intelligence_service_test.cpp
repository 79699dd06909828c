/*
 * Drives IntelligenceService against a fake runtime that queues completions until a test answers
 * them. A test starts a call through the Service fixture, inspects the queued request, then lets
 * the fake answer, fail or cancel the oldest one. The result passes through the service to the
 * fixture's answers list, where successes and errors are both kept as text. The tests then compare
 * that list with the service's call log and its count of active calls. Calls the service refuses
 * itself must not reach the queue.
 */
#include "core/intelligence/intelligence_service.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
constexpr auto codex = AgentProvider::codex;
constexpr auto claude = AgentProvider::claude;
const std::string kNoJSON = "The agent did not return the requested JSON. Try again.";

// Stands in for the real tools. Nothing completes by itself, so a test can look at the state while
// a call is still running. Only codex is ready at first.
class FakeRuntime : public IntelligenceRuntime {
public:
    struct Pending {
        CompletionRequest request;
        std::function<void(CompletionResult)> done;
    };
    struct Call : CompletionCall {
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };
    std::set<AgentProvider> ready = {codex};
    std::vector<Pending> pending;
    std::vector<std::tuple<std::string, std::optional<std::filesystem::path>, IntelligenceChoice>> prewarmed;
    sigc::signal<void()> signal;

    std::set<AgentProvider> readyProviders() const override { return ready; }
    // Builds a model name from both arguments, for example "codex-routing", so a check on the
    // model also shows which provider and operation were asked for.
    IntelligenceChoice intelligenceChoice(AgentProvider provider, IntelligenceOperation operation) const override {
        return {std::string(rawValue(provider)) + "-" + std::string(rawValue(operation)), "low"};
    }
    std::shared_ptr<CompletionCall> completion(CompletionRequest request, std::function<void(CompletionResult)> done) override {
        pending.push_back({std::move(request), std::move(done)});
        return std::make_shared<Call>();
    }
    void prewarmClassifier(const std::string& schema, const std::optional<std::filesystem::path>& folder,
                           const IntelligenceChoice& choice) override {
        prewarmed.emplace_back(schema, folder, choice);
    }
    sigc::signal<void()>& changed() override { return signal; }

    // Answers the oldest pending call.
    void answer(const std::string& text) {
        // The provider is copied from the oldest request while it is still queued; finish removes
        // it afterwards. The queue must not be empty here or in finish, since front() on an empty
        // vector is undefined.
        AgentUsage usage;
        usage.outputTokens = 12;
        finish(AgentCompletion{text, pending.front().request.provider, "reported-model", usage, 1.5});
    }
    void fail(const std::string& message) { finish(std::make_exception_ptr(AgentRuntimeError(message))); }
    void cancel() { finish(std::make_exception_ptr(AgentCancelledError())); }
    void finish(CompletionResult result) {
        // The entry leaves the queue before its callback runs. The callback may start another
        // completion, and that push_back could move the elements while one of them is in use.
        auto call = std::move(pending.front());
        pending.erase(pending.begin());
        call.done(std::move(result));
    }
};

// The answer's JSON text, or the failure's message.
std::string text(const IntelligenceResult& result) {
    // Flattens a result to one string so that answers can be compared directly. The cancellation
    // handler stands before the general one, so a cancelled call reads "(cancelled)" and not as an
    // error.
    if (const auto* json = std::get_if<std::string>(&result)) return *json;
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(result));
    } catch (const AgentCancelledError&) {
        return "(cancelled)";
    } catch (const std::exception& error) {
        return std::string("error: ") + error.what();
    }
}

// Members are built in the order they are declared, and later ones take references to earlier
// ones: the preferences need the folder, the settings need the preferences, the service needs the
// runtime and settings. Reordering them would pass on objects that do not exist yet.
struct Service {
    TempFolder temp;
    Preferences defaults{temp / "preferences.json"};
    IntelligenceSettings settings{defaults};
    FakeRuntime runtime;
    IntelligenceService service{runtime, settings, std::nullopt};
    std::vector<std::string> answers;

    // The callback holds a pointer to this fixture, so the fixture must stay in place and outlive
    // any call still waiting.
    IntelligenceClient::Done collect() {
        return [this](IntelligenceResult result) { answers.push_back(text(result)); };
    }
    void classify(IntelligenceOperation operation = IntelligenceOperation::routing) {
        service.classify("Which project?", R"({"type":"object"})", operation, collect());
    }
};

TEST(IntelligenceService, CutsTheJSONObjectOutOfAnAnswer) {
    // Prose and code fences around an object are tolerated, even a fence that is never closed. The
    // case with two objects gives nothing: from the first brace to the last, the text is {"a":1}
    // and {"b":2}, which is not one JSON object. Valid JSON that is an array, a string or a number
    // is refused too.
    struct Case {
        std::string answer;
        std::optional<std::string> json;
    } cases[] = {
        {"```json\n{\"project\": \"a\"}\n```", "{\"project\": \"a\"}"},
        {"  \n {\"a\":1}  \n", "{\"a\":1}"},
        {"```\n{\"a\":1}\n```\n", "{\"a\":1}"},
        {"```json\n[1, 2]\n```", std::nullopt},
        {"Here you go: {\"a\":1}", "{\"a\":1}"},
        {"```json\n{\"a\":1}", "{\"a\":1}"},
        {"{\"a\":1} and some prose", "{\"a\":1}"},
        {"Two: {\"a\":1} and {\"b\":2}", std::nullopt},
        {"No object } here {", std::nullopt},
        {"\"just a string\"", std::nullopt},
        {"42", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& test : cases) EXPECT_EQ(IntelligenceService::jsonObject(test.answer), test.json) << test.answer;
}

TEST(IntelligenceService, RunsAClassifyCallAndLogsIt) {
    Service s;
    // The override has no effort, and the request must carry exactly that. Had the service merged
    // it with the runtime's own choice, the effort would be "low".
    s.service.overrides[IntelligenceOperation::timeline] = {"override-model", std::nullopt};
    s.classify(IntelligenceOperation::timeline);
    EXPECT_EQ(s.service.activeCalls(), 1);
    ASSERT_EQ(s.runtime.pending.size(), 1u);
    // Refers into the queue, so it must not be used after the answer below removes that entry.
    const auto& request = s.runtime.pending[0].request;
    EXPECT_EQ(request.prompt, "Which project?") << "the prompt goes unchanged";
    EXPECT_EQ(request.outputSchema, R"({"type":"object"})");
    EXPECT_EQ(request.profile, AgentProfile::classify);
    EXPECT_EQ(request.timeout, 120);
    EXPECT_EQ(request.workingDirectory, std::nullopt);
    EXPECT_EQ(request.choice, (IntelligenceChoice{"override-model", std::nullopt}));

    s.runtime.answer("```json\n{\"episodes\":[]}\n```");
    ASSERT_EQ(s.answers.size(), 1u);
    EXPECT_EQ(s.answers[0], "{\"episodes\":[]}");
    EXPECT_EQ(s.service.activeCalls(), 0);
    const auto& call = s.service.recentCalls().at(0);
    EXPECT_EQ(call.kind, IntelligenceCall::Kind::classify);
    EXPECT_EQ(call.operation, IntelligenceOperation::timeline);
    EXPECT_EQ(call.provider, codex);
    // The log takes the model the completion reports, not the "override-model" that was requested.
    EXPECT_EQ(call.model, "reported-model");
    EXPECT_EQ(call.usage->outputTokens, 12);
    EXPECT_EQ(call.error, std::nullopt);
}

TEST(IntelligenceService, RefusesAnAnswerWithoutItsJSON) {
    Service s;
    std::string prose = "Sure! I could not group these tabs.";
    s.classify(IntelligenceOperation::tabGrouping);
    s.runtime.answer(prose);
    s.classify(IntelligenceOperation::tabGrouping);
    s.runtime.answer("```json\n[\"not\", \"an\", \"object\"]\n```");
    ASSERT_EQ(s.answers.size(), 2u);
    for (const auto& answer : s.answers) EXPECT_EQ(answer, "error: " + kNoJSON);
    // The log is newest first: after two calls, index 1 is the prose answer and index 0 the array.
    EXPECT_EQ(s.service.recentCalls().at(1).unreadableResponse, prose);
    EXPECT_EQ(s.service.recentCalls().at(0).error, kNoJSON);
    EXPECT_EQ(s.service.recentCalls().at(0).model, "reported-model");
    EXPECT_EQ(s.service.activeCalls(), 0);

    s.classify();
    // An unreadable answer is kept for the log but cut: of 5000 characters, 4000 remain.
    s.runtime.answer(std::string(5000, 'x'));
    EXPECT_EQ(s.service.recentCalls().at(0).unreadableResponse->size(), 4000u);
}

TEST(IntelligenceService, LogsFailuresButNotCancellations) {
    Service s;
    s.classify();
    s.runtime.fail("Codex did not answer within 120 seconds. Try again.");
    EXPECT_EQ(s.answers.back(), "error: Codex did not answer within 120 seconds. Try again.");
    const auto& call = s.service.recentCalls().at(0);
    EXPECT_EQ(call.error, "Codex did not answer within 120 seconds. Try again.");
    EXPECT_EQ(call.model, "codex-routing") << "the choice's model when the completion failed";
    EXPECT_EQ(call.usage, std::nullopt);

    s.classify();
    s.runtime.cancel();
    EXPECT_EQ(s.answers.back(), "(cancelled)");
    // Still one entry, the earlier failure. The cancelled call reaches its callback and ends the
    // active count, yet leaves no trace in the log.
    EXPECT_EQ(s.service.recentCalls().size(), 1u);
    EXPECT_EQ(s.service.activeCalls(), 0);
}

TEST(IntelligenceService, KeepsTheLastTwentyCalls) {
    Service s;
    for (int i = 0; i < 21; ++i) {
        // Only the first of the 21 calls is a compareTable, which marks the oldest entry. Its
        // absence below proves that the log drops from the old end and not the new one.
        s.classify(i == 0 ? IntelligenceOperation::compareTable : IntelligenceOperation::routing);
        s.runtime.answer("{}");
    }
    EXPECT_EQ(s.service.recentCalls().size(), 20u);
    for (const auto& call : s.service.recentCalls()) EXPECT_NE(call.operation, IntelligenceOperation::compareTable);
}

TEST(IntelligenceService, ExploresOnlyAnExistingFolder) {
    Service s;
    // The path exists but is a regular file, so a check for mere existence would let it through.
    testing::writeFile(s.temp / "file", "not a folder");
    s.service.explore("Find it", "{}", s.temp / "file", IntelligenceOperation::historySearch, s.collect());
    // The refusal may arrive after explore has returned, so the test waits for it before it reads
    // the answer.
    ASSERT_TRUE(testing::runUntil([&] { return !s.answers.empty(); }));
    EXPECT_EQ(s.answers[0], "error: The Vesk library folder is missing: " + (s.temp / "file").string());
    EXPECT_TRUE(s.runtime.pending.empty());
    EXPECT_TRUE(s.service.recentCalls().empty());
    EXPECT_EQ(s.service.activeCalls(), 0);

    s.service.explore("Find it", "{}", s.temp.path(), IntelligenceOperation::historySearch, s.collect());
    ASSERT_EQ(s.runtime.pending.size(), 1u);
    EXPECT_EQ(s.runtime.pending[0].request.profile, AgentProfile::explore);
    EXPECT_EQ(s.runtime.pending[0].request.timeout, 300);
    EXPECT_EQ(s.runtime.pending[0].request.workingDirectory, s.temp.path());
    s.runtime.answer("{\"visits\":[]}");
    EXPECT_EQ(s.service.recentCalls().at(0).kind, IntelligenceCall::Kind::explore);
}

TEST(IntelligenceService, ChoosesAReadyToolAndPrewarmsOnlyClaude) {
    Service s;
    s.settings.setIntelligenceProvider(claude);
    EXPECT_EQ(s.service.provider(), codex) << "claude is not ready";
    s.classify();
    EXPECT_EQ(s.runtime.pending.at(0).request.provider, codex);
    s.runtime.answer("{}");
    EXPECT_EQ(s.service.recentCalls().at(0).provider, codex);

    // The effective provider is still codex, so nothing is warmed up. Once claude is ready the
    // same kind of call goes through.
    s.service.prewarm("{schema}", IntelligenceOperation::routing);
    EXPECT_TRUE(s.runtime.prewarmed.empty());
    s.runtime.ready = {codex, claude};
    s.service.prewarm("{schema}", IntelligenceOperation::sinceSummary);
    ASSERT_EQ(s.runtime.prewarmed.size(), 1u);
    EXPECT_EQ(std::get<2>(s.runtime.prewarmed[0]), (IntelligenceChoice{"claude-sinceSummary", "low"}));

    // One notice comes from the runtime's signal and one from the settings change, so the service
    // passes on both sources.
    int notices = 0;
    s.service.changed().connect([&] { ++notices; });
    s.runtime.signal.emit();
    s.settings.setIntelligenceProvider(std::nullopt);
    EXPECT_EQ(notices, 2);
}

TEST(IntelligenceService, ABackgroundRunThatIsOffNeverStarts) {
    Service s;
    s.runtime.ready = {codex, claude};
    s.settings.setIntelligenceProvider(claude);
    for (const auto& each : backgroundRuns()) s.settings.setBackgroundRun(each.run, false);
    // Five operations but four titles, because grouping and assigning tabs belong to the same
    // background run.
    const std::vector<std::pair<IntelligenceOperation, std::string>> off{
        {IntelligenceOperation::tabGrouping, "Tab grouping"},
        {IntelligenceOperation::tabAssignment, "Tab grouping"},
        {IntelligenceOperation::projectAreas, "Project areas"},
        {IntelligenceOperation::timeline, "Day timelines and headlines"},
        {IntelligenceOperation::sinceSummary, "Since you were here"}};
    for (const auto& [operation, title] : off) {
        s.classify(operation);
        s.service.prewarm("{schema}", operation);
    }
    // Explore must obey the same switch, even with a folder that exists. Its refusal is the sixth
    // answer, hence the size plus one below.
    s.service.explore("Where?", "{}", s.temp.path(), IntelligenceOperation::timeline, s.collect());
    EXPECT_TRUE(s.runtime.pending.empty());
    EXPECT_TRUE(s.runtime.prewarmed.empty());
    ASSERT_TRUE(testing::runUntil([&] { return s.answers.size() == off.size() + 1; }));
    for (std::size_t i = 0; i < off.size(); ++i) {
        EXPECT_EQ(s.answers[i], "error: " + off[i].second + " is off in Settings \u203A Agents.");
    }
    EXPECT_TRUE(s.service.recentCalls().empty());
    EXPECT_EQ(s.service.activeCalls(), 0);

    // What the user asks for still runs, and a run turned on again starts.
    s.classify(IntelligenceOperation::routing);
    s.settings.setBackgroundRun(BackgroundRun::projectAreas, true);
    s.classify(IntelligenceOperation::projectAreas);
    s.service.prewarm("{schema}", IntelligenceOperation::projectAreas);
    // Routing and the project areas run that was turned on again make two requests; only the
    // latter was prewarmed.
    EXPECT_EQ(s.runtime.pending.size(), 2u);
    EXPECT_EQ(s.runtime.prewarmed.size(), 1u);
}

}  // namespace
}  // namespace vesk
