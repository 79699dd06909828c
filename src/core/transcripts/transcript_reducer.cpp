#include "core/transcripts/transcript_reducer.h"

#include <string>

namespace vesk {
namespace {

using Items = std::vector<TranscriptItem>;

// The payload of the last item of a case whose id matches, searched from the end.
template <typename Payload, typename Access>
Payload* lastWithID(Items& items, const std::string& id, Access access) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Payload* payload = access(*it);
        if (payload && payload->id == id) return payload;
    }
    return nullptr;
}

void applyText(AgentStreamEvent::Text& event, Items& items) {
    auto* message = lastWithID<AssistantMessage>(items, event.id, [](TranscriptItem& i) { return i.assistantText(); });
    if (message) {
        if (event.append) message->text += event.text;
        else message->text = std::move(event.text);
        message->isStreaming = event.append;
    } else if (!event.text.empty()) {
        items.emplace_back(AssistantMessage{std::move(event.id), std::move(event.text), event.append});
    }
}

void applyThinking(AgentStreamEvent::Thinking& event, Items& items) {
    auto* note = lastWithID<ThinkingNote>(items, event.id, [](TranscriptItem& i) { return i.thinking(); });
    if (note) {
        if (event.append) note->text += event.text;
        else if (!event.text.empty()) note->text = std::move(event.text);
    } else if (!event.text.empty()) {
        items.emplace_back(ThinkingNote{std::move(event.id), std::move(event.text)});
    }
}

void applyTool(ToolCall& call, Items& items, std::optional<Date> at) {
    auto* existing = lastWithID<ToolCall>(items, call.id, [](TranscriptItem& i) { return i.toolCall(); });
    if (existing) {
        bool wasRunning = existing->status == ToolCall::Status::running;
        existing->merge(std::move(call));
        if (wasRunning && existing->status != ToolCall::Status::running && !existing->finishedAt) {
            existing->finishedAt = at;
        }
        return;
    }
    if (call.name.empty()) {
        call.name = "tool";
        if (call.summary.empty()) call.summary = "Tool";
    }
    if (!call.startedAt) call.startedAt = at;
    if (call.status != ToolCall::Status::running && !call.finishedAt) call.finishedAt = at;
    items.emplace_back(std::move(call));
}

void applyFinalText(std::string& text, Items& items) {
    if (text.empty()) return;
    for (const auto& item : items) {
        if (item.assistantText()) return;
    }
    items.emplace_back(AssistantMessage{"result", std::move(text), false});
}

void applyEnded(const AgentStreamEvent::Ended& end, Items& items, std::optional<Date> at) {
    auto closed = end.stopped ? ToolCall::Status::stopped : end.success ? ToolCall::Status::done : ToolCall::Status::failed;
    for (auto& item : items) {
        if (auto* message = item.assistantText()) {
            message->isStreaming = false;
        } else if (auto* call = item.toolCall(); call && call->status == ToolCall::Status::running) {
            call->status = closed;
            if (!call->finishedAt) call->finishedAt = at;
        }
    }
}

}  // namespace

void TranscriptReducer::apply(AgentStreamEvent event, Items& items, std::optional<Date> at) {
    std::visit(
        [&](auto& payload) {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, AgentStreamEvent::Text>) {
                applyText(payload, items);
            } else if constexpr (std::is_same_v<Payload, AgentStreamEvent::Thinking>) {
                applyThinking(payload, items);
            } else if constexpr (std::is_same_v<Payload, AgentStreamEvent::Tool>) {
                applyTool(payload.call, items, at);
            } else if constexpr (std::is_same_v<Payload, AgentStreamEvent::FinalText>) {
                applyFinalText(payload.text, items);
            } else if constexpr (std::is_same_v<Payload, AgentStreamEvent::Notice>) {
                if (payload.retry && !items.empty() && items.back().notice() &&
                    items.back().notice()->isRetry()) {
                    items.back().notice()->text = std::move(payload.text);
                    return;
                }
                std::string id = std::string(payload.retry ? "retry" : "n") + std::to_string(items.size());
                items.push_back(TranscriptItem::notice({std::move(id), std::move(payload.text)}));
            } else if constexpr (std::is_same_v<Payload, AgentStreamEvent::Error>) {
                std::string id = "e" + std::to_string(items.size());
                items.push_back(TranscriptItem::error({std::move(id), std::move(payload.text)}));
            } else {
                applyEnded(payload, items, at);
            }
        },
        event.value);
}

}  // namespace vesk
