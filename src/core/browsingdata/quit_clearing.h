#pragma once
// Clearing browsing data when Vesk quits: the setting, the kinds it clears, and the clear itself,
// finished before the quit goes on.

#include <optional>
#include <vector>

#include "core/browser/session_records.h"
#include "core/browsingdata/browsing_data_cleaner.h"

namespace vesk {

class BrowserSession;
class Preferences;

namespace quit_clearing {

inline constexpr const char* enabledKey = "VeskClearDataOnQuit";
inline constexpr const char* kindsKey = "VeskClearDataOnQuitKinds";
// With history cleared, whether the next launch reopens each tab at its page (the default) or nothing.
inline constexpr const char* reopensTabsKey = "VeskClearDataOnQuitReopensTabs";
// History, cookies and site data, and the cache.
inline constexpr int defaultKinds = BrowsingDataKinds::history | BrowsingDataKinds::siteData | BrowsingDataKinds::cache;

// The kinds chosen, whether or not the setting is on.
BrowsingDataKinds chosenKinds(const Preferences& preferences);
// What a quit clears now: nothing when the setting is off or no kind is chosen.
std::optional<BrowsingDataKinds> kindsToClear(const Preferences& preferences);

// Clears the kinds from all time and runs the main loop until that is done, at most `timeoutMs`.
// Answers whether everything asked was cleared in time (true when nothing was asked).
bool clearNow(BrowsingDataCleaner& cleaner, const Preferences& preferences, int timeoutMs);

// The windows to reopen after history went: each tab at its page without its back and forward
// list, or none.
std::vector<SavedWindow> windowsToReopen(std::vector<SavedWindow> windows, bool reopensTabs);
// When a quit clears history, the session it writes keeps only what `windowsToReopen` leaves, no
// closed window, and folded groups without their tabs' back lists.
void trimSession(BrowserSession& session, const Preferences& preferences);

}  // namespace quit_clearing
}  // namespace vesk
