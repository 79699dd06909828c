#pragma once
// How the wall dock's Projects and History buttons share its width: the first of seven layouts,
// from most to least generous, whose measured text fits, with the rest of the width shared out.

#include <optional>
#include <string>

namespace vesk {

// Widths of one line of text in the dock's two fonts, at a size already scaled.
class DockTextMeasure {
public:
    virtual ~DockTextMeasure() = default;
    // The system font, medium weight.
    virtual double label(const std::string& text, double size) const = 0;
    // The system font with monospaced digits, regular weight.
    virtual double count(const std::string& text, double size) const = 0;
};

struct DockLayout {
    struct Button {
        double width = 0;
        bool showsIcon = false;
        bool showsCount = false;
        bool operator==(const Button&) const = default;
    };

    static constexpr double spacing = 6;
    static constexpr double countGap = 6;
    static constexpr double labelSize = 12.5, countSize = 11, iconWidth = 15;

    Button projects;
    Button history;
    double padding = 6;
    double iconGap = 6;
    bool operator==(const DockLayout&) const = default;

    struct Context {
        const DockTextMeasure& measure;
        double textScale = 1;
        std::string locale;  // empty: the default locale
    };

    // `count` below 1 (or none) shows no count.
    static DockLayout make(double width, std::optional<int> count, const Context& context);
    // A size scaled by the text factor: unchanged at 1, else to the nearest half point, ties up.
    static double scaled(double size, double factor);
};

}  // namespace vesk
