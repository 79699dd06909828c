/*
 * Holds the CSS of the History surface and hands it to the design system. The text has three
 * parts, joined in order when stylesheet() runs: the ink rules that css::inks makes for
 * .vesk-history, the fixed rules in kStatic, and the sized rules for type. Order matters, since a
 * later rule wins over an earlier one of equal specificity. install() registers the function that
 * builds the text, not the text itself.
 */
#include "ui/history/history_styles.h"

#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"

namespace vesk::history_styles {
namespace {

// Colours come from named @vesk_ colours, apart from the black in shadows, so another provider
// must define those names before the rules resolve. Font sizes are left out and belong in the
// sized list below. Matches and hairlines are drawn with box-shadow because it takes no room in
// the layout: marking a row cannot shift its neighbours. A box-shadow declaration replaces the one
// before it, so .matched-brass and .matched-focus on a card repeat the soft drop shadow. Drop that
// part from them and a matched card loses its shadow.
constexpr const char* kStatic = R"css(
.vesk-history { background-color: @vesk_paper; color: @vesk_ink; }
.vesk-history .bad { color: @vesk_bad; }
.vesk-history .ok { color: @vesk_ok; }
.vesk-history .brass-ink { color: @vesk_brassInk; }
.vesk-history .needs-you { color: @vesk_needsYou; }
.vesk-history listview, .vesk-history listview > row { background: none; padding: 0; }
.vesk-history listview > row:focus:focus-visible { outline: 2px solid @vesk_focus; outline-offset: -2px; border-radius: 14px; }
scrolledwindow.vesk-history-scroller:focus:focus-visible { outline: 2px solid @vesk_focus; outline-offset: -2px; border-radius: 12px; }
.vesk-history-card:focus:focus-visible { outline: 2px solid @vesk_focus; outline-offset: 2px; }
menubutton.vesk-history-title > button:focus-visible, menubutton.vesk-history-chip > button:focus-visible,
menubutton.vesk-history-options > button:focus-visible, button.vesk-history-day:focus-visible,
.vesk-history-row-button:focus-visible { outline: 2px solid @vesk_focus; outline-offset: 1px; border-radius: 7px; }
.vesk-history-card { background-color: @vesk_paperRaised; border-radius: 14px; padding: 10px 8px 11px 10px;
  box-shadow: 0 1px 2px alpha(black, 0.06), 0 0 0 0.5px @vesk_line; }
.vesk-history-card.matched-brass { box-shadow: inset 0 0 0 1px alpha(@vesk_brass, 0.5), 0 1px 2px alpha(black, 0.06); }
.vesk-history-card.matched-focus { box-shadow: inset 0 0 0 1px alpha(@vesk_focus, 0.5), 0 1px 2px alpha(black, 0.06); }
button.vesk-history-page { border-radius: 7px; padding: 0 6px; min-height: 28px;
  transition: background-color 120ms ease-out; }
.vesk-history-page:hover { background-color: @vesk_paperSunk; }
.vesk-history-page.matched-brass { background-color: @vesk_brassWash; box-shadow: inset 2px 0 0 @vesk_brass; }
.vesk-history-page.matched-focus { background-color: @vesk_selection; box-shadow: inset 2px 0 0 @vesk_focus; }
.vesk-history-action { background-color: @vesk_paperSunk; border-radius: 8px; padding: 5px 8px; color: @vesk_ink2; }
.vesk-history-recall { background-color: @vesk_paperSunk; box-shadow: inset 1px 0 0 @vesk_line; }
.vesk-history-query { background-color: @vesk_paperRaised; border-radius: 12px; box-shadow: inset 0 0 0 0.5px @vesk_line2;
  padding: 10px 12px 9px 12px; }
.vesk-history-query.focused.describe { box-shadow: 0 0 0 3.5px alpha(@vesk_brass, 0.18), inset 0 0 0 0.5px @vesk_line2; }
.vesk-history-query.focused.exact { box-shadow: 0 0 0 3.5px @vesk_focusGlow, inset 0 0 0 0.5px @vesk_line2; }
menubutton.vesk-history-chip > button, menubutton.vesk-history-title > button { background: none; border: none;
  box-shadow: none; padding: 0; min-height: 0; min-width: 0; color: inherit; }
.vesk-history-chip { border-radius: 8px; box-shadow: inset 0 0 0 0.5px @vesk_line2; padding: 0 8px; min-height: 26px;
  color: @vesk_ink2; background: none; }
.vesk-history-chip.active { box-shadow: inset 0 0 0 1px @vesk_focus; color: @vesk_ink; }
.vesk-history-result { background-color: @vesk_paperRaised; border-radius: 12px; padding: 11px 12px;
  box-shadow: 0 1px 2px alpha(black, 0.06), 0 0 0 0.5px @vesk_line; }
.vesk-history-result.top-brass { box-shadow: inset 0 0 0 1px alpha(@vesk_brass, 0.55), 0 1px 2px alpha(black, 0.06); }
.vesk-history-excerpt { box-shadow: inset 2px 0 0 @vesk_line2; padding-left: 9px; color: @vesk_ink2; }
.vesk-history-skeleton-bar { background-color: @vesk_paperSunk; border-radius: 3px; }
.vesk-history-recent { border-bottom: 1px solid @vesk_line; min-height: 30px; color: @vesk_ink2; }
.vesk-history-sheet { background-color: @vesk_paper; padding: 20px; }
.vesk-history-row-button { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; min-width: 0;
  border-radius: 0; outline: none; }
menubutton.vesk-history-title { background: none; border: none; box-shadow: none; padding: 0 4px; min-height: 26px;
  border-radius: 6px; color: @vesk_ink; }
menubutton.vesk-history-title:hover { background-color: @vesk_paperSunk; }
button.vesk-history-day { background: none; border: none; box-shadow: none; padding: 0; min-height: 26px; color: @vesk_ink2; }
button.vesk-history-day.shown { color: @vesk_ink; font-weight: 600; }
)css";

using css::sized;

// An entry gives a selector, a size and, where needed, further declarations that must carry their
// own closing semicolon. The tnum feature gives digits one width, so times and counts line up
// between rows and do not jitter as they change. A new type class such as .s13 works only inside a
// .vesk-history widget, while the selectors without that ancestor also match elsewhere.
std::string stylesheet() {
    return css::inks({".vesk-history"}) + kStatic + sized({
        {".vesk-history .s10", 10.5},
        {".vesk-history .s11", 11, " font-feature-settings: \"tnum\";"},
        {".vesk-history .s115", 11.5, " font-feature-settings: \"tnum\";"},
        {".vesk-history .s12", 12, " font-feature-settings: \"tnum\";"},
        {".vesk-history .s125", 12.5},
        {".vesk-history .s13", 13},
        {".vesk-history .s135", 13.5},
        {".vesk-history .s14", 14},
        {".vesk-history .s15", 15},
        {".vesk-history-action", 12},
        {"menubutton.vesk-history-title", 13, " font-weight: 600;"},
        {"button.vesk-history-day", 12.5, " font-feature-settings: \"tnum\";"},
    });
}

}  // namespace

// Runs from the constructor of HistoryView, so it is called again for a second view. It passes
// stylesheet as a function, and FeatureStyles::history names the slot it fills.
void install() {
    DesignSystem::install(FeatureStyles::history, stylesheet);
}

}  // namespace vesk::history_styles
