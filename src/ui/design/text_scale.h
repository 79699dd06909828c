#pragma once
// The user's text-size factor and the named text styles. One point is one GTK logical pixel.

#include <optional>
#include <string>

#include <pangomm/fontdescription.h>

namespace Gtk {
class Label;
}

namespace vesk {

enum class VeskChromeType { serif, sans };

namespace vesk_text_scale {

inline constexpr double kSteps[] = {0.9, 1.0, 1.1, 1.2, 1.3};

// A stored factor made usable: 0 or less, or not a number, gives 1; else 0.9 to 1.3 at one decimal.
double normalized(double stored);

// The process-wide factor (1 until the window root sets the stored one).
double factor();
void setFactor(double factor);

// The scaled size: unchanged at exactly 1, otherwise to the nearest half point.
double pt(double size);
double pt(double size, double withFactor);

// The scaled size, lowered by half points (not below 7) until `text` fits `width` in the
// system font with tabular digits at `weight`.
double pt(double size, const std::string& text, double width, Pango::Weight weight);

// The width of one line of `text` in the system font with tabular digits at the scaled `size`.
double width(const std::string& text, double size, Pango::Weight weight);

// "110%".
std::string title(double factor);

// A font's own line height: ascent and descent with the font's line gap.
double naturalLineHeight(const Pango::FontDescription& font);

}  // namespace vesk_text_scale

struct VeskTextStyle {
    enum class Design { sans, serif, mono };

    double size;
    Pango::Weight weight;
    Design design;
    bool italic = false;
    double tracking = 0;
    std::optional<double> lineHeight;
    bool monospacedDigits = false;

    static const VeskTextStyle displayXL, displayL, displayM, displayS, threadTitle, body;

    // Family, weight, slant and scaled size for a chrome type.
    Pango::FontDescription font(VeskChromeType chrome) const;
    // Letter spacing in points, with the sans compensation of large serif styles.
    double letterSpacing(VeskChromeType chrome) const;
    // The space added between lines to reach the scaled line height; 0 without one or when the
    // font's own lines are taller.
    double lineSpacing(VeskChromeType chrome) const;
    // CSS declarations of the style (font, letter spacing, tabular digits, line height).
    std::string css(VeskChromeType chrome) const;
};

namespace vesk_font {

// The small caption above a heading: sans medium, or serif italic.
Pango::FontDescription eyebrow(double size, VeskChromeType chrome);
// A scaled system face (sans unless `serif`), with tabular digits when used through css().
Pango::FontDescription system(double size, Pango::Weight weight = Pango::Weight::NORMAL, bool serif = false);
// Sets `label`'s text in `font`, with tabular digits when `digits`.
void setOn(Gtk::Label& label, const Pango::FontDescription& font, bool digits);

}  // namespace vesk_font
}  // namespace vesk
