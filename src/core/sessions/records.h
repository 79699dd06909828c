#pragma once
// What the browser knows about the user's projects: sessions found in the agents' logs, projects
// (folders the agents worked in or the user imported) and the user's imports.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"
#include "core/records/agent_types.h"

namespace vesk {

// Where a session's title came from, in order of preference.
enum class SessionTitleSource { threadName, custom, generated, summary, firstMessage, untitled };
std::string rawValue(SessionTitleSource source);
std::optional<SessionTitleSource> sessionTitleSource(std::string_view text);

// How a document writes its dates.
enum class DateCoding { iso8601, secondsSince2001 };

// The earliest time there is (1 January of year 1, UTC): a project without any activity.
Date distantPast();

struct GitCommit {
    Date date;
    std::string subject;
    bool operator==(const GitCommit&) const = default;
};

struct GitSummary {
    std::optional<std::string> branch;
    std::optional<std::string> remote;
    std::vector<GitCommit> recentCommits;
    std::int64_t recentCommitCount = 0;
    bool operator==(const GitSummary&) const = default;
};

// The project index's description of a folder.
struct ProjectMetadata {
    std::vector<std::string> stacks;
    std::optional<std::string> packageName;
    std::optional<std::string> description;
    std::optional<std::string> readme;
    std::optional<GitSummary> git;
    Date indexedAt;
    bool operator==(const ProjectMetadata&) const = default;
};

struct AgentSession {
    AgentProvider provider = AgentProvider::codex;
    std::string sessionID;
    std::string title;
    std::string preview;
    Date modifiedAt;
    std::string filePath;
    SessionTitleSource titleSource = SessionTitleSource::untitled;
    std::string cwd;
    std::optional<std::string> subpath;
    std::optional<std::string> checkout;
    std::optional<Date> startedAt;
    bool workingDirectoryExists = false;

    // "<provider>:<sessionID>"
    std::string id() const { return std::string(rawValue(provider)) + ":" + sessionID; }
    bool operator==(const AgentSession&) const = default;
};

struct AgentProject {
    std::string path;
    std::string name;
    std::vector<AgentSession> sessions;
    Date modifiedAt = distantPast();
    std::optional<Date> firstActivity;
    std::vector<std::string> checkouts;
    std::optional<Date> importedAt;
    bool isImported = false;
    bool isAvailable = false;
    std::optional<ProjectMetadata> metadata;

    const std::string& id() const { return path; }
    bool operator==(const AgentProject&) const = default;
};

// A folder the user added by hand.
struct ProjectImport {
    std::string path;
    std::optional<Date> importedAt;
    bool operator==(const ProjectImport&) const = default;
};

// JSON forms. Readers throw (nlohmann::json::exception or std::invalid_argument) on a missing
// required member or a value of the wrong type, so the enclosing document fails as a whole.
Json toJson(const GitCommit& value, DateCoding coding);
Json toJson(const GitSummary& value, DateCoding coding);
Json toJson(const ProjectMetadata& value, DateCoding coding);
Json toJson(const AgentSession& value, DateCoding coding);
Json toJson(const AgentProject& value, DateCoding coding);
Json toJson(const ProjectImport& value, DateCoding coding);
GitCommit gitCommitFromJson(const Json& json, DateCoding coding);
GitSummary gitSummaryFromJson(const Json& json, DateCoding coding);
ProjectMetadata projectMetadataFromJson(const Json& json, DateCoding coding);
AgentSession agentSessionFromJson(const Json& json, DateCoding coding);
AgentProject agentProjectFromJson(const Json& json, DateCoding coding);
ProjectImport projectImportFromJson(const Json& json, DateCoding coding);

// "2025-03-01T09:30:00Z": whole seconds, UTC; dates outside the years 1 to 9999 are held at their ends.
std::string internetDate(Date date);
// The extended form with "T" and a zone (Z, +hh:mm or +hhmm); fractional seconds only when allowed.
// Nothing for a time outside the years 1 to 9999 in UTC.
std::optional<Date> parseInternetDate(std::string_view text, bool allowFraction);

// Field-by-field hashes, consistent with equality.
std::size_t hashValue(const ProjectMetadata& value);
std::size_t hashValue(const AgentSession& value);
std::size_t hashValue(const AgentProject& value);
std::size_t hashValue(const ProjectImport& value);

}  // namespace vesk

template <>
struct std::hash<vesk::AgentSession> {
    std::size_t operator()(const vesk::AgentSession& value) const { return vesk::hashValue(value); }
};
template <>
struct std::hash<vesk::AgentProject> {
    std::size_t operator()(const vesk::AgentProject& value) const { return vesk::hashValue(value); }
};
template <>
struct std::hash<vesk::ProjectImport> {
    std::size_t operator()(const vesk::ProjectImport& value) const { return vesk::hashValue(value); }
};
