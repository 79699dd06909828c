#pragma once
// A stored conversation with an agent tool: its folder or page, the tool, the tool's own session
// and its turns. The JSON form of AgentThread is the thread file: dates as seconds since 2001,
// UUIDs in upper case; reading is strict and throws a Json::exception on any malformed record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/agent_usage.h"
#include "core/base/dates.h"
#include "core/base/json.h"
#include "core/records/agent_types.h"
#include "core/threads/comparison_record.h"
#include "core/transcripts/transcript_item.h"

namespace vesk {

struct PageReference {
    std::string url;
    std::string title;
    bool operator==(const PageReference&) const = default;
};

// The reading block sent with a task.
struct SentReading {
    std::string block;
    std::int64_t count = 0;
    bool operator==(const SentReading&) const = default;
};

struct TurnRouting {
    enum class Method { automatic, deepSearch, chosen };
    struct Alternate {
        std::string projectID;
        std::string name;
        std::string reason;
        bool operator==(const Alternate&) const = default;
    };

    Method method = Method::automatic;
    std::optional<std::string> projectID;
    std::string destination;
    std::string reason;
    std::optional<double> confidence;
    std::vector<Alternate> alternates;

    // The one-line routing note; none when the user chose the project.
    std::optional<std::string> note() const;
    bool operator==(const TurnRouting&) const = default;
};

struct AgentTurn {
    enum class Status { running, completed, failed, cancelled, interrupted };
    enum class Origin { vesk, log };

    std::string id;
    std::string prompt;
    std::optional<std::string> attachment;
    std::optional<std::string> context;
    std::optional<std::string> note;
    std::optional<TurnRouting> routing;
    AgentAccess access = AgentAccess::readOnly;
    Origin origin = Origin::vesk;
    Date startedAt{};
    std::optional<Date> finishedAt;
    Status status = Status::running;
    std::vector<TranscriptItem> items;
    std::optional<AgentUsage> usage;
    std::optional<std::string> model;
    std::optional<Date> answeredAt;
    std::optional<std::vector<std::string>> images;
    std::optional<SentReading> reading;
    // Vesk's own follow-up that carries out what the user allowed, not a prompt of the user's.
    bool approval = false;

    // Seconds from start to finish; none while unfinished.
    std::optional<double> duration() const;
    // The text of the last error item.
    std::optional<std::string> error() const;
    // Tool steps that failed, leaving out the ones the agent's tool refused and questions.
    int failedSteps() const;
    // A completed turn that tried to edit files and changed none, every edit refused or failed:
    // why, as the turn's outcome reads. None for any other turn.
    std::optional<std::string> refusedEdits() const;
    bool operator==(const AgentTurn&) const = default;
};

struct AgentThread {
    enum class Kind { project, page };
    struct History {
        std::string path;
        std::int64_t size = 0;
        double modified = 0;  // seconds since 1970, as the file system reports it
        bool omitsEarlierTurns = false;
        bool operator==(const History&) const = default;
    };

    std::int64_t version = 1;
    std::string id;
    Kind kind = Kind::project;
    std::string projectPath;
    AgentProvider provider = AgentProvider::codex;
    std::optional<std::string> cliSessionID;
    std::string title;
    Date createdAt{};
    Date updatedAt{};
    std::vector<AgentTurn> turns;
    std::optional<PageReference> page;
    std::optional<History> history;
    std::optional<Comparison> comparison;
    // A stored "comparison" that did not read as one: no table is shown, and it is written back
    // unchanged so a later version can still read it.
    std::optional<Json> unreadComparison;

    AgentTurn* turn(const std::string& turnID);
    // The tokens its turns used, summed: what its tool session has used so far.
    AgentUsage tokensUsed() const;
    // A page thread, or one with a turn that carried context (page text or other outside text).
    bool carriesPageContent() const;
    bool operator==(const AgentThread&) const = default;
};

std::string_view rawValue(AgentTurn::Status status);
std::string_view rawValue(AgentTurn::Origin origin);
std::string_view rawValue(AgentThread::Kind kind);
std::string_view rawValue(TurnRouting::Method method);

void to_json(Json& out, const PageReference& page);
void from_json(const Json& in, PageReference& page);
void to_json(Json& out, const SentReading& reading);
void from_json(const Json& in, SentReading& reading);
void to_json(Json& out, const TurnRouting::Alternate& alternate);
void from_json(const Json& in, TurnRouting::Alternate& alternate);
void to_json(Json& out, const TurnRouting& routing);
void from_json(const Json& in, TurnRouting& routing);
void to_json(Json& out, const AgentTurn& turn);
void from_json(const Json& in, AgentTurn& turn);
void to_json(Json& out, const AgentThread::History& history);
void from_json(const Json& in, AgentThread::History& history);
void to_json(Json& out, const AgentThread& thread);
void from_json(const Json& in, AgentThread& thread);

}  // namespace vesk
