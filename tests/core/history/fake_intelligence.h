#pragma once
// An intelligence client for history tests: classify calls are answered in order from a list, or
// held until the test answers them; cancelling a held call ends it as the service does.

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/agent_run.h"
#include "core/intelligence/intelligence_service.h"
#include "support/testing.h"

namespace vesk::testing {

class FakeIntelligence : public IntelligenceClient {
public:
    struct Asked {
        std::string prompt;
        std::string schema;
        IntelligenceOperation operation;
    };

    std::vector<Asked> asked;
    std::deque<std::string> answers;  // taken in order; an empty list fails the call
    bool hold = false;                // keep calls until `answer` or their cancellation

    std::shared_ptr<CompletionCall> classify(std::string prompt, std::string schema, IntelligenceOperation operation,
                                             Done done) override {
        return call(std::move(prompt), std::move(schema), operation, std::move(done));
    }
    std::shared_ptr<CompletionCall> explore(std::string prompt, std::string schema, std::filesystem::path,
                                            IntelligenceOperation operation, Done done) override {
        return call(std::move(prompt), std::move(schema), operation, std::move(done));
    }

    // Answers the oldest held call that is still open.
    void answer(const std::string& text) { end(text); }
    // Ends the oldest held call that is still open with an answer or an error.
    void end(IntelligenceResult result) {
        while (!held_.empty() && !held_.front()->open()) held_.pop_front();
        ASSERT_FALSE(held_.empty());
        auto oldest = held_.front();
        held_.pop_front();
        oldest->finish(std::move(result));
    }
    std::size_t waiting() const {
        return std::size_t(std::count_if(held_.begin(), held_.end(), [](const auto& c) { return c->open(); }));
    }

private:
    class Call : public CompletionCall {
    public:
        explicit Call(Done done) : done_(std::move(done)) {}
        void cancel() override { finish(std::make_exception_ptr(AgentCancelledError())); }
        bool open() const { return bool(done_); }
        void finish(IntelligenceResult result) {
            if (!done_) return;
            main_loop::post([done = std::exchange(done_, nullptr), result] { done(result); });
        }

    private:
        Done done_;
    };

    std::shared_ptr<CompletionCall> call(std::string prompt, std::string schema, IntelligenceOperation operation,
                                         Done done) {
        asked.push_back({std::move(prompt), std::move(schema), operation});
        auto made = std::make_shared<Call>(std::move(done));
        if (hold) {
            held_.push_back(made);
            return made;
        }
        if (answers.empty()) {
            made->finish(std::make_exception_ptr(AgentRuntimeError("No agent is available.")));
        } else {
            made->finish(answers.front());
            answers.pop_front();
        }
        return made;
    }
    std::deque<std::shared_ptr<Call>> held_;
};

}  // namespace vesk::testing
