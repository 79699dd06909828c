#include "ui/design/design_system.h"

#include <gdkmm/display.h>
#include <gtkmm/stylecontext.h>

#include "core/files/preferences.h"
#include "ui/design/accessibility.h"
#include "ui/design/css_text.h"
#include "ui/design/metrics.h"

namespace vesk {
namespace {

// Rules that only name tokens and fixed metrics.
constexpr const char* kStaticStyles = R"css(
.vesk-wall { background-color: @vesk_wall; color: @vesk_onWall; }
.vesk-paper { background-color: @vesk_paper; color: @vesk_ink; }
.vesk-paper-raised { background-color: @vesk_paperRaised; color: @vesk_ink; }
.vesk-plaque { background-color: @vesk_plaque; color: @vesk_plaqueInk; border-radius: 3px;
  border: 0.5px solid @vesk_plaqueEdge; }
.vesk-ink { color: @vesk_ink; }
.vesk-ink2 { color: @vesk_ink2; }
.vesk-ink3 { color: @vesk_ink3; }
.vesk-plaque-ink { color: @vesk_plaqueInk; }
.vesk-plaque-ink3 { color: @vesk_plaqueInk3; }
.vesk-hairline { background-color: alpha(@vesk_plaqueInk3, 0.28); min-height: 0.5px; }
.vesk-selectable selection, .vesk-selectable > selection { background-color: @vesk_selection; }

/* Text buttons: layers change only colour, so transitions fade them. */
button.vesk-button { border-radius: 8px; border: none; box-shadow: none; background-image: none;
  padding: 0 12px; min-height: 28px; outline: 0 solid transparent;
  transition: background-color 120ms ease-out, color 120ms ease-out, box-shadow 120ms ease-out, transform 80ms ease-out; }
button.vesk-button.small { min-height: 24px; padding: 0 10px; }
button.vesk-button.large { min-height: 32px; }
button.vesk-button.quiet { padding: 0 8px; }
button.vesk-button.primary { background-color: @vesk_primary; color: @vesk_onPrimary;
  box-shadow: inset 0 1px alpha(white, 0.08), 0 1px alpha(black, 0.12); }
button.vesk-button.primary:hover:not(:disabled) { background-image: linear-gradient(alpha(white, 0.06), alpha(white, 0.06)); }
button.vesk-button.secondary { background-color: @vesk_paperRaised; color: @vesk_ink;
  box-shadow: inset 0 0 0 0.5px @vesk_line2, 0 1px 0.5px rgba(34,29,22,0.05); }
button.vesk-button.secondary:hover:not(:disabled) { background-image: linear-gradient(alpha(@vesk_paperSunk, 0.5), alpha(@vesk_paperSunk, 0.5)); }
button.vesk-button.secondary:active { background-color: @vesk_paperSunk; background-image: none; }
button.vesk-button.quiet { background-color: transparent; color: @vesk_ink2; }
button.vesk-button.quiet:hover:not(:disabled), button.vesk-button.quiet:active { background-color: @vesk_paperSunk; }
button.vesk-button.label { background-color: @vesk_label; color: @vesk_labelInk;
  box-shadow: 0 1px alpha(black, 0.2), 0 1px 1.5px alpha(black, 0.18); }
button.vesk-button.wall-outline { background-color: transparent; color: @vesk_onWall; box-shadow: inset 0 0 0 1px @vesk_wallLine; }
button.vesk-button.wall-outline:hover:not(:disabled), button.vesk-button.wall-outline:active { background-color: @vesk_wallHover; }
/* Disabled: every layer's colour at 0.45, as if the button were drawn at 0.45 over paper. Dimming
   the whole button instead would draw it offscreen first, a cost on each frame that shows one. Text
   on a fill takes its colour at 0.45 on paper, opaque, so the fill does not show through it. */
button.vesk-button.primary:disabled { background-color: alpha(@vesk_primary, 0.45); color: mix(@vesk_onPrimary, @vesk_paper, 0.55);
  box-shadow: inset 0 1px alpha(white, 0.036), 0 1px alpha(black, 0.054); }
button.vesk-button.secondary:disabled { background-color: alpha(@vesk_paperRaised, 0.45); color: alpha(@vesk_ink, 0.45);
  box-shadow: inset 0 0 0 0.5px alpha(@vesk_line2, 0.45), 0 1px 0.5px rgba(34,29,22,0.0225); }
button.vesk-button.quiet:disabled { color: alpha(@vesk_ink2, 0.45); }
button.vesk-button.label:disabled { background-color: alpha(@vesk_label, 0.45); color: mix(@vesk_labelInk, @vesk_paper, 0.55);
  box-shadow: 0 1px alpha(black, 0.09), 0 1px 1.5px alpha(black, 0.081); }
button.vesk-button.wall-outline:disabled { color: alpha(@vesk_onWall, 0.45); box-shadow: inset 0 0 0 1px alpha(@vesk_wallLine, 0.45); }
button.vesk-button:disabled .vesk-spinner { opacity: 0.45; }
button.vesk-button:active { transform: scale(0.97); }
button.vesk-button.primary:active { transform: scale(0.98); }
.vesk-reduce-motion button.vesk-button:active { transform: none; }
.vesk-button .vesk-hint { opacity: 0.62; margin-left: 2px; }

/* Switches take the tint when on; the knob stays light in both appearances, as the theme's dark
   knob is grey on the track. */
switch:checked { background-color: @vesk_primary; }
switch:not(:disabled) > slider { background-color: white; background-image: none;
  box-shadow: 0 1px 2px alpha(black, 0.3), 0 0 0 0.5px alpha(black, 0.12); }

/* Focus rings: keyboard focus only; outside on paper, a line inside on the wall. */
button.vesk-button:focus-visible, .vesk-focusable:focus-visible, button.vesk-icon-button:focus-visible {
  outline: 2px solid @vesk_focus; outline-offset: 2px; }
button.vesk-button.label:focus-visible, button.vesk-button.wall-outline:focus-visible,
.vesk-on-wall button.vesk-icon-button:focus-visible, .vesk-on-wall .vesk-focusable:focus-visible {
  outline: 1.5px solid @vesk_onWall; outline-offset: -1.5px; }
.vesk-no-focus-rings *:focus-visible { outline-color: transparent; }

/* Plain buttons draw their own content: it dims while pressed; only the ring shows focus. */
button.vesk-plain-button { background: none; border: none; box-shadow: none; padding: 0; min-width: 0; min-height: 0;
  outline: 0 solid transparent; }
button.vesk-plain-button:active > * { opacity: 0.7; }
button.vesk-plain-button:focus-visible { outline: 2px solid @vesk_focus; outline-offset: 2px; }
button.vesk-plain-button.on-wall:focus-visible { outline: 1.5px solid @vesk_onWall; outline-offset: -1.5px; }
.vesk-no-focus-rings button.vesk-plain-button:focus-visible { outline-color: transparent; }

/* Icon buttons. */
button.vesk-icon-button { border-radius: 7px; border: none; box-shadow: none; background-image: none;
  background-color: transparent; color: @vesk_ink2; padding: 0; min-width: 0; min-height: 0;
  transition: background-color 120ms ease-out, opacity 120ms ease-out, transform 80ms ease-out; }
button.vesk-icon-button:hover:not(:disabled), button.vesk-icon-button:active { background-color: @vesk_paperSunk; }
.vesk-on-wall button.vesk-icon-button { color: @vesk_onWall3; }
.vesk-on-wall button.vesk-icon-button:hover:not(:disabled), .vesk-on-wall button.vesk-icon-button:active { background-color: @vesk_wallHover; }
button.vesk-icon-button:active { transform: scale(0.97); }
.vesk-reduce-motion button.vesk-icon-button:active { transform: none; }
button.vesk-icon-button:disabled { opacity: 0.55; }
.vesk-keyhint { color: @vesk_ink3; letter-spacing: 0.2px; font-weight: 500; font-feature-settings: "tnum"; }
.vesk-on-wall .vesk-keyhint { color: @vesk_onWall3; }

/* Alerts: the theme runs their buttons edge to edge along the bottom; here they stand apart,
   clear of the edges. */
window.dialog.message box.dialog-action-area { border-top: none; margin: 4px 18px 18px; border-spacing: 8px; }
window.dialog.message box.dialog-action-area > button { border: none; border-radius: 8px; padding: 5px 14px;
  box-shadow: none; background-image: image(alpha(currentColor, 0.1)); }
window.dialog.message box.dialog-action-area > button:hover { background-image: image(alpha(currentColor, 0.15)); }
window.dialog.message box.dialog-action-area > button:active { background-image: image(alpha(currentColor, 0.25)); }

/* One-line fields and the multi-line text area. */
.vesk-field { background-color: @vesk_paperSunk; color: @vesk_ink; border-radius: 8px; min-height: 30px;
  padding: 0 10px; box-shadow: inset 0 0 0 0.5px @vesk_line; caret-color: @vesk_caret;
  transition: background-color 120ms ease-out, box-shadow 120ms ease-out; }
.vesk-field:focus-within { background-color: @vesk_paperRaised; box-shadow: inset 0 0 0 1px @vesk_focus, 0 0 0 3px @vesk_focusGlow; }
.vesk-field.agent { caret-color: @vesk_caretAgent; }
.vesk-field.agent:focus-within { box-shadow: inset 0 0 0 1px @vesk_brass, 0 0 0 3px @vesk_brassWash; }
.vesk-field:hover:not(:focus-within) { background-image: linear-gradient(rgba(0,0,0,0.03), rgba(0,0,0,0.03)); }
.vesk-dark .vesk-field:hover:not(:focus-within) { background-image: linear-gradient(rgba(0,0,0,0.16), rgba(0,0,0,0.16)); }
.vesk-field.error, .vesk-field.error:focus-within { box-shadow: inset 0 0 0 1px @vesk_bad; }
.vesk-field text, .vesk-field > text { background: none; color: @vesk_ink; }
.vesk-field placeholder, .vesk-field text placeholder { color: @vesk_ink3; }
.vesk-field image { color: @vesk_ink3; }
.vesk-error-line { color: @vesk_bad; }
textview.vesk-text-area, textview.vesk-text-area text { background-color: transparent; color: @vesk_ink; caret-color: @vesk_caret; }
textview.vesk-text-area.agent text { caret-color: @vesk_caretAgent; }
textview.vesk-text-area text selection { background-color: @vesk_selection; }
.vesk-text-area-placeholder { color: @vesk_ink3; }

/* Segmented control: a raised pill slides under the chosen segment. */
.vesk-segmented { background-color: @vesk_paperSunk; border-radius: 7px; padding: 2px; }
.vesk-segmented .pill { background-color: @vesk_paperRaised; border-radius: 5px; }
.vesk-segmented button.vesk-plain-button { color: @vesk_ink2; padding: 0 10px; transition: color 160ms ease-out; }
.vesk-segmented button.vesk-plain-button.selected { color: @vesk_ink; }
.vesk-segmented button.vesk-plain-button:disabled { opacity: 0.45; }

/* Link-style buttons on plaques, the About plaque and its popover. */
button.vesk-link, .vesk-link { padding: 0; margin: 0; min-height: 0; min-width: 0; border: none; box-shadow: none;
  background: none; color: @vesk_plaqueInk; }
button.vesk-link:hover { text-decoration: underline; }
.vesk-link > label { padding: 0; }
menubutton.vesk-link > button { padding: 0; margin: 0; min-height: 0; min-width: 0; border: none; box-shadow: none;
  background: none; color: @vesk_plaqueInk; }
.vesk-about-plaque { padding: 13px 16px; }
.vesk-acknowledgements > contents { background-color: @vesk_paperRaised; padding: 0; }

/* Swatches of the token table. */
.vesk-swatch { min-width: 28px; min-height: 28px; border-radius: 6px; }
)css";

// Scaled sizes of the controls' type.
std::string typeRules() {
    std::string out;
    auto rule = [&out](const std::string& selector, const std::string& declarations) {
        out += selector + " { " + declarations + " }\n";
    };
    auto size = [](double points) { return "font-size: " + css::number(vesk_text_scale::pt(points)) + "px;"; };
    struct Named {
        const char* name;
        const VeskTextStyle* style;
    };
    for (const Named& each : {Named{"displayXL", &VeskTextStyle::displayXL}, Named{"displayL", &VeskTextStyle::displayL},
                              Named{"displayM", &VeskTextStyle::displayM}, Named{"displayS", &VeskTextStyle::displayS},
                              Named{"threadTitle", &VeskTextStyle::threadTitle}, Named{"body", &VeskTextStyle::body}}) {
        rule(std::string(".vesk-") + each.name, each.style->css(VeskChromeType::serif));
        rule(std::string(".vesk-sans .vesk-") + each.name, each.style->css(VeskChromeType::sans));
    }
    rule("button.vesk-button", size(12.5) + " font-weight: 600;");
    rule("button.vesk-button.small", size(12));
    rule("button.vesk-button.quiet", "font-weight: 500;");
    rule(".vesk-button .vesk-symbol", size(12));
    rule(".vesk-button .vesk-hint", size(11) + " font-weight: 500;");
    rule(".vesk-field", size(13));
    rule(".vesk-error-line", size(11.5));
    rule(".vesk-segmented button", size(11.5) + " font-weight: 500;");
    rule(".vesk-caption", size(11.5) + " font-feature-settings: \"tnum\";");
    rule(".vesk-eyebrow", "font-family: serif; font-style: italic; " + size(13));
    rule(".vesk-eyebrow.small", size(12));
    rule(".vesk-acknowledgement-heading", "font-size: 12px; font-weight: 600;");
    rule(".vesk-acknowledgement-text", size(12.5));
    rule(".vesk-sans .vesk-eyebrow", "font-family: sans-serif; font-style: normal; font-weight: 500;");
    return out;
}

}  // namespace

