/*
 * Assembles one stylesheet for the thread views from three parts: the ink classes, a fixed block
 * of geometry and colour, and a table of font sizes. The design system gets the function that
 * builds the text, not the text itself. The panel's constructor calls install(), so that runs
 * again for each panel made.
 */
#include "ui/threads/threads_styles.h"

#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"

namespace vesk::threads_styles {
namespace {

// Rules of equal weight are settled by order, so moving them can change the look. The chip's
// padding beats the zero padding of button.plain only because it comes later, and a selected chip
// likewise keeps its raised fill under the pointer. The compact header drops a hairline-bottom
// border in the same way. The ring mark is 4.6 wide plus a 1.2 border on both sides, which makes 7
// and matches the filled marks. The text view's own background is cleared so that the reply box's
// rounded fill shows through.
constexpr const char* kStatic = R"css(
.vesk-threads { background-color: @vesk_paper; }
.vesk-threads .brass { color: @vesk_brassInk; }
.vesk-threads .needs-you { color: @vesk_needsYou; }
.vesk-threads .mono { font-family: monospace; }
.vesk-threads .strong { font-weight: 600; }
.vesk-threads .tnum { font-feature-settings: "tnum"; }
.vesk-threads .hairline-bottom { border-bottom: 1px solid @vesk_line; }
.vesk-threads .hairline-top { border-top: 1px solid @vesk_line; }
.vesk-threads .hairline-end { border-right: 1px solid @vesk_line; }
.vesk-threads .hairline-start { border-left: 1px solid @vesk_line; }
.vesk-threads button.plain { background: none; border: none; padding: 0; min-height: 0; min-width: 0;
  border-radius: 7px; outline: none; }
.vesk-threads button.plain:hover { background-color: alpha(@vesk_ink, 0.06); }
.vesk-threads button.plain:active { background-color: alpha(@vesk_ink, 0.10); }
.vesk-threads menubutton.plain > button { background: none; border: none; box-shadow: none; padding: 0; min-height: 0;
  min-width: 0; border-radius: 7px; }
.vesk-threads menubutton.plain > button:hover { background-color: alpha(@vesk_ink, 0.06); }
.vesk-chips-bar { min-height: 42px; padding: 0 8px; }
.vesk-threads button.vesk-chip { padding: 0 9px 0 5px; min-height: 28px; border-radius: 8px; color: @vesk_ink2; }
.vesk-threads button.vesk-chip.selected { background-color: @vesk_paperRaised; color: @vesk_ink; }
.vesk-chip .dot { background-color: @vesk_needsYou; border-radius: 4px; min-width: 7px; min-height: 7px; }
.vesk-thread-header { padding: 10px 14px 10px 16px; }
.vesk-thread-header.compact { padding: 12px 28px 4px 28px; border-bottom: none; }
.vesk-threads button.vesk-stop-button { background-color: @vesk_paperRaised; box-shadow: inset 0 0 0 0.5px @vesk_line2; border-radius: 7px;
  padding: 0 8px; min-height: 24px; color: @vesk_ink; }
.vesk-title-field { background: none; border: none; box-shadow: none; color: @vesk_ink; padding: 0; }
.vesk-reply-box { background-color: @vesk_paperRaised; border-radius: 14px; padding: 9px 10px 8px 12px; }
.vesk-reply-box textview, .vesk-reply-box textview text { background: none; color: @vesk_ink; caret-color: @vesk_caretAgent; }
.vesk-reply-box .queued-text { background-color: @vesk_paperSunk; border-radius: 7px; padding: 0 8px; min-height: 24px; }
.vesk-reply-box .chip { padding: 0 6px; min-height: 24px; }
.vesk-empty-threads { padding: 22px; }
.vesk-full-thread { background-color: @vesk_paper; }
.vesk-full-header { min-height: 52px; padding: 0 16px; }
.vesk-branch-chip { background-color: @vesk_paperSunk; border-radius: 7px; padding: 0 7px; min-height: 22px; color: @vesk_ink2; }
.vesk-thread-list { background-color: @vesk_paperSunk; }
.vesk-threads button.vesk-thread-row { padding: 8px 10px; border-radius: 9px; }
.vesk-threads button.vesk-thread-row.selected { background-color: @vesk_paperRaised; }
.vesk-thread-list .mark { border-radius: 4px; min-width: 7px; min-height: 7px; }
.vesk-thread-list .mark.ok { background-color: @vesk_ok; }
.vesk-thread-list .mark.needs-you { background-color: @vesk_needsYou; }
.vesk-thread-list .mark.bad { background-color: @vesk_bad; }
.vesk-thread-list .mark.ring { border: 1.2px solid @vesk_ink3; min-width: 4.6px; min-height: 4.6px; }
)css";

using css::sized;

// Font sizes belong in the table here and not in kStatic, which sets none. Colours are named ones
// such as @vesk_ink, so they must be defined in CSS loaded for the same display.
std::string stylesheet() {
    // Each table entry is a selector, a size and, if needed, further declarations written out with
    // their semicolons. A more specific selector overrides a general one: details text is 11.5,
    // its mono parts are 11, and the full variant is 12. The header title and the title field
    // share one entry, so they keep the same size and letter spacing. Selectors without the
    // .vesk-threads prefix match wherever the class is used, while prefixed ones need an ancestor
    // with that class.
    return css::inks({".vesk-threads"}) + kStatic + sized({
        {".vesk-chip", 12.5, " font-weight: 500;"},
        {".vesk-chips-bar .overflow", 12},
        {".vesk-thread-header .top", 12},
        {".vesk-thread-header .branch", 11},
        {".vesk-thread-header .title, .vesk-title-field", 18, " letter-spacing: -0.09px;"},
        {".vesk-thread-header .details-row", 11.5},
        {".vesk-thread-header .details-row .mono", 10.5},
        {".vesk-thread-details", 11.5},
        {".vesk-thread-details.full", 12},
        {".vesk-thread-details .eyebrow", 12.5, " font-family: serif; font-style: italic;"},
        {".vesk-thread-details .mono", 11},
        {".vesk-stop-button", 12, " font-weight: 600;"},
        {".vesk-reply-box textview", 13.5},
        {".vesk-reply-box .chip, .vesk-reply-box .agent", 12},
        {".vesk-reply-box .queued", 11.5},
        {".vesk-reply-box .offline", 12},
        {".vesk-empty-threads .headline", 16, " font-weight: 600; font-family: serif;"},
        {".vesk-empty-threads .sentence", 12.5},
        {".vesk-full-header .back", 13},
        {".vesk-full-header .project", 15, " font-weight: 600;"},
        {".vesk-full-header .slash", 13.5},
        {".vesk-full-header .thread-title", 13.5, " font-weight: 600;"},
        {".vesk-branch-chip", 11, " font-family: monospace;"},
        {".vesk-thread-list .heading", 12.5, " font-family: serif; font-style: italic; font-weight: 500;"},
        {".vesk-thread-row .title", 13},
        {".vesk-thread-row .status", 11.5},
        {".vesk-thread-list .footer-path", 10.5, " font-family: monospace;"},
        {".vesk-thread-list .counts", 11.5},
        {".vesk-new-thread .title", 15, " font-weight: 600;"},
        {".vesk-new-thread .hint", 12.5},
    });
}

}  // namespace

// Views that use these classes depend on this having run; without it they would keep the theme's
// plain look.
void install() {
    // The builder takes no arguments and reads no panel state, so its text is the same whichever
    // panel installs it.
    DesignSystem::install(FeatureStyles::threads, stylesheet);
}

}  // namespace vesk::threads_styles
