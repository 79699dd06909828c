/*
 * Builds one CSS string for the comparison views and hands the design system the function that
 * makes it. The string is joined from ink rules, a fixed block whose colours are named `@vesk_…`
 * references, and rules whose shadow, font sizes and line heights are worked out when the function
 * runs. Two helpers serve the drawing code beside it: one turns the app's colour type into GDK's,
 * the other finds a widget's border box.
 */
#include "ui/comparison/comparison_styles.h"

#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"
#include "ui/design/text_scale.h"

namespace vesk::comparison_styles {

namespace {

constexpr const char* kStatic = R"css(
.vesk-comparison .tnum { font-feature-settings: "tnum"; }
.vesk-comparison-notice { background-color: @vesk_paperSunk; border-radius: 10px; padding: 8px 12px; }
.vesk-comparison-notice.failure { background-color: @vesk_badWash; }
.vesk-comparison-notice .icon { color: @vesk_ink3; }
.vesk-comparison-notice.failure .icon { color: @vesk_bad; }
.vesk-comparison-table { background-color: @vesk_paperRaised; border-radius: 12px; }
.vesk-comparison-table scrolledwindow, .vesk-comparison-table viewport { background: none; }
.vesk-comparison-table .label-cell, .vesk-comparison-table .corner { background-color: @vesk_paperRaised; }
.vesk-comparison-table .label-cell { padding: 8px 10px; color: @vesk_ink2; }
.vesk-comparison-table .failed-cell { padding: 8px 10px; }
.vesk-comparison-table .bar { background-color: @vesk_paperSunk; border-radius: 3px; min-height: 10px; }
.vesk-comparison-table button.column-head { padding: 8px 10px 7px 10px; min-height: 0; }
button.vesk-comparison-cell, button.vesk-comparison-cell:hover, button.vesk-comparison-cell:active,
button.vesk-comparison-cell:focus, button.vesk-comparison-cell:focus-visible {
  background: none; box-shadow: none; border: none; border-radius: 0; outline: none; padding: 8px 10px;
  min-height: 0; min-width: 0; }
.vesk-comparison-cell label { color: @vesk_ink; }
.vesk-comparison-cell label.ink3 { color: @vesk_ink3; }
.vesk-comparison-header { padding: 10px 14px 10px 16px; }
.vesk-comparison-header .meta { color: @vesk_ink2; }
.vesk-comparison-header .title { color: @vesk_ink; }
button.vesk-favicon-pick { background: none; border: none; box-shadow: none; outline: none; padding: 0; min-height: 0;
  min-width: 0; }
)css";

std::string rules() {
    using css::sized;
    // The fixed block comes before the computed rules, and in CSS the later of two equally
    // specific rules wins, so a computed rule can override a fixed one but not the reverse.
    std::string out = css::inks({".vesk-comparison"}) + kStatic;
    // The shadow is written out for the appearance read here, so the text fits that appearance
    // only and has to be built again after a change.
    const VeskAppearance appearance = DesignSystem::shared().appearance();
    out += ".vesk-comparison-table { box-shadow: " + vesk_elevation::css(VeskElevation::e1, appearance) + "; }\n";
    out += sized({
        {".vesk-comparison .s125, .vesk-comparison-cell label, .vesk-comparison-table .failed-cell label", 12.5},
        {".vesk-comparison .s115", 11.5},
    });
    // Line heights are given in points and pass through the text scale before they are written as
    // px, so they follow the scale instead of staying fixed.
    auto lineHeight = [](double points) { return " line-height: " + css::number(vesk_text_scale::pt(points)) + "px;"; };
    out += sized({
        {".vesk-comparison-cell label", 12.5, lineHeight(17)},
        {".vesk-comparison-table .label-cell label", 12, " font-weight: 600;"},
        {".vesk-comparison-table .column-title", 12.5, " font-weight: 600; color: @vesk_ink;" + lineHeight(16)},
        {".vesk-comparison-table .column-site", 10.5, " font-family: monospace; color: @vesk_ink3;"},
        {".vesk-comparison-header .meta", 12},
    });
    out += ".vesk-comparison-header .title { letter-spacing: -0.09px; }\n";
    out += sized(".vesk-comparison-summary", 12.5, lineHeight(18));
    return out;
}

}  // namespace

void install() {
    // The function itself is passed, not its result, which leaves the building of the text to the
    // design system.
    DesignSystem::install(FeatureStyles::comparison, rules);
}

GdkRGBA gdk(const VeskRGBA& colour) {
    return GdkRGBA{static_cast<float>(colour.red), static_cast<float>(colour.green), static_cast<float>(colour.blue),
                   static_cast<float>(colour.alpha)};
}

graphene_rect_t borderBox(Gtk::Widget& widget) {
    graphene_rect_t box;
    // When GTK can't compute the bounds, the box falls back to the widget's own width and height
    // at the origin, so the caller gets a filled-in rectangle either way.
    if (!gtk_widget_compute_bounds(widget.gobj(), widget.gobj(), &box))
        box = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(widget.get_width()), static_cast<float>(widget.get_height()));
    return box;
}

}  // namespace vesk::comparison_styles