DesignSystem& DesignSystem::shared() {
    static DesignSystem system(AppearanceSettings::shared(), Preferences::shared());
    return system;
}

void DesignSystem::install(FeatureStyles feature, std::function<std::string()> rules) {
    if (!Gdk::Display::get_default()) return;
    shared().fill(feature, std::move(rules));
}

void DesignSystem::fill(FeatureStyles feature, std::function<std::string()> rules) {
    Sheet& sheet = sheets_[static_cast<std::size_t>(feature)];
    if (sheet.rules) return;
    sheet.rules = std::move(rules);
    sheet.provider->load_from_data(sheet.rules());
}

DesignSystem::DesignSystem(AppearanceSettings& settings, Preferences& preferences)
    : settings_(settings), preferences_(preferences), provider_(Gtk::CssProvider::create()) {
    vesk_text_scale::setFactor(preferences_.get<double>(kTextScaleKey, 0));
    accessibility::setClassRoles();
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider_,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // One priority for all: providers of equal priority stand in the order they were added, and a
    // widget's own providers (a plain button's corners) still win over them.
    for (Sheet& sheet : sheets_) {
        sheet.provider = Gtk::CssProvider::create();
        Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), sheet.provider,
                                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    settings_.changed().connect([this] { regenerate(); });
    preferences_.changed().connect([this](const std::string& key) {
        if (key == kTextScaleKey) vesk_text_scale::setFactor(preferences_.get<double>(kTextScaleKey, 0));
        if (key == kWallKey || key == kTextScaleKey) regenerate();
    });
    regenerate();
}

