#pragma once
// The one launcher of the agent tools: finds and checks them, turns requests into running child
// processes and live runs, reads their streams, ends each run exactly once, and answers one-shot
// JSON questions. Lives on the main thread.

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <sigc++/signal.h>

#include "core/agents/agent_completion_call.h"
#include "core/agents/agent_provider_status.h"
#include "core/agents/agent_request.h"
#include "core/agents/agent_run.h"
#include "core/agents/agent_stream_reader.h"
#include "core/agents/classifier_pool.h"
#include "core/agents/claude_sandbox.h"
#include "core/agents/intelligence_choice.h"
#include "core/agents/model_catalog.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"

namespace vesk {

namespace fs = std::filesystem;

class AgentRuntime : private AgentCompletionCall::Host {
public:
    using Environment = std::map<std::string, std::string>;

    static constexpr double cancelGrace = 5.0;
    static constexpr std::size_t keptAnalysisRuns = 8;
    static constexpr std::size_t keptOtherRuns = 80;

    // When discovery of the installed tools starts: on creation, or at the first `beginDiscovery()`.
    enum class Discovery { atOnce, whenBegun };

    // With installations the runtime uses them and finds nothing itself; without, it discovers them.
    AgentRuntime(std::optional<std::vector<CLIInstallation>> installations, std::optional<ModelCatalog> catalog,
                 Environment environment, fs::path home, Discovery discovery = Discovery::atOnce);
    ~AgentRuntime() override;
    AgentRuntime(const AgentRuntime&) = delete;
    AgentRuntime& operator=(const AgentRuntime&) = delete;

    // Published state.
    Published<std::vector<std::shared_ptr<AgentRun>>> runs;  // task runs, newest first
    Published<std::map<AgentProvider, AgentProviderStatus>> providers;
    Published<ModelCatalog> catalog;
    Published<bool> isCheckingInstallations{false};
    // Emitted when a task run is cancelled or ends, so that views of `runs` redraw.
    sigc::signal<void()> changed;

    ClaudeClassifierPool classifierPool;
    // The bubblewrap every claude process runs in. Test runs start stand-ins of the tool, which read
    // their scenarios outside any project, without it; a test of the real tool sets it.
    std::optional<fs::path> claudeSandbox;

    // Validates, builds the command line, launches and returns the live run. Throws
    // AgentRuntimeError, or the error of building the command line; `onFinish` has run then.
    std::shared_ptr<AgentRun> start(AgentRequest request);
    // Ends a running run as cancelled; without a reason it counts as the user's cancellation.
    void cancel(const std::string& runID, std::optional<AgentRuntimeError> reason = std::nullopt);
    void cancelAll();

    // Finds the tools again (unless they were given), then asks each installed one for its sign-in.
    void refreshAuthentication(std::function<void()> done = {});

    std::set<AgentProvider> readyProviders() const;
    std::set<AgentProvider> installedProviders() const;
    std::optional<std::string> codexUpdateNote() const;
    IntelligenceChoice intelligenceChoice(AgentProvider provider, IntelligenceOperation operation) const;

    // The environment of the tool's next child process.
    Environment environment(AgentProvider provider) const;
    // The variables of the browser's environment the user lets this tool see besides the usual ones.
    void passVariables(AgentProvider provider, std::vector<std::string> names);

    // One read-only run whose final answer is returned; `done` runs once on the main loop.
    std::shared_ptr<CompletionCall> completion(CompletionRequest request, std::function<void(CompletionResult)> done);
    // Starts a claude classify process ahead for a call the caller expects.
    void prewarmClassifier(const std::string& schema, const std::optional<fs::path>& workingDirectory,
                           const std::optional<IntelligenceChoice>& choice);

    const fs::path& home() const { return home_; }
    const fs::path& codexHome() const { return codexHome_; }
    // The addresses the tools send their model requests to: claude's ANTHROPIC_BASE_URL or its
    // default, and the base_url of a provider in codex's system configuration `codexSystemConfig`
    // (the one layer Vesk lets it read) or its default.
    std::map<AgentProvider, std::string> modelEndpoints(
        const fs::path& codexSystemConfig = "/etc/codex/config.toml") const;
    const std::optional<std::string>& loginPath() const { return loginPath_; }
    bool isDiscovering() const { return discovering_; }
    // Starts a discovery left for later; until then the tools count as being checked.
    void beginDiscovery();
    const std::map<std::string, std::shared_ptr<AgentRun>>& hiddenRuns() const { return hiddenRuns_; }

    // The runs kept after trimming: every running one, the newest 8 finished analysis runs and the
    // newest 80 other finished runs, in their order.
    static std::vector<std::shared_ptr<AgentRun>> keptRuns(const std::vector<std::shared_ptr<AgentRun>>& runs);

    // One line of a run's standard output.
    void consume(const std::string& line, AgentRun& run) const { stream_.consume(line, run); }
    static std::string readableError(const std::string& text) { return AgentStreamReader::readableError(text); }

private:
    std::shared_ptr<AgentRun> startCompletion(const CompletionRequest& request) override;
    void cancelCompletion(const std::string& runID, std::optional<AgentRuntimeError> reason) override {
        cancel(runID, std::move(reason));
    }
    void startDiscovery();
    void whenDiscovered(std::function<void()> next);
    // Asks one tool for its sign-in in the given environment.
    void probeAuthentication(AgentProvider provider, const fs::path& executable, const Environment& environment,
                             std::function<void(AgentAuthentication)> done);
    Environment childEnvironment(AgentProvider provider, const std::optional<std::string>& claudeAuthMethod,
                                 const std::optional<fs::path>& executable) const;
    CLIInstallation validate(const AgentRequest& request) const;
    // The process a run starts: the tool itself, or claude inside its sandbox.
    ClaudeClassifierPool::Shape processShape(const AgentRequest& request, const fs::path& executable,
                                             std::vector<std::string> arguments) const;
    void launch(const std::shared_ptr<AgentRun>& run, const AgentRequest& request, const CLIInstallation& installation,
                const std::vector<std::string>& arguments);
    void attach(const std::shared_ptr<AgentRun>& run, ChildProcess& process, std::vector<std::string> waitingLines);
    void finish(const std::shared_ptr<AgentRun>& run, int status, const std::string& diagnostic);
    void trimCompletedRuns();
    std::shared_ptr<AgentRun> findRun(const std::string& runID) const;
    AgentRequest completionRequest(AgentProvider provider, AgentProfile profile, const fs::path& folder,
                                   const std::optional<std::string>& schema, const std::optional<IntelligenceChoice>& choice,
                                   std::string prompt) const;
    static fs::path analysisFolder();

    AgentStreamReader stream_{cancelGrace};
    std::map<std::string, std::shared_ptr<AgentRun>> hiddenRuns_;
    bool discovering_ = false;
    bool discoveryWaits_ = false;
    std::vector<std::function<void()>> discoveryWaiters_;
    bool discoversInstallations_;
    Environment baseEnvironment_;
    std::map<AgentProvider, std::vector<std::string>> passedVariables_;
    fs::path home_;
    fs::path codexHome_;
    std::optional<std::string> loginPath_;
    Lifetime life_;
};

}  // namespace vesk
