/*
 * Keeps a mirror tab in the window for each background tab that `shows_` accepts. Attach and
 * detach both work through reconcile: attach runs it at once and again whenever the list is
 * published, detach with a filter that refuses everything. Reconcile reads the window's order and
 * selection without changing them; the new list goes to the host as one Change.
 */
#include "core/browser/agent_tabs.h"

#include <algorithm>
#include <unordered_set>

namespace vesk {

void AgentTabs::attach(const std::shared_ptr<AgentTabFeed>& browser, std::function<bool(const std::string&)> shows) {
    shows_ = std::move(shows);
    // The same browser keeps its subscription; only the filter is new, so the current list is gone
    // through again.
    if (browser_ == browser) {
        reconcile(browser->tabs.get());
        return;
    }
    observation_.cut();
    browser_ = browser;
    std::weak_ptr<AgentTabFeed> weakBrowser = browser;
    observation_ += browser->tabs.observe([this, weakBrowser] {
        if (auto followed = weakBrowser.lock()) reconcile(followed->tabs.get());
    });
    reconcile(browser->tabs.get());
}

void AgentTabs::detach() {
    observation_.cut();
    // With nothing accepted, the reconcile below drops every mirror; it needs the browser's list,
    // so the browser is let go last.
    shows_ = [](const std::string&) { return false; };
    if (browser_) reconcile(browser_->tabs.get());
    browser_.reset();
}

void AgentTabs::close(const std::string& tabID) {
    if (browser_) browser_->close(tabID);
}

void AgentTabs::reconcile(const std::vector<BackgroundAgentTab>& agentTabs) {
    std::vector<const BackgroundAgentTab*> shown;
    std::unordered_set<std::string> shownIDs;
    for (const auto& agentTab : agentTabs) {
        if (!shows_(agentTab.id)) continue;
        shown.push_back(&agentTab);
        shownIDs.insert(agentTab.id);
    }
    Change change;
    change.visible = selection_.visibleTabs();
    std::unordered_set<std::string> keptIDs;
    for (const auto& each : order_.tabs.get()) {
        // Tabs without an agentOwner are the window's own and stay whatever the feed holds.
        if (!each->agentOwner || shownIDs.contains(each->id())) {
            change.tabs.push_back(each);
            keptIDs.insert(each->id());
        }
    }
    for (const auto* agentTab : shown) {
        if (!keptIDs.contains(agentTab->id)) continue;
        if (auto mirrored = order_.tab(agentTab->id)) mirrored->followAgentTab(*agentTab);
    }
    // New mirrors go in side by side in feed order: with a first index of 2, two of them land at 2
    // and 3.
    int index = order_.firstLooseIndex(change.tabs);
    for (const auto* agentTab : shown) {
        if (keptIDs.contains(agentTab->id)) continue;
        auto mirrored = std::make_shared<BrowserTab>(*agentTab);
        host_.connect(mirrored);
        change.tabs.insert(change.tabs.begin() + index, mirrored);
        ++index;
    }
    const auto& current = order_.tabs.get();
    bool same = change.tabs.size() == current.size() &&
                std::equal(change.tabs.begin(), change.tabs.end(), current.begin(),
                           [](const auto& a, const auto& b) { return a->id() == b->id(); });
    // Only ids and their order are compared; changes within a tab were already handed to its
    // mirror above.
    if (same) return;
    for (const auto& each : current) {
        if (each->id() == selection_.selected.get() && !shownIDs.contains(each->id()) && each->agentOwner) {
            change.leaving = each;
            break;
        }
    }
    std::unordered_set<std::string> finalIDs;
    for (const auto& each : change.tabs) finalIDs.insert(each->id());
    for (const auto& each : current) {
        if (!finalIDs.contains(each->id())) change.removed.insert(each->id());
    }
    host_.mirrorsChanged(std::move(change));
}

}  // namespace vesk
