/*
 * Carries one completion from its start to a single delivery of the result. begin obtains a run
 * from the host, sets the time limit and waits for the outcome. Once a run exists, cancel and
 * expire just ask the host to stop it and leave the result to come through resume. finish is the
 * common exit, where the first result wins.
 */
#include "core/agents/agent_completion_call.h"

#include <chrono>
#include <cstdint>

namespace vesk {

AgentCompletionCall::AgentCompletionCall(Host& host, Lifetime::Watch hostLife, CompletionRequest request,
                                         std::function<void(CompletionResult)> done)
    : host_(host), hostLife_(std::move(hostLife)), request_(std::move(request)), done_(std::move(done)) {}

void AgentCompletionCall::begin() {
    if (finished_) return;
    try {
        run_ = host_.startCompletion(request_);
    } catch (...) {
        finish(std::current_exception());
        return;
    }
    // The call owns the timer, so a strong pointer in the callback would make the call keep itself
    // alive until the limit.
    std::weak_ptr<AgentCompletionCall> weak = weak_from_this();
    auto limit = std::chrono::milliseconds(static_cast<std::int64_t>(request_.timeout * 1000));
    timer_.once(limit, [weak] {
        if (auto self = weak.lock()) self->expire();
    });
    // A run may have ended before it was returned; its outcome is then used at once.
    if (run_->result) {
        resume(*run_->result);
        return;
    }
    // The strong pointer keeps the call alive for its answer even if the caller lets go of it.
    run_->continuation = [self = shared_from_this()](const AgentRun::Outcome& outcome) { self->resume(outcome); };
}

void AgentCompletionCall::cancel() {
    if (finished_) return;
    if (!run_) {
        finish(std::make_exception_ptr(AgentCancelledError()));
        return;
    }
    if (!hostLife_.isOver()) host_.cancelCompletion(run_->id, std::nullopt);
}

void AgentCompletionCall::expire() {
    if (finished_ || !run_ || hostLife_.isOver()) return;
    std::string message = displayName(request_.provider) + " did not answer within " +
                          std::to_string(static_cast<std::int64_t>(request_.timeout)) + " seconds. Try again.";
    host_.cancelCompletion(run_->id, AgentRuntimeError(message));
}

void AgentCompletionCall::resume(const AgentRun::Outcome& outcome) {
    if (!outcome.text) {
        finish(outcome.error);
        return;
    }
    AgentCompletion answer;
    answer.text = *outcome.text;
    answer.provider = run_->provider;
    answer.model = run_->model() ? run_->model() : run_->requestedModel;
    answer.usage = run_->usage();
    if (auto finished = run_->finishedAt()) answer.duration = (*finished - run_->startedAt).count();
    finish(std::move(answer));
}

void AgentCompletionCall::finish(CompletionResult result) {
    if (finished_) return;
    // Set before the callback runs, so a cancel from inside it returns at once.
    finished_ = true;
    timer_.cancel();
    if (auto done = std::move(done_)) done(std::move(result));
}

}  // namespace vesk
