#pragma once
// The agents' background tabs one window shows beside its own: which of them it shows, their
// mirrors kept in step with the background browser, and closing one there. Main thread only.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/browser/tab_order.h"
#include "core/browser/tab_selection.h"

namespace vesk {

class AgentTabs {
public:
    // The window's tabs with the mirrors in step.
    struct Change {
        std::vector<TabPointer> tabs;
        // Mirrors that left, and the selected one among them, if any.
        std::set<std::string> removed;
        TabPointer leaving;
        // The visible tabs before the change.
        std::vector<TabPointer> visible;
    };

    class Host {
    public:
        virtual ~Host() = default;
        // Gives a new mirror the window's links.
        virtual void connect(const TabPointer& tab) = 0;
        virtual void mirrorsChanged(Change change) = 0;
    };

    AgentTabs(const TabOrder& order, const TabSelection& selection, Host& host)
        : order_(order), selection_(selection), host_(host) {}
    AgentTabs(const AgentTabs&) = delete;
    AgentTabs& operator=(const AgentTabs&) = delete;

    // Follows the browser's tabs, showing those `shows` takes.
    void attach(const std::shared_ptr<AgentTabFeed>& browser, std::function<bool(const std::string&)> shows);
    // Lets go of the browser and its mirrors.
    void detach();
    void reconcile(const std::vector<BackgroundAgentTab>& agentTabs);
    // Closes the agent's tab in the background browser; its mirror follows.
    void close(const std::string& tabID);

private:
    const TabOrder& order_;
    const TabSelection& selection_;
    Host& host_;
    std::shared_ptr<AgentTabFeed> browser_;
    Subscriptions observation_;
    std::function<bool(const std::string&)> shows_ = [](const std::string&) { return true; };
};

}  // namespace vesk
