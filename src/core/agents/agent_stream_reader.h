#pragma once
// Reads a run's standard output, one JSON line at a time: codex's and claude's stream events, the
// transcript they fold into, the answer, the session, usage and errors, all kept on the run. A
// task's streamed text and transcript are published at most every `flushDelay`. Main loop only.

#include <chrono>
#include <string>

#include "core/agents/agent_run.h"
#include "core/base/json.h"

namespace vesk {

class AgentStreamReader {
public:
    static constexpr auto flushDelay = std::chrono::milliseconds(60);

    // `cancelGrace`: the seconds a tool stopped for a refused sign-in has before it is killed.
    explicit AgentStreamReader(double cancelGrace) : cancelGrace_(cancelGrace) {}

    // One line of the run's standard output; a line that is not a typed JSON object changes nothing.
    void consume(const std::string& line, AgentRun& run) const;
    // The message inside a JSON error text, or the text itself.
    static std::string readableError(const std::string& text);

private:
    void consumeCodex(const Json& object, const std::string& type, AgentRun& run) const;
    void consumeClaude(const Json& object, const std::string& type, AgentRun& run, const std::string& line) const;
    static void scheduleFlush(AgentRun& run);

    double cancelGrace_;
};

}  // namespace vesk
