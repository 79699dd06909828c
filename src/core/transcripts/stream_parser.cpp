#include "core/transcripts/stream_parser.h"

#include <algorithm>
#include <stdexcept>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"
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

// The longest reason a retry notice shows, in characters.
constexpr std::size_t kReasonLimit = 160;

// A reason the tool gave, as one line of valid UTF-8 without control characters, cut to the limit.
std::string shownReason(std::string_view reason) {
    std::string text;
    for (std::size_t at = 0; at < reason.size();) {
        const char* character = reason.data() + at;
        gunichar c =
            *character == '\0' ? 0 : g_utf8_get_char_validated(character, static_cast<gssize>(reason.size() - at));
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            text += "\uFFFD";
            ++at;
            continue;
        }
        auto length = c == 0 ? 1 : static_cast<std::size_t>(g_utf8_next_char(character) - character);
        if (g_unichar_iscntrl(c)) text += ' ';
        else text.append(character, length);
        at += length;
    }
    text = unicode::collapsedWhiteSpace(text);
    if (graphemes::count(text) <= kReasonLimit) return text;
    return std::string(graphemes::prefix(text, kReasonLimit - 1)) + "\u2026";
}

// "Retrying: " + the reason + ", attempt n of m" (without the count when the line has none); `counted`
// names what the tool counts.
std::string retryText(std::string reason, std::optional<std::int64_t> attempt, std::optional<std::int64_t> of,
                      std::string_view counted = "attempt") {
    reason = shownReason(reason);
    while (reason.ends_with('.')) reason.pop_back();
    std::string text = "Retrying: " + (reason.empty() ? std::string("the model call failed") : std::move(reason));
    if (attempt) {
        text += ", " + std::string(counted) + " " + std::to_string(*attempt);
        if (of) text += " of " + std::to_string(*of);
    }
    return text;
}

std::optional<std::int64_t> wholeMember(const Json& object, std::string_view key) {
    const Json* value = json::member(object, key);
    return value ? stored::wholeNumber(*value) : std::nullopt;
}

// claude's retry of a failed model call: {"subtype":"api_retry","attempt","max_retries","error_status","error"}.
std::optional<AgentStreamEvent> claudeRetry(const Json& line) {
    const std::string* subtype = stringMember(line, "subtype");
    if (!subtype || *subtype != "api_retry") return std::nullopt;
    const std::string* error = stringMember(line, "error");
    auto status = wholeMember(line, "error_status");
    // A refused sign-in is not retried: the run ends with the failure instead.
    if (status == 401 || status == 403) return std::nullopt;
    std::string reason;
    // No HTTP status and no kind: no answer came back at all.
    if (!status && (!error || *error == "unknown")) reason = "couldn’t reach the model service";
    else if (error && *error == "authentication_failed") reason = "the model service refused the sign-in";
    else if (error && *error == "rate_limit") reason = "the model service is limiting requests";
    else if (error && *error == "overloaded") reason = "the model service is overloaded";
    else if (error) {
        reason = *error;
        std::replace(reason.begin(), reason.end(), '_', ' ');
    } else {
        reason = "the model call failed";
    }
    if (status) reason += " (HTTP " + std::to_string(*status) + ")";
    return AgentStreamEvent::retrying(retryText(std::move(reason), wholeMember(line, "attempt"), wholeMember(line, "max_retries")));
}

struct CodexReconnect {
    std::string reason;
    std::optional<std::int64_t> attempt, of;
};

// codex's "Reconnecting... 2/5 (reason)" error line, or "Reconnecting... waiting for network (reason)"
// without a count. It counts reconnections of one model call: before each one it retries the
// request itself, unreported (five requests to a line when the server answers 500).
std::optional<CodexReconnect> codexReconnect(const Json& line) {
    const std::string* message = stringMember(line, "message");
    if (!message || !message->starts_with("Reconnecting")) return std::nullopt;
    std::string_view rest = *message;
    std::optional<std::int64_t> attempt, of;
    std::size_t space = rest.find(' ');
    std::size_t slash = rest.find('/');
    if (space != std::string_view::npos && slash != std::string_view::npos && slash > space) {
        try {
            attempt = std::stoll(std::string(rest.substr(space + 1, slash - space - 1)));
            of = std::stoll(std::string(rest.substr(slash + 1)));
        } catch (const std::exception&) {
            attempt = of = std::nullopt;
        }
    }
    std::string reason;
    std::size_t open = rest.find('(');
    std::size_t close = rest.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
        reason = std::string(rest.substr(open + 1, close - open - 1));
    }
    return CodexReconnect{std::move(reason), attempt, of};
}

}  // namespace

std::vector<AgentStreamEvent> AgentStreamParser::events(const Json& line) {
    const std::string* type = stringMember(line, "type");
    if (!type) return {};
    if (provider_ == AgentProvider::codex) return *type == "error" ? codexError(line) : codexEvents(line, *type);
    return claudeEvents(line, *type);
}

std::vector<AgentStreamEvent> AgentStreamParser::codexError(const Json& line) {
    auto reconnect = codexReconnect(line);
    if (!reconnect) return {};
    ++reconnections;
    // codex counts from 1 again for each model call, and not at all while it waits for the network:
    // the notice counts the run's reconnections, with codex's limit while the two counts agree.
    bool agrees = reconnect->attempt == reconnections;
    return {AgentStreamEvent::retrying(
        retryText(std::move(reconnect->reason), reconnections, agrees ? reconnect->of : std::nullopt, "reconnection"))};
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
    if (type == "system") {
        if (auto retry = claudeRetry(object)) out.push_back(std::move(*retry));
    } else if (type == "stream_event") {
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
