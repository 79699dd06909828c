#pragma once
// The pure model behind every transcript view: one turn's items folded into display blocks and
// tool groups, the questions and refused actions a finished turn waits on, and a thread's tokens.
// Every function depends only on its arguments, so views call them on each redraw.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/agents/agent_usage.h"
#include "core/base/dates.h"
#include "core/threads/agent_thread.h"
#include "core/transcripts/transcript_item.h"

namespace vesk {

// The tool whose calls ask the user questions; its calls show as cards, not steps.
inline constexpr std::string_view kQuestionTool = "AskUserQuestion";

// A run of consecutive tool calls shown as one unit.
struct ToolGroup {
    // The worst of its steps: `refused`: the agent's tool refused a step, none failed;
    // `stopped`: a step was ended by Stop (or quitting) before it finished, none failed or refused.
    enum class Status { running, done, failed, stopped, refused };

    std::vector<ToolCall> calls;
    bool isLive = false;
    std::set<std::string> denied;  // ids of calls the agent's tool refused

    // The first call's id, or "empty".
    std::string id() const;
    Status status() const;
    const ToolCall* runningCall() const;
    const ToolCall* failedCall() const;
    bool failed(const ToolCall& call) const { return call.status == ToolCall::Status::failed && !denied.contains(call.id); }
    int failures() const;
    std::optional<Date> startedAt() const;
    std::optional<Date> finishedAt() const;
    std::optional<double> duration() const;
    int stepIndex() const;

    // Wording: "Reading main.c" while it runs, one symbol per step (at most six), and the
    // one-sentence summary once it is done.
    std::string liveTitle() const;
    std::vector<std::string> stepSymbols() const;
    std::string summary() const;

    bool operator==(const ToolGroup&) const = default;
};

class ThreadBlock {
public:
    enum class Kind { message, tools, changes, notice, problem };

    static ThreadBlock message(AssistantMessage value) { return {Kind::message, std::move(value)}; }
    static ThreadBlock tools(ToolGroup value) { return {Kind::tools, std::move(value)}; }
    static ThreadBlock changes(ChangeSet value) { return {Kind::changes, std::move(value)}; }
    static ThreadBlock notice(TranscriptNote value) { return {Kind::notice, std::move(value)}; }
    static ThreadBlock problem(TranscriptNote value) { return {Kind::problem, std::move(value)}; }

    Kind kind() const { return kind_; }
    // Stable across redraws: "text:", "tools:", "changes:" (upper-case UUID), "notice:", "problem:".
    std::string id() const;

    const AssistantMessage* message() const { return std::get_if<AssistantMessage>(&payload_); }
    const ToolGroup* tools() const { return std::get_if<ToolGroup>(&payload_); }
    const ChangeSet* changes() const { return std::get_if<ChangeSet>(&payload_); }
    // The note of a notice or a problem.
    const TranscriptNote* note() const { return std::get_if<TranscriptNote>(&payload_); }

    bool operator==(const ThreadBlock&) const = default;

private:
    using Payload = std::variant<AssistantMessage, ToolGroup, ChangeSet, TranscriptNote>;
    ThreadBlock(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    Payload payload_;
};

// A question the agent asked through its question tool.
struct AgentQuestion {
    std::string id;  // the call's id, ":" and the entry's position
    std::string text;
    std::vector<std::string> options;  // at most 4

    static std::vector<AgentQuestion> questions(const ToolCall& call);
    bool operator==(const AgentQuestion&) const = default;
};

// What a thread's last finished turn waits for from the user.
struct TurnRequest {
    std::vector<AgentQuestion> questions;
    std::vector<PermissionDenial> denials;
    int unnamedDenials = 0;

    // None unless the turn is the last, completed and unanswered, and asked or was refused something.
    static std::optional<TurnRequest> pending(const AgentTurn& turn, bool isLast);
    bool operator==(const TurnRequest&) const = default;
};

struct ThreadMilestone {
    std::string title;
    Date at;
    bool operator==(const ThreadMilestone&) const = default;
};

struct ThreadTimeline {
    static std::vector<ThreadBlock> blocks(const std::vector<TranscriptItem>& items, bool live,
                                           const std::set<std::string>& denied);
    // The ids of the turn's described denials, for its stored blocks.
    static std::set<std::string> deniedCalls(const AgentTurn& turn);
    // The turn's tool calls that failed, refused ones not counted.
    static int failedSteps(const AgentTurn& turn);
    // "1 step failed", "3 steps failed".
    static std::string failedStepsText(int count);
    // Input plus output tokens over all turns.
    static std::int64_t tokens(const AgentThread& thread);
    // Every finished tool group of the thread with its summary and time.
    static std::vector<ThreadMilestone> milestones(const AgentThread& thread);
};

}  // namespace vesk
