#pragma once
// The page fonts, caret browsing, the user's style sheet and hardware acceleration, read from and
// written to the preferences.

#include <filesystem>
#include <optional>
#include <string>

#include "core/base/outcome.h"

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

// A CSS file of the user's, applied to every page.
namespace user_style_sheet {

inline constexpr const char* kKey = "VeskUserStyleSheet";
inline constexpr std::uintmax_t kLargest = 1 << 20;

// The chosen file; nothing when none is.
std::optional<std::filesystem::path> path(const Preferences& preferences);
// The file's text; a sentence saying why not when it cannot be read, is over 1 MiB or is not UTF-8.
Outcome<std::string> read(const std::filesystem::path& file);

}  // namespace user_style_sheet

// The engine draws pages with the GPU always (its default) or never; it has no "when needed".
enum class HardwareAcceleration { always, never };

namespace hardware_acceleration {

inline constexpr const char* kKey = "VeskHardwareAcceleration";

// "never" stored reads as never; anything else as always.
HardwareAcceleration read(const Preferences& preferences);
void write(Preferences& preferences, HardwareAcceleration policy);

}  // namespace hardware_acceleration
}  // namespace vesk
