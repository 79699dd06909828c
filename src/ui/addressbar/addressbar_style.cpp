/*
 * Builds one CSS text for the address field, the suggestion rows, the chips, the downloads list
 * and the page strip, and registers it with the design system. Colours stay as @vesk_ names for
 * GTK to resolve, while font sizes are worked out by size each time the text is built. For that
 * reason install hands over a function and not a finished string: a new text scale reaches these
 * rules only through a new call.
 */
#include "ui/addressbar/addressbar_style.h"

#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"

namespace vesk::addressbar_style {
namespace {

// Gives a whole declaration with its semicolon, so it can be dropped in anywhere between a rule's
// braces. The number written is what the text scale makes of the points, in pixels.
std::string size(double points) { return "font-size: " + css::number(vesk_text_scale::pt(points)) + "px;"; }

// The raw literals break off inside a rule wherever a font size goes in: the piece before leaves
// the brace open and the piece after starts by closing it. An edit at such a seam has to keep the
// pair, or the parser misreads the rules that follow.
std::string rules() {
    // Order matters among the row rules. The highlighted selection rule and the highlighted task
    // rule are equally specific, so the later one wins and a highlighted task row keeps the brass
    // wash. The title and detail sizes for large rows win by their extra classes. The field's
    // hover tint is a background image, so it lies over the background colour without replacing
    // it. For the ask pill the transition of the state being entered counts: 120 ms on the way in,
    // 180 ms on the way out.
    return std::string(R"css(
.vesk-address-field { background-color: @vesk_paperSunk; border-radius: 8px; min-height: 30px; }
.vesk-address-field.hovering:not(.editing) { background-image: linear-gradient(rgba(0,0,0,0.03), rgba(0,0,0,0.03)); }
.vesk-address-field.editing { background-color: @vesk_paperRaised; box-shadow: inset 0 0 0 0.5px @vesk_line2, 0 0 0 3.5px @vesk_focusGlow; }
.vesk-address-field text { background: none; color: @vesk_ink; caret-color: @vesk_caret; )css") + size(13) + R"css( }
.vesk-address-field text selection { background-color: @vesk_selection; }
.vesk-address-field text placeholder { color: @vesk_ink3; }
.vesk-address-host { color: @vesk_ink; font-weight: 500; )css" + size(13) + R"css( }
.vesk-address-path, .vesk-address-placeholder { color: @vesk_ink3; )css" + size(13) + R"css( }
.vesk-address-warning { color: @vesk_ink3; )css" + size(12.5) + R"css( }
.vesk-address-mark { color: @vesk_ink3; }
popover.vesk-suggestions > contents { background-color: @vesk_paperRaised; border-radius: 12px; padding: 4px; }
popover.vesk-suggestions > arrow { background: none; border: none; }
.vesk-suggestion-row { border-radius: 8px; padding: 0 10px; min-height: 32px; }
.vesk-suggestion-row.highlighted, .vesk-suggestion-row.hovering { background-color: @vesk_paperSunk; }
.vesk-suggestion-row.highlighted.selection { background-color: @vesk_selection; }
.vesk-suggestion-row.task.highlighted, .vesk-suggestion-row.task.hovering { background-color: @vesk_brassWash; }
.vesk-suggestion-title { )css" + size(13) + R"css( }
.vesk-suggestion-detail { )css" + size(11.5) + R"css( }
.vesk-suggestion-row.large { border-radius: 9px; padding: 0 12px; min-height: 36px; }
.vesk-suggestion-row.large .vesk-suggestion-title { )css" + size(14) + R"css( }
.vesk-suggestion-row.large .vesk-suggestion-detail { )css" + size(12) + R"css( }
button.vesk-chip-button { border-radius: 7px; border: none; background-image: none; background-color: @vesk_paperRaised;
  box-shadow: inset 0 0 0 0.5px @vesk_line2; padding: 0; min-height: 24px; min-width: 0; color: @vesk_ink2; }
button.vesk-chip-button:hover, button.vesk-chip-button:active { background-color: @vesk_paperSunk; }
.vesk-chip-label { font-weight: 500; font-feature-settings: "tnum"; )css" + size(11.5) + R"css( }
.vesk-chip-sentence { color: @vesk_ink2; )css" + size(12.5) + R"css( }
popover.vesk-chip-popover > contents { background-color: @vesk_paperRaised; border-radius: 12px; padding: 12px 14px; }
.vesk-download-name { color: @vesk_ink; font-weight: 500; )css" + size(12.5) + R"css( }
.vesk-download-bytes { color: @vesk_ink3; font-feature-settings: "tnum"; )css" + size(11.5) + R"css( }
popover.vesk-downloads-popover > contents { background-color: @vesk_paperRaised; padding: 0; }
.vesk-downloads-list progressbar > trough > progress { background-color: @vesk_primary; }
.vesk-page-strip { background-color: @vesk_paper; min-height: 44px; }
.vesk-page-strip-hairline { background-color: @vesk_line; min-height: 1px; }
.vesk-load-progress { background-color: @vesk_brass; min-height: 2px; }
.vesk-page-strip menubutton > button { border-radius: 7px; border: none; box-shadow: none; background: none;
  color: @vesk_ink2; padding: 0; min-width: 28px; min-height: 28px; }
.vesk-page-strip menubutton > button:hover, .vesk-page-strip menubutton > button:checked { background-color: @vesk_paperSunk; }
button.vesk-ask-pill { border-radius: 8px; border: none; background-image: none; background-color: @vesk_paperRaised;
  box-shadow: inset 0 0 0 0.5px @vesk_line2; padding: 0 10px; min-height: 28px; color: @vesk_ink2; font-weight: 500; )css" +
           size(12.5) + R"css( }
button.vesk-ask-pill { transition: background-color 180ms ease-out; }
button.vesk-ask-pill:hover { background-color: @vesk_paperSunk; transition: background-color 120ms ease-out; }
)css";
}

// The zoom level and the star at the field's end.
std::string pageButtonRules() {
    // Ends with its brace open for the size added next. Tabular digits keep the zoom level from
    // changing width when one digit replaces another. The marked rule is as specific as the hover
    // rule and comes after it, so a marked button keeps its brass colour under the pointer and
    // takes only the hover background.
    std::string css = R"css(
button.vesk-address-page-button { color: @vesk_ink3; min-height: 24px; min-width: 24px; padding: 0 4px; border-radius: 6px;
  font-feature-settings: "tnum"; )css";
    css += size(12);
    css += R"css( }
button.vesk-address-page-button:hover { background-color: @vesk_paperRaised; color: @vesk_ink2; }
button.vesk-address-page-button.marked { color: @vesk_brassInk; }
)css";
    return css;
}

}  // namespace

void install() {
    DesignSystem::install(FeatureStyles::addressBar, [] { return rules() + pageButtonRules(); });
}

}  // namespace vesk::addressbar_style
