#include "core/cardscreen/card_rules.h"

#include <glib.h>

namespace vesk::card_rules {

std::string windowTitle(BrowserSurface surface, const CardPageState& state, BrowsingMode mode) {
    if (surface == BrowserSurface::projects) return "Projects — Vesk";
    if (surface == BrowserSurface::history) return "History — Vesk";
    if (state.tab && !state.isEmptyStartTab && !state.title.empty()) return state.title;
    return mode == BrowsingMode::private_ ? "Private Browsing" : "Vesk";
}

bool showsWeb(BrowserSurface surface, const CardPageState& state) {
    return surface == BrowserSurface::browse && state.tab && !state.isEmptyStartTab && !state.failure;
}

PageCover pageCover(const CardPageState& state, BrowsingMode mode,
                    const std::function<bool(const PageFailure&)>& isStoppedServer) {
    bool isPrivate = mode == BrowsingMode::private_;
    if (!state.tab) return PageCover::nothing;
    if (state.isEmptyStartTab) return isPrivate ? PageCover::privateStartPage : PageCover::startPage;
    if (!state.failure) return PageCover::nothing;
    if (state.failure->certificate) return PageCover::certificateError;
    if (!isPrivate && isStoppedServer && isStoppedServer(*state.failure)) return PageCover::stoppedServer;
    return PageCover::pageError;
}

std::string findStatusText(const std::optional<FindStatus>& status, const std::string& text) {
    if (!status || text.empty() || status->query != text) return "";
    if (status->matches < 1) return "No matches";
    return std::to_string(status->current) + " of " + std::to_string(status->matches) +
           (status->limitReached ? "+" : "");
}

std::vector<TextRun> agentBannerSentence(const BrowserTab& tab) {
    const auto& agentTab = tab.agentTab.get();
    std::vector<TextRun> runs{{agentTab && agentTab->agentName ? *agentTab->agentName : "The agent", true}};
    if (tab.agentTaskEnded.get()) {
        runs.push_back({" finished with this tab"});
    } else if (agentTab && agentTab->projectPath && tab.agentOwner) {
        runs.push_back({" is using this tab for "});
        runs.push_back({*tab.agentOwner, true});
    } else {
        runs.push_back({" is using this tab to answer your question"});
    }
    return runs;
}

std::string markup(const std::vector<TextRun>& runs, const std::string& emphasisColour) {
    std::string out;
    for (const auto& run : runs) {
        gchar* escaped = g_markup_escape_text(run.text.c_str(), -1);
        std::string text = escaped;
        g_free(escaped);
        out += run.emphasized ? "<span weight=\"600\" foreground=\"" + emphasisColour + "\">" + text + "</span>" : text;
    }
    return out;
}

std::string plainText(const std::vector<TextRun>& runs) {
    std::string text;
    for (const auto& run : runs) text += run.text;
    return text;
}

}  // namespace vesk::card_rules
