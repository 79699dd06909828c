#pragma once
// The agents' background tabs as a window follows them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/published.h"
#include "core/browser/page_view.h"

namespace vesk {

// A tab of the background browser that an agent drives.
struct BackgroundAgentTab {
    std::string id;
    std::string owner;
    std::string url;
    std::string title;
    std::shared_ptr<PageView> view;
    std::optional<std::string> failure;
    bool ended = false;
    bool loading = false;
    // The agent's display name and the project folder of its task, when known.
    std::optional<std::string> agentName;
    std::optional<std::string> projectPath;
    bool operator==(const BackgroundAgentTab&) const = default;
};

// The agents' background tabs, as windows follow them.
class AgentTabFeed {
public:
    virtual ~AgentTabFeed() = default;
    Published<std::vector<BackgroundAgentTab>> tabs;
    // Stops the tab's page and removes every tab with the id; publishes the list even when none had it.
    virtual void close(const std::string& tabID);
};

}  // namespace vesk
