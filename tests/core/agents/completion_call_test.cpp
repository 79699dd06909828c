/*
 * Drives AgentCompletionCall against a fake host, so that no tool is started. The call asks the
 * host for a run in begin(), waits for the run's continuation and hands exactly one result, an
 * answer or an error, to its callback. Cancelling and running out of time both go back through the
 * host, which ends the run. The call also watches a Lifetime, and once that has ended it leaves
 * the host alone.
 */
#include "core/agents/agent_completion_call.h"
#include "support/testing.h"

namespace vesk {
namespace {

// Starts runs without a tool; cancelling one ends it as the runtime does.
class FakeHost : public AgentCompletionCall::Host {
public:
    std::shared_ptr<AgentRun> startCompletion(const CompletionRequest& request) override {
        // Counted before the refusal, so a refused start counts too.
        ++starts;
        if (refusal) throw AgentRuntimeError(*refusal);
        AgentRequest agentRequest;
        agentRequest.provider = request.provider;
        agentRequest.model = "requested-model";
        run = std::make_shared<AgentRun>(agentRequest);
        // The result is set before the call sees the run, so no continuation will ever fire for
        // it.
        if (endsAtOnce) run->result = AgentRun::Outcome{"at once", nullptr};
        return run;
    }
    void cancelCompletion(const std::string& runID, std::optional<AgentRuntimeError> reason) override {
        // No reason means the user cancelled; a timeout arrives with its own error.
        cancels.push_back(reason ? reason->message() : "user");
        ASSERT_EQ(runID, run->id);
        end({std::nullopt, reason ? std::make_exception_ptr(*reason) : std::make_exception_ptr(AgentCancelledError())});
    }
    void end(const AgentRun::Outcome& outcome) {
        run->finishedAt.set(run->startedAt + std::chrono::duration<double>(2.5));
        // The finish time and the result are in place before the continuation runs, as it may read
        // them from the run.
        run->result = outcome;
        // Moved out first, so the run no longer holds the callback while it executes.
        if (auto continuation = std::move(run->continuation)) continuation(outcome);
    }

    std::optional<std::string> refusal;
    bool endsAtOnce = false;
    int starts = 0;
    std::shared_ptr<AgentRun> run;
    std::vector<std::string> cancels;
};

struct Answers {
    std::vector<CompletionResult> received;
    // The callback keeps a pointer to this object, which must outlive every call made with it.
    std::function<void(CompletionResult)> done() {
        return [this](CompletionResult result) { received.push_back(std::move(result)); };
    }
    // Turns the stored error into text. An answer in that place, or an index out of range, also
    // throws inside the try and comes back as that exception's message.
    std::string error(std::size_t index = 0) const {
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(received.at(index)));
        } catch (const AgentCancelledError&) {
            return "cancelled";
        } catch (const std::exception& error) {
            return error.what();
        }
    }
};

class CompletionCallTest : public ::testing::Test {
protected:
    std::shared_ptr<AgentCompletionCall> call(double timeout = 30) {
        CompletionRequest request;
        request.prompt = "Q";
        request.timeout = timeout;
        return std::make_shared<AgentCompletionCall>(host, life.watch(), request, answers.done());
    }

    FakeHost host;
    Lifetime life;
    Answers answers;
};

TEST_F(CompletionCallTest, TheRunsAnswerComesBackOnceWithWhatItUsed) {
    auto c = call();
    c->begin();
    ASSERT_TRUE(host.run);
    EXPECT_TRUE(answers.received.empty());
    host.run->usage.set(AgentUsage{.inputTokens = 7});
    host.end({"answer", nullptr});
    c->cancel();  // after the answer: nothing to stop
    ASSERT_EQ(answers.received.size(), 1u);
    const auto& answer = std::get<AgentCompletion>(answers.received[0]);
    EXPECT_EQ(answer.text, "answer");
    EXPECT_EQ(answer.model, "requested-model");  // the run reported none
    EXPECT_EQ(answer.usage.inputTokens, 7);
    EXPECT_DOUBLE_EQ(answer.duration, 2.5);
    EXPECT_TRUE(host.cancels.empty());

    // A run that ended before the call looked answers at once.
    host.endsAtOnce = true;
    call()->begin();
    ASSERT_EQ(answers.received.size(), 2u);
    EXPECT_EQ(std::get<AgentCompletion>(answers.received[1]).text, "at once");
}

TEST_F(CompletionCallTest, ARunThatCannotStartOrIsCancelledAnswersWithItsError) {
    // The refusal is thrown inside begin(), yet it reaches the callback as a result and does not
    // escape to the caller.
    host.refusal = "Install Codex first.";
    call()->begin();
    host.refusal.reset();
    auto started = call();
    started->begin();
    started->cancel();
    // The second cancel adds neither a result nor a host call.
    started->cancel();
    auto early = call();
    early->cancel();  // before its run: it never starts
    early->begin();
    ASSERT_EQ(answers.received.size(), 3u);
    EXPECT_EQ(answers.error(0), "Install Codex first.");
    EXPECT_EQ(answers.error(1), "cancelled");
    EXPECT_EQ(answers.error(2), "cancelled");
    // The refused start and the one that was cancelled; the call cancelled early never reached the
    // host.
    EXPECT_EQ(host.starts, 2);
    EXPECT_EQ(host.cancels, std::vector<std::string>{"user"});
}

TEST_F(CompletionCallTest, ARunOutOfTimeIsStoppedWithTheSentenceNamingIt) {
    auto c = call(0.05);
    c->begin();
    ASSERT_TRUE(testing::runUntil([&] { return !answers.received.empty(); }));
    // The limit is shown in whole seconds, so 0.05 reads as 0. The request names no provider, so
    // Codex is the default.
    EXPECT_EQ(answers.error(), "Codex did not answer within 0 seconds. Try again.");
    EXPECT_EQ(host.cancels.size(), 1u);
}

TEST_F(CompletionCallTest, NothingIsAskedOfAHostThatIsGone) {
    auto c = call(0.05);
    c->begin();
    // From here on the host counts as gone, although the object still exists and can record a
    // wrong call.
    life.end();
    c->cancel();
    // Waits 300 ms, well past the 50 ms limit, so a timer that still fired would be seen.
    EXPECT_FALSE(testing::runUntil([&] { return !host.cancels.empty(); }, 300));
    EXPECT_TRUE(answers.received.empty());
}

}  // namespace
}  // namespace vesk
