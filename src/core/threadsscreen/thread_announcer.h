#pragma once
// The spoken notice when a task finishes, stops or needs the user, worded from its last turn.

#include <optional>
#include <string>

#include "core/threads/agent_thread.h"

namespace vesk {

struct ThreadAnnouncer {
    // "<name> needs you.", "<name> is done. 3 files changed.", "<name> stopped: <reason>.", …;
    // none while the last turn runs or when there is none.
    static std::optional<std::string> text(const AgentThread& thread, const std::string& name);
    // Hands the text to the screen-reader announcer at high priority.
    static void post(const std::string& text);
};

}  // namespace vesk
