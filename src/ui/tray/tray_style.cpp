/*
 * Holds the stylesheet shared by the at-work tray and the wall dock and hands it to the design
 * system under the tray feature slot.
 */
#include "ui/tray/tray_style.h"

#include "ui/design/design_system.h"

namespace vesk::tray_style {

namespace {

// Colours are named `@vesk_` references rather than literal values, so they must be defined by
// other CSS on the display. The `.selected` dock rule outranks the plain button rule by its extra
// class, not by coming later.
constexpr const char* kStyles = R"css(
.vesk-at-work-tray .vesk-tray-ink, .vesk-tray-strong { color: @vesk_onWall; }
.vesk-at-work-tray .vesk-tray-ink2 { color: @vesk_onWall2; }
.vesk-at-work-tray .vesk-tray-ink3 { color: @vesk_onWall3; }
.vesk-at-work-tray .vesk-tray-needs-you { color: @vesk_needsYouOnWall; }
.vesk-at-work-tray .vesk-tray-ok { color: @vesk_okOnWall; }
.vesk-at-work-tray .vesk-tray-bad { color: @vesk_badOnWall; }
.vesk-at-work-tray .vesk-tray-dot { background-color: @vesk_needsYouOnWall; border-radius: 3px; min-width: 5px; min-height: 5px; }
.vesk-at-work-tray button.vesk-tray-undo { padding: 0 4px; min-height: 0; }
.vesk-at-work-tray button.vesk-tray-undo:hover, .vesk-at-work-tray button.vesk-tray-overflow:hover { background-color: @vesk_wallHover; }
.vesk-at-work-tray button.vesk-tray-overflow { border-radius: 9px; }
.vesk-wall-dock button.vesk-dock-button { color: @vesk_onWall2; padding: 0; min-height: 0; }
.vesk-wall-dock button.vesk-dock-button.selected { color: @vesk_labelInk; }
.vesk-wall-dock .vesk-dock-count { color: @vesk_onWall3; }
.vesk-wall-dock .selected .vesk-dock-count { color: @vesk_labelInk3; }
)css";

}  // namespace

void install() {
    // The callback returns a fresh string on each call, built from a constant that lives as long
    // as the program.
    DesignSystem::install(FeatureStyles::tray, [] { return std::string(kStyles); });
}

}  // namespace vesk::tray_style
