#pragma once
// The one road by which features ask an agent for a JSON answer: the service picks the tool, the
// model and the effort, runs a one-shot completion of the agent runtime, cuts the JSON object out
// of the answer and logs the call. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>

#include "core/agents/agent_types.h"
#include "core/agents/agent_usage.h"
#include "core/agents/intelligence_choice.h"
#include "core/base/async.h"
#include "core/base/dates.h"
#include "core/base/published.h"
#include "core/intelligence/intelligence_settings.h"

namespace vesk {

struct AgentCompletion {
    std::string text;  // the final answer
    AgentProvider provider = AgentProvider::codex;
    std::optional<std::string> model;  // reported by the run, else the requested one
    AgentUsage usage;
    double duration = 0;  // seconds since the run started
};

// What the service needs of the agent runtime; the runtime satisfies it, tests fake it.
class CompletionRunner {
public:
    struct Request {
        std::string prompt;
        AgentProvider provider = AgentProvider::codex;
        AgentProfile profile = AgentProfile::classify;
        std::optional<std::filesystem::path> workingDirectory;  // none: the runtime's analysis folder
        std::optional<std::string> outputSchema;
        int timeoutSeconds = 120;
        std::optional<IntelligenceChoice> choice;
    };
    // Exactly one of `completion` and a failure; a cancelled run sets `cancelled`.
    struct Outcome {
        std::optional<AgentCompletion> completion;
        std::string error;  // the runtime's sentence for the user
        bool cancelled = false;
    };

    virtual ~CompletionRunner() = default;
    virtual std::set<AgentProvider> readyProviders() const = 0;
    virtual IntelligenceChoice intelligenceChoice(AgentProvider provider, IntelligenceOperation operation) const = 0;
    // Runs one hidden one-shot invocation; `done` runs once, on the main loop.
    virtual void completion(Request request, CancelToken cancel, std::function<void(Outcome)> done) = 0;
    virtual void prewarmClassifier(const std::string& schema, const std::optional<std::filesystem::path>& workingDirectory,
                                   const IntelligenceChoice& choice) = 0;
    // Readiness of the tools changed.
    virtual sigc::signal<void()>& changed() = 0;
};

// The answer of one intelligence call: the JSON object's text, or a failure.
struct IntelligenceAnswer {
    std::optional<std::string> json;
    std::string error;  // a sentence the feature may show
    bool cancelled = false;
};

class IntelligenceClient {
public:
    using Done = std::function<void(IntelligenceAnswer)>;
    virtual ~IntelligenceClient() = default;
    // A one-shot classify call (120 s) in the client's working folder.
    virtual void classify(std::string prompt, std::string schema, IntelligenceOperation operation, Done done,
                          CancelToken cancel = {}) = 0;
    // The agent works read-only inside `directory` (300 s).
    virtual void explore(std::string prompt, std::string schema, std::filesystem::path directory,
                         IntelligenceOperation operation, Done done, CancelToken cancel = {}) = 0;
};

struct IntelligenceCall {
    enum class Kind { classify, explore };

    std::string id;
    Kind kind = Kind::classify;
    IntelligenceOperation operation = IntelligenceOperation::general;
    AgentProvider provider = AgentProvider::codex;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    Date startedAt;
    double duration = 0;
    std::optional<AgentUsage> usage;
    std::optional<std::string> error;
    std::optional<std::string> unreadableResponse;  // the first 4,000 characters of an answer without JSON

    bool operator==(const IntelligenceCall&) const = default;
};

class IntelligenceService : public IntelligenceClient {
public:
    static constexpr std::size_t kRecentCalls = 20;
    static constexpr const char* kNoJSON = "The agent did not return the requested JSON. Try again.";

    IntelligenceService(CompletionRunner& runtime, IntelligenceSettings& settings,
                        std::optional<std::filesystem::path> workingDirectory);
    ~IntelligenceService() override;

    Published<std::int64_t> activeCalls{0};
    Published<std::vector<IntelligenceCall>> recentCalls;  // newest first
    std::map<IntelligenceOperation, IntelligenceChoice> overrides;

    // Emitted when the runtime's readiness or the settings change.
    sigc::signal<void()>& changed() { return changed_; }

    const std::optional<std::filesystem::path>& workingDirectory() const { return workingDirectory_; }
    // The tool for the next call.
    AgentProvider provider() const;
    IntelligenceChoice choice(IntelligenceOperation operation) const;
    // Starts a classify process ahead of a coming call, when the tool is claude.
    void prewarm(const std::string& schema, IntelligenceOperation operation);

    void classify(std::string prompt, std::string schema, IntelligenceOperation operation, Done done,
                  CancelToken cancel = {}) override;
    void explore(std::string prompt, std::string schema, std::filesystem::path directory,
                 IntelligenceOperation operation, Done done, CancelToken cancel = {}) override;

    // The JSON object of an answer, fence lines removed; nothing when the answer is anything else.
    static std::optional<std::string> jsonObject(std::string_view answer);

private:
    void perform(IntelligenceCall::Kind kind, std::string prompt, std::string schema,
                 std::optional<std::filesystem::path> directory, IntelligenceOperation operation, Done done,
                 CancelToken cancel);
    void log(IntelligenceCall call);

    CompletionRunner& runtime_;
    IntelligenceSettings& settings_;
    std::optional<std::filesystem::path> workingDirectory_;
    sigc::signal<void()> changed_;
    std::vector<sigc::connection> observations_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vesk
