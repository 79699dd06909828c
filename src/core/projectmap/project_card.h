#pragma once
// What a project's card on the map lists: its three most recent pieces of agent work.

#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/sessions/records.h"
#include "core/threads/agent_thread.h"

namespace vesk {

struct ProjectCard {
    struct Item {
        enum class Tone { working, ok, bad, quiet };
        std::string title;
        std::string age;
        Tone tone = Tone::quiet;
        bool operator==(const Item&) const = default;
    };
    // The first three threads and the first three sessions not already a thread's own, newest first, three at most.
    static std::vector<Item> recentItems(const std::vector<AgentThread>& threads, const AgentProject& project, Date now);
    // The agents that worked in the project, Codex before Claude Code, joined by " · "; "" for none.
    static std::string agentsLine(const std::vector<AgentThread>& threads, const AgentProject& project);
};

}  // namespace vesk
