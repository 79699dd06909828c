#pragma once
// The agent-readable index of the user's projects in the library folder: a guide ("AGENTS.md"),
// one Markdown section per project ("INDEX.md") and the same facts as JSON ("projects.json").
// Stateless; `write` blocks and never fails.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/sessions/records.h"

namespace vesk {

struct ProjectIndexDocument {
    static const std::string& guide();
    static void write(const std::vector<AgentProject>& projects, const std::filesystem::path& folder);
    static std::string markdown(const std::vector<AgentProject>& projects);
    static std::string json(const std::vector<AgentProject>& projects);
};

}  // namespace vesk
