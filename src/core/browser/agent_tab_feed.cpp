/*
 * Closing a tab stops the page of each matching entry before removing it, all within one list
 * update.
 */
#include "core/browser/agent_tab_feed.h"

namespace vesk {

void AgentTabFeed::close(const std::string& tabID) {
    tabs.update([&](auto& list) {
        for (auto& tab : list) {
            if (tab.id == tabID && tab.view) tab.view->stopLoading();
        }
        std::erase_if(list, [&](const auto& tab) { return tab.id == tabID; });
    });
}

}  // namespace vesk
