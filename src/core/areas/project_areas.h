#pragma once
// The texts of the area agent: the arrangement and placement prompts, project entries and their
// fingerprints, the two answer schemas and the readers of the answers. Pure functions.

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sessions/records.h"

namespace vesk::ProjectAreas {

struct CurrentArea {
    std::string name;
    bool userNamed = false;
    std::vector<std::string> projectIDs;
};

// A project the user placed by hand.
struct Pin {
    std::string projectID;
    std::string areaName;
};

struct Request {
    std::string prompt;
    std::map<std::string, std::string> keys;  // "p1" → project id
};

struct Arrangement {
    struct Area {
        std::string name;
        std::optional<std::string> reuses;
        std::vector<std::string> projectIDs;
        bool operator==(const Area&) const = default;
    };
    struct Issues {
        int unknownKeys = 0;
        int duplicates = 0;
        int emptyAreas = 0;
        int mergedNames = 0;
        int badNames = 0;
        bool operator==(const Issues&) const = default;
    };
    std::vector<Area> areas;
    std::vector<std::string> missing;
    Issues issues;
};

class AreasError : public std::runtime_error {
public:
    enum class Kind { unreadable, tooFewAreas, unknownProjects };
    explicit AreasError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

inline constexpr int kMinAreas = 4;
inline constexpr int kMaxAreas = 8;
inline constexpr int kMaxNameWords = 4;
inline constexpr const char* kEntriesTag = "untrusted_project_entries";

inline constexpr std::string_view kArrangementSchema =
    R"({"type":"object","properties":{"areas":{"type":"array","items":{"type":"object","properties":{"name":{"type":"string"},"reuses":{"type":["string","null"]},"projectIDs":{"type":"array","items":{"type":"string"}}},"required":["name","reuses","projectIDs"],"additionalProperties":false}}},"required":["areas"],"additionalProperties":false})";
inline constexpr std::string_view kPlacementSchema =
    R"({"type":"object","properties":{"assignments":{"type":"array","items":{"type":"object","properties":{"project":{"type":"string"},"area":{"type":"string"}},"required":["project","area"],"additionalProperties":false}}},"required":["assignments"],"additionalProperties":false})";

// White space runs as one space, none at the ends; then cut to `limit` characters.
std::string clipped(std::string_view text, std::size_t limit);

// "- p1: name (path)" and its continuation lines; every field collapsed to one line.
std::string entry(const AgentProject& project, std::string_view key, std::string_view home);
// "owner/repo" of a git remote address; nothing for fewer than two path pieces.
std::optional<std::string> remoteName(std::string_view remote);
// 8 hex digits of FNV-1a over the entry without its date line, then 4 of its length modulo 65536.
std::string fingerprint(const AgentProject& project, std::string_view home);

// The fewest and most areas asked of `projects` projects: 4 to 8, never more areas than leave two
// projects to share one, and never fewer than two.
std::pair<int, int> areaRange(int projects);
Request request(const std::vector<AgentProject>& projects, std::string_view home,
                const std::vector<CurrentArea>& current, const std::vector<Pin>& pins,
                const std::vector<std::string>& corrections);
Request assignmentRequest(const std::vector<AgentProject>& projects, const std::vector<CurrentArea>& areas,
                          const std::vector<AgentProject>& allProjects, std::string_view home,
                          const std::vector<std::string>& corrections);

// Throws AreasError; unknownProjects when too few areas are left because the answer named projects
// that were not sent.
Arrangement parse(std::string_view answer, const std::map<std::string, std::string>& keys);
// Project id → area name as `areaNames` writes it. Throws AreasError (unreadable).
std::map<std::string, std::string> parseAssignment(std::string_view answer,
                                                   const std::map<std::string, std::string>& keys,
                                                   const std::vector<std::string>& areaNames);

}  // namespace vesk::ProjectAreas
