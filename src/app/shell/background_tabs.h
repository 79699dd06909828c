#pragma once
// Windows follow the agents' background tabs through the small interface of the window model;
// this keeps that list in step with the background browser and lets a window show an agent
// tab's web view (moved out of its hidden host while shown, and back afterwards).

#include <memory>
#include <vector>

#include <sigc++/connection.h>

#include "core/browser/browser_tab.h"
#include "web/agentbrowser/background_browser.h"

namespace vesk {

class AgentTabsAdapter : public BackgroundBrowser {
public:
    explicit AgentTabsAdapter(std::shared_ptr<web::BackgroundBrowser> browser);
    ~AgentTabsAdapter() override;

    void close(const std::string& tabID) override;
    web::BackgroundBrowser& browser() { return *browser_; }

private:
    void republish();

    std::shared_ptr<web::BackgroundBrowser> browser_;
    sigc::connection tabsObservation_;
    std::vector<sigc::connection> tabObservations_;
};

}  // namespace vesk
