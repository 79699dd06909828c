#pragma once
// Clearing browsing data when Vesk quits: the setting, the kinds it clears, and the clear itself,
// finished before the quit goes on.

#include <optional>

#include "core/browsingdata/browsing_data_cleaner.h"

namespace vesk {

class Preferences;

namespace quit_clearing {

inline constexpr const char* enabledKey = "VeskClearDataOnQuit";
inline constexpr const char* kindsKey = "VeskClearDataOnQuitKinds";
// History, cookies and site data, and the cache.
inline constexpr int defaultKinds = BrowsingDataKinds::history | BrowsingDataKinds::siteData | BrowsingDataKinds::cache;

// The kinds chosen, whether or not the setting is on.
BrowsingDataKinds chosenKinds(const Preferences& preferences);
// What a quit clears now: nothing when the setting is off or no kind is chosen.
std::optional<BrowsingDataKinds> kindsToClear(const Preferences& preferences);

// Clears the kinds from all time and runs the main loop until that is done, at most `timeoutMs`.
// Answers whether everything asked was cleared in time (true when nothing was asked).
bool clearNow(BrowsingDataCleaner& cleaner, const Preferences& preferences, int timeoutMs);

}  // namespace quit_clearing
}  // namespace vesk
