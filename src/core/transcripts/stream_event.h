#pragma once
// One normalised event of either tool's stream, folded into a transcript by TranscriptReducer.

#include <string>
#include <variant>

#include "core/transcripts/transcript_item.h"

namespace vesk {

struct AgentStreamEvent {
    // Assistant text of block `id`: with `append` a piece to add, without it the block's whole text.
    struct Text {
        std::string id;
        std::string text;
        bool append = false;
        bool operator==(const Text&) const = default;
    };
    // The agent's visible thinking, same rules as Text.
    struct Thinking {
        std::string id;
        std::string text;
        bool append = false;
        bool operator==(const Thinking&) const = default;
    };
    // A new call, or a later sighting of a call with the same id.
    struct Tool {
        ToolCall call;
        bool operator==(const Tool&) const = default;
    };
    struct FinalText {
        std::string text;
        bool operator==(const FinalText&) const = default;
    };
    // With `retry`, a note that the tool is retrying a failed model call; a later retry note
    // replaces it while nothing else came in between.
    struct Notice {
        std::string text;
        bool retry = false;
        bool operator==(const Notice&) const = default;
    };
    struct Error {
        std::string text;
        bool operator==(const Error&) const = default;
    };
    // The end of a run; with `stopped`, a stop by the user or by quitting.
    struct Ended {
        bool success = false;
        bool stopped = false;
        bool operator==(const Ended&) const = default;
    };

    using Value = std::variant<Text, Thinking, Tool, FinalText, Notice, Error, Ended>;
    Value value;

    static AgentStreamEvent text(std::string id, std::string text, bool append) {
        return {Text{std::move(id), std::move(text), append}};
    }
    static AgentStreamEvent thinking(std::string id, std::string text, bool append) {
        return {Thinking{std::move(id), std::move(text), append}};
    }
    static AgentStreamEvent tool(ToolCall call) { return {Tool{std::move(call)}}; }
    static AgentStreamEvent finalText(std::string text) { return {FinalText{std::move(text)}}; }
    static AgentStreamEvent notice(std::string text) { return {Notice{std::move(text)}}; }
    static AgentStreamEvent retrying(std::string text) { return {Notice{std::move(text), true}}; }
    static AgentStreamEvent error(std::string text) { return {Error{std::move(text)}}; }
    static AgentStreamEvent ended(bool success) { return {Ended{success}}; }
    static AgentStreamEvent stopped() { return {Ended{false, true}}; }

    // True for a Text or Thinking piece that appends.
    bool isAppendingPiece() const {
        if (auto* t = std::get_if<Text>(&value)) return t->append;
        if (auto* t = std::get_if<Thinking>(&value)) return t->append;
        return false;
    }

    bool operator==(const AgentStreamEvent&) const = default;
};

}  // namespace vesk
