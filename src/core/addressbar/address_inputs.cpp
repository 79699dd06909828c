/*
 * Gathers what an address field needs from its window: one function collects the candidates for
 * the suggestion list, the other finds the inline completion. Both walk the browser's tabs and
 * leave out those an agent owns, and both accept a null history.
 */
#include "core/addressbar/address_inputs.h"

#include <algorithm>

#include "core/addressbar/address_history.h"
#include "core/browser/browser_model.h"

namespace vesk::address_inputs {

AddressSuggestions::Inputs fromBrowser(const std::string& query, const BrowserModel& browser, const AddressHistory* history) {
    AddressSuggestions::Inputs in;
    in.query = query;
    const auto& groups = browser.manualGroups.get();
    for (const TabPointer& each : browser.tabs.get()) {
        if (each->agentOwner) continue;
        std::optional<std::string> group;
        for (const ManualTabGroup& candidate : groups) {
            // The first group that lists the tab names it; a tab in no group keeps an empty
            // optional.
            if (std::ranges::find(candidate.tabIDs, each->id()) != candidate.tabIDs.end()) {
                group = candidate.name;
                break;
            }
        }
        in.tabs.push_back({each->id(), each->title.get(), each->url.get(), group});
    }
    if (history) {
        // Twelve are requested although at most four become history rows, because pages open in
        // another tab, bookmarked or already seen leave that section.
        for (const auto& match : history->index().matches(query, 12)) in.history.push_back({match.title, match.url});
    }
    in.bookmarks = browser.bookmarks.get();
    return in;
}

std::optional<InlineCompletion> completion(const std::string& text, const BrowserModel& browser, const TabPointer& own,
                                           const AddressHistory* history) {
    std::vector<std::string> bookmarks, tabs;
    for (const Bookmark& bookmark : browser.bookmarks.get()) bookmarks.push_back(bookmark.url);
    for (const TabPointer& each : browser.tabs.get()) {
        if (!each->agentOwner && each != own) tabs.push_back(each->url.get());
    }
    // Built once and kept, so bookmarks and tabs can still complete the text without a history.
    static const AddressHistoryIndex empty;
    return InlineCompletion::make(text, history ? history->index() : empty, bookmarks, tabs);
}

}  // namespace vesk::address_inputs
