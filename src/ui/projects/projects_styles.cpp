/*
 * Builds the projects screen's CSS as one string from fixed rules coloured by named @vesk_ tokens,
 * a table of text sizes, and card rules filled in from the design system's elevation,
 * reduced-motion setting and motion curves. install() hands over the builder function, not
 * finished text, so those settings are read when the builder runs. The fixed rules come before the
 * sizes and the card rules last; between selectors of equal weight the later one wins, so moving a
 * piece can change what is drawn.
 */
#include "ui/projects/projects_styles.h"

#include <cmath>
#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"

namespace vesk::projects_styles {
namespace {

// Hairlines here are inset box shadows, not borders, so they take no room in the layout. A
// box-shadow replaces the one before it whole, which is why the focused find frame lists its
// hairline again beside the glow. The field and text inside that frame drop their own background
// and border because the frame draws them. The status capsule's left margin of -8px cancels its
// 8px left padding, so its words start at the edge where the row itself starts.
constexpr const char* kStatic = R"css(
.vesk-projects { background-color: @vesk_paper; }
.vesk-projects .bad { color: @vesk_bad; }
.vesk-projects .ok { color: @vesk_ok; }
.vesk-projects .tnum, .vesk-project-list .tnum { font-feature-settings: "tnum"; }
.vesk-projects-header { padding: 18px 28px 0 28px; }
.vesk-projects-find { background-color: @vesk_paperSunk; border-radius: 8px; box-shadow: inset 0 0 0 0.5px @vesk_line;
  padding: 0 10px; min-height: 30px; }
.vesk-projects-find:focus-within { background-color: @vesk_paperRaised; box-shadow: inset 0 0 0 0.5px @vesk_line2, 0 0 0 3.5px @vesk_focusGlow; }
.vesk-projects-find .vesk-field { background: none; box-shadow: none; border: none; padding: 0; min-height: 0; }
.vesk-projects-find text { background: none; border: none; box-shadow: none; color: @vesk_ink; padding: 0; min-height: 0; }
.vesk-zoom-group { background-color: @vesk_paperRaised; border-radius: 8px; box-shadow: inset 0 0 0 0.5px @vesk_line2;
  padding: 0 2px; min-height: 30px; }
.vesk-zoom-group.dimmed { opacity: 0.45; }
.vesk-zoom-group .divider { background-color: @vesk_line2; min-width: 1px; min-height: 14px; margin: 0 2px; }
.vesk-zoom-group .percent { min-width: 40px; }
button.vesk-outlined { background-color: @vesk_paperRaised; border-radius: 8px; box-shadow: inset 0 0 0 0.5px @vesk_line2;
  color: @vesk_ink2; min-width: 30px; min-height: 30px; padding: 0; }
button.vesk-outlined:active { background-color: @vesk_paperSunk; transform: scale(0.97); }
.vesk-status-capsule { background-color: @vesk_paperSunk; border-radius: 7px; box-shadow: inset 0 0 0 0.5px @vesk_line;
  padding: 0 4px 0 8px; min-height: 22px; margin-left: -8px; }
button.vesk-status-button { background-color: @vesk_paperRaised; border-radius: 5px; box-shadow: inset 0 0 0 0.5px @vesk_line2;
  padding: 0 6px; min-height: 18px; color: @vesk_ink; font-weight: 600; outline: none; }
.vesk-notice { background-color: @vesk_paperSunk; border-radius: 12px; box-shadow: inset 0 0 0 0.5px @vesk_line;
  padding: 0 10px 0 14px; min-height: 44px; }
.vesk-notice-sweep { background-color: @vesk_paperSunk; border-radius: 12px; }
.vesk-notice.on-sweep { background-color: transparent; }
.vesk-no-match { background-color: @vesk_paperSunk; border-radius: 10px; padding: 0 14px; min-height: 36px; }
.vesk-skeleton-bar { background-color: @vesk_line2; border-radius: 3px; min-height: 8px; }
.vesk-project-list { background-color: @vesk_paper; }
.vesk-project-list button.order-button { background: none; border: none; box-shadow: none; padding: 0; min-height: 0;
  color: @vesk_ink3; font-feature-settings: "tnum"; }
)css";

using css::sized;

// A transition of `property` timed as `animation`; a spring runs for its settling time on a curve
// that overshoots a little when it is underdamped.
std::string transition(const std::string& property, const VeskAnimation& animation) {
    using Curve = VeskAnimation::Curve;
    // Also the result for easeInOut, whose case just breaks.
    const char* timing = "ease-in-out";
    switch (animation.curve) {
    case Curve::easeIn: timing = "ease-in"; break;
    case Curve::easeOut: timing = "ease-out"; break;
    case Curve::easeInOut: break;
    // Damping of exactly 1 takes the second curve, whose control points stay between 0 and 1 and
    // so never pass the end value; the 1.15 in the first is what carries it past.
    case Curve::spring: timing = animation.damping < 1 ? "cubic-bezier(0.3, 1.15, 0.5, 1)" : "cubic-bezier(0.2, 0.9, 0.3, 1)"; break;
    }
    // Rounded to whole milliseconds: a settling time of 0.14 s on easeOut gives "transform 140ms
    // ease-out" for the property "transform".
    return property + " " + std::to_string(std::lround(animation.settlingTime() * 1000)) + "ms " + timing;
}

// The list's cards: paper at the first elevation, route marks, hover hairline and lift.
std::string listCards() {
    const std::string e1 = vesk_elevation::css(VeskElevation::e1, DesignSystem::shared().appearance());
    const bool still = DesignSystem::shared().reduceMotion();
    // SWAP, RELEASE, PRESS and E1 are placeholders replaced below, so these capitals must not turn
    // up anywhere else in the text. The hovering, alternate and best shadows have selectors of
    // equal weight, so their order decides: a best card under the pointer keeps its brass ring.
    // Each of them repeats E1, since it replaces the card's resting shadow.
    std::string out = R"css(
.vesk-list-card-surface { transition: transform 140ms ease-out, SWAP; }
.vesk-list-card-surface.desaturated { filter: saturate(0.6); }
.vesk-project-list button.vesk-list-card { background-color: @vesk_paperRaised; border-radius: 14px; padding: 0;
  outline: none; transition: RELEASE, box-shadow 140ms ease-out; box-shadow: E1; }
.vesk-project-list button.vesk-list-card:active { transition: PRESS, box-shadow 140ms ease-out; }
.vesk-project-list button.vesk-list-card.at-work { padding: 13px 16px 12px 16px; }
.vesk-project-list button.vesk-list-card.week { padding: 11px 14px; }
.vesk-project-list button.vesk-list-card.pill { padding: 0 10px 0 6px; }
.vesk-list-card-surface.hovering button.vesk-list-card { box-shadow: inset 0 0 0 0.5px @vesk_line2, E1; }
.vesk-list-card-surface.alternate button.vesk-list-card { box-shadow: inset 0 0 0 1px alpha(@vesk_brass, 0.6), E1; }
.vesk-list-card-surface.best button.vesk-list-card { box-shadow: 0 0 0 1.5px @vesk_brass, 0 0 6px 6px alpha(@vesk_brass, 0.13), E1; }
.vesk-list-card-surface .new-task { opacity: 0; transition: opacity 140ms ease-out; }
.vesk-list-card-surface.hovering .new-task { opacity: 1; }
.vesk-list-card .no-ring, .vesk-list-card-surface .no-ring { outline: none; }
.vesk-step-bar .dash { background-color: @vesk_brass; border-radius: 2px; min-width: 14px; min-height: 3px; }
.vesk-step-bar .dash.current { box-shadow: 0 0 2.5px alpha(@vesk_brass, 0.6); }
)css";
    // Replaces every occurrence, searching from the start again after each one. The new text must
    // therefore not contain the placeholder, or the loop would not end.
    auto put = [&out](const std::string& from, const std::string& to) {
        for (std::size_t at; (at = out.find(from)) != std::string::npos;) out.replace(at, from.size(), to);
    };
    // "none" is valid only as a whole box-shadow value, not as one entry in a list. The list
    // entries go first, turning "0.5px @vesk_line2, E1" into "0.5px @vesk_line2"; the lone E1 of
    // the resting card then becomes "none". Swapping the two steps would leave ", none" behind and
    // spoil those rules.
    if (e1 == "none") put(", E1", "");
    put("E1", e1);
    // A press goes in quickly and springs back on release.
    put("PRESS", transition("transform", VeskMotion::press));
    // CSS takes the transition from the state being entered, so the resting rule holds the release
    // timing and the :active rule the press timing.
    put("RELEASE", transition("transform", VeskMotion::release));
    put("SWAP", transition("filter", VeskMotion::swap));
    // Under reduced motion the cards neither lift nor shrink, while their shadows and opacity
    // still change. The lift moves the surface and the press scales the button inside it, so both
    // can apply at once. A card that is hovered and best rises 2px, as the later rule wins.
    if (!still) {
        out += ".vesk-list-card-surface.hovering { transform: translateY(-1px); }\n";
        out += ".vesk-list-card-surface.best { transform: translateY(-2px); }\n";
        out += ".vesk-project-list button.vesk-list-card:active { transform: scale(0.98); }\n";
    }
    return out;
}

