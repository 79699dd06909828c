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
#include <variant>
#include <vector>

#include <sigc++/signal.h>

#include "core/agents/agent_runtime.h"
#include "core/agents/agent_usage.h"
#include "core/agents/intelligence_choice.h"
#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/intelligence/intelligence_settings.h"
#include "core/records/agent_types.h"

namespace vesk {

// What the service uses of the agent runtime: AgentRuntime through RuntimeCompletions, or a fake.
class IntelligenceRuntime {
public:
    virtual ~IntelligenceRuntime() = default;
    virtual std::set<AgentProvider> readyProviders() const = 0;
    virtual IntelligenceChoice intelligenceChoice(AgentProvider provider, IntelligenceOperation operation) const = 0;
    // One hidden one-shot run; `done` runs once, on the main loop.
    virtual std::shared_ptr<CompletionCall> completion(CompletionRequest request,
                                                       std::function<void(CompletionResult)> done) = 0;
    virtual void prewarmClassifier(const std::string& schema, const std::optional<std::filesystem::path>& workingDirectory,
                                   const IntelligenceChoice& choice) = 0;
    // Readiness of the tools or their models changed.
    virtual sigc::signal<void()>& changed() = 0;
};

class RuntimeCompletions : public IntelligenceRuntime {
public:
    explicit RuntimeCompletions(AgentRuntime& runtime);
    ~RuntimeCompletions() override;

    std::set<AgentProvider> readyProviders() const override { return runtime_.readyProviders(); }
    IntelligenceChoice intelligenceChoice(AgentProvider provider, IntelligenceOperation operation) const override {
        return runtime_.intelligenceChoice(provider, operation);
    }
    std::shared_ptr<CompletionCall> completion(CompletionRequest request,
                                               std::function<void(CompletionResult)> done) override {
        return runtime_.completion(std::move(request), std::move(done));
    }
    void prewarmClassifier(const std::string& schema, const std::optional<std::filesystem::path>& workingDirectory,
                           const IntelligenceChoice& choice) override {
        runtime_.prewarmClassifier(schema, workingDirectory, choice);
    }
    sigc::signal<void()>& changed() override { return changed_; }

private:
    AgentRuntime& runtime_;
    sigc::signal<void()> changed_;
    Subscriptions connections_;
};

// The text of the JSON object an agent answered, or the failure: AgentRuntimeError (its message
// is the sentence to show), AgentCancelledError, or another error of the runtime.
using IntelligenceResult = std::variant<std::string, std::exception_ptr>;

// An answer that held no JSON object; `response` keeps its first 4,000 characters.
class UnreadableAnswerError : public AgentRuntimeError {
public:
    UnreadableAnswerError(const std::string& message, std::string response)
        : AgentRuntimeError(message), response(std::move(response)) {}
    std::string response;
};

class IntelligenceClient {
public:
    using Done = std::function<void(IntelligenceResult)>;
    virtual ~IntelligenceClient() = default;
    // A one-shot classify call (120 s) in the client's working folder. Cancel through the handle.
    virtual std::shared_ptr<CompletionCall> classify(std::string prompt, std::string schema,
                                                     IntelligenceOperation operation, Done done) = 0;
    // The agent works read-only inside `directory` (300 s).
    virtual std::shared_ptr<CompletionCall> explore(std::string prompt, std::string schema,
                                                    std::filesystem::path directory, IntelligenceOperation operation,
                                                    Done done) = 0;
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

    IntelligenceService(AgentRuntime& runtime, IntelligenceSettings& settings,
                        std::optional<std::filesystem::path> workingDirectory);
    IntelligenceService(IntelligenceRuntime& runtime, IntelligenceSettings& settings,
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

    std::shared_ptr<CompletionCall> classify(std::string prompt, std::string schema, IntelligenceOperation operation,
                                             Done done) override;
    std::shared_ptr<CompletionCall> explore(std::string prompt, std::string schema, std::filesystem::path directory,
                                            IntelligenceOperation operation, Done done) override;

    // The JSON object of an answer, fence lines removed, or the one object written amid prose;
    // nothing when the answer holds none.
    static std::optional<std::string> jsonObject(std::string_view answer);

    // One call of either kind; classify and explore come here (explore after checking its folder).
    std::shared_ptr<CompletionCall> perform(IntelligenceCall::Kind kind, IntelligenceOperation operation,
                                            std::string prompt, std::string schema,
                                            std::optional<std::filesystem::path> directory, Done done);

private:
    void observe();
    void log(IntelligenceCall call);

    std::unique_ptr<RuntimeCompletions> ownedRuntime_;
    IntelligenceRuntime& runtime_;
    IntelligenceSettings& settings_;
    std::optional<std::filesystem::path> workingDirectory_;
    sigc::signal<void()> changed_;
    Subscriptions observations_;
    Lifetime life_;
};

}  // namespace vesk
