// One-shot completions: a read-only run whose final answer is returned, and the claude classifier warmed ahead.
#include <unistd.h>

#include "core/agents/agent_command_line.h"
#include "core/agents/agent_runtime.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"

namespace vesk {

fs::path AgentRuntime::analysisFolder() { return library_paths::support() / "AgentAnalysis"; }

// The shared builder of completion() and prewarmClassifier(): with equal provider, profile,
// folder, schema and choice, both get requests that differ only in the prompt. Access is always
// read-only and the run ephemeral.
AgentRequest AgentRuntime::completionRequest(AgentProvider provider, AgentProfile profile, const fs::path& folder,
                                             const std::optional<std::string>& schema,
                                             const std::optional<IntelligenceChoice>& choice,
                                             std::string prompt) const {
    AgentRequest request;
    request.provider = provider;
    request.prompt = std::move(prompt);
    request.workingDirectory = folder;
    request.access = AgentAccess::readOnly;
    request.outputSchema = schema;
    request.ephemeral = true;
    // Any profile other than explore is turned into classify, so a completion can't run with a
    // wider one.
    request.profile = profile == AgentProfile::explore ? AgentProfile::explore : AgentProfile::classify;
    IntelligenceChoice chosen = choice ? *choice : intelligenceChoice(provider, IntelligenceOperation::general);
    request.model = chosen.model;
    request.effort = chosen.effort;
    return request;
}

// One pending question. begin() starts the run once discovery is done; the answer, a failed start,
// a timeout and a cancellation all end in finish(), which calls `done_` at most once.
class AgentRuntime::Completion : public CompletionCall, public std::enable_shared_from_this<Completion> {
public:
    Completion(AgentRuntime& runtime, CompletionRequest request, std::function<void(CompletionResult)> done)
        : runtime_(runtime),
          runtimeLife_(runtime.life_.watch()),
          request_(std::move(request)),
          done_(std::move(done)) {}

    void begin() {
        // A call cancelled while discovery was still going on is already finished, so no process
        // is started for it.
        if (finished_) return;
        fs::path folder;
        try {
            if (request_.workingDirectory) {
                // A folder named by the caller is used as it is; only the shared analysis folder
                // is created here.
                folder = *request_.workingDirectory;
            } else {
                folder = analysisFolder();
                private_files::createFolder(folder);
            }
            AgentRequest agentRequest = runtime_.completionRequest(
                request_.provider, request_.profile, folder, request_.outputSchema, request_.choice, request_.prompt);
            run_ = runtime_.start(std::move(agentRequest));
        } catch (...) {
            // Errors of creating the folder or starting the run reach the caller through `done_`
            // and are not thrown.
            finish(std::current_exception());
            return;
        }
        // The timer belongs to this object, so a strong reference in its callback would be a
        // cycle.
        std::weak_ptr<Completion> weak = weak_from_this();
        // Seconds become whole milliseconds: 1.5 gives 1500.
        auto limit = std::chrono::milliseconds(static_cast<std::int64_t>(request_.timeout * 1000));
        timer_.once(limit, [weak] {
            if (auto self = weak.lock()) self->expire();
        });
        // The run may have ended before start() returned, so its stored result is looked at before
        // waiting for the continuation.
        if (run_->result) {
            resume(*run_->result);
            return;
        }
        // The strong reference lets the run keep this call alive when the caller has dropped its
        // handle.
        run_->continuation = [self = shared_from_this()](const AgentRun::Outcome& outcome) { self->resume(outcome); };
    }

    void cancel() override {
        if (finished_) return;
        // Without a run there is nothing to stop, so the call is answered here and a later begin()
        // does nothing.
        if (!run_) {
            finish(std::make_exception_ptr(AgentCancelledError()));
            return;
        }
        // `done_` is not called here: the outcome of the cancelled run comes back through
        // resume().
        if (!runtimeLife_.isOver()) runtime_.cancel(run_->id);
    }

private:
    void expire() {
        if (finished_ || !run_ || runtimeLife_.isOver()) return;
        std::string message = displayName(request_.provider) + " did not answer within " +
                              std::to_string(static_cast<std::int64_t>(request_.timeout)) + " seconds. Try again.";
        runtime_.cancel(run_->id, AgentRuntimeError(message));
    }

    void resume(const AgentRun::Outcome& outcome) {
        if (!outcome.text) {
            finish(outcome.error);
            return;
        }
        AgentCompletion answer;
        answer.text = *outcome.text;
        answer.provider = run_->provider;
        // The model the run reported wins; the requested one fills in when it reported none.
        answer.model = run_->model() ? run_->model() : run_->requestedModel;
        answer.usage = run_->usage();
        if (auto finished = run_->finishedAt()) answer.duration = (*finished - run_->startedAt).count();
        finish(std::move(answer));
    }

    void finish(CompletionResult result) {
        if (finished_) return;
        // Set before `done_` runs, so a cancel() from inside that callback returns at once.
        finished_ = true;
        timer_.cancel();
        if (auto done = std::move(done_)) done(std::move(result));
    }

    AgentRuntime& runtime_;
    // cancel() and expire() ask this before they touch `runtime_`, because a caller's handle can
    // outlive the runtime.
    Lifetime::Watch runtimeLife_;
    CompletionRequest request_;
    std::function<void(CompletionResult)> done_;
    std::shared_ptr<AgentRun> run_;
    OwnedTimer timer_;
    bool finished_ = false;
};

std::shared_ptr<CompletionCall> AgentRuntime::completion(CompletionRequest request,
                                                         std::function<void(CompletionResult)> done) {
    auto call = std::make_shared<Completion>(*this, std::move(request), std::move(done));
    // The waiting callback owns the call too, so it survives until discovery ends even if the
    // caller lets go of it.
    whenDiscovered([call] { call->begin(); });
    return call;
}

// Only a head start: each obstacle handled here makes it return quietly, and it doesn't wait for
// discovery, so an installation not yet known means no warm process.
void AgentRuntime::prewarmClassifier(const std::string& schema, const std::optional<fs::path>& workingDirectory,
                                     const std::optional<IntelligenceChoice>& choice) {
    auto entry = providers().find(AgentProvider::claude);
    if (entry == providers().end() || !entry->second.installation) return;
    const CLIInstallation& installation = *entry->second.installation;
    if (cli_installations::versionProblem(installation)) return;
    fs::path folder = workingDirectory.value_or(analysisFolder());
    try {
        private_files::createFolder(folder);
    } catch (const FileError&) {}
    // The prompt is left empty because the question isn't known yet.
    AgentRequest request = completionRequest(AgentProvider::claude, AgentProfile::classify, folder, schema, choice, "");
    std::vector<fs::path> scratch;
    std::vector<std::string> arguments;
    try {
        arguments = agent_command_line::arguments(request, std::nullopt, scratch, home_);
    } catch (...) {
        return;
    }
    // A sandbox that is set but can't be executed means no warm process, rather than one outside
    // the sandbox.
    if (claudeSandbox && access(claudeSandbox->c_str(), X_OK) != 0) return;
    classifierPool.prepare(processShape(request, installation.url, arguments));
}

}  // namespace vesk
