#include "core/wallscreen/tab_texts.h"

#include <ranges>
#include <vector>

#include "core/site/title_cleaner.h"
#include "core/text/join.h"

namespace vesk::tab_texts {

namespace {

// The parts that are not empty, joined by ", ".
std::string joined(const std::vector<std::string>& parts) {
    return text::join(parts | std::views::filter([](const std::string& part) { return !part.empty(); }), ", ");
}

// "Opened by <agent> for <owner>"; "an agent" when the agent's tab names none.
std::string openedBy(const BrowserTab& tab) {
    const auto& agentTab = tab.agentTab.get();
    std::string agent =
        agentTab && agentTab->agentName && !agentTab->agentName->empty() ? *agentTab->agentName : "an agent";
    return "Opened by " + agent + " for " + *tab.agentOwner;
}

}  // namespace

std::string title(const BrowserTab& tab) {
    if (tab.isEmptyStartTab()) return "New tab";
    const std::string& url = tab.url.get();
    return TitleCleaner::clean(tab.title.get(), url.empty() ? std::nullopt : std::optional<std::string_view>(url));
}

std::string tooltip(const BrowserTab& tab) {
    if (tab.isEmptyStartTab()) return "New tab";
    if (tab.agentOwner) return tab.title.get() + "\n" + openedBy(tab);
    return tab.title.get();
}

std::string accessibilityState(const BrowserTab& tab, bool selected) {
    std::vector<std::string> words;
    const auto& failure = tab.pageFailure.get();
    if (failure && failure->crashed) {
        words.push_back("Page stopped");
    } else if (tab.loading.get()) {
        words.push_back("Loading");
    }
    if (tab.isPlayingAudio.get()) words.push_back(tab.audioMuted.get() ? "Muted" : "Playing sound");
    if (tab.isDiscarded.get() && !selected) words.push_back("Asleep");
    if (tab.selection.hasUnread.get()) words.push_back("Changed since you looked");
    if (tab.agentOwner) words.push_back(openedBy(tab));
    return joined(words);
}

std::string accessibilityValue(const BrowserTab& tab, const std::optional<std::string>& prefix) {
    return joined({prefix.value_or(""), accessibilityState(tab, tab.selection.isSelected.get())});
}

}  // namespace vesk::tab_texts
