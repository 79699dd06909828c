/*
 * Supplies the CSS for the diff widgets as fixed rules followed by font sizes, and registers it
 * with the design system under the diff slot.
 */
#include "ui/diff/diff_styles.h"

#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"

namespace vesk::diff_styles {
namespace {

// Some lengths here repeat layout constants in the C++ code and must change with them: the line
// height of 18px is the row height, and the 66px left padding is the gutter's width. The @vesk_
// colours must be defined by the stylesheet this is added to.
constexpr const char* kStatic = R"css(
.vesk-diff-hunk-header { background-color: @vesk_paperSunk; color: @vesk_ink3; font-family: monospace;
  padding: 3px 10px 3px 62px; border-top: 1px solid @vesk_line; }
.vesk-diff-code { font-family: monospace; color: @vesk_ink; line-height: 18px; }
.vesk-diff-code selection { background-color: @vesk_selection; }
.vesk-diff-note { color: @vesk_ink3; font-style: italic; }
button.vesk-diff-more { background: none; border: none; box-shadow: none; border-radius: 6px; min-height: 0;
  padding: 3px 0 5px 66px; color: @vesk_ink3; border-top: 1px solid @vesk_line; }
button.vesk-diff-more:hover { background-color: alpha(@vesk_paperSunk, 0.7); }
button.vesk-diff-more:active { background-color: @vesk_paperSunk; }
button.vesk-diff-more:active label { opacity: 0.7; }
.vesk-diff-truncated { color: @vesk_ink3; padding: 5px 0 5px 66px; border-top: 1px solid @vesk_line; }
.vesk-diff-large { border-top: 1px solid @vesk_line; background: none; }
textview.vesk-diff-text, textview.vesk-diff-text text { background: none; background-color: transparent; }
textview.vesk-diff-text { line-height: 18px; }
textview.vesk-diff-text text selection { background-color: @vesk_selection; }
)css";

using css::sized;

std::string stylesheet() {
    // Font sizes are kept out of the fixed text and go through sized, so each size is listed once
    // beside its selector.
    return kStatic + sized({
        {".vesk-diff-hunk-header", 10.5},
        {".vesk-diff-code", 11},
        {".vesk-diff-note", 10.5},
        {"button.vesk-diff-more, .vesk-diff-truncated", 11},
    });
}

}  // namespace

// Passes the function itself, not a finished string, so the text is built when the design system
// calls for it.
void install() {
    DesignSystem::install(FeatureStyles::diff, stylesheet);
}

}  // namespace vesk::diff_styles
