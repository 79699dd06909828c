#pragma once
// Reads the agents' session logs as little as possible: a session's id, folder, start, first
// request and titles, and the codex session index's thread names.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk {

struct SessionLogHeader {
    std::string sessionID;
    std::string cwd;
    std::string firstMessage;  // preview of the first request, "" when there was none
    std::optional<std::string> firstLine;
    std::optional<Date> startedAt;
    bool operator==(const SessionLogHeader&) const = default;
};

struct SessionLogTitles {
    std::optional<std::string> custom;
    std::optional<std::string> generated;
    std::optional<std::string> summary;

    // Takes the title a "custom-title", "ai-title" or "summary" record carries; blank ones change nothing.
    void absorb(const Json& record);
    bool isEmpty() const { return !custom && !generated && !summary; }
    bool operator==(const SessionLogTitles&) const = default;
};

// As the discovery cache stores them (dates as seconds since 2001); readers throw on a bad shape.
Json toJson(const SessionLogHeader& header);
Json toJson(const SessionLogTitles& titles);
SessionLogHeader sessionLogHeaderFromJson(const Json& json);
SessionLogTitles sessionLogTitlesFromJson(const Json& json);

namespace SessionLogParser {

struct Outcome {
    enum class Kind { session, notConversation, unreadable };
    Kind kind = Kind::unreadable;
    SessionLogHeader header;
    SessionLogTitles titles;
};

constexpr std::size_t kMaxLine = 8 * 1024 * 1024;
constexpr std::int64_t kCodexHeaderBytes = 1024000;
constexpr std::int64_t kClaudeHeaderBytes = 512000;
constexpr std::int64_t kClaudeTailBytes = 262144;
constexpr std::int64_t kThreadIndexBytes = 64 * 1024 * 1024;

Outcome codex(const std::string& path);
Outcome claude(const std::string& path);
// Titles in the byte range [from, to) of a claude log; a line cut by `from` is dropped.
SessionLogTitles claudeTitles(const std::string& path, std::int64_t from, std::int64_t to);
// Session id to thread name from the codex session index; later lines win.
std::map<std::string, std::string> codexThreadNames(const std::string& path);
// An ISO 8601 date and time text, with or without fractional seconds; nothing for anything else.
std::optional<Date> date(const Json& value);
bool isUUID(std::string_view text);

}  // namespace SessionLogParser
}  // namespace vesk
