/*
 * Stores each request as a `Call` and leaves it open until the test answers or fails it by index,
 * so the test decides when replies come and in which order. Both kinds of request end in `record`.
 */
#pragma once
// An intelligence client whose answers the test gives by hand.

#include <memory>
#include <string>
#include <vector>

#include "core/agents/agent_run.h"
#include "core/intelligence/intelligence_service.h"

namespace vesk::testing {

class FakeClient : public IntelligenceClient {
public:
    // `cancel` just sets the flag and keeps `done`, so a test can still deliver an answer after
    // the cancellation.
    struct Call : CompletionCall {
        std::string prompt;
        std::string schema;
        std::optional<std::filesystem::path> directory;
        IntelligenceOperation operation = IntelligenceOperation::general;
        Done done;
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };

    // In order of asking. Entries are not removed, so an index stays valid for the whole test.
    std::vector<std::shared_ptr<Call>> calls;

    std::shared_ptr<CompletionCall> classify(std::string prompt, std::string schema, IntelligenceOperation operation,
                                             Done done) override {
        return record(std::move(prompt), std::move(schema), std::nullopt, operation, std::move(done));
    }
    // Sets `directory`, which `classify` leaves empty; that tells the two apart afterwards.
    std::shared_ptr<CompletionCall> explore(std::string prompt, std::string schema, std::filesystem::path directory,
                                            IntelligenceOperation operation, Done done) override {
        return record(std::move(prompt), std::move(schema), std::move(directory), operation, std::move(done));
    }

    // Runs the callback before returning, and may be repeated for one call. `at` throws if that
    // request was not made yet.
    void answer(std::size_t index, const std::string& text) { calls.at(index)->done(text); }
    void fail(std::size_t index, std::exception_ptr error) { calls.at(index)->done(error); }

private:
    std::shared_ptr<CompletionCall> record(std::string prompt, std::string schema,
                                           std::optional<std::filesystem::path> directory,
                                           IntelligenceOperation operation, Done done) {
        auto call = std::make_shared<Call>();
        call->prompt = std::move(prompt);
        call->schema = std::move(schema);
        call->directory = std::move(directory);
        call->operation = operation;
        call->done = std::move(done);
        calls.push_back(call);
        return call;
    }
};

}  // namespace vesk::testing
