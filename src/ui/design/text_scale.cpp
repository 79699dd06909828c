#include "ui/design/text_scale.h"

#include "ui/design/css_text.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/label.h>
#include <pangomm/attrlist.h>
#include <pangomm/context.h>
#include <pangomm/layout.h>
#include <pangomm/fontmap.h>
#include <pango/pangocairo.h>

namespace vesk {
namespace vesk_text_scale {
namespace {

double currentFactor = 1.0;

// Halves away from zero, forgiving binary representation error (1.15 × 10 is 11.4999…).
double roundHalfUp(double value) { return std::round(value + std::copysign(1e-9, value)); }

double measuredWidth(const std::string& text, double size, Pango::Weight weight) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    auto font = vesk_font::system(size, weight);
    pango_layout_set_font_description(layout, font.gobj());
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum"));
    pango_layout_set_attributes(layout, attributes);
    pango_layout_set_text(layout, text.c_str(), -1);
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    pango_attr_list_unref(attributes);
    g_object_unref(layout);
    g_object_unref(context);
    return width / double(PANGO_SCALE);
}

}  // namespace

double naturalLineHeight(const Pango::FontDescription& font) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font.gobj(), nullptr);
    int height = pango_font_metrics_get_height(metrics);
    if (height <= 0) height = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
    pango_font_metrics_unref(metrics);
    g_object_unref(context);
    return height / double(PANGO_SCALE);
}

double normalized(double stored) {
    if (!(stored > 0)) return 1.0;
    return roundHalfUp(std::clamp(stored, 0.9, 1.3) * 10) / 10;
}

double factor() { return currentFactor; }
void setFactor(double next) { currentFactor = normalized(next); }

double pt(double size, double withFactor) {
    if (withFactor == 1.0) return size;
    return roundHalfUp(size * withFactor * 2) / 2;
}

double pt(double size) { return pt(size, currentFactor); }

double width(const std::string& text, double size, Pango::Weight weight) { return measuredWidth(text, size, weight); }

double pt(double size, const std::string& text, double width, Pango::Weight weight) {
    double s = pt(size);
    while (s > 7) {
        if (measuredWidth(text, s, weight) <= width) return s;
        s -= 0.5;
    }
    return s;
}

std::string title(double value) { return std::to_string(static_cast<long>(roundHalfUp(value * 100))) + "%"; }

}  // namespace vesk_text_scale

namespace {

const char* family(VeskTextStyle::Design design, VeskChromeType chrome) {
    switch (design) {
    case VeskTextStyle::Design::mono: return "monospace";
    case VeskTextStyle::Design::serif: return chrome == VeskChromeType::serif ? "serif" : "sans-serif";
    case VeskTextStyle::Design::sans: return "sans-serif";
    }
    return "sans-serif";
}

bool serifInSans(const VeskTextStyle& style, VeskChromeType chrome) {
    return style.design == VeskTextStyle::Design::serif && chrome == VeskChromeType::sans;
}

}  // namespace

using W = Pango::Weight;
using D = VeskTextStyle::Design;
const VeskTextStyle VeskTextStyle::displayXL{28, W::SEMIBOLD, D::serif, false, -0.34, 32};
const VeskTextStyle VeskTextStyle::displayL{21, W::SEMIBOLD, D::serif, false, -0.2, 26};
const VeskTextStyle VeskTextStyle::displayM{17, W::SEMIBOLD, D::serif, false, -0.1, 22};
const VeskTextStyle VeskTextStyle::displayS{15, W::SEMIBOLD, D::serif, false, 0, 20};
const VeskTextStyle VeskTextStyle::threadTitle{18, W::SEMIBOLD, D::serif, false, 0, 23};
const VeskTextStyle VeskTextStyle::body{13.5, W::NORMAL, D::sans, false, 0, 20};

Pango::FontDescription VeskTextStyle::font(VeskChromeType chrome) const {
    Pango::FontDescription out;
    out.set_family(family(design, chrome));
    bool compensated = serifInSans(*this, chrome);
    out.set_weight(compensated && italic ? W::MEDIUM : weight);
    out.set_style(italic && !compensated ? Pango::Style::ITALIC : Pango::Style::NORMAL);
    out.set_absolute_size(vesk_text_scale::pt(size) * PANGO_SCALE);
    return out;
}

double VeskTextStyle::letterSpacing(VeskChromeType chrome) const {
    return tracking + (serifInSans(*this, chrome) && size >= 17 ? -0.012 * size : 0);
}

namespace {

// The leading a line of `lineHeight` points adds over the font's own line.
double spacingOver(double lineHeight, double natural) {
    return std::max(0.0, vesk_text_scale::pt(lineHeight) - natural);
}

}  // namespace

double VeskTextStyle::lineSpacing(VeskChromeType chrome) const {
    if (!lineHeight) return 0;
    return spacingOver(*lineHeight, vesk_text_scale::naturalLineHeight(font(chrome)));
}

std::string VeskTextStyle::css(VeskChromeType chrome) const {
    auto description = font(chrome);
    std::string out = "font-family: " + description.get_family().raw() +
                      "; font-weight: " + std::to_string(static_cast<int>(description.get_weight())) +
                      "; font-style: " + (description.get_style() == Pango::Style::ITALIC ? "italic" : "normal") +
                      "; font-size: " + css::number(vesk_text_scale::pt(size)) +
                      "px; letter-spacing: " + css::number(letterSpacing(chrome)) + "px;";
    if (monospacedDigits) out += " font-feature-settings: \"tnum\";";
    if (!lineHeight) return out;
    // Measured once: each measure lays out sample text in a fresh context.
    double natural = vesk_text_scale::naturalLineHeight(description);
    if (double spacing = spacingOver(*lineHeight, natural); spacing > 0)
        out += " line-height: " + css::number(natural + spacing) + "px;";
    return out;
}

namespace vesk_font {

Pango::FontDescription eyebrow(double size, VeskChromeType chrome) {
    Pango::FontDescription out;
    bool sans = chrome == VeskChromeType::sans;
    out.set_family(sans ? "sans-serif" : "serif");
    out.set_weight(sans ? W::MEDIUM : W::NORMAL);
    out.set_style(sans ? Pango::Style::NORMAL : Pango::Style::ITALIC);
    out.set_absolute_size(vesk_text_scale::pt(size) * PANGO_SCALE);
    return out;
}

Pango::FontDescription system(double size, Pango::Weight weight, bool serif) {
    Pango::FontDescription out;
    out.set_family(serif ? "serif" : "sans-serif");
    out.set_weight(weight);
    out.set_absolute_size(vesk_text_scale::pt(size) * PANGO_SCALE);
    return out;
}

void setOn(Gtk::Label& label, const Pango::FontDescription& font, bool digits) {
    Pango::AttrList attributes;
    auto face = Pango::Attribute::create_attr_font_desc(font);
    attributes.insert(face);
    if (digits) {
        auto tabular = Pango::Attribute::create_attr_font_features("tnum");
        attributes.insert(tabular);
    }
    label.set_attributes(attributes);
}

}  // namespace vesk_font
}  // namespace vesk
