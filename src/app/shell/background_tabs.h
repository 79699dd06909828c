#pragma once
// Windows follow the agents' background tabs through the small interface of the window model;
// this keeps that list in step with the background browser and lets a window show an agent
// tab's web view (moved out of its hidden host while shown, and back afterwards).

#include <memory>
#include <vector>

#include "core/base/lifetime.h"
#include "core/browser/browser_tab.h"
#include "core/workspace/workspace_model.h"
#include "web/agentbrowser/background_browser.h"

namespace vesk {

class AgentTabsAdapter : public AgentTabFeed {
public:
    explicit AgentTabsAdapter(std::shared_ptr<web::BackgroundBrowser> browser);
    ~AgentTabsAdapter() override;

    void close(const std::string& tabID) override;
    web::BackgroundBrowser& browser() { return *browser_; }
    const std::shared_ptr<web::BackgroundBrowser>& shared() const { return browser_; }

private:
    void republish();
    void stopObserving();

    std::shared_ptr<web::BackgroundBrowser> browser_;
    Subscriptions tabsObservation_;
    Subscriptions tabObservations_;
    std::vector<std::pair<WebKitWebView*, gulong>> viewObservations_;
};

// The browser tools of one agent run, made by the background browser.
class BackgroundBrowserTools : public BrowserTools {
public:
    explicit BackgroundBrowserTools(std::shared_ptr<web::BackgroundBrowser> browser) : browser_(std::move(browser)) {}
    std::optional<std::filesystem::path> helper() override { return web::BackgroundBrowser::helperURL(); }
    Connection connect(const std::string& owner, const std::string& agentName,
                       const std::optional<std::string>& projectPath, bool allowInteraction,
                       const std::filesystem::path& helper) override;
    void setRootProcess(std::int32_t processID, const std::string& connectionID) override {
        browser_->setRootProcess(processID, connectionID);
    }
    void revoke(const std::string& connectionID) override { browser_->revoke(connectionID); }

private:
    std::shared_ptr<web::BackgroundBrowser> browser_;
};

class BrowserWindows;

namespace background_tabs {

// A tab an agent opens while no normal window is open opens one, a turn later.
void openWindowForNewTabs(AgentTabsAdapter& tabs, BrowserWindows& windows, const Lifetime& life,
                          Subscriptions& observations);

}  // namespace background_tabs
}  // namespace vesk
