#include "core/reading/reading_preferences.h"

#include <algorithm>

#include "core/files/preferences.h"

namespace vesk {
namespace {

std::string family(const Preferences& preferences, const char* key, const std::string& fallback) {
    auto chosen = preferences.get<std::string>(key, fallback);
    return chosen.empty() ? fallback : chosen;
}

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
}  // namespace vesk
