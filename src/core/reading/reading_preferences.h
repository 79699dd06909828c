#pragma once
// The page fonts and caret browsing, read from and written to the preferences.

#include <string>

namespace vesk {

class Preferences;

struct PageFonts {
    static constexpr const char* kSerifKey = "VeskFontSerif";
    static constexpr const char* kSansSerifKey = "VeskFontSansSerif";
    static constexpr const char* kMonospaceKey = "VeskFontMonospace";
    static constexpr const char* kSizeKey = "VeskFontSize";
    static constexpr const char* kMonospaceSizeKey = "VeskFontSizeMonospace";
    static constexpr const char* kMinimumSizeKey = "VeskFontSizeMinimum";
    // The sizes a user may choose, in CSS pixels; a minimum of 0 sets none.
    static constexpr int kSmallest = 6;
    static constexpr int kLargest = 72;

    std::string serif = "serif";
    std::string sansSerif = "sans-serif";
    std::string monospace = "monospace";
    int size = 16;
    int monospaceSize = 13;
    int minimumSize = 0;

    // The stored choices; a missing or unusable value gives the default.
    static PageFonts read(const Preferences& preferences);
    bool operator==(const PageFonts&) const = default;
};

namespace caret_browsing {

inline constexpr const char* kKey = "VeskCaretBrowsing";

bool isOn(const Preferences& preferences);

}  // namespace caret_browsing
}  // namespace vesk
