#pragma once
// Turns each decoded line of an agent's stream into stream events. One parser per run (or per
// replayed turn): it gives the streamed and the completed forms of a claude block the same id,
// so the whole text replaces the streamed pieces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/json.h"
#include "core/records/agent_types.h"
#include "core/transcripts/stream_event.h"

namespace vesk {

class AgentStreamParser {
public:
    explicit AgentStreamParser(AgentProvider provider) : provider_(provider) {}

    AgentProvider provider() const { return provider_; }

    // The events of one line, in the order the line lists their sources. None for a line
    // without a string "type"; never throws.
    std::vector<AgentStreamEvent> events(const Json& line);

    // codex lines other than its errors need no state.
    static std::vector<AgentStreamEvent> codexEvents(const Json& object, std::string_view type);

private:
    struct StreamedBlock {
        std::int64_t index;
        std::string kind;
    };

    // A reconnection notice, counted over the run.
    std::vector<AgentStreamEvent> codexError(const Json& line);
    std::vector<AgentStreamEvent> claudeEvents(const Json& object, std::string_view type);
    void streamEvent(const Json& event, std::vector<AgentStreamEvent>& out);
    void assistantMessage(const Json& message, const Json& content, std::vector<AgentStreamEvent>& out);
    std::string madeUpMessageID();
    // Registers a streamed block and returns the current message id.
    const std::string& record(std::int64_t index, std::string_view kind);
    std::string completedBlockID(const std::string& message, const std::string& kind);

    AgentProvider provider_;
    std::int64_t messageCount = 0;
    std::int64_t reconnections = 0;
    std::optional<std::string> messageID;
    std::unordered_map<std::string, std::vector<StreamedBlock>> streamedBlocks;
    std::unordered_map<std::string, std::unordered_map<std::string, std::int64_t>> completedBlocks;
};

}  // namespace vesk
