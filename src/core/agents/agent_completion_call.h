#pragma once
// One-shot completions: a read-only run whose final answer is handed back once, as the answer or
// its error, within the request's time. The call starts its run through its `Host` (the runtime)
// and asks it to stop the run on a cancel or when the time is up. Main loop only.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/agents/agent_completion.h"
#include "core/agents/agent_run.h"
#include "core/agents/intelligence_choice.h"
#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/records/agent_types.h"

namespace vesk {

struct CompletionRequest {
    std::string prompt;
    AgentProvider provider = AgentProvider::codex;
    AgentProfile profile = AgentProfile::classify;          // explore, or classify for anything else
    std::optional<std::filesystem::path> workingDirectory;  // absent: the analysis folder
    std::optional<std::string> outputSchema;
    double timeout = 120;  // seconds
    std::optional<IntelligenceChoice> choice;
};

// The answer, or the error: AgentRuntimeError, AgentCancelledError or a file error.
using CompletionResult = std::variant<AgentCompletion, std::exception_ptr>;

// A completion under way; cancelling it stops its tool and ends it with AgentCancelledError.
class CompletionCall {
public:
    virtual ~CompletionCall() = default;
    virtual void cancel() = 0;
};

class AgentCompletionCall : public CompletionCall, public std::enable_shared_from_this<AgentCompletionCall> {
public:
    // What the call asks of the runtime.
    class Host {
    public:
        virtual ~Host() = default;
        // Starts the request's run; throws when it cannot start.
        virtual std::shared_ptr<AgentRun> startCompletion(const CompletionRequest& request) = 0;
        // Ends the run as cancelled, for `reason` when one.
        virtual void cancelCompletion(const std::string& runID, std::optional<AgentRuntimeError> reason) = 0;
    };

    // `hostLife` says whether the host is still there to stop the run.
    AgentCompletionCall(Host& host, Lifetime::Watch hostLife, CompletionRequest request,
                        std::function<void(CompletionResult)> done);

    // Starts the run, and the time it has; a call cancelled before does nothing.
    void begin();
    void cancel() override;

private:
    void expire();
    void resume(const AgentRun::Outcome& outcome);
    void finish(CompletionResult result);

    Host& host_;
    Lifetime::Watch hostLife_;
    CompletionRequest request_;
    std::function<void(CompletionResult)> done_;
    std::shared_ptr<AgentRun> run_;
    OwnedTimer timer_;
    bool finished_ = false;
};

}  // namespace vesk
