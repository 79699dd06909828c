#pragma once
// The short text description of the user's projects that the quick routing pass reads, with the
// lookup from project id back to project. Pure.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/sessions/records.h"

namespace vesk {

struct ProjectRoutingCatalog {
    std::string text;
    std::map<std::string, AgentProject> projects;

    ProjectRoutingCatalog() = default;
    // The available projects, most recently active first, at most `limit`.
    ProjectRoutingCatalog(const std::vector<AgentProject>& projects, std::size_t limit);

    // One project's indented lines, look-alike page tags neutralised.
    static std::string entry(const AgentProject& project);
    // The text on one line within `limit` characters.
    static std::string line(std::string_view text, std::size_t limit);

    bool operator==(const ProjectRoutingCatalog&) const = default;
};

}  // namespace vesk
