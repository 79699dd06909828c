/*
 * Turns stored preferences into page settings, putting defaults in place of values it cannot
 * accept. PageFonts::read passes names through family and sizes through storedSize, with the
 * member initialisers as the defaults. The user's style sheet takes two steps: path gives the
 * chosen file, then read loads and checks it and reports a failure as a sentence. Caret browsing
 * and hardware acceleration are one key each.
 */
#include "core/reading/reading_preferences.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include <glib.h>

#include "core/files/preferences.h"

namespace vesk {
namespace {

// An empty stored name counts as no choice, so the result is empty only if the fallback is.
std::string family(const Preferences& preferences, const char* key, const std::string& fallback) {
    auto chosen = preferences.get<std::string>(key, fallback);
    return chosen.empty() ? fallback : chosen;
}

// A size out of range gives the fallback, not the nearest limit: a stored 80 for the page size
// reads as 16. The caller passes the lower limit because a minimum size may be 0, while the other
// sizes start at 6.
int storedSize(const Preferences& preferences, const char* key, int fallback, int smallest) {
    int chosen = preferences.get<int>(key, fallback);
    return chosen < smallest || chosen > PageFonts::kLargest ? fallback : chosen;
}

}  // namespace

PageFonts PageFonts::read(const Preferences& preferences) {
    PageFonts fonts;
    fonts.serif = family(preferences, kSerifKey, fonts.serif);
    fonts.sansSerif = family(preferences, kSansSerifKey, fonts.sansSerif);
    fonts.monospace = family(preferences, kMonospaceKey, fonts.monospace);
    fonts.size = storedSize(preferences, kSizeKey, fonts.size, kSmallest);
    fonts.monospaceSize = storedSize(preferences, kMonospaceSizeKey, fonts.monospaceSize, kSmallest);
    fonts.minimumSize = storedSize(preferences, kMinimumSizeKey, fonts.minimumSize, 0);
    return fonts;
}

namespace caret_browsing {

bool isOn(const Preferences& preferences) { return preferences.get<bool>(kKey, false); }

}  // namespace caret_browsing

namespace user_style_sheet {

std::optional<std::filesystem::path> path(const Preferences& preferences) {
    auto stored = preferences.get<std::string>(kKey, "");
    if (stored.empty()) return std::nullopt;
    return std::filesystem::path(stored);
}

Outcome<std::string> read(const std::filesystem::path& file) {
    std::error_code error;
    // The error_code overload reports a missing file without throwing. Directories and pipes are
    // turned down here as well, with the same sentence.
    if (!std::filesystem::is_regular_file(file, error))
        return Outcome<std::string>::failure("The style sheet " + file.string() + " is not there.");
    auto size = std::filesystem::file_size(file, error);
    if (error) return Outcome<std::string>::failure("The style sheet " + file.string() + " could not be read.");
    // Checked before reading, so that an oversized file is never loaded. Exactly 1,048,576 bytes
    // still passes.
    if (size > kLargest)
        return Outcome<std::string>::failure("The style sheet " + file.string() + " is larger than 1 MB.");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that would not open has left in failed without reaching its end. An empty file
    // passes: inserting nothing marks text as failed, not in, and the sheet is empty.
    if (!in && !in.eof())
        return Outcome<std::string>::failure("The style sheet " + file.string() + " could not be read.");
    std::string css = text.str();
    // The length is passed explicitly, so a NUL byte inside the file fails the check instead of
    // ending it early.
    if (!g_utf8_validate(css.data(), static_cast<gssize>(css.size()), nullptr))
        return Outcome<std::string>::failure("The style sheet " + file.string() + " is not UTF-8 text.");
    return Outcome<std::string>::success(std::move(css));
}

}  // namespace user_style_sheet

namespace hardware_acceleration {

HardwareAcceleration read(const Preferences& preferences) {
    return preferences.get<std::string>(kKey, "") == "never" ? HardwareAcceleration::never
                                                             : HardwareAcceleration::always;
}

void write(Preferences& preferences, HardwareAcceleration policy) {
    // The default is stored as no key at all, which read takes as always; this also clears an
    // earlier "never".
    if (policy == HardwareAcceleration::always) return preferences.remove(kKey);
    preferences.set(kKey, std::string("never"));
}

}  // namespace hardware_acceleration
}  // namespace vesk
