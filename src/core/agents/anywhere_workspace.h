#pragma once
// The catch-all folder for tasks that belong to no project. On this platform it serves file tasks
// only: no other application can be scripted from it.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/records/agent_types.h"

namespace vesk {

class AnywhereWorkspace {
public:
    explicit AnywhereWorkspace(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }

    // Whether the path is the folder or lies inside it, also through symbolic links.
    bool contains(std::string_view path) const;

    // Creates the folder owner-only, writes the agents' guide when it differs and makes the private
    // git repository when `git` is given and none exists. Throws FileError, ChildProcessError or
    // AgentRuntimeError.
    void prepare(const std::optional<std::filesystem::path>& git) const;

    // The text of "AGENTS.md" and "CLAUDE.md".
    static const std::string& guide();

    // The sentences added to an Anywhere task's instructions.
    static std::string instructions(AgentProvider provider, AgentAccess access);

    // Where a task goes, for display: "not in a project" for the support folder's Anywhere
    // folder, else the project's path shortened with the home folder.
    static std::string destinationDetail(std::string_view projectPath, std::string_view home);

    // The tool that runs an Anywhere task.
    static AgentProvider provider(AgentProvider requested, const std::set<AgentProvider>& ready);

private:
    static void initializeRepository(const std::filesystem::path& folder, const std::filesystem::path& git);

    std::filesystem::path root_;
};

}  // namespace vesk
