#pragma once
// What the card shows for the selected tab: the window's title, whether the web view may show,
// which page covers it, the find bar's status and the agent banner's sentence.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/browser/browser_model.h"
#include "core/cardscreen/card_page.h"

namespace vesk::card_rules {

// "Projects — Vesk", "History — Vesk", the page's title, "Private Browsing" or "Vesk".
std::string windowTitle(BrowserSurface surface, const CardPageState& state, BrowsingMode mode);

// The browse surface shows a tab that is no blank start tab and has no failure.
bool showsWeb(BrowserSurface surface, const CardPageState& state);

enum class PageCover { nothing, startPage, privateStartPage, certificateError, stoppedServer, pageError };

// What covers the web view on the browse surface. `isStoppedServer` answers whether a failure
// belongs to a local development server that stopped; private windows never ask it.
PageCover pageCover(const CardPageState& state, BrowsingMode mode,
                    const std::function<bool(const PageFailure&)>& isStoppedServer = {});

// "3 of 12", "1 of 9999+", "No matches", or empty while the status belongs to another query.
std::string findStatusText(const std::optional<FindStatus>& status, const std::string& text);

// One run of a sentence; emphasized runs are set semibold in the ink colour.
struct TextRun {
    std::string text;
    bool emphasized = false;
    bool operator==(const TextRun&) const = default;
};

// Which agent uses the tab and for what.
std::vector<TextRun> agentBannerSentence(const BrowserTab& tab);
std::string plainText(const std::vector<TextRun>& runs);
// The runs as Pango markup, emphasized runs semibold in `emphasisColour` ("#rrggbb").
std::string markup(const std::vector<TextRun>& runs, const std::string& emphasisColour);

}  // namespace vesk::card_rules
