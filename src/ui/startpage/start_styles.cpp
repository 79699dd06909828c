/*
 * Hands the design system one stylesheet made of two parts: a fixed text with colours, boxes and
 * spacing, and a table of font sizes that goes through `css::sized`. `install()` joins them in a
 * callback registered under the start page's own key. Views take part just by carrying the class
 * names, so a class renamed on one side alone loses its look without a compile error. The colours
 * are names such as `@vesk_ink`, which have to be defined in the display's CSS for these rules to
 * resolve.
 */
#include "ui/startpage/start_styles.h"

#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"

namespace vesk::start_styles {
namespace {

// Order and specificity both count here. The field's `:hover` and `.editing` rules weigh the same,
// so `.editing` has to come later for the focus glow to survive the pointer resting on the field.
// The `.lit` ink rules win over the plain `.ink2` and `.ink3` by having one class more, wherever
// they stand. A send row's `min-height` of 36px is the same number as
// `StartSearchField::kRowHeight`; change the two together.
constexpr const char* kStatic = R"css(
.vesk-start { background-color: @vesk_paper; color: @vesk_ink; }
.vesk-start .ink2 { color: @vesk_ink2; }
.vesk-start .ink3 { color: @vesk_ink3; }
.vesk-start-greeting { font-family: serif; font-weight: 600; letter-spacing: -0.4px; }
.vesk-start-field { background-color: @vesk_paperRaised; border-radius: 16px; padding: 0 16px 0 20px;
  box-shadow: 0 1px 3px alpha(black, 0.08), inset 0 0 0 0.5px alpha(@vesk_line2, 0.6); }
.vesk-start-field:hover { box-shadow: 0 1px 3px alpha(black, 0.08), inset 0 0 0 0.5px @vesk_line2; }
.vesk-start-field.editing { box-shadow: 0 0 0 4px @vesk_focusGlow, 0 6px 18px alpha(black, 0.12),
  inset 0 0 0 1px alpha(@vesk_focus, 0.55); }
.vesk-start-field .vesk-start-glass { color: @vesk_ink3; }
.vesk-start-field.editing .vesk-start-glass { color: @vesk_ink2; }
.vesk-start-list > contents { background-color: @vesk_paperRaised; border-radius: 14px; padding: 5px; }
.vesk-start-divider { background-color: @vesk_line; min-height: 1px; margin: 4px 10px; }
.vesk-start-agent { color: @vesk_ink3; background-color: @vesk_paperSunk; border-radius: 999px; padding: 2px 7px; min-height: 0; }
.vesk-start-consent { min-height: 50px; padding: 0 10px 0 16px; }
.vesk-start .numeric { font-feature-settings: "tnum"; }
.vesk-start .needs-you { color: @vesk_needsYou; }
.vesk-start .bad { color: @vesk_bad; }
.vesk-start-tab-row { border-radius: 7px; }
.vesk-start-sweep { border-radius: 4px; }
.vesk-start-task-link { background-color: @vesk_paperSunk; border-radius: 9px; padding: 7px 8px; }
.vesk-start-card { background-color: @vesk_paperRaised; border-radius: 14px; padding: 14px 16px 10px 16px;
  box-shadow: 0 1px 2px alpha(black, 0.06), 0 0 0 0.5px @vesk_line; }
.vesk-start-card.lit { background-color: @vesk_wall; color: @vesk_onWall; }
.vesk-start-card.lit .ink2 { color: @vesk_onWall2; }
.vesk-start-card.lit .ink3 { color: @vesk_onWall3; }
.vesk-start-row { background: none; border: none; box-shadow: none; padding: 3px 4px; min-height: 0;
  border-radius: 7px; color: inherit; }
.vesk-start-row:hover { background-color: @vesk_paperSunk; }
.vesk-start-row.closed:hover { background-color: transparent; }
.vesk-start-card.lit .vesk-start-row:hover { background-color: @vesk_wallHover; }
.vesk-start-action { background: none; border: none; box-shadow: none; padding: 2px 6px; min-height: 0;
  color: @vesk_ink2; }
.vesk-start-action:hover { color: @vesk_ink; }
.vesk-start-hairline { background-color: @vesk_line; min-height: 1px; }
.vesk-start-send-row { background: none; border: none; box-shadow: none; padding: 0 12px; min-height: 36px;
  border-radius: 9px; color: @vesk_ink; }
.vesk-start-send-row:hover, .vesk-start-send-row.highlighted { background-color: @vesk_brassWash; }
.vesk-fact { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; min-width: 0;
  color: @vesk_ink2; }
.vesk-kept-line { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; min-width: 0;
  color: @vesk_ink2; }
.vesk-organize-caption { color: @vesk_ink3; font-feature-settings: "tnum"; }
.vesk-organize-caption button { background: none; border: none; box-shadow: none; padding: 0; min-height: 0;
  min-width: 0; color: @vesk_ink2; }
.vesk-organize-caption button:hover { color: @vesk_ink; }
)css";

}  // namespace

// Call it before views with these classes are shown, or they appear in the theme's default look.
void install() {
    DesignSystem::install(FeatureStyles::startPage, [] {
        // Font sizes stay out of the fixed text because they pass through `css::sized` when the
        // callback runs. Each entry is a selector, a size and, where needed, further declarations
        // for the same rule; those start with a space and end with a semicolon because they are
        // pasted in as CSS.
        return kStatic + css::sized({
            {".vesk-start-greeting", 34},
            {".vesk-start-field text", 17},
            {".vesk-start-send-row label", 14},
            {".vesk-start-send-row .vesk-start-agent", 11.5, " font-weight: 500;"},
            {".vesk-start-consent-question", 13.5, " font-weight: 600;"},
            {".vesk-start .s115", 11.5},
            {".vesk-start .s12", 12},
            {".vesk-start .s125", 12.5},
            {".vesk-start .s13", 13},
            {".vesk-start .title", 13, " font-weight: 600;"},
            {".vesk-start .heading", 20, " font-family: serif; font-weight: 600;"},
            {".vesk-start .eyebrow", 12.5, " font-weight: 500;"},
            {".vesk-fact label", 13.5},
            {".vesk-kept-line label", 13, " font-family: serif; font-style: italic; font-weight: 400;"},
            {".vesk-organize-caption label", 11.5},
        });
    });
}

}  // namespace vesk::start_styles
