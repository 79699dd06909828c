/*
 * Builds the style sheet for the composer's widgets and hands it to the design system. The text
 * has three parts: ink rules for two root classes, a fixed block of rules, and a list of text
 * sizes that goes through a helper of its own. Widgets and rules are tied together by class names
 * alone, so a class renamed on one side loses its look without any error. Colours are named, not
 * written out, and those names must be defined for the rules to work.
 */
#include "ui/composer/composer_styles.h"

#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"

namespace vesk::composer_styles {
namespace {

// This text reaches GTK as it stands, so a note inside it would have to be a CSS comment. Some
// numbers belong to code elsewhere: 129px is dockedHeight of the note, and the 22px indent of a
// kept passage is the 14px page icon plus the row's 8px spacing, which puts it under the title.
// The leave button is hidden by opacity, so it keeps its room and can still take the focus, which
// shows it. The selected candidate has its own hover selector, so hovering does not sink its
// background.
constexpr const char* kStatic = R"css(
.vesk-composer-note { background-color: @vesk_paper; border-radius: 16px; color: @vesk_ink; }
.vesk-composer-note.docked { border-radius: 14px; min-height: 129px; }
.vesk-composer-note.docked.focused { outline: 4px solid alpha(@vesk_brass, 0.1); outline-offset: 0; }
.vesk-composer-replying { color: @vesk_ink3; padding: 14px 20px 0 20px; }
.vesk-composer-header { background-color: @vesk_paperRaised; padding: 14px 16px 0 18px; min-height: 40px; }
.vesk-composer-text { background-color: @vesk_paperRaised; padding: 20px 20px 12px 20px; }
.vesk-composer-text.under-header { padding-top: 12px; }
.vesk-composer-text textview, .vesk-composer-text textview text { background: none; color: @vesk_ink; caret-color: @vesk_caretAgent; }
.vesk-composer-text textview text selection { background-color: mix(@vesk_paperRaised, @vesk_selection, 0.5); }
.vesk-composer-text .vesk-text-area-placeholder { color: @vesk_ink3; }
.vesk-composer-route { background-color: @vesk_paper; padding: 10px 12px 8px 18px; }
.vesk-composer-route.above-problem { padding: 0 16px 8px 16px; }
.vesk-composer-clarify { background-color: @vesk_paper; }
.vesk-composer-question { padding: 9px 12px 8px 18px; }
.vesk-composer-candidates { padding: 2px 10px 6px 10px; }
.vesk-composer-bottom { padding: 9px 12px 9px 18px; color: @vesk_ink3; }
.vesk-composer-confirm { padding: 8px 12px 8px 16px; min-height: 40px; }
.vesk-composer-problem { background-color: @vesk_paper; padding: 8px 12px 8px 16px; min-height: 40px; }
.vesk-hairline { background-color: @vesk_line; min-height: 1px; }
.vesk-composer-note image.ink3 { color: @vesk_ink3; }
.vesk-composer-note .bad { color: @vesk_bad; }
button.vesk-plain { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; min-width: 0; border-radius: 7px; color: inherit; }
button.vesk-plain:hover { background-color: alpha(@vesk_paperSunk, 0.8); }
button.vesk-plain:active { background-color: @vesk_paperSunk; }
menubutton.vesk-plain > button { background: none; border: none; box-shadow: none; padding: 0; min-height: 30px; min-width: 28px; border-radius: 7px; color: @vesk_ink3; }
menubutton.vesk-plain > button:hover { background-color: alpha(@vesk_paperSunk, 0.8); }
.vesk-destination { padding: 0 8px 0 6px; min-height: 30px; border-radius: 8px; }
.vesk-destination:disabled { opacity: 0.55; }
.vesk-auto { padding: 0 8px; min-height: 30px; border-radius: 6px; color: @vesk_ink2; }
.vesk-routing-capsule { padding: 0 12px; min-height: 28px; border-radius: 14px; color: @vesk_brassInk;
  background-color: @vesk_brassWash; box-shadow: inset 0 0 0 0.5px alpha(@vesk_brass, 0.4); }
.vesk-candidate { border-radius: 10px; padding: 8px 10px; min-height: 40px; background-color: @vesk_paperRaised;
  box-shadow: inset 0 0 0 0.5px @vesk_line2; }
.vesk-candidate:hover { background-color: @vesk_paperSunk; }
.vesk-candidate.selected, .vesk-candidate.selected:hover { background-color: @vesk_paperRaised; box-shadow: inset 0 0 0 1.5px @vesk_brass; }
.vesk-candidate .badge { min-width: 18px; min-height: 18px; border-radius: 4px; box-shadow: inset 0 0 0 0.5px @vesk_line2; color: @vesk_ink3; }
.vesk-chip-attached { background-color: @vesk_paperSunk; border-radius: 7px; min-height: 26px; padding: 0 9px 0 7px; }
button.vesk-chip-offered { border-radius: 7px; min-height: 24px; padding: 0 9px 0 6px; color: @vesk_ink2;
  border: 1px dashed @vesk_line2; background: none; }
button.vesk-chip-offered:hover { background-color: @vesk_paperSunk; }
.vesk-chip-more { color: @vesk_ink2; font-feature-settings: "tnum"; }
.vesk-code-chip { background-color: @vesk_paperSunk; border-radius: 4px; padding: 1px 5px; color: @vesk_ink;
  box-shadow: inset 0 0 0 0.5px @vesk_line; font-family: monospace; }
popover.vesk-composer-popover > contents { padding: 0; background-color: @vesk_paperRaised; border-radius: 12px; }
popover.vesk-composer-popover.plain > contents { background-color: @vesk_paper; }
.vesk-picker-header { min-height: 40px; padding: 0 12px; border-bottom: 1px solid @vesk_line; }
.vesk-picker-header entry, .vesk-picker-header text { background: none; border: none; box-shadow: none; color: @vesk_ink; }
.vesk-picker { background-color: @vesk_paperRaised; border-radius: 12px; }
.vesk-picker list, .vesk-picker row { background: none; }
.vesk-picker row { padding: 0 4px; }
.vesk-picker row > box.pick { border-radius: 8px; padding: 6px 8px; }
.vesk-picker row.highlighted > box.pick { background-color: @vesk_paperSunk; }
.vesk-picker .section-title { color: @vesk_ink3; font-style: italic; font-family: serif; padding: 8px 0 0 14px; min-height: 18px; }
.vesk-picker .detail { color: @vesk_ink3; }
.vesk-picker .detail.path { font-family: monospace; }
.vesk-picker .time { color: @vesk_ink3; font-feature-settings: "tnum"; }
.vesk-reading-popover .pages { padding: 12px 14px; }
.vesk-reading-popover .pages .flush-start { margin-left: -6px; }
.vesk-reading-popover .eyebrow { font-family: serif; font-style: italic; }
.vesk-reading-popover .page { min-height: 30px; }
.vesk-reading-popover .visit { font-feature-settings: "tnum"; }
.vesk-reading-popover .kept { font-style: italic; margin: 0 0 4px 22px; }
.vesk-reading-popover .page button.leave { opacity: 0; }
.vesk-reading-popover .page:hover button.leave, .vesk-reading-popover .page button.leave:focus { opacity: 1; }
button.vesk-sent-reading { background-color: @vesk_paperSunk; border-radius: 7px; padding: 0 7px 0 5px; min-height: 22px; color: @vesk_ink; }
button.vesk-sent-reading:hover { background-color: @vesk_paperSunk; background-image: linear-gradient(alpha(@vesk_ink, 0.05), alpha(@vesk_ink, 0.05)); }
button.vesk-sent-reading:active { background-color: @vesk_paperSunk; background-image: linear-gradient(alpha(@vesk_ink, 0.09), alpha(@vesk_ink, 0.09)); }
.vesk-sent-reading image { color: @vesk_ink3; }
window.vesk-reading-sheet { background-color: @vesk_paper; }
window.vesk-reading-sheet > .titlebar { min-height: 0; padding: 0; background: none; border: none; box-shadow: none; }
window.vesk-reading-sheet > box { padding: 18px; }
.vesk-reading-sheet .title { color: @vesk_ink; }
.vesk-reading-sheet .block { background-color: @vesk_paperSunk; border-radius: 8px; }
.vesk-reading-sheet .block textview, .vesk-reading-sheet .block textview text { background: none; color: @vesk_ink; }
.vesk-flight-ack { background-color: @vesk_paperRaised; border-radius: 22px; padding: 10px 15px; color: @vesk_ink; }
.vesk-flight-ack image { color: @vesk_ok; }
)css";

using css::sized;

// Puts the whole sheet together on each call and keeps nothing between calls. Font sizes belong in
// the list here and not in the fixed block, which holds colours, spacing and shapes; a size
// written there as well would compete with the one from the list. The fixed block comes before the
// sizes, so where two selectors weigh the same, the later size rule wins.
std::string stylesheet() {
    // Each entry is a selector, a size and, if needed, more declarations, which start with a space
    // and end with a semicolon because they are added to a rule. A selector may name several
    // targets split by commas. Entries can overlap, and the more specific one wins: a path in the
    // picker matches .detail with 11.5 and .detail.path with 10.5, and gets 10.5. In the reading
    // popover the visit text likewise gets 11.5 and not the 12.5 of the other labels.
    return css::inks({".vesk-composer-note", ".vesk-reason-flow"}) + kStatic + sized({
        {".vesk-composer-text textview", 16},
        {".vesk-composer-text .vesk-text-area-placeholder", 16},
        {".vesk-composer-replying", 12},
        {".vesk-destination .name, .vesk-candidate .name", 13, " font-weight: 600;"},
        {".vesk-auto label", 13},
        {".vesk-routing-capsule label", 12.5},
        {".vesk-candidate .reason", 12},
        {".vesk-candidate .badge", 11},
        {".vesk-composer-question .title, .vesk-composer-confirm .title", 12.5, " font-weight: 600;"},
        {".vesk-composer-question .message, .vesk-composer-bottom, .vesk-composer-problem .message", 12.5},
        {".vesk-composer-candidates .line", 12},
        {".vesk-chip-attached .name", 12.5, " font-weight: 600;"},
        {".vesk-chip-attached .detail", 12.5},
        {".vesk-chip-offered label", 12},
        {".vesk-chip-more", 12, " font-weight: 500;"},
        {".vesk-code-chip", 11.5},
        {".vesk-reason", 12.5},
        {".vesk-picker-header text", 13},
        {".vesk-picker .name", 13},
        {".vesk-picker .detail", 11.5},
        {".vesk-picker .detail.path", 10.5},
        {".vesk-picker .time", 11.5},
        {".vesk-picker .section-title", 12.5},
        {".vesk-picker .empty", 12.5},
        {".vesk-sent-reading label", 11.5, " font-weight: 600;"},
        {".vesk-reading-sheet .title", 13.5, " font-weight: 600;"},
        {".vesk-reading-sheet .block textview", 11.5},
        {".vesk-reading-popover .eyebrow", 12.5},
        {".vesk-reading-popover .page label", 12.5},
        {".vesk-reading-popover .page .visit", 11.5},
        {".vesk-reading-popover .kept", 12},
        {".vesk-flight-ack label", 13, " font-weight: 500;"},
    });
}

}  // namespace

// The entry point for the composer's look; the rest of the styling code sits in the unnamed
// namespace and cannot be called from elsewhere. Until this has run, the composer's classes have
// no rules from here, and its widgets show without this paper, spacing and text size.
void install() {
    // The function itself is passed, not its result, so the design system decides when the text is
    // built and can ask for it again. For that reason stylesheet must stay callable at any later
    // time and must not lean on state that lives only during this call. The composer key names the
    // feature the sheet belongs to.
    DesignSystem::install(FeatureStyles::composer, stylesheet);
}

}  // namespace vesk::composer_styles
