#include "core/transcripts/transcript_item.h"

#include <array>
#include <utility>

#include "core/base/enum_names.h"
#include "core/transcripts/stored_json.h"

namespace vesk {
namespace {

constexpr auto kToolKinds = enum_names::inOrder<ToolCall::Kind::other>(
    {"shell", "fileChange", "read", "search", "web", "mcp", "todo", "agent", "other"});

constexpr auto kToolStatuses = enum_names::inOrder<ToolCall::Status::stopped>({"running", "done", "failed", "stopped"});

constexpr enum_names::Table<TranscriptItem::Kind, 6> kItemKinds{{
    {TranscriptItem::Kind::assistantText, "text"},
    {TranscriptItem::Kind::toolCall, "tool"},
    {TranscriptItem::Kind::thinking, "thinking"},
    {TranscriptItem::Kind::changeSet, "changes"},
    {TranscriptItem::Kind::notice, "notice"},
    {TranscriptItem::Kind::error, "error"},
}};

// A value the table leaves out is stored as its last.
template <typename Enum, std::size_t N>
std::string_view rawOf(const enum_names::Table<Enum, N>& table, Enum value) {
    return enum_names::nameOf(table, value, table.back().second);
}

template <typename Enum>
Enum readEnum(const Json& in, std::string_view key, std::optional<Enum> (*parse)(std::string_view)) {
    auto value = parse(stored::string(in, key));
    if (!value) stored::fail(in, "\"" + std::string(key) + "\" holds an unknown value");
    return *value;
}

}  // namespace

std::string_view rawValue(ToolCall::Kind kind) { return rawOf(kToolKinds, kind); }
std::string_view rawValue(ToolCall::Status status) { return rawOf(kToolStatuses, status); }
std::string_view rawValue(TranscriptItem::Kind kind) { return rawOf(kItemKinds, kind); }
std::optional<ToolCall::Kind> toolCallKind(std::string_view raw) { return enum_names::valueOf(kToolKinds, raw); }
std::optional<ToolCall::Status> toolCallStatus(std::string_view raw) { return enum_names::valueOf(kToolStatuses, raw); }
std::optional<TranscriptItem::Kind> transcriptItemKind(std::string_view raw) {
    return enum_names::valueOf(kItemKinds, raw);
}

void ToolCall::merge(ToolCall later) {
    if (name.empty()) {
        kind = later.kind;
        name = std::move(later.name);
    } else if (kind == Kind::other && later.kind != Kind::other && !later.name.empty()) {
        kind = later.kind;
        name = std::move(later.name);
    }
    if (!later.summary.empty()) summary = std::move(later.summary);
    if (!later.inputPreview.empty()) inputPreview = std::move(later.inputPreview);
    // A step the user stopped stays stopped when its end arrives as a failure.
    if (status != Status::stopped || later.status != Status::failed) status = later.status;
    if (later.resultPreview && (!later.resultPreview->empty() || !resultPreview)) {
        resultPreview = std::move(later.resultPreview);
    }
    if (later.exitCode) exitCode = later.exitCode;
    if (!later.files.empty()) files = std::move(later.files);
    if (!later.patches.empty()) patches = std::move(later.patches);
    if (!startedAt) startedAt = later.startedAt;
    if (later.finishedAt) finishedAt = later.finishedAt;
}

std::string TranscriptItem::id() const {
    std::string prefix(rawValue(kind_));
    prefix += ':';
    return std::visit([&](const auto& payload) { return prefix + payload.id; }, payload_);
}

const ChangeSet* changeSet(const std::vector<TranscriptItem>& items) {
    for (const auto& item : items) {
        if (auto* changes = item.changeSet()) return changes;
    }
    return nullptr;
}

std::vector<AssistantMessage> assistantMessages(const std::vector<TranscriptItem>& items) {
    std::vector<AssistantMessage> out;
    for (const auto& item : items) {
        if (auto* message = item.assistantText()) out.push_back(*message);
    }
    return out;
}

void to_json(Json& out, const AssistantMessage& message) {
    out = Json{{"id", message.id}, {"text", message.text}, {"isStreaming", message.isStreaming}};
}

void from_json(const Json& in, AssistantMessage& message) {
    message.id = stored::string(in, "id");
    message.text = stored::string(in, "text");
    message.isStreaming = stored::boolean(in, "isStreaming");
}

void to_json(Json& out, const ThinkingNote& note) { out = Json{{"id", note.id}, {"text", note.text}}; }

void from_json(const Json& in, ThinkingNote& note) {
    note.id = stored::string(in, "id");
    note.text = stored::string(in, "text");
}

void to_json(Json& out, const TranscriptNote& note) { out = Json{{"id", note.id}, {"text", note.text}}; }

void from_json(const Json& in, TranscriptNote& note) {
    note.id = stored::string(in, "id");
    note.text = stored::string(in, "text");
}

void to_json(Json& out, const ToolCall::FileTarget& target) {
    out = Json{{"path", target.path}};
    if (target.change) out["change"] = *target.change;
}

void from_json(const Json& in, ToolCall::FileTarget& target) {
    target.path = stored::string(in, "path");
    target.change = stored::optionalString(in, "change");
}

void to_json(Json& out, const ToolCall& call) {
    out = Json{{"id", call.id},
               {"kind", std::string(rawValue(call.kind))},
               {"name", call.name},
               {"summary", call.summary},
               {"inputPreview", call.inputPreview},
               {"status", std::string(rawValue(call.status))},
               {"files", call.files},
               {"patches", call.patches}};
    if (call.resultPreview) out["resultPreview"] = *call.resultPreview;
    if (call.exitCode) out["exitCode"] = *call.exitCode;
    if (call.startedAt) out["startedAt"] = stored::dateValue(*call.startedAt);
    if (call.finishedAt) out["finishedAt"] = stored::dateValue(*call.finishedAt);
}

void from_json(const Json& in, ToolCall& call) {
    call.id = stored::string(in, "id");
    call.kind = readEnum<ToolCall::Kind>(in, "kind", &toolCallKind);
    call.name = stored::string(in, "name");
    call.summary = stored::string(in, "summary");
    call.inputPreview = stored::string(in, "inputPreview");
    call.status = readEnum<ToolCall::Status>(in, "status", &toolCallStatus);
    call.resultPreview = stored::optionalString(in, "resultPreview");
    call.exitCode = stored::optionalInteger(in, "exitCode");
    call.files = stored::list<ToolCall::FileTarget>(in, "files");
    call.patches = stored::list<FilePatch>(in, "patches");
    call.startedAt = stored::optionalDate(in, "startedAt");
    call.finishedAt = stored::optionalDate(in, "finishedAt");
}

void to_json(Json& out, const TranscriptItem& item) {
    Json value;
    if (auto* message = item.assistantText()) value = *message;
    else if (auto* call = item.toolCall()) value = *call;
    else if (auto* note = item.thinking()) value = *note;
    else if (auto* changes = item.changeSet()) value = *changes;
    else if (auto* notice = item.notice()) value = *notice;
    else if (auto* error = item.error()) value = *error;
    out = Json{{"type", std::string(rawValue(item.kind()))}, {"value", std::move(value)}};
}

}  // namespace vesk

namespace nlohmann {

vesk::TranscriptItem adl_serializer<vesk::TranscriptItem>::from_json(const json& in) {
    using vesk::TranscriptItem;
    auto kind = vesk::transcriptItemKind(vesk::stored::string(in, "type"));
    if (!kind) vesk::stored::fail(in, "unknown transcript item type");
    const json& value = vesk::stored::required(in, "value");
    switch (*kind) {
    case TranscriptItem::Kind::assistantText: return value.get<vesk::AssistantMessage>();
    case TranscriptItem::Kind::toolCall: return value.get<vesk::ToolCall>();
    case TranscriptItem::Kind::thinking: return value.get<vesk::ThinkingNote>();
    case TranscriptItem::Kind::changeSet: return value.get<vesk::ChangeSet>();
    case TranscriptItem::Kind::notice: return TranscriptItem::notice(value.get<vesk::TranscriptNote>());
    case TranscriptItem::Kind::error: return TranscriptItem::error(value.get<vesk::TranscriptNote>());
    }
    vesk::stored::fail(in, "unknown transcript item type");
}

}  // namespace nlohmann
