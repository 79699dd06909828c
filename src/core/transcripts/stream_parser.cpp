#include "core/transcripts/stream_parser.h"

#include "core/base/identifiers.h"
#include "core/transcripts/stored_json.h"
#include "core/transcripts/tool_descriptions.h"

namespace vesk {
namespace {

const std::string* stringMember(const Json& object, std::string_view key) {
    const Json* value = json::member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// An "index" that is not a whole number counts as 0.
std::int64_t blockIndex(const Json& event) {
    const Json* value = json::member(event, "index");
    return value ? stored::wholeNumber(*value).value_or(0) : 0;
}

// The message's "content" when it is a list of objects only.
const Json* contentBlocks(const Json& line) {
    const Json* message = json::member(line, "message");
    if (!message || !message->is_object()) return nullptr;
    const Json* content = json::member(*message, "content");
    if (!content || !content->is_array()) return nullptr;
    for (const Json& block : *content) {
        if (!block.is_object()) return nullptr;
    }
    return content;
}

std::string blockID(const std::string& message, std::int64_t index) {
    std::string id = message;
    id += ':';
    id += std::to_string(index);
    return id;
}

}  // namespace

std::vector<AgentStreamEvent> AgentStreamParser::events(const Json& line) {
    const std::string* type = stringMember(line, "type");
    if (!type) return {};
    if (provider_ == AgentProvider::codex) return codexEvents(line, *type);
    return claudeEvents(line, *type);
}

std::vector<AgentStreamEvent> AgentStreamParser::codexEvents(const Json& object, std::string_view type) {
    if (!type.starts_with("item.") || !object.is_object() || object.empty()) return {};
    const Json* item = json::member(object, "item");
    if (!item || !item->is_object()) return {};
    const std::string* itemType = stringMember(*item, "type");
    if (!itemType) return {};
    const std::string* id = stringMember(*item, "id");
    bool completed = type == "item.completed";
    std::vector<AgentStreamEvent> out;
    if (*itemType == "agent_message" || *itemType == "reasoning") {
        const std::string* text = stringMember(*item, "text");
        if (!text || text->empty()) return {};
        std::string blockId = id ? *id : "item";
        if (*itemType == "agent_message") out.push_back(AgentStreamEvent::text(std::move(blockId), *text, false));
        else out.push_back(AgentStreamEvent::thinking(std::move(blockId), *text, false));
    } else if (auto call = ToolDescriptions::codex(*item, completed)) {
        out.push_back(AgentStreamEvent::tool(std::move(*call)));
    }
    return out;
}

std::vector<AgentStreamEvent> AgentStreamParser::claudeEvents(const Json& object, std::string_view type) {
    std::vector<AgentStreamEvent> out;
    if (type == "stream_event") {
        const Json* event = json::member(object, "event");
        if (event && event->is_object()) streamEvent(*event, out);
    } else if (type == "assistant") {
        if (const Json* content = contentBlocks(object)) assistantMessage(json::object(object, "message"), *content, out);
    } else if (type == "user") {
        const Json* content = contentBlocks(object);
        if (!content) return out;
        std::vector<const Json*> results;
        for (const Json& block : *content) {
            const std::string* blockType = stringMember(block, "type");
            if (blockType && *blockType == "tool_result") results.push_back(&block);
        }
        const Json* toolUseResult = nullptr;
        if (results.size() == 1) {
            toolUseResult = json::member(object, "tool_use_result");
            if (!toolUseResult) toolUseResult = json::member(object, "toolUseResult");
        }
        for (const Json* block : results) {
            out.push_back(AgentStreamEvent::tool(ToolDescriptions::claudeResult(*block, toolUseResult)));
        }
    } else if (type == "result") {
        const Json* isError = json::member(object, "is_error");
        if (isError && isError->is_boolean() && isError->get<bool>()) return out;
        if (const std::string* result = stringMember(object, "result")) {
            out.push_back(AgentStreamEvent::finalText(*result));
        }
    }
    return out;
}

void AgentStreamParser::streamEvent(const Json& event, std::vector<AgentStreamEvent>& out) {
    const std::string* type = stringMember(event, "type");
    if (!type) return;
    if (*type == "message_start") {
        ++messageCount;
        const std::string* id = stringMember(json::object(event, "message"), "id");
        messageID = id ? *id : "m" + std::to_string(messageCount);
    } else if (*type == "content_block_start") {
        const Json* block = json::member(event, "content_block");
        const std::string* kind = block && block->is_object() ? stringMember(*block, "type") : nullptr;
        if (kind && (*kind == "text" || *kind == "thinking")) record(blockIndex(event), *kind);
    } else if (*type == "content_block_delta") {
        const Json* delta = json::member(event, "delta");
        if (!delta || !delta->is_object()) return;
        const std::string* deltaType = stringMember(*delta, "type");
        if (!deltaType) return;
        std::int64_t index = blockIndex(event);
        if (*deltaType == "text_delta") {
            if (const std::string* text = stringMember(*delta, "text")) {
                out.push_back(AgentStreamEvent::text(blockID(record(index, "text"), index), *text, true));
            }
        } else if (*deltaType == "thinking_delta") {
            if (const std::string* text = stringMember(*delta, "thinking")) {
                out.push_back(AgentStreamEvent::thinking(blockID(record(index, "thinking"), index), *text, true));
            }
        }
    }
}

void AgentStreamParser::assistantMessage(const Json& message, const Json& content, std::vector<AgentStreamEvent>& out) {
    std::string id;
    if (const std::string* given = stringMember(message, "id")) id = *given;
    else if (messageID) id = *messageID;
    else id = madeUpMessageID();
    for (const Json& block : content) {
        const std::string* type = stringMember(block, "type");
        if (!type) continue;
        if (*type == "text") {
            const std::string* text = stringMember(block, "text");
            out.push_back(AgentStreamEvent::text(completedBlockID(id, "text"), text ? *text : std::string(), false));
        } else if (*type == "thinking") {
            std::string blockId = completedBlockID(id, "thinking");
            const std::string* text = stringMember(block, "thinking");
            if (text && !text->empty()) out.push_back(AgentStreamEvent::thinking(std::move(blockId), *text, false));
        } else if (*type == "tool_use") {
            const std::string* callId = stringMember(block, "id");
            const std::string* name = stringMember(block, "name");
            out.push_back(AgentStreamEvent::tool(ToolDescriptions::claude(
                callId ? *callId : newUUID(), name ? *name : "tool", json::object(block, "input"))));
        }
    }
}

std::string AgentStreamParser::madeUpMessageID() {
    ++messageCount;
    return "m" + std::to_string(messageCount);
}

const std::string& AgentStreamParser::record(std::int64_t index, std::string_view kind) {
    if (!messageID) messageID = madeUpMessageID();
    auto& blocks = streamedBlocks[*messageID];
    bool known = false;
    for (const auto& block : blocks) known = known || block.index == index;
    if (!known) blocks.push_back({index, std::string(kind)});
    return *messageID;
}

std::string AgentStreamParser::completedBlockID(const std::string& message, const std::string& kind) {
    std::int64_t n = completedBlocks[message][kind]++;
    auto streamed = streamedBlocks.find(message);
    if (streamed != streamedBlocks.end()) {
        std::int64_t seen = 0;
        for (const auto& block : streamed->second) {
            if (block.kind != kind) continue;
            if (seen++ == n) return blockID(message, block.index);
        }
    }
    return message + ":" + kind + std::to_string(n);
}

}  // namespace vesk