VeskWall DesignSystem::wall() const { return vesk_color::wallNamed(preferences_.get<std::string>(kWallKey, "")); }

VeskAppearance DesignSystem::appearance() const {
    auto inputs = settings_.inputs();
    return {inputs.dark, wall(), inputs.highContrast, inputs.reduceTransparency};
}

std::string DesignSystem::generated(const VeskAppearance& appearance) {
    std::string out;
    for (auto token : vesk_color::allTokens()) {
        out += "@define-color vesk_" + std::string(vesk_color::rawValue(token)) + " " +
               css::colour(vesk_color::value(token, appearance)) + ";\n";
    }
    struct Level {
        const char* name;
        VeskElevation level;
    };
    for (const Level& each : {Level{"e1", VeskElevation::e1}, Level{"card-on-wall", VeskElevation::cardOnWall},
                              Level{"hung", VeskElevation::hung}, Level{"label", VeskElevation::label},
                              Level{"e3", VeskElevation::e3}}) {
        out += std::string(".vesk-elevation-") + each.name + " { box-shadow: " + vesk_elevation::css(each.level, appearance) +
               "; }\n";
    }
    out += ".vesk-plaque { box-shadow: " + vesk_elevation::css(VeskElevation::label, appearance) + "; }\n";
    return out + typeRules();
}

std::string DesignSystem::stylesheet(const VeskAppearance& appearance) { return generated(appearance) + kStaticStyles; }

void DesignSystem::regenerate() {
    std::string next = stylesheet(appearance());
    if (next == loaded_) return;
    loaded_ = next;
    provider_->load_from_data(loaded_);
    for (Sheet& sheet : sheets_) {
        if (sheet.rules) sheet.provider->load_from_data(sheet.rules());
    }
    changed_.emit();
}

}  // namespace vesk
