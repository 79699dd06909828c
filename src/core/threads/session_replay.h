#pragma once
// Rebuilds turns from an agent tool's own session log (one JSON object per line), reading only
// the tail of the log.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/agent_usage.h"
#include "core/records/agent_types.h"
#include "core/threads/agent_thread.h"
#include "core/transcripts/stream_parser.h"

namespace vesk {

struct SessionTranscript {
    std::vector<AgentTurn> turns;
    bool omitsEarlierTurns = false;
    std::int64_t size = 0;
    double modified = 0;  // seconds since 1970
};

class SessionTranscriptReader {
public:
    static constexpr std::int64_t kByteLimit = 8388608;
    static constexpr std::size_t kTurnLimit = 60;

    // Nothing when the log is missing, a link, not a regular file or unreadable.
    static std::optional<SessionTranscript> read(const std::string& path, AgentProvider provider,
                                                 std::int64_t byteLimit = kByteLimit, std::size_t turnLimit = kTurnLimit);

    // The tool calls of a codex log's last turn that its `--json` stream left out (a command its
    // sandbox blocked, a patch that failed to apply): calls and outputs with no item of their own.
    static std::vector<ToolCall> unreportedCodexCalls(const std::string& path, std::int64_t byteLimit = kByteLimit);
    // The log of a codex session under `codexHome`/sessions, looked for in the newest day folders.
    static std::optional<std::string> codexLog(const std::filesystem::path& codexHome, const std::string& sessionID);

    // Consumes a log line by line.
    class Builder {
    public:
        explicit Builder(AgentProvider provider);
        void consume(std::string_view line);
        std::vector<AgentTurn> finish();

    private:
        void open(const std::string& prompt, std::optional<Date> at);
        void close(std::optional<AgentTurn::Status> status, std::optional<Date> at);
        void apply(const std::vector<AgentStreamEvent>& events, std::optional<Date> at);
        void userPrompt(const std::string& text, std::optional<Date> at);
        void claudePrompt(const std::string& text, std::optional<Date> at);
        void consumeCodex(const Json& line, std::optional<Date> at);
        void consumeClaude(const Json& line, std::optional<Date> at);
        void codexItem(const Json& item, std::optional<Date> at);

        AgentProvider provider_;
        std::vector<AgentTurn> turns_;
        std::optional<AgentTurn> current_;
        AgentStreamParser parser_;
        AgentUsage totalUsage_;
        AgentUsage turnBaseUsage_;
        std::map<std::string, AgentUsage> messageUsage_;
        std::int64_t legacyCount_ = 0;
    };
};

}  // namespace vesk
