#include "ui/wall/wall_style.h"

#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"

namespace vesk::wall_style {

namespace {

constexpr const char* kStyles = R"css(
.vesk-wall-surface { background-color: @vesk_wall; }
.vesk-tab-row, .vesk-group-header, .vesk-new-tab-row { color: @vesk_onWall; }
.vesk-new-tab-row { font-size: 13px; }
.vesk-tab-row { border-radius: 8px; }
.vesk-tab-title { color: @vesk_onWall; }
.vesk-tab-row .vesk-row-favicon { color: @vesk_onWall2; }
.vesk-tab-row .vesk-row-glyph { color: @vesk_onWall3; }
.vesk-tab-row .vesk-row-audio { color: @vesk_onWall2; }
.vesk-tab-row .on-label { color: @vesk_labelInk3; }
.vesk-tab-row .vesk-row-crashed { color: @vesk_needsYouOnWall; }
.vesk-new-tab-row { color: @vesk_onWall3; border-radius: 8px; }
.vesk-new-tab-row:hover { background-color: @vesk_wallHover; }
.vesk-new-tab-row .vesk-keyhint { font-size: 11px; }
.vesk-group-header { border-radius: 7px; }
.vesk-group-header.drop-target { background-color: @vesk_wallPress; }
.vesk-group-header.hovering:not(.drop-target) { background-color: @vesk_wallHover; }
.vesk-group-header .vesk-group-name, .vesk-group-header entry { font-weight: 600; font-family: serif; }
.vesk-high-contrast .vesk-group-header .vesk-group-name, .vesk-high-contrast .vesk-group-header entry { font-family: sans-serif; }
.vesk-group-header .vesk-group-name { color: @vesk_onWall; }
.vesk-group-header .vesk-group-count { color: @vesk_onWall3; font-feature-settings: "tnum"; }
.vesk-group-header .vesk-group-chevron { color: @vesk_onWall3; }
.vesk-group-header .vesk-group-glimpse { color: @vesk_onWall2; }
.vesk-group-header entry, .vesk-group-header text { background-color: @vesk_label; color: @vesk_labelInk; caret-color: @vesk_labelInk;
  border-radius: 6px; min-height: 22px; padding: 0 6px; border: none; box-shadow: none; }
/* The label stays light in dark too: its selection is a wash of its own ink, never the theme's. */
.vesk-group-header text selection { background-color: alpha(@vesk_labelInk3, 0.3); color: @vesk_labelInk; }
.vesk-group-header text placeholder { color: @vesk_labelInk3; }
popover.menu button.vesk-menu-swatch { min-height: 30px; padding: 0 12px; border-radius: 6px; font-weight: normal; }
.vesk-launcher { border-radius: 10px; background-color: @vesk_wallHover; box-shadow: inset 0 0 0 0.5px @vesk_wallLine;
  color: @vesk_onWall3; padding: 0 12px 0 13px; border: none; background-image: none; min-height: 34px; font-size: 13px; }
.vesk-launcher:hover { background-color: @vesk_wallPress; }
.vesk-launcher.active { background-color: alpha(@vesk_brassOnWall, 0.2); color: @vesk_onWall; }
.vesk-launcher .vesk-keyhint { font-size: 11.5px; letter-spacing: 0.25px; }
.vesk-private-label { border-radius: 10px; border: 1px dashed @vesk_wallLine; color: @vesk_onWall2; padding: 0 12px 0 13px;
  font-weight: 500; }
.vesk-profile-mark { border-radius: 11px; background-color: alpha(@vesk_wall, 0.82); color: @vesk_onWall;
  padding: 0 10px 0 8px; font-size: 12px; font-weight: 500; }
.vesk-profile-dot { border-radius: 4px; min-width: 8px; min-height: 8px; box-shadow: 0 0 0 1px alpha(@vesk_onWall, 0.35); }
.vesk-card-slot { border-radius: 10px; background-color: @vesk_paper; color: @vesk_ink; }
.vesk-card-slot.full-screen { border-radius: 0; }
.vesk-panel-slot { border-radius: 10px; background-color: @vesk_paper; color: @vesk_ink; }
.vesk-panel-slot.full-screen { border-radius: 0; }
.vesk-overlay-wall { background-color: @vesk_wall; }
.vesk-composer-scrim { background-color: @vesk_scrim; border-radius: 0 0 10px 10px; }
.vesk-composer-scrim.square { border-radius: 0; }
.vesk-wall-controls { border-spacing: 0; padding: 0; margin: 0; }
/* A 12-point dot in a 24-point target; the targets overlap so the dots keep their 20-point pitch. */
.vesk-wall-controls button { min-width: 12px; min-height: 12px; padding: 6px; margin: 0 -2px; border: none;
  background-clip: content-box; }
.vesk-wall-controls button image { -gtk-icon-size: 10px; }
.vesk-wall-controls.on-painting button { color: rgba(255, 250, 238, 0.92); }
.vesk-pin-audio { color: @vesk_labelInk; }
.vesk-painting-label { background-color: @vesk_plaque; color: @vesk_plaqueInk; border-radius: 6px; padding: 7px 11px 8px;
  box-shadow: 0 1px 0 alpha(black, 0.18), 0 6px 8px alpha(black, 0.28), inset 0 0 0 0.5px @vesk_plaqueEdge;
  background-image: none; border: none; }
.vesk-painting-label:hover { background-color: @vesk_plaque; }
.vesk-painting-label label { color: @vesk_plaqueInk; }
.vesk-card-strip { min-height: 44px; }
.vesk-card-strip .vesk-card-title { color: @vesk_ink2; font-weight: 500; }
.vesk-launcher, .vesk-new-tab-row, .vesk-group-header { transition: background-color 180ms ease-out; }
.vesk-launcher:hover, .vesk-new-tab-row:hover, .vesk-group-header.hovering { transition: background-color 120ms ease-out; }
)css";

// Row and header type at the user's text size.
std::string scaledType() {
    return css::sized(".vesk-tab-row, .vesk-group-header", 13) + css::sized(".vesk-group-header .vesk-group-count", 11) +
           css::sized(".vesk-painting-label label", 11.5,
                      "min-height: " + css::number(vesk_text_scale::pt(15)) + "px;");
}

}  // namespace

void install() {
    DesignSystem::install(FeatureStyles::wall, [] { return std::string(kStyles) + scaledType(); });
}

}  // namespace vesk::wall_style