std::string stylesheet() {
    std::string out = css::inks({".vesk-projects", ".vesk-project-list"}) + kStatic;
    // Each entry is a selector, a text size and any further declarations. Where two entries match
    // one label, the selector with more classes wins: a .detail.step is monospace although .detail
    // comes first at the same size.
    out += sized({
        {".vesk-projects-header .title", 26, " font-family: serif; font-weight: 600;"},
        {".vesk-projects-header .subtitle, .vesk-status-capsule", 12.5},
        {".vesk-status-capsule .keys", 11},
        {".vesk-projects-find text", 13},
        {".vesk-projects-find .count", 11},
        {".vesk-zoom-group .percent", 11.5},
        {".vesk-status-button", 12.5},
        {".vesk-notice .text", 13},
        {".vesk-notice .text.strong", 13, " font-weight: 600;"},
        {".vesk-notice .secondary", 12.5},
        {".vesk-no-match .text", 13},
        {".vesk-empty-projects .text", 13.5},
        {".vesk-project-list .eyebrow", 14, " font-family: serif; font-style: italic;"},
        {".vesk-project-list .count, .vesk-project-list .order-button", 11.5},
        {".vesk-list-card .card-name", 15, " font-family: serif; font-weight: 600;"},
        {".vesk-list-card .path", 10.5, " font-family: monospace;"},
        {".vesk-list-card .last-thread", 12.5},
        {".vesk-list-card .task-title", 13.5, " font-weight: 600;"},
        {".vesk-list-card .detail, .vesk-list-card .agent", 11.5},
        {".vesk-list-card .detail.step", 11.5, " font-family: monospace;"},
        {".vesk-list-card .vesk-lit-status label.words", 12},
        {".vesk-list-card .area-name", 11, " font-family: serif; font-style: italic;"},
        {".vesk-list-card .age", 11},
        {".vesk-list-card .pill-name", 12.5},
    });
    out += listCards();
    return out;
}

}  // namespace

// Called by the constructor of ProjectsView, so it runs again for each view made, under the same
// FeatureStyles key.
void install() {
    DesignSystem::install(FeatureStyles::projects, stylesheet);
}

}  // namespace vesk::projects_styles
