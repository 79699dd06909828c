#pragma once
// What an agent did during one turn, in one form for both tools: its messages, thinking, tool
// calls, the turn's file changes, notices and errors. Plain values with their stored JSON form;
// reading a stored form is strict and throws a Json::exception on a missing or mistyped key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"
#include "core/transcripts/change_set.h"
#include "core/transcripts/file_patch.h"

namespace vesk {

struct AssistantMessage {
    std::string id;
    std::string text;
    bool isStreaming = false;

    bool operator==(const AssistantMessage&) const = default;
};

struct ThinkingNote {
    std::string id;
    std::string text;

    bool operator==(const ThinkingNote&) const = default;
};

// One notice or error line; the item's kind tells which.
struct TranscriptNote {
    std::string id;
    std::string text;

    // A notice of a model call the tool is retrying has an id with this prefix.
    bool isRetry() const { return id.starts_with("retry"); }

    bool operator==(const TranscriptNote&) const = default;
};

struct ToolCall {
    enum class Kind { shell, fileChange, read, search, web, mcp, todo, agent, other };
    // `stopped`: still running when the user stopped the task or Vesk quit.
    enum class Status { running, done, failed, stopped };

    struct FileTarget {
        std::string path;
        // "write" or "update" for claude tools, codex's change kind as given.
        std::optional<std::string> change;

        bool operator==(const FileTarget&) const = default;
    };

    // The agent's own call id; later sightings of the call carry the same id.
    std::string id;
    Kind kind = Kind::other;
    // Empty while only the call's result is known.
    std::string name;
    std::string summary;
    std::string inputPreview;
    Status status = Status::running;
    std::optional<std::string> resultPreview;
    std::optional<std::int64_t> exitCode;
    std::vector<FileTarget> files;
    std::vector<FilePatch> patches;
    std::optional<Date> startedAt;
    std::optional<Date> finishedAt;

    // Folds a later sighting of the same call into this one.
    void merge(ToolCall later);

    bool operator==(const ToolCall&) const = default;
};

std::string_view rawValue(ToolCall::Kind kind);
std::string_view rawValue(ToolCall::Status status);
std::optional<ToolCall::Kind> toolCallKind(std::string_view raw);
std::optional<ToolCall::Status> toolCallStatus(std::string_view raw);

class TranscriptItem {
public:
    enum class Kind { assistantText, toolCall, thinking, changeSet, notice, error };

    TranscriptItem(AssistantMessage message) : kind_(Kind::assistantText), payload_(std::move(message)) {}
    TranscriptItem(ToolCall call) : kind_(Kind::toolCall), payload_(std::move(call)) {}
    TranscriptItem(ThinkingNote note) : kind_(Kind::thinking), payload_(std::move(note)) {}
    TranscriptItem(ChangeSet changes) : kind_(Kind::changeSet), payload_(std::move(changes)) {}
    static TranscriptItem notice(TranscriptNote note) { return TranscriptItem(Kind::notice, std::move(note)); }
    static TranscriptItem error(TranscriptNote note) { return TranscriptItem(Kind::error, std::move(note)); }

    Kind kind() const { return kind_; }
    // The kind's prefix ("text:", "tool:", "thinking:", "changes:", "notice:", "error:") and the payload's id.
    std::string id() const;

    // The payload when the item is of that case, else nullptr.
    AssistantMessage* assistantText() { return kind_ == Kind::assistantText ? &std::get<AssistantMessage>(payload_) : nullptr; }
    const AssistantMessage* assistantText() const { return const_cast<TranscriptItem*>(this)->assistantText(); }
    ToolCall* toolCall() { return kind_ == Kind::toolCall ? &std::get<ToolCall>(payload_) : nullptr; }
    const ToolCall* toolCall() const { return const_cast<TranscriptItem*>(this)->toolCall(); }
    ThinkingNote* thinking() { return kind_ == Kind::thinking ? &std::get<ThinkingNote>(payload_) : nullptr; }
    const ThinkingNote* thinking() const { return const_cast<TranscriptItem*>(this)->thinking(); }
    ChangeSet* changeSet() { return kind_ == Kind::changeSet ? &std::get<ChangeSet>(payload_) : nullptr; }
    const ChangeSet* changeSet() const { return const_cast<TranscriptItem*>(this)->changeSet(); }
    TranscriptNote* notice() { return kind_ == Kind::notice ? &std::get<TranscriptNote>(payload_) : nullptr; }
    const TranscriptNote* notice() const { return const_cast<TranscriptItem*>(this)->notice(); }
    TranscriptNote* error() { return kind_ == Kind::error ? &std::get<TranscriptNote>(payload_) : nullptr; }
    const TranscriptNote* error() const { return const_cast<TranscriptItem*>(this)->error(); }

    bool operator==(const TranscriptItem&) const = default;

private:
    using Payload = std::variant<AssistantMessage, ToolCall, ThinkingNote, ChangeSet, TranscriptNote>;
    TranscriptItem(Kind kind, TranscriptNote note) : kind_(kind), payload_(std::move(note)) {}

    Kind kind_;
    Payload payload_;
};

// The stored "type" of each kind: "text", "tool", "thinking", "changes", "notice", "error".
std::string_view rawValue(TranscriptItem::Kind kind);
std::optional<TranscriptItem::Kind> transcriptItemKind(std::string_view raw);

// The change set of the first "changes" item, or nullptr.
const ChangeSet* changeSet(const std::vector<TranscriptItem>& items);
// The messages of all assistant text items, in order.
std::vector<AssistantMessage> assistantMessages(const std::vector<TranscriptItem>& items);

void to_json(Json& out, const AssistantMessage& message);
void from_json(const Json& in, AssistantMessage& message);
void to_json(Json& out, const ThinkingNote& note);
void from_json(const Json& in, ThinkingNote& note);
void to_json(Json& out, const TranscriptNote& note);
void from_json(const Json& in, TranscriptNote& note);
void to_json(Json& out, const ToolCall::FileTarget& target);
void from_json(const Json& in, ToolCall::FileTarget& target);
void to_json(Json& out, const ToolCall& call);
void from_json(const Json& in, ToolCall& call);
// {"type": kind, "value": payload}.
void to_json(Json& out, const TranscriptItem& item);

}  // namespace vesk

namespace nlohmann {
// TranscriptItem has no empty state, so it is read through this serializer.
template <>
struct adl_serializer<vesk::TranscriptItem> {
    static vesk::TranscriptItem from_json(const json& in);
    static void to_json(json& out, const vesk::TranscriptItem& item) { vesk::to_json(out, item); }
};
}  // namespace nlohmann
