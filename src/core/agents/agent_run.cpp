/*
 * Holds the state of one run and decides when its changes reach observers. Events are folded into
 * pendingItems at once, but a batch of text pieces alone waits there until flushStreaming copies
 * it to the published items, so a fast stream does not publish on each piece.
 */
#include "core/agents/agent_run.h"

#include "core/base/identifiers.h"
#include "core/process/child_process.h"
#include "core/text/graphemes.h"
#include "core/transcripts/transcript_reducer.h"

namespace vesk {

bool isCancellation(const std::exception_ptr& error) {
    try {
        // The type can be tested only by throwing it again; the pointer must not be null, as it is
        // in a successful Outcome.
        std::rethrow_exception(error);
    } catch (const AgentCancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string_view rawValue(AgentRunStatus status) {
    switch (status) {
    case AgentRunStatus::running: return "running";
    case AgentRunStatus::completed: return "completed";
    case AgentRunStatus::failed: return "failed";
    case AgentRunStatus::cancelled: return "cancelled";
    }
    return "running";
}

AgentRun::AgentRun(const AgentRequest& request)
    : id(newUUID()),
      provider(request.provider),
      profile(request.profile),
      access(request.access),
      projectPath(request.workingDirectory.string()),
      prompt(request.prompt),
      isAnalysis(request.profile != AgentProfile::task || request.ephemeral),
      requestedModel(request.model),
      effort(request.effort),
      priorSessionUsage(request.priorSessionUsage),
      startedAt(now()),
      sessionID(request.sessionID),
      onFinish(request.onFinish),
      parser(request.provider),
      onComplete(request.onComplete) {}

AgentRun::~AgentRun() = default;

bool AgentRun::apply(const std::vector<AgentStreamEvent>& incoming) {
    if (incoming.empty()) return false;
    itemsChanged = true;
    Date at = now();
    bool onlyPieces = true;
    for (const auto& event : incoming) {
        onlyPieces = onlyPieces && event.isAppendingPiece();
        TranscriptReducer::apply(event, pendingItems, at);
    }
    // itemsChanged stays set here, which is what tells the next flushStreaming to publish; a batch
    // with any other event publishes the earlier held pieces too.
    if (onlyPieces) return true;
    if (itemsChanged) {
        itemsChanged = false;
        items.set(pendingItems);
    }
    return false;
}

void AgentRun::activity(const std::string& text) {
    events.update([&](std::vector<AgentActivity>& lines) {
        lines.push_back({newUUID(), now(), std::string(graphemes::prefix(text, activityTextLimit))});
        // The oldest lines go first: at 501 lines one is erased from the front.
        if (lines.size() > activityLimit) lines.erase(lines.begin(), lines.end() - activityLimit);
    });
}

void AgentRun::flushStreaming() {
    flushScheduled = false;
    if (itemsChanged) {
        itemsChanged = false;
        items.set(pendingItems);
    }
    // Once the run has ended streaming is false, and a late flush leaves output and thinking as
    // they are.
    if (streaming) {
        output.set(streamingText);
        thinking.set(streamingThinking);
    }
}

}  // namespace vesk
