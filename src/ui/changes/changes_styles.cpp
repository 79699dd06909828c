/*
 * Assembles one stylesheet for the change card and the review from three parts: fixed rules, a
 * list of font sizes, and a heading font taken from the design system's text styles. The design
 * system is handed the function that builds the text, not the finished text.
 */
#include "ui/changes/changes_styles.h"

#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"
#include "ui/diff/diff_styles.h"

namespace vesk::changes_styles {
namespace {

// Order matters where selectors weigh the same. The :active row rule follows :hover, so a pressed
// row shows the pressed colour although the pointer is also over it; .current follows :hover on
// review files, so the current file keeps its fill under the pointer. The button rules clear
// background, border and shadow because the theme would otherwise draw its own button look. Counts
// use "tnum", digits of equal width, so the text does not jitter as numbers change. Colours are
// named references, which must be defined for the display before these rules can resolve.
constexpr const char* kStatic = R"css(
.vesk-change-card { background-color: @vesk_paperRaised; border-radius: 12px; }
.vesk-change-card .header { min-height: 40px; padding: 0 8px 0 11px; }
.vesk-change-card .header .icon { color: @vesk_ink2; }
.vesk-change-card .header .title { color: @vesk_ink; font-weight: 600; }
.vesk-add-ink { color: @vesk_addInk; font-feature-settings: "tnum"; }
.vesk-del-ink { color: @vesk_delInk; font-feature-settings: "tnum"; }
.vesk-change-banner { background-color: @vesk_badWash; padding: 8px 11px; border-top: 1px solid @vesk_line; }
.vesk-change-banner image { color: @vesk_bad; }
.vesk-change-banner label { color: @vesk_ink; }
.vesk-change-row-wrap { border-top: 1px solid @vesk_line; }
button.vesk-change-row { background: none; border: none; box-shadow: none; border-radius: 8px; min-height: 28px;
  padding: 0 10px; }
button.vesk-change-row:hover { background-color: alpha(@vesk_paperSunk, 0.7); }
button.vesk-change-row:active { background-color: @vesk_paperSunk; }
button.vesk-change-row:active > box { opacity: 0.7; }
.vesk-change-row .chevron { color: @vesk_ink3; }
.vesk-change-row .binary { color: @vesk_ink3; }
.vesk-path-label label { color: @vesk_ink; }
.vesk-path-label label.folder { color: @vesk_ink3; }
.vesk-file-diff-note { color: @vesk_ink3; padding: 8px 12px; }
.vesk-change-review { background-color: @vesk_paper; }
.vesk-change-review .missing { color: @vesk_ink2; }
.vesk-change-review .bar { min-height: 52px; padding: 0 16px; }
.vesk-change-review .review-header { border-bottom: 1px solid @vesk_line; }
.vesk-change-review .title { color: @vesk_ink; }
.vesk-change-review .place { color: @vesk_ink3; }
button.vesk-review-back { background: none; border: none; box-shadow: none; border-radius: 8px; min-height: 0; padding: 4px 6px; color: @vesk_ink3; }
button.vesk-review-back:hover { background-color: alpha(@vesk_paperSunk, 0.7); }
.vesk-review-problem { background-color: @vesk_badWash; padding: 8px 16px; }
.vesk-review-problem image { color: @vesk_bad; }
.vesk-review-problem label { color: @vesk_ink; }
.vesk-review-files { background-color: @vesk_paperSunk; border-right: 1px solid @vesk_line; }
button.vesk-review-file { background: none; border: none; box-shadow: none; border-radius: 9px; min-height: 0; padding: 7px 10px; }
button.vesk-review-file:hover { background-color: alpha(@vesk_paper, 0.6); }
button.vesk-review-file.current { background-color: @vesk_paperRaised; }
.vesk-review-file .name { color: @vesk_ink; }
.vesk-review-file .current-name { font-weight: 600; }
.vesk-review-file .folder, .vesk-review-file .status { color: @vesk_ink3; }
.vesk-review-file .folder { font-family: monospace; }
.vesk-review-file .status { font-weight: 500; }
.vesk-review-diff-card { background-color: @vesk_paperRaised; border-radius: 12px; }
.vesk-review-diff-card .file-header { min-height: 36px; padding: 0 12px; }
)css";

using css::sized;

// Starts from a copy of the fixed rules and appends to it, so every call yields a complete sheet
// and keeps no state between calls.
std::string stylesheet() {
    std::string out = kStatic;
    // Sizes live in this list and not in the fixed text, so a new text class needs its colour
    // above and its size here. One entry may name several selectors, separated by commas.
    out += sized({
        {".vesk-change-card .header", 12.5},
        {".vesk-change-row .vesk-change-counts", 11.5},
        {".vesk-change-row .binary", 11},
        {".vesk-change-banner label", 12},
        {".vesk-file-diff-note", 11.5},
        {".vesk-change-review .missing", 13},
        {"button.vesk-review-back", 13},
        {".vesk-change-review .bar .vesk-change-counts, .vesk-change-review .place", 12.5},
        {".vesk-review-problem", 12.5},
        {".vesk-review-file .name", 12.5},
        {".vesk-review-file .folder, .vesk-review-file .status", 10.5},
        {".vesk-review-diff-card .file-header", 12},
    });
    // The fixed rules give this same selector only a colour; this one adds the font, and the two
    // combine because they set different properties.
    out += ".vesk-change-review .title { " + VeskTextStyle::displayS.css(VeskChromeType::sans) + " }\n";
    return out;
}

}  // namespace

// The diff styles are installed as well, since both the card and the review can show diffs inside
// them.
void install() {
    diff_styles::install();
    DesignSystem::install(FeatureStyles::changes, stylesheet);
}

}  // namespace vesk::changes_styles
