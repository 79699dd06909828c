#pragma once
// One live invocation of an agent tool: its status, streamed answer, transcript, activity log and
// usage, published to observers on the main thread.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/agent_request.h"
#include "core/agents/agent_usage.h"
#include "core/base/dates.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/transcripts/stream_parser.h"
#include "core/transcripts/transcript_item.h"

namespace vesk {

class ChildProcess;

enum class AgentRunStatus { running, completed, failed, cancelled };
std::string_view rawValue(AgentRunStatus status);

// Thrown to a waiting caller when its run was cancelled without a stated reason.
class AgentCancelledError : public std::runtime_error {
public:
    AgentCancelledError() : std::runtime_error("Cancelled") {}
};
// Whether `error` holds an AgentCancelledError.
bool isCancellation(const std::exception_ptr& error);

struct AgentActivity {
    std::string id;
    Date date;
    std::string text;  // at most 3,000 characters
    bool operator==(const AgentActivity&) const = default;
};

class AgentRun {
public:
    static constexpr std::size_t activityLimit = 500;
    static constexpr std::size_t activityTextLimit = 3000;
    static constexpr std::size_t thinkingLimit = 8000;

    // How the run ended: its answer text, or the error a waiting caller receives.
    struct Outcome {
        std::optional<std::string> text;
        std::exception_ptr error;
    };

    explicit AgentRun(const AgentRequest& request);
    AgentRun(const AgentRun&) = delete;
    AgentRun& operator=(const AgentRun&) = delete;
    ~AgentRun();

    // Fixed at creation.
    const std::string id;
    const AgentProvider provider;
    const AgentProfile profile;
    const AgentAccess access;
    const std::string projectPath;
    const std::string prompt;
    const bool isAnalysis;
    const std::optional<std::string> requestedModel;
    const std::optional<std::string> effort;
    const AgentUsage priorSessionUsage;
    const Date startedAt;

    // Published.
    Published<std::optional<std::string>> sessionID;
    Published<AgentRunStatus> status{AgentRunStatus::running};
    Published<std::string> output;
    Published<std::string> thinking;
    Published<std::vector<AgentActivity>> events;
    Published<std::vector<TranscriptItem>> items;
    Published<std::optional<std::string>> error;
    Published<std::optional<std::string>> notice;
    Published<std::optional<std::string>> model;
    Published<AgentUsage> usage;
    Published<std::optional<Date>> finishedAt;

    bool isFinished() const { return status.get() != AgentRunStatus::running; }

    // Folds events into the transcript; true when publishing was deferred to the next flush.
    bool apply(const std::vector<AgentStreamEvent>& events);
    // Appends a line to the activity log.
    void activity(const std::string& text);
    // Publishes deferred transcript and streamed text.
    void flushStreaming();

    // Working state, kept by the runtime.
    std::string finalMessage;
    std::shared_ptr<ChildProcess> child;
    std::function<void(const Outcome&)> continuation;
    std::optional<Outcome> result;
    std::vector<std::filesystem::path> temporaryFiles;     // removed, folders with what they hold, when the run ends
    std::optional<std::filesystem::path> temporaryFolder;  // the run's own TMPDIR, one of temporaryFiles
    std::function<void()> onFinish;
    bool receivedSuccess = false;
    bool turnFailed = false;
    // The commands codex finished this turn, and those its sandbox could not start.
    struct CommandTally {
        int finished = 0;
        int blocked = 0;
        std::optional<std::string> reason;
    } commands;
    std::optional<std::string> lastError;
    std::optional<std::string> itemError;
    std::optional<std::string> inputFailure;
    bool closesInputOnResult = false;
    bool streaming = false;
    std::string streamingText;
    std::string streamingThinking;
    bool flushScheduled = false;
    OwnedTimer flushTimer;
    AgentStreamParser parser;
    std::vector<TranscriptItem> pendingItems;
    bool itemsChanged = false;
    std::function<void(const std::shared_ptr<AgentRun>&)> onComplete;
};

}  // namespace vesk
