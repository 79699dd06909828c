#pragma once
// How a page shown as an article looks: its colours in light and dark, and the type at the user's
// text size, as the style sheet the engine applies to the article.

#include <string>

namespace vesk {

// CSS colours.
struct ReaderPalette {
    std::string paper;
    std::string sunk;
    std::string ink;
    std::string ink2;
    std::string line;
    std::string link;
    bool operator==(const ReaderPalette&) const = default;
};

struct ReaderLook {
    // The user's text size, 1 at the standard size.
    double textScale = 1;
    ReaderPalette light;
    ReaderPalette dark;
    bool operator==(const ReaderLook&) const = default;

    static constexpr double kBodyPixels = 19;
    // The body's size in CSS pixels: the standard size times the text size, which is kept between
    // 0.5 and 3 (any other value reads as 1).
    double bodyPixels() const;
    // The style sheet for the article's document, whose root has the class "vesk-reader".
    std::string styleSheet() const;
};

}  // namespace vesk
